# cmake -DDIGEST=<arithmetic_digest of a cross build> -DEMULATOR=<command>
#       -DNATIVE=<arithmetic_digest of the native release build> -DPATH_NAME=<name>
#       -P cross_digest.cmake
# A cross build's kernel arithmetic against the native build's, bit for
# bit: every digest of arithmetic_digest (hypot over floats of every kind,
# the plain and the vector kernel's step counts over several views, fmod)
# run under the emulator equals the native one, and the vector kernel is
# the path PATH_NAME. Skips with one line beginning "SKIPPED:" where the
# native release build has not been made.
if(NOT EXISTS ${NATIVE})
  message("SKIPPED: ${NATIVE} is not built (cmake --build --preset release); "
          "the cross build's digests are not compared")
  return()
endif()
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${DIGEST} OUTPUT_VARIABLE cross RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${DIGEST} under ${EMULATOR} exited with ${status}")
endif()
execute_process(COMMAND ${NATIVE} OUTPUT_VARIABLE native RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NATIVE} exited with ${status}")
endif()
if(NOT cross MATCHES "^vector-path ${PATH_NAME}\n")
  message(FATAL_ERROR "the cross build's vector kernel is not ${PATH_NAME}:\n${cross}")
endif()
string(REGEX REPLACE "^vector-path [^\n]*\n" "" cross "${cross}")
string(REGEX REPLACE "^vector-path [^\n]*\n" "" native "${native}")
string(REGEX MATCHALL "[^\n]+" lines "${native}")
list(LENGTH lines count)
if(count LESS 12)
  message(FATAL_ERROR "too few digests from ${NATIVE}:\n${native}")
endif()
if(NOT cross STREQUAL native)
  message(FATAL_ERROR "the digests differ.\ncross build:\n${cross}\nnative build:\n${native}")
endif()
