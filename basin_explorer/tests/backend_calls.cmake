# A backend is a driver: it calls nothing of the layer. Run as
#   cmake -DNM=nm -DBACKEND="a.o|b.o" -DLAYER="c.o|d.o" -P backend_calls.cmake
# it fails, naming them, when a backend object file references a symbol
# that one of the layer's object files defines. nm reads the compiler's
# link-time objects through its plugin.
cmake_minimum_required(VERSION 3.25)

foreach(list BACKEND LAYER)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()

function(symbols file options variable)
  execute_process(COMMAND ${NM} ${options} ${file} OUTPUT_VARIABLE out RESULT_VARIABLE status
                  ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} ${options} ${file} failed: ${err}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
    list(APPEND names ${name})
  endforeach()
  set(${variable} ${names} PARENT_SCOPE)
endfunction()

set(defined "")
foreach(object IN LISTS LAYER)
  symbols(${object} "--defined-only;--extern-only" names)
  list(APPEND defined ${names})
endforeach()
list(LENGTH defined count)
if(count EQUAL 0)
  message(FATAL_ERROR "the layer's object files define nothing: nm read none of them")
endif()

set(calls "")
foreach(object IN LISTS BACKEND)
  symbols(${object} "--undefined-only" names)
  foreach(name IN LISTS names)
    if(name IN_LIST defined)
      get_filename_component(file ${object} NAME)
      list(APPEND calls "${file}: ${name}")
    endif()
  endforeach()
endforeach()
if(calls)
  list(JOIN calls "\n  " text)
  message(FATAL_ERROR "backend object files call into the layer:\n  ${text}")
endif()
message(STATUS "the backend calls nothing of the layer")
