// The least GLUT over Win32 and WGL: one overlapped window with a GL context
// and the main loop that drives the program's display and idle callbacks.
// The command line is read by options.cpp and the loop's order is
// main_loop.cpp's; this file only does what they decide, with USER32, GDI32,
// OPENGL32 and GLU32. Placement follows the GLUT library's documented
// convention on Windows: the position is that of the frame's top-left
// corner, the size that of the client area. Closing the window ends the
// process with exit code 0, the library's default action.
#include "GL/glut.h"

#include "main_loop.h"
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// GLUT's state: until the program sets them, the position is the system's
// choice and the size GLUT's default.
struct GlutState {
    char programName[64]; // argv[0] without folder and extension, for messages
    GlutOptions options;
    unsigned int displayMode;
    bool positionSet;
    int x; // the frame's top-left corner
    int y;
    GlutWindowSize windowSize; // the client area
    HWND window;
    HDC deviceContext;
    HGLRC context;
    void (*display)();
    void (*idle)();
    bool redisplayPending;
};

GlutState glut;

const char* const WindowClassName = "GLUT";
constexpr DWORD WindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s: %s\n", glut.programName, what);
    std::exit(1);
}

void nameProgram(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\')
            name = c + 1;
    std::snprintf(glut.programName, sizeof glut.programName, "%s", name);
    char* extension = std::strrchr(glut.programName, '.');
    if (extension != nullptr && _stricmp(extension, ".exe") == 0)
        *extension = '\0';
}

// The library's default on close: the window and its context go, and so
// does the process, with exit code 0.
[[noreturn]] void closeAndExit()
{
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(glut.context);
    ReleaseDC(glut.window, glut.deviceContext);
    DestroyWindow(glut.window);
    std::exit(0);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // The default reshape: the viewport follows the client area.
        if (glut.context != nullptr)
            glViewport(0, 0, LOWORD(lParam), HIWORD(lParam));
        glut.redisplayPending = true;
        return 0;
    case WM_PAINT:
        // Drawn by the loop on its next pass, not here.
        ValidateRect(window, nullptr);
        glut.redisplayPending = true;
        return 0;
    case WM_ERASEBKGND:
        // GL covers every pixel; an erase would only flicker.
        return 1;
    case WM_CLOSE:
        closeAndExit();
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void registerWindowClass(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    // The GL context draws into the window's own device context for life.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = WindowClassName;
    if (RegisterClassA(&windowClass) == 0)
        fail("cannot register the window class");
}

void choosePixelFormat()
{
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if (glut.displayMode & GLUT_DOUBLE)
        format.dwFlags |= PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24; // no alpha, no depth: none was asked for
    format.iLayerType = PFD_MAIN_PLANE;
    const int chosen = ChoosePixelFormat(glut.deviceContext, &format);
    if (chosen == 0 || !SetPixelFormat(glut.deviceContext, chosen, &format))
        fail("no OpenGL pixel format for the display mode");
}

} // namespace

// ---- The main loop's steps (main_loop.h) ------------------------------------

bool dispatchWaitingMessage()
{
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        return false;
    // A quit message ends the loop, and with it the program.
    if (message.message == WM_QUIT)
        std::exit(0);
    DispatchMessageA(&message);
    return true;
}

void waitForMessage()
{
    WaitMessage();
}

void reportGlErrors()
{
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        std::fprintf(stderr, "%s: GL error: %s\n", glut.programName,
                     reinterpret_cast<const char*>(gluErrorString(error)));
}

// ---- GLUT -------------------------------------------------------------------

void glutInit(int* argcp, char** argv)
{
    nameProgram(*argcp > 0 ? argv[0] : "glut");
    if (!takeGlutOptions(*argcp, argv, glut.options)) {
        std::fprintf(stderr, "%s: %s must be followed by an argument\n", glut.programName,
                     glut.options.missingArgumentOf);
        std::exit(1);
    }
    // -geometry sets what glutInitWindowSize and glutInitWindowPosition set;
    // a program that calls them afterwards overrides it.
    const GlutGeometry& geometry = glut.options.geometry;
    glut.windowSize = geometryWindowSize(geometry, glut.windowSize);
    if (geometry.parts & GeometryX) {
        int x = 0;
        int y = 0;
        placeGeometry(geometry, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                      glut.windowSize.width, glut.windowSize.height, x, y);
        glutInitWindowPosition(x, y);
    }
}

void glutInitDisplayMode(unsigned int mode)
{
    glut.displayMode = mode;
}

// A negative coordinate leaves the place to the system.
void glutInitWindowPosition(int x, int y)
{
    glut.positionSet = x >= 0 && y >= 0;
    glut.x = x;
    glut.y = y;
}

void glutInitWindowSize(int width, int height)
{
    glut.windowSize = askedWindowSize(width, height);
}

int glutCreateWindow(const char* title)
{
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    registerWindowClass(instance);

    RECT frame = {0, 0, glut.windowSize.width, glut.windowSize.height};
    AdjustWindowRectEx(&frame, WindowStyle, FALSE, 0);
    glut.window = CreateWindowExA(0, WindowClassName, title, WindowStyle,
                                  glut.positionSet ? glut.x : CW_USEDEFAULT,
                                  glut.positionSet ? glut.y : CW_USEDEFAULT,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  nullptr, instance, nullptr);
    if (glut.window == nullptr)
        fail("cannot create the window");
    glut.deviceContext = GetDC(glut.window);
    choosePixelFormat();
    const HGLRC context = wglCreateContext(glut.deviceContext);
    if (context == nullptr || !wglMakeCurrent(glut.deviceContext, context))
        fail("cannot create the window's OpenGL context");
    glut.context = context;

    RECT client;
    GetClientRect(glut.window, &client);
    glViewport(0, 0, client.right, client.bottom);
    ShowWindow(glut.window, glut.options.iconic ? SW_SHOWMINIMIZED : SW_SHOW);
    glut.redisplayPending = true;
    return 1;
}

void glutDisplayFunc(void (*callback)())
{
    glut.display = callback;
}

void glutIdleFunc(void (*callback)())
{
    glut.idle = callback;
}

void glutPostRedisplay()
{
    glut.redisplayPending = true;
}

void glutSwapBuffers()
{
    if (glut.displayMode & GLUT_DOUBLE)
        SwapBuffers(glut.deviceContext);
    else
        glFlush();
}

void glutMainLoop()
{
    if (glut.window == nullptr)
        fail("glutMainLoop called with no window created");
    for (;;)
        runMainLoopPass(glut.display, glut.idle, glut.options.glDebug, glut.redisplayPending);
}
