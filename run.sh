#!/usr/bin/env bash
# ./run.sh [basin_explorer | orbit_animator] [arguments...]
# Installs what the build needs, builds in release and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh

program=${1:-basin_explorer}
[ $# -gt 0 ] && shift
case "$program" in
    basin_explorer | orbit_animator) ;;
    *) echo "run.sh: unknown program '$program' (basin_explorer or orbit_animator)" >&2; exit 2 ;;
esac

ensurePackages $BuildPackages
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target "$program"
exec "build/bin/$program" "$@"
