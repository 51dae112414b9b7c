// The least GLUT over SDL2 on Wayland (see glut_sdl.h). The command line is
// read by the Windows GLUT's options.cpp and the loop's order is its
// main_loop.cpp's, the same order as freeglut's (events, a pending
// redisplay, idle); this file does what they decide with SDL. Wayland
// lets no client place its window: the position is ignored. Closing the
// window ends the process with exit code 0, GLUT's default; a compositor
// that goes away ends it with one line and exit code 1.
#include "glut_sdl.h"

#include "main_loop.h"
#include "options.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// GLUT_DOUBLE, as GLUT's headers define it.
constexpr unsigned int DoubleBuffered = 2;
// The window's application id: the desktop file's name, as Wayland
// desktops match windows to their menu entries.
const char* const ApplicationId = "orbit_animator";

struct WaylandGlut {
    const char* displayName;
    GlutOptions options;
    unsigned int displayMode;
    GlutWindowSize windowSize; // in the compositor's units
    SDL_Window* window;
    SDL_GLContext context;
    wl_display* connection; // SDL's
    int drawableWidth; // the drawing buffer, in the output's pixels
    int drawableHeight;
    void (*display)();
    void (*idle)();
    bool redisplayPending;
};

WaylandGlut glut;

// One line: `what` about the display, SDL's reason where `why` is given.
[[noreturn]] void fail(const char* what, const char* why = nullptr)
{
    std::fprintf(stderr, "%s: %s the Wayland display \"%s\"%s%s%s\n",
                 program_invocation_short_name, what, glut.displayName, why ? " (" : "",
                 why ? why : "", why ? ")" : "");
    _exit(1);
}

// SDL queues SDL_QUIT, as for a close, when the connection fails, and its
// swap then waits up to a second for a frame that never comes: the loss is
// looked for after every read of events and every swap. _exit, not exit:
// the exit handlers of SDL and Mesa would talk to the dead connection.
void endIfLost()
{
    if (glut.connection == nullptr)
        return;
    int error = wl_display_get_error(glut.connection);
    // A closed socket shows only in a write that fails (EPIPE) until a read
    // finds it closed.
    if (error == 0 && wl_display_flush(glut.connection) < 0 && errno != EAGAIN)
        error = errno;
    if (error == 0)
        return;
    fail("lost the connection to", std::strerror(error));
}

// How long the look at the display before SDL starts waits for an answer.
constexpr int AnswerWaitMs = 5000;

struct Look {
    bool seat;
    bool answered;
};

void noteGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    if (std::strcmp(interface, "wl_seat") == 0)
        static_cast<Look*>(data)->seat = true;
}

void noteGlobalGone(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener = {noteGlobal, noteGlobalGone};

void noteAnswer(void* data, wl_callback*, uint32_t)
{
    static_cast<Look*>(data)->answered = true;
}

const wl_callback_listener AnswerListener = {noteAnswer};

// SDL's Wayland driver crashes inside SDL_Init on a compositor without a
// seat (weston's headless backend), and libwayland-client waits for ever on
// one that does not answer: both are looked for on a connection of this
// function's own first. Not where a compositor hands over a connection in
// WAYLAND_SOCKET, which can be used once only, and is SDL's.
void refuseUnusableDisplay()
{
    if (std::getenv("WAYLAND_SOCKET") != nullptr)
        return;
    wl_display* display = wl_display_connect(glut.displayName);
    if (display == nullptr)
        fail("cannot connect to", std::strerror(errno));
    Look look = {};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &look);
    wl_callback* answer = wl_display_sync(display);
    wl_callback_add_listener(answer, &AnswerListener, &look);
    wl_display_flush(display);
    while (!look.answered) {
        pollfd ready = {wl_display_get_fd(display), POLLIN, 0};
        if (poll(&ready, 1, AnswerWaitMs) <= 0)
            fail("no answer within 5 s from");
        if (wl_display_dispatch(display) < 0)
            fail("lost the connection to", std::strerror(wl_display_get_error(display)));
    }
    wl_callback_destroy(answer);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!look.seat)
        fail("no seat (no pointer, no keyboard) on");
}

// The default reshape: the viewport follows the drawing buffer, which SDL
// makes the window's size times the output's scale.
void followDrawableSize()
{
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(glut.window, &width, &height);
    if (width == glut.drawableWidth && height == glut.drawableHeight)
        return;
    glut.drawableWidth = width;
    glut.drawableHeight = height;
    glViewport(0, 0, width, height);
    glut.redisplayPending = true;
}

[[noreturn]] void closeAndExit()
{
    SDL_GL_DeleteContext(glut.context);
    SDL_DestroyWindow(glut.window);
    SDL_Quit();
    std::exit(0);
}

} // namespace

// ---- The main loop's steps (main_loop.h) ------------------------------------

bool dispatchWaitingMessage()
{
    SDL_Event event;
    const bool taken = SDL_PollEvent(&event) != 0;
    endIfLost();
    if (!taken)
        return false;
    if (event.type == SDL_QUIT)
        closeAndExit();
    if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            closeAndExit();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
            glut.redisplayPending = true;
        // A new size, and a new output scale, which changes the pixels
        // without a size of SDL's own changing, come with window events.
        followDrawableSize();
    }
    return true;
}

void waitForMessage()
{
    SDL_WaitEvent(nullptr);
    endIfLost();
}

void reportGlErrors()
{
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        std::fprintf(stderr, "%s: GL error: %s\n", program_invocation_short_name,
                     reinterpret_cast<const char*>(gluErrorString(error)));
}

// ---- GLUT -------------------------------------------------------------------

void waylandGlutUse(const char* displayName)
{
    glut.displayName = displayName;
}

void waylandGlutInit(int* argcp, char** argv)
{
    if (!takeGlutOptions(*argcp, argv, glut.options)) {
        std::fprintf(stderr, "%s: %s must be followed by an argument\n",
                     program_invocation_short_name, glut.options.missingArgumentOf);
        _exit(1);
    }
    glut.windowSize = geometryWindowSize(glut.options.geometry, glut.windowSize);
    // libwayland-client would print a line of its own and fail.
    if (glut.displayName[0] != '/' && std::getenv("XDG_RUNTIME_DIR") == nullptr)
        fail("XDG_RUNTIME_DIR is unset: it holds the socket of");
    // A write to a compositor that has gone fails with EPIPE, which
    // endIfLost reports; the signal would end the program without a word.
    signal(SIGPIPE, SIG_IGN);
    refuseUnusableDisplay();
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "wayland", SDL_HINT_OVERRIDE);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", ApplicationId, 1);
    // A desktop program: the screensaver stays on, and Ctrl+C or a SIGTERM
    // end the process as they end any other.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        fail("SDL could not open", SDL_GetError());
}

void waylandGlutInitDisplayMode(unsigned int mode)
{
    glut.displayMode = mode;
}

void waylandGlutInitWindowPosition(int, int) {}

void waylandGlutInitWindowSize(int width, int height)
{
    glut.windowSize = askedWindowSize(width, height);
}

int waylandGlutCreateWindow(const char* title)
{
    // RGB of 8 bits each and nothing else: without alpha the compositor
    // takes the window for opaque (a cleared alpha of 0 would be see-through).
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (glut.displayMode & DoubleBuffered) ? 1 : 0);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (glut.options.iconic ? SDL_WINDOW_MINIMIZED : 0);
    glut.window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   glut.windowSize.width, glut.windowSize.height, flags);
    if (glut.window == nullptr)
        fail("no window could be opened on", SDL_GetError());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(glut.window, &info) && info.subsystem == SDL_SYSWM_WAYLAND)
        glut.connection = info.info.wl.display;
    glut.context = SDL_GL_CreateContext(glut.window);
    if (glut.context == nullptr)
        fail("no OpenGL context for the window on", SDL_GetError());
    // Each swap waits for the compositor's frame callback.
    SDL_GL_SetSwapInterval(1);
    followDrawableSize();
    endIfLost();
    glut.redisplayPending = true;
    return 1;
}

void waylandGlutDisplayFunc(void (*callback)())
{
    glut.display = callback;
}

void waylandGlutIdleFunc(void (*callback)())
{
    glut.idle = callback;
}

void waylandGlutPostRedisplay()
{
    glut.redisplayPending = true;
}

void waylandGlutSwapBuffers()
{
    if (glut.displayMode & DoubleBuffered)
        SDL_GL_SwapWindow(glut.window);
    else
        glFlush();
    endIfLost();
}

void waylandGlutMainLoop()
{
    if (glut.window == nullptr)
        fail("glutMainLoop called with no window on");
    for (;;)
        runMainLoopPass(glut.display, glut.idle, glut.options.glDebug, glut.redisplayPending);
}
