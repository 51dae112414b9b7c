#!/bin/sh
# build_windows.sh SOURCE_DIR [CMAKE [TARGET]]: configures the windows preset
# and builds TARGET (default: the two programs, build-win/bin/*.exe; with
# "package", the NSIS installer build-win/<name>-<version>-win64.exe) for the
# tests of the Windows build. Exits 77, which CTest reports as skipped, when
# the mingw-w64 toolchain (or, for the installer, makensis) is not installed.
source_dir=$1
cmake=${2:-cmake}
target=${3:-all}
tools="x86_64-w64-mingw32-g++ x86_64-w64-mingw32-windres"
[ "$target" = package ] && tools="$tools makensis"
for tool in $tools; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool not found (Debian g++-mingw-w64-x86-64, binutils-mingw-w64-x86-64, nsis); the Windows build is not checked"
        exit 77
    fi
done
cd "$source_dir" || exit 1
"$cmake" --preset windows >/dev/null || exit 1
exec "$cmake" --build --preset windows -j"$(nproc)" --target "$target"
