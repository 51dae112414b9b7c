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
#include "backend.h"

#include <cstdint>

namespace {

// A DIB's pixels are 0x00RRGGBB: blue in the low byte.
constexpr LayerPixelFormat DibPixels = {16, 8, 0, 0};

struct Win32Presenter {
    HWND window;
    std::uint32_t stage[StagePixels];
};

Win32Presenter presenter;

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
    HDC context = systemGetDC(presenter.window);
    if (!context)
        return;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = areaWidth;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    const int rowsAtOnce = StagePixels / areaWidth;
    for (LONG top = changed.top; top < changed.bottom; top += rowsAtOnce) {
        const int rows = changed.bottom - top < rowsAtOnce ? int(changed.bottom - top) : rowsAtOnce;
        layerCopyPixels({changed.left, top, changed.right, top + rows}, presenter.stage,
                        areaWidth * 4, DibPixels);
        // A negative height: the rows run from the top, as the stage's do.
        format.bmiHeader.biHeight = -rows;
        SetDIBitsToDevice(context, changed.left, top, DWORD(areaWidth), DWORD(rows), 0, 0, 0,
                          UINT(rows), presenter.stage, &format, DIB_RGB_COLORS);
    }
    systemReleaseDC(presenter.window, context);
}
