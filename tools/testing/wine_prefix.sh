#!/bin/sh
# wine_prefix.sh create|remove PREFIX: the Wine prefix that the tests of the
# Windows programs share within one test run. create makes it afresh and
# waits until Wine's set-up has ended (about ten seconds); remove ends its
# processes and deletes it. Exits 77, which CTest reports as skipped, when
# Wine is not installed.
action=$1
prefix=$2
wine=
for candidate in /usr/lib/wine/wine64 wine64 wine; do
    if command -v "$candidate" >/dev/null 2>&1; then
        wine=$(command -v "$candidate")
        break
    fi
done
if [ -z "$wine" ]; then
    echo "SKIPPED: Wine (Debian wine64) not found; no prefix for the Windows programs"
    exit 77
fi
server=$(dirname "$wine")/wineserver
command -v "$server" >/dev/null 2>&1 || server=wineserver
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

"$server" -k 2>/dev/null
"$server" -w 2>/dev/null
rm -rf "$prefix"
case "$action" in
    create)
        "$wine" wineboot --init >/dev/null 2>&1
        "$server" -w
        [ -f "$prefix/system.reg" ] || { echo "wineboot made no prefix in $prefix"; exit 1; }
        ;;
    remove) ;;
    *) echo "usage: wine_prefix.sh create|remove PREFIX" >&2; exit 2 ;;
esac
