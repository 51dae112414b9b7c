# shellcheck shell=bash
# Sourced by the scripts that take the README's pictures (screenshot.sh,
# zoom_pictures.sh, orbit_pictures.sh): a private Xvfb on a free display, the
# programs started on it, and shots of their windows. When the script exits
# it stops what it started, and nothing else.

pictureWork=$(mktemp -d)
pictureServer=""
picturePrograms=""
stopPictures() {
    local pid
    for pid in $picturePrograms $pictureServer; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$pictureWork"
}
trap stopPictures EXIT

# pictureFail message: one line on stderr, exit 1.
pictureFail() {
    echo "$(basename "$0"): $1" >&2
    exit 1
}

# startPictureServer WIDTHxHEIGHT: Xvfb with one screen of that size on a
# free display (it writes the number to fd 3 when it is ready); exports
# DISPLAY.
startPictureServer() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$pictureWork/display" >/dev/null 2>&1 &
    pictureServer=$!
    for _ in $(seq 100); do
        [ -s "$pictureWork/display" ] && break
        sleep 0.1
    done
    [ -s "$pictureWork/display" ] || pictureFail "Xvfb did not start"
    DISPLAY=":$(head -n1 "$pictureWork/display")"
    export DISPLAY
}

# startPictureProgram command...: runs the command on the display, in the
# background; its process id is kept for the end.
startPictureProgram() {
    "$@" &
    picturePrograms="$picturePrograms $!"
}

# pictureWindow class: the visible window of that WM_CLASS, once it appears.
pictureWindow() {
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --classname "$1" | head -n1)
    [ -n "$window" ] || pictureFail "no $1 window appeared"
    echo "$window"
}

# shootWindow window file: the window's image, 8 bits a channel.
shootWindow() {
    import -window "$1" -depth 8 "ppm:$2"
}

# settledShot window file [earlier]: waits until the window shows a finished
# picture, unlike `earlier` when it is given: two shots a moment apart agree
# and show more than the black and white of the erases.
settledShot() {
    local previous="" current
    for _ in $(seq 100); do
        shootWindow "$1" "$pictureWork/shot.ppm"
        current=$(md5sum <"$pictureWork/shot.ppm")
        if [ "$current" = "$previous" ] && [ "$(identify -format %k "$pictureWork/shot.ppm")" -gt 2 ] &&
            { [ -z "${3:-}" ] || ! cmp -s "$pictureWork/shot.ppm" "$3"; }; then
            cp "$pictureWork/shot.ppm" "$2"
            return 0
        fi
        previous=$current
        sleep 0.2
    done
    pictureFail "the picture did not settle"
}
