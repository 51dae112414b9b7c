#!/usr/bin/env bash
# ./test.sh: installs what the tests need, builds and runs every test in the
# release build, then the unit tests under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh

ensurePackages $BuildPackages $TestPackages
offerPackages $OptionalTestPackages $OptionalWebTestPackages

jobs=$(nproc)
cmake --preset release
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs"

cmake --preset asan
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"
