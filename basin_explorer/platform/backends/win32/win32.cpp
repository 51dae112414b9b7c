// The backend on real Windows: the surface's presents into the window's
// client area, with GDI. USER32 keeps the window itself, its queue, its
// default processing and its rectangles; this file only gives the surface a
// stage of rows of a top-down 32-bit DIB to write what changed into, and
// hands each band to SetDIBitsToDevice on a device context of the window's
// own.
//
// Implements: presents of what changed.
// Not implemented: the window, its events, its rectangles and the cursor
// (USER32's own on Windows: the layer's window files are not built there).
// It includes <windows.h> itself (the build's layer types header on
// Windows), without win32.h's routing: GetDC and ReleaseDC here are the
// system's own.
#include "basin_explorer/platform/backend.h"

#include <cstdint>

namespace {

// A DIB's pixels are 0x00RRGGBB: blue in the low byte.
constexpr PixelFormat DibPixels = {16, 8, 0, 0, 8, 8, 8};

struct Win32Presenter {
    HWND window;
    // The present under way: the system's own device context of the
    // window (the surface's contexts are not GDI's) and the DIB's header.
    HDC context;
    BITMAPINFO format;
    std::uint32_t stage[StagePixels];
};

Win32Presenter presenter;

} // namespace

void backendPresentInto(HWND window)
{
    presenter.window = window;
}

const bool BackendNewSizeCostsBuffers = true;
const bool BackendPresentsAtRelease = true;

bool backendPresentTarget(int, int, RECT changed, PresentTarget* target)
{
    *target = {};
    if (!presenter.window || !stagedTarget(changed, presenter.stage, DibPixels, target))
        return false;
    presenter.context = GetDC(presenter.window);
    if (!presenter.context)
        return false;
    presenter.format = {};
    presenter.format.bmiHeader.biSize = sizeof presenter.format.bmiHeader;
    presenter.format.bmiHeader.biPlanes = 1;
    presenter.format.bmiHeader.biBitCount = 32;
    presenter.format.bmiHeader.biCompression = BI_RGB;
    return true;
}

void backendPutBand(const RECT& band)
{
    const int width = band.right - band.left;
    const int height = band.bottom - band.top;
    presenter.format.bmiHeader.biWidth = width;
    // A negative height: the rows run from the top, as the stage's do.
    presenter.format.bmiHeader.biHeight = -height;
    SetDIBitsToDevice(presenter.context, band.left, band.top, DWORD(width), DWORD(height), 0, 0,
                      0, UINT(height), presenter.stage, &presenter.format, DIB_RGB_COLORS);
}

void backendEndPresent()
{
    ReleaseDC(presenter.window, presenter.context);
    presenter.context = nullptr;
}

// The stage is static; the window's own buffers are the system's.
void backendGiveBack(int, int) {}
