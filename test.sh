#!/usr/bin/env bash
# ./test.sh: installs what the tests need, builds and runs every test in the
# release build, then the unit tests under AddressSanitizer and UBSan, then
# the arm64 cross build's unit, picture and package tests under qemu-aarch64
# (VISUALISERS_SKIP_ARM64=1 leaves that part out, and adds no architecture).
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh

ensurePackages $BuildPackages $TestPackages
offerPackages $OptionalTestPackages $OptionalWebTestPackages
arm64=1
if [ "${VISUALISERS_SKIP_ARM64:-0}" = 1 ]; then
    arm64=0
    arm64Skipped="VISUALISERS_SKIP_ARM64=1"
elif ! ensureArm64Packages; then
    arm64=0
    arm64Skipped="its packages are missing"
fi

jobs=$(nproc)
cmake --preset release
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs"

cmake --preset asan
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

if [ "$arm64" = 1 ]; then
    cmake --preset arm64
    cmake --build --preset arm64 -j"$jobs"
    ctest --preset arm64 -j"$jobs"
else
    echo "SKIPPED: the arm64 cross build and its tests under qemu-aarch64 ($arm64Skipped)"
fi
