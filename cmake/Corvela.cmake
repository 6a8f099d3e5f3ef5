# Helpers shared by every folder's CMakeLists.txt.
#
# Each folder that holds code is one static library named after its layer and
# folder (platform/core -> platform_core); its sources are the .cpp files in
# that folder. A layer's name (platform, logic, app) is an interface target
# that links all of its folder libraries.

set(CORVELA_WARNINGS -Wall -Wextra -Wno-unused-parameter)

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

# corvela_test(<executable> DEPS <targets...>)
# Every *.cpp in the folder is part of the test executable; each test case
# runs in its own process under CTest, so process-global state never leaks
# from one case into the next.
function(corvela_test target)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs AND NOT ARG_SOURCES)
    message(STATUS "${target}: no sources yet, skipped")
    return()
  endif()
  add_executable(${target} ${srcs} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${CORVELA_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest)
  if(NOT ARG_DEPS MATCHES "test_support")
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_PREFIX "${target}." PROPERTIES TIMEOUT 120)
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(corvela_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
