// Default window processing, DefWindowProcA: the few messages whose default
// the layer's programs rely on (creation, the frame, the background erase,
// the paint, the close command), and nothing for every other message. No
// non-client painting, no system menu, no keyboard navigation.
#include "basin_explorer/platform/user32/layer.h"

namespace {

struct DefaultProcessing {
    int depth; // DefWindowProcA calls under way
};

DefaultProcessing defaults;

LRESULT defaultProcessing(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int classIndex = windowClass(handle);
    if (classIndex < 0)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCCALCSIZE: {
        RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                            : reinterpret_cast<RECT*>(lParam);
        if (rect)
            *rect = {rect->left + WindowFrame.left, rect->top + WindowFrame.top,
                     rect->right - WindowFrame.right, rect->bottom - WindowFrame.bottom};
        return 0;
    }
    case WM_ERASEBKGND: {
        // Paints only through a device context; any other wParam (the
        // flags of a posted request, say) paints nothing. Either way the
        // background counts as erased when the class has a brush.
        const HBRUSH background = classBackground(classIndex);
        if (!background)
            return 0;
        RECT area;
        if (deviceContextClip(reinterpret_cast<HDC>(wParam), &area))
            FillRect(reinterpret_cast<HDC>(wParam), &area, background);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(handle, &paint);
        EndPaint(handle, &paint);
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageA(handle, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    default:
        return 0;
    }
}

} // namespace

void resetDefaultProcessing()
{
    defaults = {};
}

bool inDefaultProcessing()
{
    return defaults.depth > 0;
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++defaults.depth;
    const LRESULT result = defaultProcessing(handle, message, wParam, lParam);
    --defaults.depth;
    return result;
}
