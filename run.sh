#!/usr/bin/env bash
# ./run.sh [basin_explorer | orbit_animator] [arguments...]
# Installs what the build needs, builds in release and starts the program.
# ./run.sh web [PORT]
# Installs emscripten, builds the web edition and serves it on
# http://127.0.0.1:PORT/ (8000 unless given) until it is stopped.
# ./run.sh --help prints how to use it.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh

usage() {
    cat <<'EOF'
Usage: ./run.sh [basin_explorer | orbit_animator] [ARGUMENTS...]
       ./run.sh web [PORT]
       ./run.sh --help

Installs the Debian packages the build needs where they are missing, builds
the release build in build/ and starts the program named (basin_explorer
unless one is), with the ARGUMENTS given (GLUT options for orbit_animator).

  web [PORT]   builds the web edition in build-web/ and serves it on
               http://127.0.0.1:PORT/ (8000 unless given; 0 picks a free
               port) until it is stopped with Ctrl+C.
EOF
}

program=${1:-basin_explorer}
[ $# -gt 0 ] && shift
case "$program" in
    -h | --help | help) usage; exit 0 ;;
    basin_explorer | orbit_animator) ;;
    web)
        port=${1:-8000}
        if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -gt 65535 ]; then
            echo "run.sh: '$port' is no port number (0 to 65535)" >&2
            exit 2
        fi
        # Before the build, which takes minutes: a port another program
        # listens on cannot be served (a port taken but not listened on is
        # found by the server itself, with the same advice).
        if [ "$port" -ne 0 ] && (: <"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "run.sh: port $port on 127.0.0.1 is taken by another program; choose another with ./run.sh web PORT (0 picks a free one)" >&2
            exit 1
        fi
        ensurePackages $WebPackages
        cmake --preset web >/dev/null
        cmake --build --preset web -j"$(nproc)"
        exec node tools/serve_web.js build-web/bin "$port"
        ;;
    *) echo "run.sh: unknown program '$program' (basin_explorer, orbit_animator or web; ./run.sh --help tells more)" >&2; exit 2 ;;
esac

ensurePackages $BuildPackages
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target "$program"
exec "build/bin/$program" "$@"
