// basin_explorer end to end: the real program in a real window on its own
// Xvfb, driven with real input (xdotool) and a small X client, and checked
// from screenshots against the picture computed from the kernel and the
// view arithmetic.
// GoogleTest first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>

#include "basin_explorer/tests/x_picture.h"
#include "basin_explorer/view.h"
#include "tools/testing/memory_steps.h"
#include "tools/testing/x_session_test.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr double WindowAppearsSeconds = 20;
constexpr double PictureAppearsSeconds = 30;
constexpr double ProgramEndsSeconds = 10;
// Without a display the answer comes at once: no retrying, no waiting for a
// server to appear.
constexpr double GivesUpSeconds = 1;
// Looks at the cursor every 10 ms, for 5 s at most.
constexpr int CursorAppearsPolls = 500;

// A plain white window of another client, mapped above the others; override
// redirect, so that no window manager frames or moves it.
Window mapWhiteWindow(Display* x, int left, int top, unsigned width, unsigned height)
{
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(x, DefaultScreen(x));
    const Window made = XCreateWindow(x, DefaultRootWindow(x), left, top, width, height, 0,
                                      CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x, made);
    return made;
}

class WindowGuiTest : public XSessionTest {
protected:
    void SetUp() override
    {
        XSessionTest::SetUp();
        if (HasFatalFailure())
            return;
        program = startProgram(BASIN_EXPLORER_PATH, {}, displayEnvironment(session.display), true);
        ASSERT_GT(program.pid, 0) << "cannot start " << BASIN_EXPLORER_PATH;
        window = waitForWindow(session.connection, nullptr, "Orbelin1", WindowAppearsSeconds);
        ASSERT_NE(window, Window(0)) << "no Orbelin1 window appeared";
    }

    void TearDown() override
    {
        int status = 0;
        if (program.pid > 0 && !waitForExit(program, 0, status) && window)
            sendDeleteWindow(session.connection, window);
        waitForExit(program, ProgramEndsSeconds, status);
        XSessionTest::TearDown();
    }

    Geometry client() { return windowGeometry(session.connection, window); }

    // Closes the window as a window manager does; the program must end with
    // exit code 0 and nothing on stderr.
    void expectClosedWithExitCode0()
    {
        sendDeleteWindow(session.connection, window);
        int status = 0;
        ASSERT_TRUE(waitForExit(program, ProgramEndsSeconds, status)) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(readStderr(program), "");
    }

    // Waits until the client area shows `view` at the window's current size:
    // the render pass may still be running when the first shots are taken.
    void expectPicture(ViewState view, const char* caption)
    {
        const Geometry area = client();
        const PictureWait wait = waitForPicture(session.connection, window, view, area.width,
                                                area.height, PictureAppearsSeconds);
        EXPECT_EQ(wait.differing, 0) << caption << ": " << describe(wait);
    }

    Window window = 0;
};

TEST_F(WindowGuiTest, TheWindowAppearsWithItsNameSizeAndPicture)
{
    XClassHint hint = {nullptr, nullptr};
    ASSERT_TRUE(XGetClassHint(session.connection, window, &hint));
    EXPECT_STREQ(hint.res_name, "Orbelin1");
    EXPECT_STREQ(hint.res_class, "Orbelin1");
    XFree(hint.res_name);
    XFree(hint.res_class);
    char* title = nullptr;
    ASSERT_TRUE(XFetchName(session.connection, window, &title));
    EXPECT_STREQ(title, "Orbelin1");
    XFree(title);
    const Geometry area = client();
    EXPECT_EQ(area.width, 292);
    EXPECT_EQ(area.height, 275);
    expectPicture(InitialView, "start-up");
}

// A press after the window moved and shrank around a pointer that stayed
// still (a tiling window manager reflowing, a resize from the keyboard): the
// window system's last motion lies outside the new window, the press is
// still one click on it, zoomed about where the pointer is.
TEST_F(WindowGuiTest, APressAfterTheWindowShrankUnderAStillPointerIsOneClick)
{
    expectPicture(InitialView, "start-up");
    const Geometry before = client();
    const int x = before.x + before.width / 2;
    const int y = before.y + before.height / 2;
    ASSERT_TRUE(xdotool(session.display, "mousemove --sync " + std::to_string(x) + " " +
                                             std::to_string(y)));
    // Off centre in the new window, so that the click also moves the centre.
    XMoveResizeWindow(session.connection, window, x - 150, y - 30, 200, 100);
    XSync(session.connection, False);
    expectPicture(InitialView, "after the window shrank");
    ASSERT_TRUE(xdotool(session.display, "click 1"));
    expectPicture(clickedView(InitialView, client(), x, y, zoomIn), "after the click");
}

// One window resized in turn to each size, from the 292 x 275 it opens at.
// A window that shrinks may keep the memory its rows went through at the
// larger size, whose rows are then wider than the client area's.
struct ResizeStep {
    const char* what;
    int width;
    int height;
};

constexpr ResizeStep ResizeSteps[] = {
    {"grown", 400, 300},
    {"narrower and lower", 250, 180},
    {"wider and higher, inside the largest size", 330, 290},
    {"wider than ever", 420, 200},
    {"higher than ever, narrower", 301, 350},
};

TEST_F(WindowGuiTest, EachResizeRedrawsAtTheNewSize)
{
    expectPicture(InitialView, "start-up");
    for (const ResizeStep& step : ResizeSteps) {
        XResizeWindow(session.connection, window, unsigned(step.width), unsigned(step.height));
        XSync(session.connection, False);
        const Geometry area = client();
        EXPECT_EQ(area.width, step.width) << step.what;
        EXPECT_EQ(area.height, step.height) << step.what;
        expectPicture(InitialView, step.what);
    }
}

TEST_F(WindowGuiTest, UncoveringTheWindowShowsThePictureAgain)
{
    expectPicture(InitialView, "start-up");
    const Geometry area = client();
    Display* x = session.connection;
    // A window of another client over part of the picture.
    const Window cover = mapWhiteWindow(x, area.x + 20, area.y + 20, 120, 100);
    XSync(x, False);
    XDestroyWindow(x, cover);
    XSync(x, False);
    expectPicture(InitialView, "after uncovering");
}

TEST_F(WindowGuiTest, ACloseFromTheWindowManagerEndsTheProgramWithExitCode0)
{
    expectPicture(InitialView, "start-up");
    expectClosedWithExitCode0();
}

// The memory the program holds as its window grows through large sizes
// and shrinks again, read from /proc (VmHWM: the peak so far; VmRSS: now):
// while it grows, at most the pixels and the server's shared image of the
// largest size plus MemorySlackBytes; once it has shrunk and waited a second
// without input, what the size it has now needs, plus IdleBaseBytes (some
// twice a fresh start's), and the wait for that second took next to no
// processor time (no loop of polls). The picture is checked after the memory went back,
// and after the window is uncovered and clicked: what was given back must
// not be what the window still shows.
class WindowGuiMemory : public WindowGuiTest {
protected:
    const char* screen() const override { return "8192x4608x24"; }
};

constexpr long MemorySlackBytes = 32L << 20;
// Processor time while the program waits idle: a loop that polls for
// events would take most of the wait.
constexpr double IdleCpuSeconds = 0.2;
constexpr long IdleBaseBytes = 48L << 20;

// Returns once the window's pixels have not changed for `quietSeconds`
// (the pass and its presents are over), or after `limitSeconds`.
void waitUntilStill(Display* display, int damageEventBase, double quietSeconds,
                    double limitSeconds)
{
    const double start = monotonicSeconds();
    double last = start;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEventBase + XDamageNotify)
                last = monotonicSeconds();
        }
        const double now = monotonicSeconds();
        if (now - last >= quietSeconds || now - start >= limitSeconds)
            return;
        struct pollfd ready = {ConnectionNumber(display), POLLIN, 0};
        poll(&ready, 1, 20);
    }
}

// Returns once the program has used less than 10 ms of processor time in
// 200 ms, or after `limitSeconds`: on a loaded machine a pass may present
// nothing for longer than the window's quiet time, and its rest would
// count as the processor time of the idle wait that follows.
void waitUntilIdle(pid_t pid, double limitSeconds)
{
    const double start = monotonicSeconds();
    double before = processorSeconds(pid);
    while (monotonicSeconds() - start < limitSeconds) {
        sleepFor(0.2);
        const double now = processorSeconds(pid);
        if (now - before < 0.01)
            return;
        before = now;
    }
}

TEST_F(WindowGuiMemory, LargeSizesGiveTheirMemoryBackOnceTheShrunkWindowIsIdle)
{
    Display* x = session.connection;
    expectPicture(InitialView, "start-up");
    int damageEventBase = 0;
    int errorBase = 0;
    ASSERT_TRUE(XDamageQueryExtension(x, &damageEventBase, &errorBase)) << "no DAMAGE";
    const Damage damage = XDamageCreate(x, window, XDamageReportRawRectangles);
    // Nothing from the VmRSS at start: the limits are the frames' and the
    // fixed allowances' alone.
    const MemoryLimits limits = {0, MemorySlackBytes, 0, IdleBaseBytes, IdleCpuSeconds};
    auto resize = [&](const MemoryStep& step) {
        XMoveResizeWindow(x, window, 0, 0, unsigned(step.width), unsigned(step.height));
        XSync(x, False);
        waitUntilStill(x, damageEventBase, 0.4, 60);
        waitUntilIdle(program.pid, 60);
        const Geometry area = client();
        return AreaSize{area.width, area.height};
    };
    auto afterIdle = [&](const MemoryStep&) {
        expectPicture(InitialView, "after the memory went back");
    };
    ASSERT_NO_FATAL_FAILURE(expectMemoryThroughSteps(program.pid, limits, resize, afterIdle));
    XDamageDestroy(x, damage);
    // A window of another client over the picture and away again: the
    // program shows what it kept.
    const Window cover = mapWhiteWindow(x, 10, 10, 200, 200);
    XSync(x, False);
    XDestroyWindow(x, cover);
    XSync(x, False);
    expectPicture(InitialView, "uncovered after the memory went back");
    const Geometry area = client();
    const int clickX = area.x + 100;
    const int clickY = area.y + 120;
    ASSERT_TRUE(xdotool(session.display, "mousemove --sync " + std::to_string(clickX) + " " +
                                             std::to_string(clickY) + " click 1"));
    expectPicture(clickedView(InitialView, area, clickX, clickY, zoomIn),
                  "a click after the memory went back");
    expectClosedWithExitCode0();
}

// The same real program on other X screens, one table: the start-up
// picture, a click's picture, and a long pass watched from outside with X
// DAMAGE: a present in the middle of the pass covers only the columns that
// changed, and what it showed is the pass's own picture there. At depths 15
// and 16 the window shows the picture through SDL's window surface (the
// colours cut to the visual's 5 and 6 bits), through the window's own
// colour map as a user sees it; at depth 8 no exact picture can be had and
// the program says so in one line that names the depths that can. At depth
// 30 the pixels are also read at their 10 bits a channel, which a
// screenshot of 8 bits would cut. One client area beyond 8K UHD, as a
// desktop over several screens gives it, shows its whole picture.
struct XScreenCase {
    const char* name;
    const char* screen;
    bool sharedMemory;   // false: Xvfb without MIT-SHM
    const char* refusal; // the program must end with this in its one line
    bool clicks;         // start-up, a click, and a long pass watched mid-way
    int wholeWidth;      // else: only the whole picture at this size
    int wholeHeight;
    bool fullDepth;      // the picture also read at every bit of the visual's channels
};

const XScreenCase XScreenCases[] = {
    {"Depth24SharedMemory", "1920x1200x24", true, nullptr, true, 0, 0, false},
    {"Depth24NoSharedMemory", "1920x1200x24", false, nullptr, true, 0, 0, false},
    {"Depth30", "1920x1200x30", true, nullptr, true, 0, 0, true},
    {"Depth30NoSharedMemory", "1920x1200x30", false, nullptr, false, 1920, 1080, true},
    {"Depth16WindowSurface", "1920x1200x16", true, nullptr, true, 0, 0, false},
    {"Depth8Refused", "1024x768x8", true, "depth of 8 bits", false, 0, 0, false},
    {"Depth15WindowSurface", "1920x1200x15", true, nullptr, true, 0, 0, false},
    {"ClientArea8000x4400", "8064x4480x24", true, nullptr, false, 8000, 4400, false},
};

// GoogleTest names a failed case by its row's name.
void PrintTo(const XScreenCase& c, std::ostream* out)
{
    *out << c.name;
}

// The size of the long pass: on one core a pass of 1920 x 1080 takes several
// frames of 60 Hz, so the layer presents in its middle.
constexpr int LongPassWidth = 1920;
constexpr int LongPassHeight = 1080;
constexpr int LongPassAttempts = 5;
constexpr int DeepClicks = 8;

struct DamageWatch {
    int eventBase = 0;
    Damage damage = 0;
};

// The rectangles X DAMAGE reports for the window, one per request that drew
// into it, from the first that covers the whole `clientWidth` (the server's
// own changes of a move and resize come before it) until `quietSeconds` pass
// without one or `limitSeconds` in all; `onFirstPartial` is called at once
// for the first one after it that ends left of the right edge: a present in
// the middle of a pass, not its last.
template <typename Call>
std::vector<XRectangle> watchDamage(Display* display, const DamageWatch& watch, int clientWidth,
                                    double quietSeconds, double limitSeconds, Call onFirstPartial)
{
    std::vector<XRectangle> rectangles;
    bool partialSeen = false;
    struct timespec began;
    struct timespec last;
    clock_gettime(CLOCK_MONOTONIC, &began);
    last = began;
    while (secondsSince(last) < quietSeconds && secondsSince(began) < limitSeconds) {
        if (!XPending(display)) {
            struct pollfd ready = {ConnectionNumber(display), POLLIN, 0};
            poll(&ready, 1, 10);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != watch.eventBase + XDamageNotify)
            continue;
        const XRectangle area = reinterpret_cast<XDamageNotifyEvent&>(event).area;
        if ((rectangles.empty() && area.width < clientWidth) || area.x + area.width > clientWidth)
            continue;
        rectangles.push_back(area);
        clock_gettime(CLOCK_MONOTONIC, &last);
        if (!partialSeen && area.x + area.width < clientWidth) {
            partialSeen = true;
            onFirstPartial(area);
        }
    }
    return rectangles;
}

class WindowGuiXScreen : public ::testing::TestWithParam<XScreenCase> {
protected:
    void TearDown() override
    {
        endProgram(program);
        stopXSession(session);
    }

    XSession session;
    Program program;
};

TEST_P(WindowGuiXScreen, StartUpClickAndPresentsOfWhatChanged)
{
    const XScreenCase& c = GetParam();
    std::string error;
    const std::vector<std::string> more =
        c.sharedMemory ? std::vector<std::string>{} : std::vector<std::string>{"-extension", "MIT-SHM"};
    ASSERT_TRUE(startXSession(session, error, c.screen, more)) << error;
    Display* x = session.connection;
    if (c.refusal) {
        const Finished run =
            runToEnd(BASIN_EXPLORER_PATH, displayEnvironment(session.display), ProgramEndsSeconds);
        ASSERT_TRUE(run.ended) << "still running";
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), 1);
        const std::string& errors = run.stderrText;
        EXPECT_NE(errors.find(c.refusal), std::string::npos) << errors;
        // The depths that do show the picture: the table's other screens.
        EXPECT_NE(errors.find("(15, 16, 24 or 30 can)"), std::string::npos) << errors;
        EXPECT_NE(errors.find("\"" + session.display + "\""), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        return;
    }
    // One core: the long pass takes several frames wherever it runs.
    program = startProgram("/usr/bin/taskset",
                           {"-c", std::to_string(oneCpuOfThisProcess()), BASIN_EXPLORER_PATH},
                           displayEnvironment(session.display), true);
    const Window window = waitForWindow(x, nullptr, "Orbelin1", WindowAppearsSeconds);
    ASSERT_NE(window, Window(0)) << "no Orbelin1 window appeared";
    auto expectShown = [&](ViewState view, const char* caption) {
        const Geometry area = windowGeometry(x, window);
        const PictureWait wait =
            waitForPicture(x, window, view, area.width, area.height, PictureAppearsSeconds);
        EXPECT_EQ(wait.differing, 0) << caption << ": " << describe(wait);
    };
    // Once the picture is shown at 8 bits a channel: every bit of it.
    auto expectFullDepth = [&](ViewState view) {
        if (!c.fullDepth)
            return;
        const Geometry area = windowGeometry(x, window);
        const std::vector<COLORREF> picture = expectedPicture(view, area.width, area.height);
        long first = -1;
        const long differing = differingAtFullDepth(x, window, area, picture, &first);
        EXPECT_EQ(differing, 0) << "pixels at the visual's full depth, the first at ("
                                << first % area.width << ", " << first / area.width << ")";
    };
    if (!c.clicks) {
        XMoveResizeWindow(x, window, 0, 0, unsigned(c.wholeWidth), unsigned(c.wholeHeight));
        XSync(x, False);
        const PictureWait wait =
            waitForPicture(x, window, InitialView, c.wholeWidth, c.wholeHeight, 120);
        EXPECT_EQ(wait.differing, 0) << describe(wait);
        if (wait.differing == 0)
            expectFullDepth(InitialView);
        return;
    }
    expectShown(InitialView, "start-up");
    expectFullDepth(InitialView);
    const Geometry area = windowGeometry(x, window);
    // Deep about the origin first, where Newton's method takes many steps
    // from every pixel: the long pass below then takes many frames.
    const int centreX = area.x + area.width / 2;
    const int centreY = area.y + area.height / 2;
    ASSERT_TRUE(xdotool(session.display, "mousemove --sync " + std::to_string(centreX) + " " +
                                             std::to_string(centreY) + " click --repeat " +
                                             std::to_string(DeepClicks) + " --delay 20 1"));
    ViewState deep = InitialView;
    for (int k = 0; k < DeepClicks; ++k)
        deep = clickedView(deep, area, centreX, centreY, zoomIn);
    expectShown(deep, "after left clicks at the centre");
    const int clickX = area.x + 120;
    const int clickY = area.y + 90;
    ASSERT_TRUE(xdotool(session.display, "mousemove --sync " + std::to_string(clickX) + " " +
                                             std::to_string(clickY) + " click 1"));
    const ViewState clicked = clickedView(deep, area, clickX, clickY, zoomIn);
    expectShown(clicked, "after a left click");

    DamageWatch watch;
    int errorBase = 0;
    ASSERT_TRUE(XDamageQueryExtension(x, &watch.eventBase, &errorBase)) << "no DAMAGE";
    watch.damage = XDamageCreate(x, window, XDamageReportRawRectangles);
    XSync(x, False);
    // Columns left of a present's right edge are final once it is shown: the
    // pass writes them in order, each top to bottom. Those right of it show
    // the pass or the erase's black. A loaded machine may hold the presents
    // back until the pass has ended (the layer spends at most a quarter of a
    // pass presenting), or read the window only after it: then a pass at
    // another width is watched, a few times at most. A present that always
    // covers the whole width fails each.
    long partial = 0;
    long wrongPresented = -1;
    long wrongBeyond = -1;
    long stillToCome = 0; // pixels of the pass not yet on the screen when it was read
    int presentedRight = 0;
    std::size_t presents = 0;
    int width = LongPassWidth;
    for (int attempt = 0; attempt < LongPassAttempts && (partial == 0 || stillToCome == 0);
         ++attempt) {
        // The pass before has ended: nothing of it comes among this one's.
        if (attempt > 0)
            expectShown(clicked, "after a long pass");
        width = LongPassWidth - attempt;
        const std::vector<COLORREF> expected =
            asShownBy(x, window, expectedPicture(clicked, width, LongPassHeight));
        XMoveResizeWindow(x, window, 0, 0, unsigned(width), LongPassHeight);
        XFlush(x);
        const std::vector<XRectangle> drawn =
            watchDamage(x, watch, width, 0.5, 30, [&](const XRectangle& first) {
                // Held while the window is read, so that the read comes
                // before the pass ends, however loaded the machine.
                kill(program.pid, SIGSTOP);
                std::vector<COLORREF> shown;
                const Geometry now = windowGeometry(x, window);
                const bool read = now.width == width && now.height == LongPassHeight &&
                                  shownPixels(x, window, now, shown);
                kill(program.pid, SIGCONT);
                if (!read)
                    return;
                // The present's last column may be one the pass was still
                // writing; without shared memory it comes in pieces of rows.
                presentedRight =
                    first.height == LongPassHeight ? first.x + first.width - 1 : first.x;
                wrongPresented = 0;
                wrongBeyond = 0;
                stillToCome = 0;
                for (std::size_t k = 0; k < shown.size(); ++k) {
                    const bool presented = int(k % std::size_t(width)) < presentedRight;
                    if (presented && shown[k] != expected[k])
                        ++wrongPresented;
                    if (!presented && shown[k] != expected[k])
                        ++(shown[k] == 0 ? stillToCome : wrongBeyond);
                }
            });
        presents = drawn.size();
        partial = std::count_if(drawn.begin(), drawn.end(),
                                [&](const XRectangle& r) { return r.x + r.width < width; });
    }
    EXPECT_GT(partial, 0) << "each of " << presents
                          << " presents of the long pass reached the right edge, in "
                          << LongPassAttempts << " passes: none showed only what changed";
    EXPECT_GT(stillToCome, 0) << "the window was never read before a long pass had ended";
    EXPECT_EQ(wrongPresented, 0) << "pixels of the first " << presentedRight
                                 << " columns, read after a present in the middle of the pass";
    EXPECT_EQ(wrongBeyond, 0) << "pixels right of column " << presentedRight
                              << " that are neither the pass's nor black";
    XDamageDestroy(x, watch.damage);
    expectShown(clicked, "after the long pass");
    sendDeleteWindow(x, window);
    int status = 0;
    ASSERT_TRUE(waitForExit(program, ProgramEndsSeconds, status)) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_EQ(readStderr(program), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowGuiXScreen, ::testing::ValuesIn(XScreenCases),
                         [](const ::testing::TestParamInfo<XScreenCase>& info) {
                             return std::string(info.param.name);
                         });

// Clicks at chosen pixels, with the window as different desktops hold it:
// alone on the screen, in a frame of a window manager that reparents it
// (openbox), and put by this test into a window of its own at an offset, so
// that the window's place relative to its parent is not its place on the
// screen.
enum class Holder { Nothing, Openbox, TestsOwnWindow };

struct ClickCase {
    const char* name;
    Holder holder;
};

const ClickCase ClickCases[] = {
    {"AloneOnTheScreen", Holder::Nothing},
    {"UnderOpenbox", Holder::Openbox},
    {"InAWindowOfTheTestsOwn", Holder::TestsOwnWindow},
};

void PrintTo(const ClickCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowGuiClicks : public XSessionTest, public ::testing::WithParamInterface<ClickCase> {
protected:
    void TearDown() override
    {
        endProgram(program);
        endProgram(windowManager);
        XSessionTest::TearDown();
    }

    Program windowManager;
};

// Whether a window manager has taken the screen: it names itself on the root.
bool windowManagerRuns(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &items, &left,
                                          &data) == Success &&
                       items == 1;
    if (data)
        XFree(data);
    return named;
}

Window parentOf(Display* display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent;
}

TEST_P(WindowGuiClicks, ClicksZoomAboutThePointer)
{
    const ClickCase& c = GetParam();
    Display* x = session.connection;
    if (c.holder == Holder::Openbox) {
        const std::string openbox = pathTo("openbox");
        if (openbox.empty())
            GTEST_SKIP() << "openbox is not installed";
        // openbox keeps its log under XDG_CACHE_HOME: the build tree's here,
        // not the user's.
        std::vector<std::string> environment = displayEnvironment(session.display);
        char folder[4096];
        if (getcwd(folder, sizeof folder))
            environment.push_back(std::string("XDG_CACHE_HOME=") + folder + "/openbox-cache");
        windowManager = startProgram(openbox, {}, environment, true);
        for (int k = 0; k < 200 && !windowManagerRuns(x); ++k)
            sleepFor(0.025);
        ASSERT_TRUE(windowManagerRuns(x)) << "openbox did not take the screen";
        // openbox names itself on the root before it has finished starting,
        // and a request to map a window made meanwhile may be lost (SDL then
        // waits for the window's map for ever): it is ready once it has
        // framed a window of the test's own, asked for again until it does.
        const Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 16, 16, 0, 0, 0);
        for (int k = 0; k < 400 && parentOf(x, probe) == DefaultRootWindow(x); ++k) {
            if (k % 20 == 0) {
                XMapWindow(x, probe);
                XSync(x, False);
            }
            sleepFor(0.025);
        }
        const bool framed = parentOf(x, probe) != DefaultRootWindow(x);
        XDestroyWindow(x, probe);
        XSync(x, False);
        ASSERT_TRUE(framed) << "openbox did not frame a window of the test's own";
    }
    program = startProgram(BASIN_EXPLORER_PATH, {}, displayEnvironment(session.display), true);
    const Window window = waitForWindow(x, nullptr, "Orbelin1", WindowAppearsSeconds);
    ASSERT_NE(window, Window(0)) << "no Orbelin1 window appeared; the program said: "
                                 << readStderr(program);
    if (c.holder == Holder::TestsOwnWindow) {
        const Window holder = mapWhiteWindow(x, 61, 43, 500, 420);
        XReparentWindow(x, window, holder, 17, 29);
        XSync(x, False);
        for (int k = 0; k < 200 && windowGeometry(x, window).x != 78; ++k)
            sleepFor(0.025);
        ASSERT_EQ(windowGeometry(x, window).x, 78) << "the window was not put into the test's own";
    }
    ViewState view = InitialView;
    auto expectShown = [&](ViewState wanted, const char* caption) {
        const Geometry area = windowGeometry(x, window);
        const PictureWait wait =
            waitForPicture(x, window, wanted, area.width, area.height, PictureAppearsSeconds);
        EXPECT_EQ(wait.differing, 0) << caption << ": " << describe(wait);
    };
    expectShown(view, "start-up");
    for (const ClientClick& click : ClientClicks) {
        SCOPED_TRACE(click.name);
        const Geometry area = windowGeometry(x, window);
        const int screenX = area.x + click.x;
        const int screenY = area.y + click.y;
        ASSERT_TRUE(xdotool(session.display, "mousemove --sync " + std::to_string(screenX) + " " +
                                                 std::to_string(screenY) + " click " +
                                                 click.button));
        view = clickedView(view, area, screenX, screenY, click.zoom);
        expectShown(view, click.name);
    }
}

INSTANTIATE_TEST_SUITE_P(Holders, WindowGuiClicks, ::testing::ValuesIn(ClickCases),
                         [](const ::testing::TestParamInfo<ClickCase>& info) {
                             return std::string(info.param.name);
                         });

// The cursor as the server shows it: size, hot spot and ARGB pixels.
struct CursorPicture {
    int width = 0;
    int height = 0;
    int xHot = 0;
    int yHot = 0;
    std::vector<unsigned long> pixels;
};

bool operator==(const CursorPicture& a, const CursorPicture& b)
{
    return a.width == b.width && a.height == b.height && a.xHot == b.xHot && a.yHot == b.yHot &&
           a.pixels == b.pixels;
}

CursorPicture cursorNow(Display* display)
{
    CursorPicture picture;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image)
        return picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.xHot = image->xhot;
    picture.yHot = image->yhot;
    picture.pixels.assign(image->pixels, image->pixels + image->width * image->height);
    XFree(image);
    return picture;
}

// The cursor with the pointer moved to (x, y) on the screen.
CursorPicture cursorAt(Display* display, int x, int y)
{
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
    return cursorNow(display);
}

// The cursor over a window of this test's own that shows the font cursor
// `shape`, near the screen's bottom-right corner.
CursorPicture fontCursor(Display* display, unsigned shape)
{
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.cursor = XCreateFontCursor(display, shape);
    const Window sample = XCreateWindow(display, DefaultRootWindow(display), 944, 688, 80, 80, 0,
                                        CopyFromParent, InputOnly, CopyFromParent,
                                        CWOverrideRedirect | CWCursor, &attributes);
    XMapRaised(display, sample);
    const CursorPicture picture = cursorAt(display, 984, 728);
    XDestroyWindow(display, sample);
    XFreeCursor(display, attributes.cursor);
    XSync(display, False);
    return picture;
}

// With no window manager the root window's cursor is the server's X; over
// the client area the class's arrow must show.
TEST_F(WindowGuiTest, TheClientAreaShowsTheArrowCursor)
{
    Display* x = session.connection;
    int eventBase = 0;
    int errorBase = 0;
    ASSERT_TRUE(XFixesQueryExtension(x, &eventBase, &errorBase)) << "no XFixes on the server";
    int major = 0;
    int minor = 0;
    XFixesQueryVersion(x, &major, &minor);
    expectPicture(InitialView, "start-up");
    const Geometry area = client();
    // A corner of the screen that the window leaves bare.
    const int bareX = area.x > 8 ? 2 : 1021;
    const int bareY = area.y > 8 ? 2 : 765;
    const CursorPicture root = cursorAt(x, bareX, bareY);
    const CursorPicture arrow = fontCursor(x, XC_left_ptr);
    ASSERT_GT(arrow.width, 0) << "the server gave no cursor image";
    ASSERT_FALSE(arrow == root);
    // The program sets its cursor when it learns that the pointer came in.
    CursorPicture overClient = cursorAt(x, area.x + area.width / 2, area.y + area.height / 2);
    for (int k = 0; k < CursorAppearsPolls && !(overClient == arrow); ++k) {
        usleep(10000);
        overClient = cursorNow(x);
    }
    EXPECT_TRUE(overClient == arrow) << "the cursor over the client area is no arrow"
                                     << (overClient == root ? " but the root window's" : "");
}

TEST(WindowGuiNoDisplay, OneLineOnStderrAndExitCode1)
{
    struct Case {
        const char* name;
        const char* display;
        const char* cause;
    };
    const Case cases[] = {
        {"no display at all", "", "DISPLAY and WAYLAND_DISPLAY are unset"},
        {"a display that cannot be opened", ":-1", "SDL could not open the display \":-1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished run =
            runToEnd(BASIN_EXPLORER_PATH, displayEnvironment(c.display), GivesUpSeconds);
        const std::string& errors = run.stderrText;
        ASSERT_TRUE(run.ended) << "not started, or still running " << GivesUpSeconds
                               << " s after start without a window";
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), 1);
        EXPECT_NE(errors.find(c.cause), std::string::npos) << errors;
        EXPECT_EQ(errors.rfind("basin_explorer: the window could not be created: ", 0), 0u)
            << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

// SDL_VIDEODRIVER as a user may have it set, with and without an X display.
// Only a driver that puts a window on a desktop will do: the others would
// run with no window to see or close. Wherever no window can be had, one
// line says why, naming the display that was tried.
class WindowGuiVideoDriver : public XSessionTest {};

TEST_F(WindowGuiVideoDriver, OnlyADesktopDriverOpensTheWindowElseOneLineAndExitCode1)
{
    // A runtime folder without a Wayland socket in it.
    const std::string runtime = makeTemporaryDirectory("basin_runtime");
    ASSERT_FALSE(runtime.empty());
    struct Case {
        const char* name;
        const char* driver;         // SDL_VIDEODRIVER, or null: unset
        bool display;               // DISPLAY names the private Xvfb, or is unset
        bool runtimeFolder;         // XDG_RUNTIME_DIR is set, or unset
        const char* waylandDisplay; // WAYLAND_DISPLAY, or null: unset
        const char* cause;          // null: the window opens
    };
    const Case cases[] = {
        {"unset, no display", nullptr, false, true, nullptr,
         "(DISPLAY and WAYLAND_DISPLAY are unset)"},
        {"unset, a display", nullptr, true, true, nullptr, nullptr},
        {"unset, a Wayland display that is not there", nullptr, false, true, "basin-absent-0",
         "the Wayland display \"basin-absent-0\" cannot be opened: "},
        // A GNOME or KDE session sets both; DISPLAY then names its Xwayland.
        {"unset, a display and a Wayland display that is not there", nullptr, true, true,
         "basin-absent-0", nullptr},
        {"empty, no display", "", false, true, nullptr, "(DISPLAY and WAYLAND_DISPLAY are unset)"},
        {"empty, a display", "", true, true, nullptr, nullptr},
        {"x11, no display", "x11", false, true, nullptr, "(DISPLAY is unset)"},
        {"x11, a display", "x11", true, true, nullptr, nullptr},
        {"dummy, no display", "dummy", false, true, nullptr,
         "SDL_VIDEODRIVER asks for \"dummy\", which shows no window on a desktop"},
        {"dummy, a display", "dummy", true, true, nullptr,
         "SDL_VIDEODRIVER asks for \"dummy\", which shows no window on a desktop"},
        {"offscreen, a display", "offscreen", true, true, nullptr,
         "SDL_VIDEODRIVER asks for \"offscreen\", which shows no window on a desktop"},
        {"evdev, a display", "evdev", true, true, nullptr,
         "SDL_VIDEODRIVER asks for \"evdev\", which shows no window on a desktop"},
        {"wayland, no runtime folder", "wayland", false, false, nullptr,
         "the Wayland display \"wayland-0\" needs XDG_RUNTIME_DIR, which is unset"},
        {"wayland beside an X display", "wayland", true, true, nullptr,
         "the Wayland display \"wayland-0\" cannot be opened: "},
        {"wayland with WAYLAND_DISPLAY", "wayland", true, true, "basin-absent-0",
         "the Wayland display \"basin-absent-0\" cannot be opened: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> environment =
            displayEnvironment(c.display ? session.display : std::string());
        environment.push_back(c.runtimeFolder ? "XDG_RUNTIME_DIR=" + runtime : "XDG_RUNTIME_DIR");
        if (c.driver)
            environment.push_back(std::string("SDL_VIDEODRIVER=") + c.driver);
        if (c.waylandDisplay)
            environment.push_back(std::string("WAYLAND_DISPLAY=") + c.waylandDisplay);
        if (c.cause) {
            const Finished run = runToEnd(BASIN_EXPLORER_PATH, environment, GivesUpSeconds);
            const std::string& errors = run.stderrText;
            EXPECT_TRUE(run.ended) << "still running " << GivesUpSeconds << " s after start";
            EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1)
                << "wait status " << run.status;
            EXPECT_EQ(errors.rfind("basin_explorer: the window could not be created: ", 0), 0u)
                << errors;
            EXPECT_NE(errors.find(c.cause), std::string::npos) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            // The display that was tried is named, not another one.
            if (c.display && std::strcmp(c.driver ? c.driver : "", "wayland") == 0) {
                EXPECT_EQ(errors.find(session.display), std::string::npos) << errors;
            }
            continue;
        }
        program = startProgram(BASIN_EXPLORER_PATH, {}, environment, true);
        const Window window =
            waitForWindow(session.connection, "Orbelin1", "Orbelin1", WindowAppearsSeconds);
        EXPECT_NE(window, Window(0)) << "no window appeared";
        if (window)
            sendDeleteWindow(session.connection, window);
        int status = 0;
        EXPECT_TRUE(waitForExit(program, ProgramEndsSeconds, status)) << "did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        endProgram(program);
    }
    removeTree(runtime);
}

} // namespace
