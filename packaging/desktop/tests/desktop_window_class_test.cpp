// Each menu entry's StartupWMClass against the window its program really
// opens, on a private Xvfb: a desktop matches a running window to its entry
// (and its icon) by the class part of WM_CLASS alone.
// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "desktop_entry.h"
#include "tools/testing/x_session_test.h"

#include <X11/Xutil.h>

#include <string>

namespace {

class DesktopWindowClass : public XSessionTest {};

TEST_F(DesktopWindowClass, EachEntryNamesTheClassOfItsProgramsWindow)
{
    struct Case {
        const char* program;
        const char* path;
        const char* title;
    };
    const Case cases[] = {
        {"basin_explorer", BASIN_EXPLORER_PATH, "Orbelin1"},
        {"orbit_animator", ORBIT_ANIMATOR_PATH, "Veltrane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string entry =
            readFile(std::string(DESKTOP_SOURCE_DIR) + "/" + c.program + ".desktop.in");
        ASSERT_FALSE(entry.empty());
        program = startProgram(c.path, {}, displayEnvironment(session.display), true);
        ASSERT_GT(program.pid, 0);
        const Window window = waitForWindow(session.connection, c.title, nullptr, 20);
        // freeglut maps its window inside glutCreateWindow, before the
        // program can name the window's class, which follows at once.
        XClassHint hint = {nullptr, nullptr};
        bool named = false;
        for (int k = 0; k < 200 && window != 0 && !named; ++k) {
            named = XGetClassHint(session.connection, window, &hint);
            if (!named)
                sleepFor(0.025);
        }
        endProgram(program);
        ASSERT_TRUE(named) << "no window \"" << c.title << "\" with a WM_CLASS appeared";
        EXPECT_EQ(entryValue(entry, "StartupWMClass"), hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
}

} // namespace
