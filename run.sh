#!/usr/bin/env bash
# ./run.sh [basin_explorer | orbit_animator] [arguments...]
# Installs what the build needs, builds in release and starts the program.
# ./run.sh web [PORT]
# Installs emscripten, builds the web edition and serves it on
# http://127.0.0.1:PORT/ (8000 unless given) until it is stopped.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh

program=${1:-basin_explorer}
[ $# -gt 0 ] && shift
case "$program" in
    basin_explorer | orbit_animator) ;;
    web)
        port=${1:-8000}
        if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -gt 65535 ]; then
            echo "run.sh: '$port' is no port number (0 to 65535)" >&2
            exit 2
        fi
        ensurePackages $WebPackages
        cmake --preset web >/dev/null
        cmake --build --preset web -j"$(nproc)"
        exec node tools/serve_web.js build-web/bin "$port"
        ;;
    *) echo "run.sh: unknown program '$program' (basin_explorer, orbit_animator or web)" >&2; exit 2 ;;
esac

ensurePackages $BuildPackages
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target "$program"
exec "build/bin/$program" "$@"
