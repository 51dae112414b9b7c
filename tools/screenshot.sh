#!/usr/bin/env bash
# tools/screenshot.sh [output.png]: takes the README's picture of the
# basin_explorer window (default docs/basin_explorer.png). Builds the release
# preset, starts its own Xvfb on a free display, runs the program there,
# waits until the first picture is finished and saves the window's image.
# Stops only what it started.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/x_pictures.sh

output=${1:-docs/basin_explorer.png}
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target basin_explorer >/dev/null

startPictureServer 640x480
startPictureProgram build/bin/basin_explorer
window=$(pictureWindow Orbelin1)

mkdir -p "$(dirname "$output")"
settledShot "$window" "$pictureWork/start.ppm"
# Without the time stamps, a picture that did not change stays the same file.
convert "$pictureWork/start.ppm" -strip "$output"
echo "screenshot.sh: wrote $output"
