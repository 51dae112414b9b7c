// Controls of the headless backend, for tests: the layer's window lives in
// memory, nothing is shown, and the test plays the user and the desktop. It
// queues input, resizes, closes and quits from outside; what it queues while
// the program waits (from its idle function) arrives as a user's actions
// would. Not a window system of its own: everything else is the layer's,
// and the layer's probes (probes.h: its window, pixel and resource counts,
// the spy on every delivered message), which come with this header, serve
// the tests as they are.
#pragma once

#include "basin_explorer/platform/backend.h"
#include "basin_explorer/platform/probes.h"
#include "basin_explorer/platform/win32.h"

// A fresh layer with one window of the given client size (hidden, default
// processing only), every pixel 0 (black), every counter 0.
HWND headlessWindow(int clientWidth, int clientHeight);

// A fresh layer and backend: no class, no window, no events, no idle
// function, no spy.
void headlessReset();

// The desktop puts the client area of a window that it places
// (CW_USEDEFAULT) here on the screen.
constexpr POINT HeadlessDesktopPlace = {44, 49};

// The next window cannot be opened; reason is what the window system says.
void headlessRefuseWindows(const char* reason);

// Called each time the program would block waiting for a message, with the
// context given with it and the number of earlier calls. So that no test
// waits for ever, the program is made to quit with HeadlessScriptEnded when
// it would wait with no idle function set, or when the idle function has
// queued nothing 100 times in a row.
typedef void (*HeadlessIdle)(void* context, int idleCount);
void headlessOnIdle(HeadlessIdle idle, void* context);
constexpr int HeadlessScriptEnded = -7;

// Input at client coordinates. A press or release moves the pointer there
// first (without a move event); headlessMovePointer reports the move.
void headlessPress(BackendButton button, int x, int y);
void headlessRelease(BackendButton button, int x, int y);
void headlessMovePointer(int x, int y);
// Moves the pointer without telling the program, as happens while it is busy.
void headlessWarpPointer(int x, int y);
void headlessKey(int virtualKey, bool down);
// The window system changes the client area at once and reports it with an
// event that the program takes in its turn; until then GetWindowRect already
// shows the new rectangle, GetClientRect still the old size. The pointer
// stays where it is on the screen.
void headlessResize(int clientWidth, int clientHeight);
// The same with the client area's top-left corner moved to (x, y) on the
// screen, as a drag of the window's top-left corner does.
void headlessMoveAndResize(int x, int y, int clientWidth, int clientHeight);
// The desktop's close request (the title bar's close button).
void headlessClose();
// A quit message with this first parameter, queued for the program's thread
// from outside.
void headlessQuit(int exitCode);

bool headlessShown();
const char* headlessClassName();
const char* headlessTitle();
int headlessPresents();

// From now on every present copies what changed to a screen of the
// backend's own, rows of the client width, as a window system would show
// it; a screen of a new size starts as HeadlessNeverShown everywhere. The
// hook, if any, is called after each present with the context given with it
// and the area that changed.
typedef void (*HeadlessPresentHook)(void* context, RECT changed);
constexpr COLORREF HeadlessNeverShown = 0x00FF00FF;
void headlessKeepScreen(HeadlessPresentHook hook, void* context);
COLORREF headlessScreenPixel(int x, int y);
// Pixels where the screen differs from the client area's pixels (all of
// them while the screen has another size).
long headlessScreenDifferences();

// From now on every present goes through a stage of the test's own, of
// `stagePixels` pixels (at most StagePixels) in `format`, as a backend that
// cannot write into the screen's memory has it: the surface writes each
// band of whole rows there and hands it over, and the hook gets the band
// and the stage's rows, `band`'s width apart. A row wider than the stage
// goes nowhere. 0 pixels stops it.
typedef void (*HeadlessBandHook)(void* context, const RECT& band, const std::uint32_t* rows);
void headlessStageBands(int stagePixels, PixelFormat format, HeadlessBandHook hook,
                        void* context);
