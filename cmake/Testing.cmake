# How tests are registered with CTest: GoogleTest unit tests, tests that
# drive the real programs (natively, or under a cross build's emulator), and
# the web edition's browser tests.
find_package(GTest REQUIRED)
include(GoogleTest)

# The command that runs a target program in a cross build, as one string for
# scripts and launchers; empty in a native build.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " EmulatorCommand)

# add_unit_test(NAME source... LIBS lib...): one GoogleTest executable,
# registered with CTest under the label "unit" (the set the asan build runs).
# A cross build runs them under its emulator, less the cases that emulation
# does not fit: the vector kernel against iterateNewton over ten million
# starts (a minute and a half there; the other cases of the same table and
# the digests cover every lane), the headless pass beyond 8K (minutes), and
# the count of the process's threads, where qemu-user adds one of its own.
set(NotEmulatedUnitTests
    "*TenMillionStarts*:*AClientAreaBeyond8K*:*EveryThreadOfTheProcessOnOneCore*")

function(add_unit_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  # A unit test case takes a few seconds at most, natively: a hang is then
  # reported within a minute, not after CTest's 1500 s. Under a cross
  # build's emulator every case runs several times slower.
  if(CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "-${NotEmulatedUnitTests}"
                         PROPERTIES LABELS unit TIMEOUT 240)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit TIMEOUT 60)
  endif()
endfunction()

# add_program_test(NAME source... LIBS lib... PROGRAMS target... DEFINES def...
#                  LABEL label TIMEOUT seconds [SLOW_TESTS pattern]
#                  [EMULATED pattern] [PROPERTIES prop value...]): one
# GoogleTest executable that drives real programs. Each program target is
# built first and its path reaches the test as <TARGET>_PATH
# ("basin_explorer" gives BASIN_EXPLORER_PATH); TARGET_EMULATOR is the
# command that runs a program of this build ("" natively), for the programs
# a test finds by itself. The test cases are registered under one label
# (CTest discovery flattens a list of labels into the property list, and
# what follows it is lost); those matching the GoogleTest pattern SLOW_TESTS
# go under "slow" with a timeout of 900 s instead.
#
# A cross build runs its tests under CMAKE_CROSSCOMPILING_EMULATOR: there a
# test registers only the cases that the GoogleTest pattern EMULATED names,
# and is not built at all without one; the other cases hang on deadlines and
# thread counts that emulation does not keep, or repeat what the native
# build checks. A program of the target does not start by exec alone
# (binfmt_misc may not be mounted), so there <TARGET>_PATH names a launcher
# script that puts the emulator in front.
function(add_program_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;SLOW_TESTS;EMULATED"
                        "LIBS;PROGRAMS;DEFINES;PROPERTIES" ${ARGN})
  if(CMAKE_CROSSCOMPILING AND NOT ARG_EMULATED)
    return()
  endif()
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  set(defines ${ARG_DEFINES} "TARGET_EMULATOR=\"${EmulatorCommand}\"")
  foreach(program IN LISTS ARG_PROGRAMS)
    string(TOUPPER ${program} macro)
    if(CMAKE_CROSSCOMPILING)
      emulated_program_launcher(${program} path)
    else()
      set(path $<TARGET_FILE:${program}>)
    endif()
    list(APPEND defines "${macro}_PATH=\"${path}\"")
  endforeach()
  target_compile_definitions(${name} PRIVATE ${defines})
  if(ARG_PROGRAMS)
    add_dependencies(${name} ${ARG_PROGRAMS})
  endif()
  if(CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "${ARG_EMULATED}"
      PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})
  elseif(ARG_SLOW_TESTS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "-${ARG_SLOW_TESTS}"
      PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "${ARG_SLOW_TESTS}"
      PROPERTIES LABELS slow TIMEOUT 900 ${ARG_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})
  endif()
endfunction()

# emulated_program_launcher(TARGET VARIABLE): VARIABLE is the path of
# build/emulated/TARGET, a shell script that runs the program through the
# cross build's emulator with the arguments it is given. It execs, so the
# process a test starts, waits for and ends is the emulator running the
# program.
function(emulated_program_launcher program variable)
  set(launcher ${CMAKE_BINARY_DIR}/emulated/${program})
  get_property(made GLOBAL PROPERTY VisualisersEmulatedLaunchers)
  if(NOT program IN_LIST made)
    file(GENERATE OUTPUT ${launcher}
         CONTENT "#!/bin/sh\nexec ${EmulatorCommand} '$<TARGET_FILE:${program}>' \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
    set_property(GLOBAL APPEND PROPERTY VisualisersEmulatedLaunchers ${program})
  endif()
  set(${variable} ${launcher} PARENT_SCOPE)
endfunction()

# add_browser_test(NAME SCRIPT [ENGINES engine...] [ARGS] args...): a test of
# the web edition in a real browser, a node script run with the arguments
# given; label "web". It runs in chromium, and once more in each other
# engine that ENGINES names (firefox, webkit, webkit-threads: NAME_firefox
# and so on), with BROWSER_ENGINE naming it. It needs the web build (the
# web_pages fixture, web/tests) and skips itself with one line (exit code
# 77) without node, the pages, the engine's driver or its browser.
find_program(NodeProgram node)
function(add_browser_test name script)
  cmake_parse_arguments(PARSE_ARGV 2 browser "" "" "ENGINES;ARGS")
  set(args ${browser_UNPARSED_ARGUMENTS} ${browser_ARGS})
  foreach(engine chromium ${browser_ENGINES})
    if(engine STREQUAL "chromium")
      set(test ${name})
    else()
      string(REPLACE "-" "_" suffix ${engine})
      set(test ${name}_${suffix})
    endif()
    if(NodeProgram)
      add_test(NAME ${test} COMMAND ${NodeProgram} ${script} ${args})
    else()
      add_test(NAME ${test} COMMAND sh -c
               "echo 'SKIPPED: node not found (Debian nodejs); the web edition is not checked'; exit 77")
    endif()
    set_tests_properties(${test} PROPERTIES LABELS web SKIP_RETURN_CODE 77
                         FIXTURES_REQUIRED web_pages TIMEOUT 300 ENVIRONMENT BROWSER_ENGINE=${engine})
  endforeach()
endfunction()
