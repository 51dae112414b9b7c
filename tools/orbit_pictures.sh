#!/usr/bin/env bash
# tools/orbit_pictures.sh [still.png [sweep.gif]]: takes the README's
# pictures of orbit_animator (default docs/orbit_animator.png and
# docs/orbit_animator.gif): the window at a kick strength near 0.97, where
# the last invariant curves across the square break up, and an animation of
# the sweep from about 0.6 to 1.6, one shot every fifth frame, at half size.
# Builds the release preset, starts its own Xvfb on a free display, runs the
# unchanged program there with the frame counter of the tests preloaded
# (it only counts the frames shown), and shoots the window when the count
# reaches each frame of the plan. Stops only what it started.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/x_pictures.sh

still=${1:-docs/orbit_animator.png}
sweep=${2:-docs/orbit_animator.gif}
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target orbit_animator swap_counter >/dev/null

# The kick of frame n is 0.1 + 0.005 (n - 1): frames 100 to 300 sweep it from
# about 0.6 to 1.6, and frame 175 shows 0.97.
firstFrame=100
lastFrame=300
frameStep=5
stillFrame=175

startPictureServer 800x600
head -c 8 /dev/zero >"$pictureWork/count"
SWAP_COUNT_SHARED="$pictureWork/count" LD_PRELOAD="$PWD/build/orbit_animator/libswap_counter.so" \
    startPictureProgram build/bin/orbit_animator
window=$(pictureWindow orbit_animator)

frames() {
    od -An -t d8 -N8 "$pictureWork/count" | tr -d ' '
}

# A shot may come a few frames late on a slow machine; the plan goes on
# from where the count is.
shots=()
for ((frame = firstFrame; frame <= lastFrame; frame += frameStep)); do
    until [ "$(frames)" -ge "$frame" ]; do sleep 0.005; done
    shootWindow "$window" "$pictureWork/frame$frame.ppm"
    shots+=("$pictureWork/frame$frame.ppm")
done

mkdir -p "$(dirname "$still")" "$(dirname "$sweep")"
convert "$pictureWork/frame$stillFrame.ppm" -strip "$still"
convert -delay 10 -loop 0 "${shots[@]}" -scale 50% -colors 8 -layers Optimize -strip "$sweep"
echo "orbit_pictures.sh: wrote $still and $sweep (${#shots[@]} frames)"
