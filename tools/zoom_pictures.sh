#!/usr/bin/env bash
# tools/zoom_pictures.sh [output.png]: takes the README's zoom sequence of
# basin_explorer (default docs/basin_explorer_zoom.png): the picture at
# start-up and after each of three left clicks, side by side, each marked
# with a ring where the next click goes. Builds the release preset, starts
# its own Xvfb on a free display, clicks with xdotool as a user does, and
# waits for each picture to be finished. Stops only what it started.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/x_pictures.sh

output=${1:-docs/basin_explorer_zoom.png}
# Client points of the three clicks ("x,y ..." in ZOOM_CLICKS): onto a small
# star of the upper arm, then twice on the centre, deeper into that star.
read -r -a clicks <<<"${ZOOM_CLICKS:-205,37 146,137 146,137}"

cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target basin_explorer >/dev/null

startPictureServer 640x480
startPictureProgram build/bin/basin_explorer
window=$(pictureWindow Orbelin1)

settledShot "$window" "$pictureWork/zoom0.ppm"
panes=()
step=0
for click in "${clicks[@]}"; do
    x=${click%,*}
    y=${click#*,}
    convert "$pictureWork/zoom$step.ppm" -fill none -stroke white -strokewidth 2 \
        -draw "circle $x,$y $((x + 7)),$y" "$pictureWork/pane$step.png"
    panes+=("$pictureWork/pane$step.png")
    xdotool mousemove --window "$window" "$x" "$y" click 1
    settledShot "$window" "$pictureWork/zoom$((step + 1)).ppm" "$pictureWork/zoom$step.ppm"
    step=$((step + 1))
done
panes+=("$pictureWork/zoom$step.ppm")

mkdir -p "$(dirname "$output")"
montage "${panes[@]}" -tile "${#panes[@]}x1" -geometry +4+0 -background white -strip "$output"
echo "zoom_pictures.sh: wrote $output"
