# add_unit_test(NAME source... LIBS lib...): one GoogleTest executable,
# registered with CTest under the label "unit" (the set the asan build runs).
find_package(GTest REQUIRED)
include(GoogleTest)

function(add_unit_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)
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
