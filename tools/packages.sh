# Sourced by run.sh and test.sh: installs the Debian packages a command needs
# when they are missing. As root it runs apt-get (update once, then install);
# otherwise it prints the exact command and stops.

# dpkg-dev: the build reads packaging/debian/changelog with dpkg-parsechangelog, and
# the package target's DEB generator runs its dpkg-shlibdeps; CPack finds the
# binaries for it with file. Both programs' Wayland sides link libwayland-client
# (orbit_animator's also SDL2 and, through it, EGL).
BuildPackages="cmake g++ make pkg-config dpkg-dev file libsdl2-dev libwayland-dev freeglut3-dev libgl1-mesa-dev libglu1-mesa-dev libx11-dev libxfixes-dev libxdamage-dev libxtst-dev libgtest-dev libbenchmark-dev"
# The Debian package's tests build it and check it with lintian, appstreamcli
# and desktop-file-validate. weston is the Wayland compositor of the Wayland
# tests, openbox the reparenting window manager of the X ones; libdecor's cairo
# plugin draws the windows' decorations there (weston draws none of its own).
TestPackages="xvfb xdotool imagemagick x11-utils libgl1-mesa-dri valgrind lintian appstream desktop-file-utils weston libdecor-0-plugin-1-cairo openbox"
# Only the Windows build, its installer and their checks need these; their
# tests skip without them.
OptionalTestPackages="g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 nsis"
# The arm64 cross build (the arm64 preset) and its tests under qemu-user: the
# cross compiler, the emulator, and the arm64 builds of the libraries it
# links, which need dpkg's foreign architecture arm64.
Arm64Packages="g++-aarch64-linux-gnu qemu-user libsdl2-dev:arm64 freeglut3-dev:arm64 libgl-dev:arm64 libglu1-mesa-dev:arm64 libx11-dev:arm64 libxext-dev:arm64 libxfixes-dev:arm64 libxdamage-dev:arm64 libxtst-dev:arm64 libwayland-dev:arm64 libbenchmark-dev:arm64 libgtest-dev:arm64"
# The web edition (./run.sh web) is built with emscripten and served by node.
WebPackages="cmake make emscripten nodejs"
# Its tests drive chromium and Firefox through puppeteer-core, which npm
# installs, and WebKit's MiniBrowser through WebKitWebDriver with npm's
# selenium-webdriver; each engine's tests skip without its browser. Debian's nodejs brings no npm (a package of its own); a
# node from elsewhere may bring its own npm, which is then left as it is.
OptionalWebTestPackages="emscripten chromium firefox-esr webkit2gtk-driver"
command -v npm >/dev/null 2>&1 || OptionalWebTestPackages="$OptionalWebTestPackages npm"

missingPackages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q "install ok installed" ||
            printf '%s ' "$package"
    done
}

aptUpdated=0
aptInstall() {
    if [ "$aptUpdated" = 0 ]; then
        apt-get update || return 1
        aptUpdated=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y "$@"
}

# ensurePackages package...: every package installed, or exit 1.
ensurePackages() {
    local missing
    missing=$(missingPackages "$@")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" != 0 ]; then
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y $missing" >&2
        exit 1
    fi
    echo "Installing missing packages: $missing"
    # shellcheck disable=SC2086
    aptInstall $missing || { echo "apt-get could not install: $missing" >&2; exit 1; }
}

# offerPackages package...: installs what it can and goes on without the rest.
offerPackages() {
    local missing
    missing=$(missingPackages "$@")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" != 0 ]; then
        echo "Optional packages missing (their tests will be skipped): sudo apt-get install -y $missing" >&2
        return 0
    fi
    echo "Installing optional packages: $missing"
    # shellcheck disable=SC2086
    aptInstall $missing || echo "Could not install $missing; the tests that need them will be skipped." >&2
}

# ensureArm64Packages: the arm64 cross build's packages installed (0), or
# the command that installs them printed (1). Adding a foreign architecture
# changes the system more than a package does (apt then keeps amd64 and
# arm64 builds of a library at the same version, and may upgrade amd64
# ones to match): it is said in one line before it is done.
ensureArm64Packages() {
    local missing foreign
    missing=$(missingPackages $Arm64Packages)
    [ -z "$missing" ] && return 0
    foreign=1
    dpkg --print-foreign-architectures | grep -qx arm64 || foreign=0
    if [ "$(id -u)" != 0 ]; then
        echo "The arm64 cross build's packages are missing; its tests are skipped. Install them with:" >&2
        if [ "$foreign" = 0 ]; then
            echo "  sudo dpkg --add-architecture arm64 && sudo apt-get update && sudo apt-get install -y $missing" >&2
        else
            echo "  sudo apt-get update && sudo apt-get install -y $missing" >&2
        fi
        return 1
    fi
    if [ "$foreign" = 0 ]; then
        echo "Adding the foreign architecture arm64 (dpkg --add-architecture arm64) for the arm64 cross build; VISUALISERS_SKIP_ARM64=1 leaves it out."
        dpkg --add-architecture arm64 || { echo "dpkg could not add the architecture arm64" >&2; exit 1; }
        # The new architecture's package lists.
        aptUpdated=0
    fi
    # shellcheck disable=SC2086
    ensurePackages $missing
}
