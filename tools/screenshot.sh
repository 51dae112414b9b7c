#!/usr/bin/env bash
# tools/screenshot.sh [output.png]: takes the README's picture of the
# basin_explorer window (default docs/basin_explorer.png). Builds the release
# preset, starts its own Xvfb on a free display, runs the program there,
# waits until the first picture is finished and saves the window's image.
# Stops only what it started.
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs/basin_explorer.png}
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target basin_explorer >/dev/null

work=$(mktemp -d)
server=""
program=""
cleanUp() {
    if [ -n "$program" ]; then kill "$program" 2>/dev/null; wait "$program" 2>/dev/null || true; fi
    if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanUp EXIT

# Xvfb picks a free display and writes its number to fd 3 when it is ready.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "screenshot.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

build/bin/basin_explorer &
program=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --classname Orbelin1 | head -n1)
[ -n "$window" ] || { echo "screenshot.sh: no Orbelin1 window appeared" >&2; exit 1; }

# The first pass has ended when two shots a moment apart agree and show
# more than the black and white of the erases.
mkdir -p "$(dirname "$output")"
previous=""
written=""
for _ in $(seq 100); do
    import -window "$window" -depth 8 "ppm:$work/shot.ppm"
    current=$(md5sum <"$work/shot.ppm")
    if [ "$current" = "$previous" ] && [ "$(identify -format %k "$work/shot.ppm")" -gt 2 ]; then
        # Without the time stamps, a picture that did not change stays the same file.
        convert "$work/shot.ppm" -strip "$output"
        written=1
        break
    fi
    previous=$current
    sleep 0.2
done
[ -n "$written" ] || { echo "screenshot.sh: the picture did not settle" >&2; exit 1; }
echo "screenshot.sh: wrote $output"
