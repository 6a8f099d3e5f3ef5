# Helpers shared by every folder's CMakeLists.txt.
#
# Each folder that holds code is one static library named after its layer and
# folder (platform/core -> platform_core); its sources are the .cpp files in
# that folder. A layer's name (platform, logic, app) is an interface target
# that links all of its folder libraries.

set(CORVELA_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# In a unity batch every .cpp but the first counts as an included header to
# GCC, which then warns about each class that uses a file-local type.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND CORVELA_WARNINGS -Wno-subobject-linkage)
endif()

# corvela_library(<target> [LAYER <layer>] [DEPS <targets...>] [SOURCES <extra...>])
function(corvela_library target)
  cmake_parse_arguments(ARG "" "LAYER" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${target} STATIC ${srcs} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${CORVELA_WARNINGS}>)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_LAYER)
    target_link_libraries(${ARG_LAYER} INTERFACE ${target})
  endif()
endfunction()

# corvela_test(<executable> DEPS <targets...> [SOURCES <extra...>])
# Every *.cpp in the folder is part of the test executable. CTest runs it once
# with all its cases in one process, in an order shuffled with the fixed seed
# CORVELA_TEST_SEED (the executable prints it; rerun a failing order with
# --gtest_shuffle --gtest_random_seed=N). Starting a sanitized process per case
# used to cost more than the cases themselves. Isolation comes from the
# fixtures: the test_support main gives every case a fresh device root, run
# loop and notification centre, and a fixture that touches other
# process-global state puts it back in TearDown.
# A case that needs a process of its own (it changes what no fixture can put
# back) goes in a suite whose name ends in "OwnProcess"; each such case is a
# CTest test of its own, named <executable>.<Suite>.<Case>. With WHOLE_RUNS,
# the suites whose names end in "WholeRun" (minutes of a real program on the
# wall clock) run apart as <executable>.WholeRun, beside the rest rather than
# after it, with the executable's long time-out.
set(CORVELA_TEST_SEED 4242 CACHE STRING "Seed of the shuffled order of the test cases")
# Test sources are thin drivers of the libraries: in the sanitized Debug build
# they compile about a third faster unoptimized and hardly run slower, while
# the libraries they exercise keep the build's optimization.
set(CORVELA_TEST_DEBUG_OPTIMIZATION -O0 CACHE STRING
    "Optimization of the test executables' own sources in Debug builds")

function(corvela_test target)
  cmake_parse_arguments(ARG "WHOLE_RUNS" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs AND NOT ARG_SOURCES)
    message(STATUS "${target}: no sources yet, skipped")
    return()
  endif()
  add_executable(${target} ${srcs} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${CORVELA_WARNINGS}
                         $<$<CONFIG:Debug>:${CORVELA_TEST_DEBUG_OPTIMIZATION}>)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest)
  if(NOT ARG_DEPS MATCHES "test_support")
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  set(excluded "*OwnProcess.*")
  if(ARG_WHOLE_RUNS)
    string(APPEND excluded ":*WholeRun.*")
    add_test(NAME ${target}.WholeRun COMMAND ${target} "--gtest_filter=*WholeRun.*")
    set_tests_properties(${target}.WholeRun PROPERTIES TIMEOUT 900)
  endif()
  add_test(NAME ${target}
           COMMAND ${target} --gtest_shuffle --gtest_random_seed=${CORVELA_TEST_SEED}
                   "--gtest_filter=-${excluded}")
  set_tests_properties(${target} PROPERTIES TIMEOUT 900)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_FILTER "*OwnProcess.*"
                       TEST_PREFIX "${target}." PROPERTIES TIMEOUT 120)
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# except those named after EXCEPT.
function(corvela_add_subfolders)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(name ${child} NAME)
    if(name IN_LIST ARG_EXCEPT)
      continue()
    endif()
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
