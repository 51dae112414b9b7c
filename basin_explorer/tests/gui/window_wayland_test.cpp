// basin_explorer on Wayland itself, with no X server to fall back on: the
// real program in Debian's weston, nested in a private Xvfb (its output is
// read back from the Xvfb's screen, pixel for pixel), driven with real input
// through weston's seat (xdotool on the Xvfb), its window found in weston's
// scene graph. The start-up picture, clicks, a resize and a maximise by the
// compositor at output scales 1, 2 and 3, the close; a socket handed over in
// WAYLAND_SOCKET; displays that cannot be used (a compositor without a seat,
// a descriptor that is no socket, does not answer or answers with something
// else, a name too long for a socket); a compositor that holds every buffer
// for a while in the middle of a pass (stopped, the protocol read back from
// the program's log), and a compositor killed in the middle of a pass (label
// "slow": twenty times). Skipped with one line where weston is not
// installed.
// GoogleTest first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>

#include "basin_explorer/platform/backends/sdl/exit_texts.h"
#include "basin_explorer/tests/x_picture.h"
#include "basin_explorer/view.h"
#include "tools/testing/weston_session_test.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace {

constexpr double WindowAppearsSeconds = 20;
constexpr double PictureAppearsSeconds = 30;
constexpr double ProgramEndsSeconds = 10;
// A lost compositor, or one without a seat, is told at once: within a
// second on an idle machine, longer on a loaded one (the time goes on the
// processor, shared with every other runnable process, not on waits).
constexpr double GivesUpSeconds = 1;
const char* const Title = "Orbelin1";

// The display of the nested and headless compositors, as the program's
// lines name it.
const char* const NestedDisplay = "Wayland display \"basin-wayland-0\"";

class WindowWaylandTest : public WestonSessionTest {
protected:
    // weston nested in the Xvfb with an output of width x height at the
    // screen's top-left corner, and the program on it (held to one core,
    // where a pass must take long), given a connection in WAYLAND_SOCKET
    // instead of the display's name where handOver is set.
    void startNested(int width, int height, bool oneCore = false, int scale = 1,
                     bool handOver = false)
    {
        startWestonNested(width, height, scale);
        if (HasFatalFailure())
            return;
        std::string path = oneCore ? pathTo("taskset") : std::string(BASIN_EXPLORER_PATH);
        std::vector<std::string> arguments =
            oneCore ? std::vector<std::string>{"-c", std::to_string(oneCpuOfThisProcess()), BASIN_EXPLORER_PATH}
                    : std::vector<std::string>{};
        std::vector<std::string> environment = waylandEnvironment(weston);
        if (!protocolLog.empty()) {
            // The program's stderr into the file, as the shell's exec leaves
            // it the same process.
            arguments.insert(arguments.begin(), {"-c", "exec \"$@\" 2>\"$0\"", protocolLog, path});
            path = "/bin/sh";
            environment.push_back("WAYLAND_DEBUG=client");
        }
        const int socket = handOver ? westonClientSocket(weston) : -1;
        if (handOver) {
            ASSERT_GE(socket, 0) << "no connection to weston's socket";
            environment.push_back("WAYLAND_DISPLAY");
            environment.push_back("WAYLAND_SOCKET=" + std::to_string(socket));
        }
        startOnWeston(path, arguments, environment, Title, WindowAppearsSeconds);
        if (socket >= 0)
            close(socket);
    }

    void expectPicture(ViewState view, const char* caption)
    {
        parkPointer();
        const PictureWait wait = waitForPictureIn(session.connection, area, view, PictureAppearsSeconds);
        EXPECT_EQ(wait.differing, 0) << caption << " (client area " << area.width << " x "
                                     << area.height << " at " << area.x << ", " << area.y
                                     << "): " << describe(wait);
    }

    // A size change that the compositor makes: waits for the window's new
    // area, and then until it has stayed the same for a moment (a drag may
    // still be reaching the window).
    void expectNewSize(const char* caption)
    {
        const Geometry before = area;
        area = waitForWestonWindow(weston, Title, anotherSize, before, WindowAppearsSeconds);
        ASSERT_TRUE(anotherSize(area, before)) << caption << ": the window kept its size";
        Geometry last;
        do {
            last = area;
            sleepFor(0.2);
            area = westonWindow(weston, Title);
        } while (anotherSize(area, last) || area.x != last.x || area.y != last.y);
    }

    // Each click of `clicks` at its pixel of the client area, and its
    // picture; the view after the last.
    ViewState expectClicks(ViewState view, const ClientClick* clicks, std::size_t count)
    {
        for (std::size_t k = 0; k < count; ++k) {
            const ClientClick& click = clicks[k];
            SCOPED_TRACE(click.name);
            EXPECT_TRUE(westonPointerTo(weston, area.x + click.x, area.y + click.y));
            EXPECT_TRUE(xdotool(session.display, std::string("click ") + click.button));
            // The window is a screen of its own: any place of the client
            // area on it maps the click the same way.
            view = clickedView(view, Geometry{0, 0, area.width, area.height}, click.x, click.y,
                               click.zoom);
            expectPicture(view, click.name);
        }
        return view;
    }

    // weston's own resize (the binding key held with the right button,
    // dragged from near the bottom-right corner), then a maximise (a double
    // click on the caption), each with its picture of `view`.
    void expectResizeAndMaximise(ViewState view)
    {
        expectCompositorResize(view);
        if (HasFatalFailure())
            return;
        toggleMaximised(view, "maximised");
    }

    // weston's own resize, with its picture of `view`.
    void expectCompositorResize(ViewState view)
    {
        const int inside = 8 * weston.scale;
        ASSERT_TRUE(westonPointerTo(weston, area.x + area.width - inside,
                                    area.y + area.height - inside));
        ASSERT_TRUE(xdotool(session.display, "keydown super mousedown 3 sleep 0.05 mousemove_relative -- "
                                       "37 23 sleep 0.05 mousemove_relative -- 40 30 sleep 0.1 "
                                       "mouseup 3 keyup super"));
        expectNewSize("resize by the compositor");
        expectPicture(view, "after a resize by the compositor");
    }

    // A double click on the caption: the window maximised or restored, with
    // its picture of `view`.
    void toggleMaximised(ViewState view, const char* caption)
    {
        ASSERT_TRUE(westonDoubleClickCaption(weston, area));
        expectNewSize(caption);
        expectPicture(view, caption);
    }

    // Where set before startNested, the program's stderr goes to this file,
    // with libwayland-client's log of every message (WAYLAND_DEBUG=client).
    std::string protocolLog;
};

TEST_F(WindowWaylandTest, PicturesClicksCompositorResizesAndClose)
{
    startNested(800, 600);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(area.width, 292);
    EXPECT_EQ(area.height, 275);
    expectPicture(InitialView, "start-up");
    const ViewState view =
        expectClicks(InitialView, ClientClicks, sizeof ClientClicks / sizeof ClientClicks[0]);

    expectResizeAndMaximise(view);
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(westonClickClose(weston, area));
    int status = 0;
    ASSERT_TRUE(waitForExit(program, ProgramEndsSeconds, status)) << "still running after close";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_EQ(readStderr(program), "");
}

// libdecor's frame over the client area: the caption bar, 24 units high
// right above it, shows in the active title bar's dark colour with the
// title and the buttons in light ones, where weston's grey background would
// show without it. Empty when it shows, else what the bar holds.
std::string captionMissing(Display* display, const Geometry& area, int scale)
{
    std::vector<COLORREF> bar;
    const int height = LibdecorCaptionHeight * scale;
    if (!shownPixels(display, 0, {area.x, area.y - height, area.width, height}, bar))
        return "the caption's place is off the screen";
    std::size_t dark = 0;
    std::size_t light = 0;
    for (COLORREF pixel : bar) {
        const int r = pixel & 0xFF;
        const int g = (pixel >> 8) & 0xFF;
        const int b = (pixel >> 16) & 0xFF;
        dark += r < 0x40 && g < 0x40 && b < 0x40;
        light += r > 0xC0 && g > 0xC0 && b > 0xC0;
    }
    if (dark * 2 > bar.size() && light >= 20)
        return std::string();
    return std::to_string(dark) + " dark and " + std::to_string(light) + " light pixels of " +
           std::to_string(bar.size());
}

// The caption within 3 s, with the pointer away from the window.
void expectCaption(Display* display, const Geometry& area, int scale, const char* when)
{
    const double deadline = monotonicSeconds() + secondsUnderLoad(3);
    std::string missing = captionMissing(display, area, scale);
    while (!missing.empty() && monotonicSeconds() < deadline) {
        sleepFor(0.1);
        missing = captionMissing(display, area, scale);
    }
    EXPECT_EQ(missing, "") << "no caption " << when;
}

// The frame from the first frame on: the pointer is off weston's window
// from before weston starts until the first picture and the caption have
// been read, and parked on weston's panel after a resize, a maximise and
// a restore.
TEST_F(WindowWaylandTest, TheCaptionShowsFromTheFirstFrameWithThePointerAway)
{
    ASSERT_TRUE(xdotool(session.display, "mousemove 1000 740"));
    startNested(800, 600);
    if (HasFatalFailure())
        return;
    const PictureWait first = waitForPictureIn(session.connection, area, InitialView, PictureAppearsSeconds);
    ASSERT_EQ(first.differing, 0) << "start-up picture: " << describe(first);
    expectCaption(session.connection, area, 1, "at start-up");

    expectCompositorResize(InitialView);
    if (HasFatalFailure())
        return;
    expectCaption(session.connection, area, 1, "after a resize by the compositor");
    toggleMaximised(InitialView, "maximised");
    if (HasFatalFailure())
        return;
    expectCaption(session.connection, area, 1, "maximised");
    toggleMaximised(InitialView, "restored");
    if (HasFatalFailure())
        return;
    expectCaption(session.connection, area, 1, "restored");
}

// At an output scale above 1 the client area has `scale` pixels for each of
// the compositor's units each way, and the picture is drawn in all of them:
// the compositor shows the window's pixels one for one, never stretched.
// The pointer's place comes in fixed-point units, between whole ones at the
// pixels clicked here (none a multiple of 2 or 3), and each click zooms
// about its very pixel.
struct ScaleCase {
    const char* name;
    int scale;
    const char* screen; // the Xvfb's, for an output of 800 x 600 units
};

const ScaleCase ScaleCases[] = {
    {"Scale2", 2, "1700x1300x24"},
    {"Scale3", 3, "2500x1900x24"},
};

const ClientClick OffGridClicks[] = {
    {"left click at an odd pixel zooms in about it", 301, 209, "1", zoomIn},
    {"right click at an odd pixel zooms out about it", 157, 95, "3", zoomOut},
};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowWaylandScale : public WindowWaylandTest,
                           public ::testing::WithParamInterface<ScaleCase> {
protected:
    const char* screen() const override { return GetParam().screen; }
};

TEST_P(WindowWaylandScale, PicturesClicksResizeAndMaximiseInTheOutputsOwnPixels)
{
    const int scale = GetParam().scale;
    startNested(800, 600, false, scale);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(area.width, 292 * scale);
    EXPECT_EQ(area.height, 275 * scale);
    expectPicture(InitialView, "start-up");
    const ViewState view =
        expectClicks(InitialView, OffGridClicks, sizeof OffGridClicks / sizeof OffGridClicks[0]);
    expectResizeAndMaximise(view);
}

INSTANTIATE_TEST_SUITE_P(, WindowWaylandScale, ::testing::ValuesIn(ScaleCases),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                             return std::string(info.param.name);
                         });

// A parent that hands the program its connection in WAYLAND_SOCKET (as a
// compositor starting a client does): the look at the socket before SDL
// starts leaves it as SDL needs it.
TEST_F(WindowWaylandTest, AConnectionHandedOverInWaylandSocket)
{
    startNested(800, 600, false, 1, true);
    if (HasFatalFailure())
        return;
    expectPicture(InitialView, "start-up");
    EXPECT_EQ(readStderr(program), "");
}

// The window maximised on a large output and restored: once the program
// has been idle a second after the resize, the shared memory of the large
// buffers goes back to the system (the program maps no more of it than at
// start-up, give or take what three buffers of the small size and the
// memory step take), and the picture stays as it was.
class WindowWaylandMemory : public WindowWaylandTest {
protected:
    const char* screen() const override { return "1960x1200x24"; }

    long sharedKilobytes() const { return statusKilobytes(program.pid, "RssShmem"); }
};

TEST_F(WindowWaylandMemory, ShrunkAndIdleTheLargeBuffersGoBack)
{
    startNested(1920, 1080 + 32 + 24);
    if (HasFatalFailure())
        return;
    expectPicture(InitialView, "start-up");
    const long atStart = sharedKilobytes();
    toggleMaximised(InitialView, "maximised");
    if (HasFatalFailure())
        return;
    ASSERT_EQ(area.width, 1920);
    const long large = sharedKilobytes();
    EXPECT_GE(large - atStart, 1920 * 1080 * 4 / 1024) << "one buffer of the large size";
    toggleMaximised(InitialView, "restored");
    if (HasFatalFailure())
        return;
    constexpr long Slack = 6 * 1024;
    const double deadline = monotonicSeconds() + secondsUnderLoad(3);
    long idle = sharedKilobytes();
    while (idle > atStart + Slack && monotonicSeconds() < deadline) {
        sleepFor(0.1);
        idle = sharedKilobytes();
    }
    EXPECT_LE(idle, atStart + Slack) << "shared memory at start-up " << atStart << " kB, maximised "
                                     << large << " kB";
    expectPicture(InitialView, "restored and idle");
}

// What libwayland-client's log (WAYLAND_DEBUG=client) tells of the
// program's own buffers: those attached to the surface of a desynchronised
// subsurface (the presents'), and to that subsurface's parent (the window's
// black backdrop). The decorations' and the cursor's surfaces are left out:
// they are libdecor's and SDL's. A buffer is held by the compositor from
// its attach until its wl_buffer.release; ids come back in use once a
// wl_buffer has been destroyed.
struct BufferUse {
    bool held = false;
    bool presents = false;      // attached to the presents' surface
    unsigned long attached = 0; // the count of attaches at its last
};

struct ProtocolCheck {
    std::string fault; // the first message against the rules, or empty
    int presents = 0;  // attaches to the presents' surface
    int mostHeld = 0;  // of its buffers at once
    unsigned long presentsSurface = 0;
};

// The id after `prefix` in `line` ("wl_buffer@" gives 48 of
// "wl_buffer@48.release()"), or 0.
unsigned long idAfter(const std::string& line, const std::string& prefix, std::size_t from = 0)
{
    const std::size_t at = line.find(prefix, from);
    return at == std::string::npos ? 0
                                   : std::strtoul(line.c_str() + at + prefix.size(), nullptr, 10);
}

// Holds the log against the rules of the presents: no buffer of the
// program's is destroyed while the compositor holds it, and a buffer held
// is written (attached) again only when all three are held, and then the
// one attached longest ago.
ProtocolCheck checkProtocol(const std::string& log)
{
    ProtocolCheck check;
    // Each subsurface's surface and parent.
    std::map<unsigned long, std::pair<unsigned long, unsigned long>> subsurfaces;
    unsigned long presentsSurface = 0; // the first desynchronised subsurface's
    unsigned long windowSurface = 0;
    std::map<unsigned long, BufferUse> buffers;
    unsigned long attaches = 0;
    std::size_t begin = 0;
    for (std::size_t lineNumber = 1; begin < log.size(); ++lineNumber) {
        std::size_t end = log.find('\n', begin);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(begin, end - begin);
        begin = end + 1;
        const bool request = line.find(" -> ") != std::string::npos;
        if (request && line.find(".get_subsurface(") != std::string::npos) {
            const std::size_t first = line.find("wl_surface@");
            subsurfaces[idAfter(line, "new id wl_subsurface@")] = {
                idAfter(line, "wl_surface@"), idAfter(line, "wl_surface@", first + 1)};
        } else if (request && line.find(".set_desync()") != std::string::npos) {
            const auto found = subsurfaces.find(idAfter(line, "wl_subsurface@"));
            if (found != subsurfaces.end() && !presentsSurface) {
                presentsSurface = found->second.first;
                windowSurface = found->second.second;
            }
        } else if (request && line.find(".create_buffer(") != std::string::npos) {
            buffers[idAfter(line, "new id wl_buffer@")] = BufferUse();
        } else if (request && line.find(".attach(wl_buffer@") != std::string::npos) {
            const unsigned long surface = idAfter(line, "wl_surface@");
            if (!surface || (surface != presentsSurface && surface != windowSurface))
                continue;
            BufferUse& b = buffers[idAfter(line, "attach(wl_buffer@")];
            const bool presents = surface == presentsSurface;
            if (presents && b.held) {
                int held = 0;
                bool oldest = true;
                for (const auto& other : buffers)
                    if (other.second.presents && other.second.held) {
                        ++held;
                        oldest = oldest && other.second.attached >= b.attached;
                    }
                if ((held < 3 || !oldest) && check.fault.empty())
                    check.fault = "line " + std::to_string(lineNumber) +
                                  ": a buffer the compositor holds written again while " +
                                  (held < 3 ? "another was free" : "an older one was held") +
                                  ": " + line;
            }
            b.held = true;
            b.presents = presents;
            b.attached = ++attaches;
            if (presents) {
                ++check.presents;
                int held = 0;
                for (const auto& other : buffers)
                    held += other.second.presents && other.second.held;
                check.mostHeld = std::max(check.mostHeld, held);
            }
        } else if (!request && line.find(".release()") != std::string::npos &&
                   line.find("discarded") == std::string::npos) {
            const auto found = buffers.find(idAfter(line, "wl_buffer@"));
            if (found != buffers.end())
                found->second.held = false;
        } else if (request && line.find(" -> wl_buffer@") != std::string::npos &&
                   line.find(".destroy()") != std::string::npos) {
            const auto found = buffers.find(idAfter(line, "wl_buffer@"));
            if (found != buffers.end() && found->second.held && check.fault.empty())
                check.fault = "line " + std::to_string(lineNumber) +
                              ": a buffer destroyed while the compositor holds it: " + line;
            if (found != buffers.end())
                buffers.erase(found);
        }
    }
    if (check.fault.empty() && !presentsSurface)
        check.fault = "the log shows no desynchronised subsurface";
    check.presentsSurface = presentsSurface;
    return check;
}

// The buffers' rotation when the compositor holds all of them: weston
// stopped (SIGSTOP) for 200 ms from the first present of a long pass, a
// click's in a maximised window deep about the origin, then continued.
// The presents meanwhile find every buffer held and write, after a wait,
// into the one held longest, brought up to date with what the others were
// given; the picture must come out exact, and within a few seconds of
// weston running again (presents that hang once every buffer has been held
// fail). Nothing resizes the window during that pass, so no expose makes a
// present of the whole client area: its last presents show only what
// changed. Then the window is restored and the program idles, so that the
// large buffers are given back. The protocol log is held against the rules
// of the presents (checkProtocol).
class WindowWaylandRotation : public WindowWaylandTest {
protected:
    const char* screen() const override { return "1960x1120x24"; }

    void TearDown() override
    {
        WindowWaylandTest::TearDown();
        if (!logFolder.empty())
            removeTree(logFolder);
    }

    // The pointer on weston's panel at its left end: neither the window nor
    // its decorations, whose redraw under the pointer would expose the
    // window.
    void parkOnPanel() { ASSERT_TRUE(westonPointerTo(weston, 4, 4)); }

    // The picture, with the pointer where parkOnPanel put it.
    void expectPictureHere(ViewState view, const char* caption, double seconds)
    {
        const PictureWait wait = waitForPictureIn(session.connection, area, view, seconds);
        EXPECT_EQ(wait.differing, 0) << caption << ": " << describe(wait);
    }

    std::string logFolder;
};

TEST_F(WindowWaylandRotation, AllBuffersHeldMidPassThenTheLargeOnesGiveBack)
{
    logFolder = makeTemporaryDirectory("basin_wayland_log");
    ASSERT_FALSE(logFolder.empty());
    protocolLog = logFolder + "/protocol.log";
    startNested(1920, 1080, true);
    if (HasFatalFailure())
        return;
    expectPicture(InitialView, "start-up");
    // Many of Newton's steps from every pixel, and most of them settled
    // (the presents come with the pass's writes, and an unsettled sample
    // writes nothing): the click's pass at the maximised size below takes
    // many frames.
    constexpr int DeepClicks = 12;
    ASSERT_TRUE(westonPointerTo(weston, area.x + area.width / 2, area.y + area.height / 2));
    ASSERT_TRUE(xdotool(session.display, "click --repeat " + std::to_string(DeepClicks) +
                                       " --delay 30 1"));
    ViewState view = InitialView;
    for (int k = 0; k < DeepClicks; ++k)
        view = clickedView(view, Geometry{0, 0, area.width, area.height}, area.width / 2,
                           area.height / 2, zoomIn);
    expectPicture(view, "deep about the origin");
    toggleMaximised(view, "maximised");
    if (HasFatalFailure())
        return;
    const int centreX = area.width / 2;
    const int centreY = area.height / 2;
    const Geometry client = {0, 0, area.width, area.height};
    parkOnPanel();
    expectPictureHere(view, "maximised, the pointer on the panel", PictureAppearsSeconds);

    const std::string logBefore = readFile(protocolLog);
    const ProtocolCheck before = checkProtocol(logBefore);
    ASSERT_EQ(before.fault, "");
    // A present is an attach to the presents' surface: looked for in what
    // the log gains after the click, not in the whole log again.
    const std::string present =
        " -> wl_surface@" + std::to_string(before.presentsSurface) + ".attach(wl_buffer@";
    ASSERT_TRUE(westonPointerTo(weston, area.x + centreX, area.y + centreY));
    // The click started, not waited for: weston is stopped as soon as the
    // pass's first present is on its way.
    Program click = startProgram(pathTo("xdotool"), {"click", "1"}, {"DISPLAY=" + session.display}, false);
    ASSERT_GT(click.pid, 0) << "xdotool could not be started";
    view = clickedView(view, client, centreX, centreY, zoomIn);
    const double deadline = monotonicSeconds() + secondsUnderLoad(5);
    bool presented = false;
    while (monotonicSeconds() < deadline) {
        presented = readFile(protocolLog, logBefore.size()).find(present) != std::string::npos;
        if (presented)
            break;
        sleepFor(0.001);
    }
    kill(weston.compositor.pid, SIGSTOP);
    sleepFor(0.2);
    kill(weston.compositor.pid, SIGCONT);
    int status = 0;
    EXPECT_TRUE(waitForExit(click, 10, status)) << "xdotool did not end";
    endProgram(click);
    ASSERT_TRUE(presented) << "the click's pass presented nothing";
    // Within 3 s of weston running again: most of that is weston's own
    // repaint and the reads of the screen.
    parkOnPanel();
    expectPictureHere(view, "weston stopped for 200 ms from the pass's first present",
                      secondsUnderLoad(3));

    toggleMaximised(view, "restored");
    if (HasFatalFailure())
        return;
    // Less than one buffer of the maximised client area (1920 x 1024
    // pixels, 7,680 kB) is left.
    const long large = 1920L * 1000 * 4 / 1024;
    const double idle = monotonicSeconds() + secondsUnderLoad(3);
    while (statusKilobytes(program.pid, "RssShmem") > large && monotonicSeconds() < idle)
        sleepFor(0.1);
    EXPECT_LE(statusKilobytes(program.pid, "RssShmem"), large) << "the large buffers stayed";
    endProgram(program);

    const ProtocolCheck check = checkProtocol(readFile(protocolLog));
    EXPECT_EQ(check.fault, "");
    EXPECT_EQ(check.mostHeld, 3) << "weston never held every buffer: the case shows nothing";
}

// weston's headless backend offers no seat, where SDL's Wayland driver
// would crash inside SDL_Init.
TEST(WindowWaylandNoSeat, OneLineNamingTheDisplayAndExitCode1)
{
    if (!onPath("weston"))
        GTEST_SKIP() << "weston is not installed (Debian's weston): no Wayland tests";
    WestonSession weston;
    std::string error;
    ASSERT_TRUE(startWeston(weston, "", 0, 0, error)) << error;
    const double deadline = secondsUnderLoad(GivesUpSeconds);
    const Finished run = runToEnd(BASIN_EXPLORER_PATH, waylandEnvironment(weston), deadline);
    stopWeston(weston);
    EXPECT_EQ(brokenWaylandPromise(run.ended, deadline, run.status, run.stderrText, NestedDisplay,
                                   "offers no seat"),
              "");
    EXPECT_EQ(run.stderrText.rfind("basin_explorer: the window could not be created: ", 0), 0u)
        << run.stderrText;
}

// Displays that SDL's Wayland driver would crash on or libwayland-client
// would tell of in a line of its own: one line of the program's, exit code 1.
// The descriptors are the program's stderr (a pipe), one end of a pair of
// sockets whose other end nobody reads, and one end of another pair whose
// other end has already sent what a web server says to a request it does
// not understand (as many bytes as the answer to a sync, and more).
struct RefusalCase {
    const char* name;
    std::vector<std::string> environment;
    std::string display; // as the line names it
    const char* cause;
};

TEST(WindowWaylandRefusal, OneLineNamingTheDisplayAndExitCode1)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::string silent = std::to_string(pair[1]);
    int other[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
    const char garbage[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
    ASSERT_EQ(write(other[0], garbage, sizeof garbage - 1), ssize_t(sizeof garbage - 1));
    const std::string talking = std::to_string(other[1]);
    const std::string longName(120, 'w');
    const RefusalCase cases[] = {
        {"a descriptor that is no socket", {"WAYLAND_SOCKET=2"}, "descriptor 2 (WAYLAND_SOCKET)",
         "is no socket"},
        {"a socket that does not answer",
         {"WAYLAND_SOCKET=" + silent},
         "descriptor " + silent + " (WAYLAND_SOCKET)",
         "did not answer"},
        {"a socket that answers with something else",
         {"WAYLAND_SOCKET=" + talking},
         "descriptor " + talking + " (WAYLAND_SOCKET)",
         "answered with something that is not Wayland"},
        // The socket's number with more after it, as libwayland-client
        // refuses it: not that socket.
        {"a number with trailing characters",
         {"WAYLAND_SOCKET=" + silent + "x"},
         "WAYLAND_SOCKET \"" + silent + "x\"",
         "names no descriptor of a Wayland display"},
        {"a name too long for a socket's path",
         {"WAYLAND_DISPLAY=" + longName, "XDG_RUNTIME_DIR=/tmp"},
         "Wayland display \"" + longName.substr(0, 40),
         "longer than a socket's 107"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> environment = {"DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY",
                                                "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        const double deadline = secondsUnderLoad(GivesUpSeconds);
        const Finished run = runToEnd(BASIN_EXPLORER_PATH, environment, deadline);
        EXPECT_EQ(brokenWaylandPromise(run.ended, deadline, run.status, run.stderrText, c.display,
                                       c.cause),
                  "");
    }
    close(pair[0]);
    close(pair[1]);
    close(other[0]);
    close(other[1]);
}

// The compositor killed while a pass draws: the window is maximised on a
// large output, the program held to one core, and weston killed as soon as
// its scene graph shows the window at the new size, that is after the pass's
// first present; or killed while the program waits for input. Empty when the
// program kept its promise.
class WindowWaylandLoss : public WindowWaylandTest {
protected:
    const char* screen() const override { return "1960x1120x24"; }

    std::string killCompositor(bool duringPass)
    {
        startNested(1920, 1080, true);
        if (HasFatalFailure())
            return "no window";
        parkPointer();
        const PictureWait first =
            waitForPictureIn(session.connection, area, InitialView, PictureAppearsSeconds);
        if (first.differing != 0)
            return "start-up picture: " + describe(first);
        if (duringPass && !westonDoubleClickCaption(weston, area))
            return "xdotool failed";
        const Geometry before = area;
        if (duringPass)
            area = waitForWestonWindow(weston, Title, anotherSize, before, WindowAppearsSeconds);
        if (duringPass && !anotherSize(area, before))
            return "the window was not maximised";
        kill(weston.compositor.pid, SIGKILL);
        int status = 0;
        const double deadline = secondsUnderLoad(GivesUpSeconds);
        const bool ended = waitForExit(program, deadline, status);
        const std::string errors = readStderr(program);
        stopWeston(weston);
        return brokenWaylandPromise(ended, deadline, status, errors, NestedDisplay,
                                    WaylandConnectionLostText);
    }
};

TEST_F(WindowWaylandLoss, TheCompositorKilledMidPassEndsTheProgramWithOneLine)
{
    EXPECT_EQ(killCompositor(true), "");
}

TEST_F(WindowWaylandLoss, TheCompositorKilledWhileTheProgramWaitsEndsItWithOneLine)
{
    EXPECT_EQ(killCompositor(false), "");
}

TEST_F(WindowWaylandLoss, TheCompositorKilledMidPassTwentyTimes)
{
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        ASSERT_EQ(killCompositor(true), "");
    }
}

} // namespace
