// The window system chosen before GLUT starts (see display_choice.h).
#include "display_choice.h"

#include <cstring>
#include <strings.h>

namespace {

const char* const DefaultWaylandDisplay = "wayland-0";

bool given(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

// The first of x11 and wayland in SDL's comma-separated list, as SDL would
// try them; other drivers show no window here and are passed over.
DisplayKind requestedKind(const char* videoDriver)
{
    if (!given(videoDriver))
        return NoDisplay;
    for (const char* at = videoDriver; *at != '\0';) {
        const std::size_t length = std::strcspn(at, ",");
        if (length == 3 && strncasecmp(at, "x11", 3) == 0)
            return X11Display;
        if (length == 7 && strncasecmp(at, "wayland", 7) == 0)
            return WaylandDisplay;
        at += length + (at[length] == ',');
    }
    return NoDisplay;
}

DisplayChoice x11(const char* name)
{
    if (!given(name))
        return {NoDisplay, nullptr, "SDL_VIDEODRIVER asks for x11, and DISPLAY is unset"};
    return {X11Display, name, nullptr};
}

DisplayChoice wayland(const char* name)
{
    return {WaylandDisplay, given(name) ? name : DefaultWaylandDisplay, nullptr};
}

} // namespace

DisplayChoice chooseDisplay(const char* displayOption, const char* display,
                            const char* waylandDisplay, const char* videoDriver)
{
    if (displayOption != nullptr)
        return given(displayOption) ? DisplayChoice{X11Display, displayOption, nullptr}
                                    : DisplayChoice{NoDisplay, nullptr, "an empty -display was given"};
    switch (requestedKind(videoDriver)) {
    case X11Display: return x11(display);
    case WaylandDisplay: return wayland(waylandDisplay);
    case NoDisplay: break;
    }
    if (given(display))
        return {X11Display, display, nullptr};
    if (given(waylandDisplay))
        return wayland(waylandDisplay);
    return {NoDisplay, nullptr, "DISPLAY and WAYLAND_DISPLAY are unset"};
}

const char* displayOptionOf(int argc, char** argv)
{
    const char* value = nullptr;
    for (int k = 1; k + 1 < argc; ++k)
        if (std::strcmp(argv[k], "-display") == 0)
            value = argv[++k];
    return value;
}
