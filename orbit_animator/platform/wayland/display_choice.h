// Which window system orbit_animator's GLUT runs on, decided from the
// command line's -display and the environment before GLUT starts: X11
// (freeglut) or Wayland (the GLUT over SDL2 of glut_sdl.cpp). A pure
// decision on strings, with its unit test; it opens no display and
// prints nothing.
#pragma once

enum DisplayKind {
    NoDisplay, // `why` says what is missing
    X11Display,
    WaylandDisplay,
};

struct DisplayChoice {
    DisplayKind kind;
    // The display the window opens on, for messages: X's display name, or
    // the Wayland socket's (WAYLAND_DISPLAY, else libwayland's default).
    const char* name;
    const char* why; // NoDisplay: the reason, for "no display to open a window on (why)"
};

// `displayOption` is -display's value (null where it is not given); the
// others are the variables DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER
// (null where unset; an empty value counts as unset). -display asks for
// X11; else the first of "x11" and "wayland" that SDL_VIDEODRIVER lists;
// else DISPLAY, which on a Wayland desktop names its Xwayland server, so
// that with both set the window stays on X11; else WAYLAND_DISPLAY.
DisplayChoice chooseDisplay(const char* displayOption, const char* display,
                            const char* waylandDisplay, const char* videoDriver);

// -display's value in argv[1] ... argv[argc - 1], the last one given;
// null where there is none (or it ends the line without a value).
const char* displayOptionOf(int argc, char** argv);
