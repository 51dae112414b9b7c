#!/bin/sh
# build_windows.sh SOURCE_DIR [CMAKE]: configures and builds the windows
# preset (build-win/bin/basin_explorer.exe) for the tests of the .exe.
# Exits 77, which CTest reports as skipped, when the mingw-w64 toolchain is
# not installed.
source_dir=$1
cmake=${2:-cmake}
for tool in x86_64-w64-mingw32-g++ x86_64-w64-mingw32-windres; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool not found (Debian g++-mingw-w64-x86-64 and binutils-mingw-w64-x86-64); the Windows build is not checked"
        exit 77
    fi
done
cd "$source_dir" || exit 1
"$cmake" --preset windows >/dev/null || exit 1
exec "$cmake" --build --preset windows -j"$(nproc)"
