# Fails when libringward.so (MODULE) needs an app/ or logic/ library, or
# defines a platform/ or foundation/ symbol of its own instead of taking the
# host's (a private copy would have its own run loop and notification centre).
# Run as: cmake -DMODULE=<file> -DREADELF=<readelf> -DNM=<nm> -P LinkCheck.cmake
foreach(tool READELF NM)
  if(NOT ${tool})
    message(FATAL_ERROR "link check: no ${tool} given")
  endif()
endforeach()
if(NOT EXISTS "${MODULE}")
  message(FATAL_ERROR "link check: ${MODULE} does not exist")
endif()

execute_process(COMMAND ${READELF} --dynamic --wide ${MODULE}
                OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "link check: readelf failed on ${MODULE}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
set(failures "")
foreach(line ${needed})
  if(line MATCHES "\\[lib(app|logic)[^]]*\\]")
    list(APPEND failures "needs ${CMAKE_MATCH_0}")
  endif()
endforeach()

# Defined symbols of both tables: the dynamic one (what the host sees) and the
# full one (a hidden private copy counts too).
foreach(table "--dynamic" "")
  execute_process(COMMAND ${NM} ${table} --defined-only --demangle ${MODULE}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "link check: nm ${table} failed on ${MODULE}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line ${lines})
    if(line MATCHES "^[0-9a-fA-F]* +([A-Za-z]) +(.*)$")
      set(type "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      # Weak definitions (inline functions, templates, type information of
      # the platform's headers) and absolute marks at address 0 are no copy
      # of the platform; a function, variable or table of the platform
      # itself is.
      if(type MATCHES "^[VvWwuAa]$")
        continue()
      endif()
      if(name MATCHES "^((vtable|typeinfo|typeinfo name|guard variable|VTT) for )?platform::"
         OR name MATCHES "^(ravo|rv)_")
        list(APPEND failures "defines ${name}")
      endif()
    endif()
  endforeach()
endforeach()

# The module must take its platform from the host: at least one platform
# symbol is left for the loader to resolve.
execute_process(COMMAND ${NM} --dynamic --undefined-only --demangle ${MODULE}
                OUTPUT_VARIABLE undefined RESULT_VARIABLE rc)
if(NOT undefined MATCHES "platform::")
  list(APPEND failures "leaves no platform symbol for the host")
endif()

list(REMOVE_DUPLICATES failures)
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "link check: ${MODULE}\n  ${text}")
endif()
message(STATUS "link check: ${MODULE} links no application code and no copy of the platform")
