# cmake -DBENCH=<basin_bench> [-DEMULATOR=<command>] [-DVECTOR_KERNEL=<name>]
#       -P check_formats.cmake
# The JSON and CSV displays that --benchmark_format asks for come out whole,
# with nothing of the console's ratio table mixed in; the console's table
# names the vector kernel VECTOR_KERNEL where that is given. EMULATOR (a
# cross build's) runs the benchmark.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
set(run ${emulator} ${BENCH} --benchmark_filter=vector/1920 --benchmark_min_time=0.01)

execute_process(COMMAND ${run} --benchmark_format=json
                OUTPUT_VARIABLE json RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "basin_bench --benchmark_format=json exited with ${status}")
endif()
string(JSON name ERROR_VARIABLE error GET "${json}" benchmarks 0 name)
if(error OR NOT name STREQUAL "RenderPass/vector/1920x1080")
  message(FATAL_ERROR "no JSON report (${error}):\n${json}")
endif()

execute_process(COMMAND ${run} --benchmark_format=csv
                OUTPUT_VARIABLE csv RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "basin_bench --benchmark_format=csv exited with ${status}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${csv}")
list(LENGTH lines count)
list(GET lines 0 header)
if(NOT count EQUAL 2 OR NOT header MATCHES "^name,iterations,real_time,"
   OR csv MATCHES "Speed-up")
  message(FATAL_ERROR "not one CSV header and one row:\n${csv}")
endif()

execute_process(COMMAND ${run} --benchmark_color=false
                OUTPUT_VARIABLE console RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT console MATCHES "Speed-up over the plain pass")
  message(FATAL_ERROR "no ratio table after the console display:\n${console}")
endif()
if(VECTOR_KERNEL AND NOT console MATCHES "vector kernel: ${VECTOR_KERNEL},")
  message(FATAL_ERROR "the ratio table does not name the ${VECTOR_KERNEL} kernel:\n${console}")
endif()
