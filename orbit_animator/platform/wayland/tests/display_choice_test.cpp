// Which window system orbit_animator's GLUT runs on, for the command line's
// -display and the environment's DISPLAY, WAYLAND_DISPLAY and
// SDL_VIDEODRIVER.
#include <gtest/gtest.h>

#include "display_choice.h"

#include <string>

namespace {

// Table-driven checks of two pure functions: each row's strings go straight into chooseDisplay, so
// the tests neither read nor change the real environment and need no running display. The second
// test builds an argument vector per row for displayOptionOf, whose result is what chooseDisplay
// takes as its first argument.
struct Case {
    const char* name;
    const char* option; // -display's value, null: not given
    const char* display;
    const char* wayland;
    const char* driver;
    DisplayKind kind;
    const char* chosen; // the display's name, or the reason where there is none
};

// The rows pin the precedence as well as the results. With "dummy,wayland,x11" beside DISPLAY
// ":1", "dummy" is skipped and "wayland" comes before "x11", so Wayland wins; "Wayland" with a
// capital must match too.
const Case Cases[] = {
    {"X11 alone", nullptr, ":1", nullptr, nullptr, X11Display, ":1"},
    {"Wayland alone", nullptr, nullptr, "wayland-1", nullptr, WaylandDisplay, "wayland-1"},
    {"both: X11, as DISPLAY is Xwayland's", nullptr, ":1", "wayland-1", nullptr, X11Display, ":1"},
    {"an empty DISPLAY counts as unset", nullptr, "", "wayland-1", nullptr, WaylandDisplay,
     "wayland-1"},
    {"-display asks for X11", ":2", nullptr, "wayland-1", nullptr, X11Display, ":2"},
    {"-display over DISPLAY", ":2", ":1", nullptr, nullptr, X11Display, ":2"},
    {"an empty -display is said as given", "", ":1", nullptr, nullptr, NoDisplay,
     "an empty -display was given"},
    {"SDL_VIDEODRIVER asks for Wayland beside DISPLAY", nullptr, ":1", "wayland-1", "wayland",
     WaylandDisplay, "wayland-1"},
    {"SDL_VIDEODRIVER=wayland without WAYLAND_DISPLAY: libwayland's default", nullptr, ":1",
     nullptr, "Wayland", WaylandDisplay, "wayland-0"},
    {"the first of x11 and wayland in SDL's list", nullptr, ":1", "wayland-1",
     "dummy,wayland,x11", WaylandDisplay, "wayland-1"},
    {"SDL_VIDEODRIVER=x11 over WAYLAND_DISPLAY", nullptr, ":1", "wayland-1", "x11", X11Display,
     ":1"},
    {"SDL_VIDEODRIVER=x11 without DISPLAY", nullptr, nullptr, "wayland-1", "x11", NoDisplay,
     "SDL_VIDEODRIVER asks for x11, and DISPLAY is unset"},
    {"a driver that shows no window is passed over", nullptr, nullptr, "wayland-1", "offscreen",
     WaylandDisplay, "wayland-1"},
    {"nothing set", nullptr, nullptr, nullptr, nullptr, NoDisplay,
     "DISPLAY and WAYLAND_DISPLAY are unset"},
    {"both empty", nullptr, "", "", "", NoDisplay, "DISPLAY and WAYLAND_DISPLAY are unset"},
};

TEST(DisplayChoice, FromTheCommandLineAndTheEnvironment)
{
    for (const Case& c : Cases) {
        // All rows share the same assertions, so the row's name in the failure message is what
        // tells them apart.
        SCOPED_TRACE(c.name);
        const DisplayChoice choice = chooseDisplay(c.option, c.display, c.wayland, c.driver);
        EXPECT_EQ(choice.kind, c.kind);
        // The expected kind selects the field to compare: the reason for NoDisplay, the display's
        // name otherwise. The std::string makes this a comparison of text, not of pointers.
        EXPECT_EQ(std::string(c.kind == NoDisplay ? choice.why : choice.name), c.chosen);
    }
}

TEST(DisplayChoice, DisplayOptionIsTheLastOneGivenWithItsValue)
{
    struct OptionCase {
        const char* name;
        std::vector<const char*> words;
        const char* value; // null: none
    };
    // Null and "" are different results here: a trailing -display yields null, while -display
    // followed by "" yields the empty string, which chooseDisplay refuses with a reason of its
    // own.
    const OptionCase cases[] = {
        {"none", {"orbit_animator", "-geometry", "9x9"}, nullptr},
        {"one", {"orbit_animator", "-display", ":3"}, ":3"},
        {"an empty one", {"orbit_animator", "-display", ""}, ""},
        {"the last of two", {"orbit_animator", "-display", ":3", "-display", ":4"}, ":4"},
        {"a value that reads -display is a value", {"orbit_animator", "-display", "-display"},
         "-display"},
        {"at the end without a value", {"orbit_animator", "-display"}, nullptr},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char*> argv;
        for (const char* word : c.words)
            argv.push_back(const_cast<char*>(word));
        // Ends the vector with a null as main's argv does; the count passed below comes from
        // c.words, so it leaves this entry out.
        argv.push_back(nullptr);
        const char* value = displayOptionOf(int(c.words.size()), argv.data());
        // Null is checked apart because a std::string cannot be built from it.
        if (c.value == nullptr)
            EXPECT_EQ(value, nullptr);
        else
            EXPECT_EQ(std::string(value ? value : "(none)"), c.value);
    }
}

} // namespace
