#!/bin/sh
# build_web.sh SOURCE_DIR [CMAKE]: configures and builds the web preset
# (build-web/bin: the pages, both programs' .js and .wasm) for the browser
# tests, and installs their browser driver, puppeteer-core at the version
# that tools/testing/browser/package-lock.json pins, into build-web/node.
# Exits 77, which CTest reports as skipped, when emscripten is not installed.
source_dir=$1
cmake=${2:-cmake}
if ! command -v em++ >/dev/null 2>&1; then
    echo "SKIPPED: em++ not found (Debian emscripten); the web edition is not built"
    exit 77
fi
cd "$source_dir" || exit 1
"$cmake" --preset web >/dev/null || exit 1
"$cmake" --build --preset web -j"$(nproc)" || exit 1

driver=tools/testing/browser
modules=build-web/node
if ! command -v npm >/dev/null 2>&1; then
    echo "npm not found (Debian npm): the browser tests will be skipped"
    exit 0
fi
if ! cmp -s "$driver/package-lock.json" "$modules/package-lock.json" ||
   [ ! -d "$modules/node_modules/puppeteer-core" ]; then
    mkdir -p "$modules" &&
        cp "$driver/package.json" "$driver/package-lock.json" "$modules/" &&
        npm ci --prefix "$modules" --ignore-scripts --no-audit --no-fund \
            --cache "$modules/cache" --logs-dir "$modules/logs" || exit 1
fi
