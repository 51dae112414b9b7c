// The backend on real Windows: the surface's presents into the window's
// client area, with GDI. USER32 keeps the window itself, its queue, its
// default processing and its rectangles; this file only copies what changed
// of the surface's pixels into rows of a top-down 32-bit DIB, a stage at a
// time, and hands them to SetDIBitsToDevice on a device context of the
// window's own.
//
// Implements: presents of what changed.
// Not implemented: the window, its events, its rectangles and the cursor
// (USER32's own on Windows: the layer's window files are not built there).
#include "basin_explorer/platform/backend.h"

#include <cstdint>

namespace {

// A DIB's pixels are 0x00RRGGBB: blue in the low byte.
constexpr LayerPixelFormat DibPixels = {16, 8, 0, 0};

struct Win32Presenter {
    HWND window;
    std::uint32_t stage[StagePixels];
};

Win32Presenter presenter;

// Where the bands of one present go.
struct DibTarget {
    HDC context;
    BITMAPINFO format;
};

void setBand(void* target, const RECT& band, std::uint32_t* rows)
{
    DibTarget& to = *static_cast<DibTarget*>(target);
    const int width = band.right - band.left;
    const int height = band.bottom - band.top;
    to.format.bmiHeader.biWidth = width;
    // A negative height: the rows run from the top, as the stage's do.
    to.format.bmiHeader.biHeight = -height;
    SetDIBitsToDevice(to.context, band.left, band.top, DWORD(width), DWORD(height), 0, 0, 0,
                      UINT(height), rows, &to.format, DIB_RGB_COLORS);
}

} // namespace

void backendPresentInto(HWND window)
{
    presenter.window = window;
}

void backendPresent(int, int, RECT changed)
{
    const int areaWidth = changed.right - changed.left;
    if (!presenter.window || areaWidth <= 0 || areaWidth > StagePixels)
        return;
    // The system's own device context: the surface's contexts are not GDI's.
    DibTarget target = {};
    target.context = systemGetDC(presenter.window);
    if (!target.context)
        return;
    target.format.bmiHeader.biSize = sizeof target.format.bmiHeader;
    target.format.bmiHeader.biPlanes = 1;
    target.format.bmiHeader.biBitCount = 32;
    target.format.bmiHeader.biCompression = BI_RGB;
    layerPutThroughStage(changed, presenter.stage, DibPixels, setBand, &target);
    systemReleaseDC(presenter.window, target.context);
}
