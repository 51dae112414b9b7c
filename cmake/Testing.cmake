# add_unit_test(NAME source... LIBS lib...): one GoogleTest executable,
# registered with CTest under the label "unit" (the set the asan build runs),
# each case with a timeout of 60 s: a unit test takes a few seconds at most,
# and a hang is then reported within a minute, not after CTest's 1500 s.
find_package(GTest REQUIRED)
include(GoogleTest)

function(add_unit_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit TIMEOUT 60)
endfunction()

# add_program_test(NAME source... LIBS lib... PROGRAMS target... DEFINES def...
#                  LABEL label TIMEOUT seconds [SLOW_TESTS pattern]
#                  [PROPERTIES prop value...]): one GoogleTest executable that
# drives real programs. Each program target is built first and its path
# reaches the test as <TARGET>_PATH ("basin_explorer" gives
# BASIN_EXPLORER_PATH). The test cases are registered under one label (CTest
# discovery flattens a list of labels into the property list, and what
# follows it is lost); those matching the GoogleTest pattern SLOW_TESTS go
# under "slow" with a timeout of 900 s instead.
function(add_program_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;SLOW_TESTS" "LIBS;PROGRAMS;DEFINES;PROPERTIES"
                        ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  set(defines ${ARG_DEFINES})
  foreach(program IN LISTS ARG_PROGRAMS)
    string(TOUPPER ${program} macro)
    list(APPEND defines "${macro}_PATH=\"$<TARGET_FILE:${program}>\"")
  endforeach()
  target_compile_definitions(${name} PRIVATE ${defines})
  if(ARG_PROGRAMS)
    add_dependencies(${name} ${ARG_PROGRAMS})
  endif()
  if(ARG_SLOW_TESTS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "-${ARG_SLOW_TESTS}"
      PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "${ARG_SLOW_TESTS}"
      PROPERTIES LABELS slow TIMEOUT 900 ${ARG_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})
  endif()
endfunction()

# add_browser_test(NAME SCRIPT args...): a test of the web edition in a real
# browser, a node script run with the arguments given; label "web". It needs
# the web build (the web_pages fixture, web/tests) and skips itself with one
# line (exit code 77) without node, the pages, puppeteer-core or chromium.
find_program(NodeProgram node)
function(add_browser_test name script)
  if(NodeProgram)
    add_test(NAME ${name} COMMAND ${NodeProgram} ${script} ${ARGN})
  else()
    add_test(NAME ${name} COMMAND sh -c
             "echo 'SKIPPED: node not found (Debian nodejs); the web edition is not checked'; exit 77")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS web SKIP_RETURN_CODE 77
                       FIXTURES_REQUIRED web_pages TIMEOUT 300)
endfunction()
