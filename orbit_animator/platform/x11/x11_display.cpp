// orbit_animator on Linux around its GLUT: the window system chosen before
// GLUT starts (X11, or Wayland through ../wayland's GLUT), and on X11 every
// fatal error of GLUT or Xlib as one line naming the display and its cause
// (exit code 1), and the window's class name. Left to the libraries: opening the
// display and the window, the context, the main loop. Without this, a lost
// display ended with Xlib's lines and a stray one from Mesa's exit handlers,
// a window destroyed by another client or a refused context with Xlib's
// seven-line report of the failed request.
#include "../platform.h"
#include "../wayland/display_choice.h"
#include "../wayland/glut_choice.h"

// freeglut.h: GLUT and freeglut's extensions, glutInitErrorFunc among them.
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <errno.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct DisplayState {
    const char* name;   // the display GLUT opens: -display's value, else DISPLAY
    bool indirectAsked; // -indirect: GLUT asks for an indirect context
    Display* connection; // GLUT's connection, once the window exists
    Window window;      // the program's window, once it has one
    bool hidden;        // freeglut took the window for unmapped
    int glxErrors;      // the GLX extension's first error code, once known
    int glxRequests;    // its major request code
};

DisplayState state;

// _exit, not exit: the exit handlers of Mesa and freeglut would go on
// talking to a connection that is gone (and print about it).
[[noreturn]] void endWith(const char* what, const char* display)
{
    std::fprintf(stderr, "%s: %s \"%s\"\n", program_invocation_short_name, what, display);
    _exit(1);
}

// GLX's protocol errors about a drawable, above the extension's first error
// code (the numbers of GLX's protocol, which no installed header names).
constexpr int GLXBadDrawable = 2;
constexpr int GLXBadCurrentWindow = 5;
constexpr int GLXBadCurrentDrawable = 11;
constexpr int GLXBadWindow = 12;

// The X server ended, or the connection was killed (xkill, xdotool
// windowkill).
int endWithConnectionLost(Display* display)
{
    endWith("lost the connection to the display", DisplayString(display));
}

// Any X error is the end, as with Xlib's own handler: the frame that failed
// cannot be drawn. Mesa's next present into a window that another client
// has destroyed fails with BadDrawable or BadWindow about that window.
int endWithXError(Display* display, XErrorEvent* error)
{
    if (state.window != 0 && error->resourceid == state.window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable))
        endWith("the window was destroyed on the display", DisplayString(display));
    // GLX may tell of the same loss first, as its own GLXBadDrawable (or
    // GLXBadWindow) for the swap into the window (seen under emulation,
    // where the timing differs). The program's one GLX drawable is its
    // window, so such an error means that window has gone.
    if (state.glxRequests != 0 && error->request_code == state.glxRequests &&
        (error->error_code == state.glxErrors + GLXBadDrawable ||
         error->error_code == state.glxErrors + GLXBadWindow ||
         error->error_code == state.glxErrors + GLXBadCurrentWindow ||
         error->error_code == state.glxErrors + GLXBadCurrentDrawable))
        endWith("the window was destroyed on the display", DisplayString(display));
    char text[160];
    XGetErrorText(display, error->error_code, text, sizeof text);
    char what[256];
    std::snprintf(what, sizeof what, "X error %s (request %d.%d) on the display", text,
                  error->request_code, error->minor_code);
    endWith(what, DisplayString(display));
}

// freeglut's fatal errors, which it would print on a line of its own and
// follow with an exit that flushes the failed requests to Xlib's handler.
void endWithGlutError(const char* format, va_list arguments)
{
    char said[200];
    std::vsnprintf(said, sizeof said, format, arguments);
    // A server without indirect GLX (Xorg and Xvfb since 1.20, unless
    // started with +iglx) refuses the context that -indirect asks for.
    if (state.indirectAsked && std::strstr(said, "context") != nullptr)
        endWith("no indirect OpenGL context (-indirect) on the display", state.name);
    char what[256];
    std::snprintf(what, sizeof what, "GLUT could not start (%s) on the display", said);
    endWith(what, state.name);
}

// freeglut draws no more into a window it takes for hidden (unmapped:
// minimised, or on its way to be destroyed by another client), and then no
// failed present tells of a window that has gone. So while the window is
// hidden it is asked after four times a second: a destroyed one answers
// BadWindow, which endWithXError reports.
constexpr unsigned HiddenWindowCheckMs = 250;

void askAfterHiddenWindow(int)
{
    if (!state.hidden)
        return;
    XWindowAttributes attributes;
    XGetWindowAttributes(state.connection, state.window, &attributes);
    glutTimerFunc(HiddenWindowCheckMs, askAfterHiddenWindow, 0);
}

void followWindowStatus(int status)
{
    const bool wasHidden = state.hidden;
    state.hidden = status == GLUT_HIDDEN;
    if (state.hidden && !wasHidden)
        askAfterHiddenWindow(0);
}

} // namespace

void prepareDisplay(int argc, char** argv)
{
    const DisplayChoice choice =
        chooseDisplay(displayOptionOf(argc, argv), std::getenv("DISPLAY"),
                      std::getenv("WAYLAND_DISPLAY"), std::getenv("SDL_VIDEODRIVER"));
    if (choice.kind == NoDisplay) {
        std::fprintf(stderr, "%s: no display to open a window on (%s)\n",
                     program_invocation_short_name, choice.why);
        _exit(1);
    }
    if (choice.kind == WaylandDisplay) {
        useWaylandGlut(choice.name);
        return;
    }
    state.name = choice.name;
    for (int k = 1; k < argc; ++k)
        if (std::strcmp(argv[k], "-indirect") == 0)
            state.indirectAsked = true;
    glutInitErrorFunc(endWithGlutError);
    XSetErrorHandler(endWithXError);
    XSetIOErrorHandler(endWithConnectionLost);
}

// freeglut names no window class; desktop launchers match res_class against
// their StartupWMClass. The new window's context is current right after
// glutCreateWindow, so its display and drawable are that window's.
void nameWindowClass()
{
    if (onWaylandGlut())
        return;
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr)
        return;
    int glxEvents = 0;
    if (XQueryExtension(display, "GLX", &state.glxRequests, &glxEvents, &state.glxErrors) == 0)
        state.glxRequests = 0;
    state.connection = display;
    state.window = glXGetCurrentDrawable();
    glutWindowStatusFunc(followWindowStatus);
    static char resName[] = "orbit_animator";
    static char resClass[] = "Veltrane";
    XClassHint hint = {resName, resClass};
    XSetClassHint(display, state.window, &hint);
    XFlush(display);
}
