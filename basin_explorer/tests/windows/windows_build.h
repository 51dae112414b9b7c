// Where the windows preset puts the two programs and their icons, and the
// guard that the tests of the .exe files share: skip with the reason when
// the toolchain is not installed, fail when it is but the build made no
// basin_explorer.exe.
#pragma once

#include "tools/testing/test_process.h"

#include <gtest/gtest.h>

#include <string>

const std::string exePath = WINDOWS_BUILD_DIR "/bin/basin_explorer.exe";
const std::string icoPath = WINDOWS_BUILD_DIR "/icons/basin_explorer.ico";
const std::string orbitExePath = WINDOWS_BUILD_DIR "/bin/orbit_animator.exe";
const std::string orbitIcoPath = WINDOWS_BUILD_DIR "/icons/orbit_animator.ico";

#define REQUIRE_WINDOWS_BUILD(tool)                                                            \
    do {                                                                                       \
        if (!onPath(tool))                                                                     \
            GTEST_SKIP() << tool << " not found (Debian binutils-mingw-w64-x86-64); the "      \
                                    "Windows build is not checked";                            \
        ASSERT_FALSE(readFile(exePath).empty()) << exePath << " was not built";               \
    } while (0)
