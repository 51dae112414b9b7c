// The render pass: every sample of a (width + 1) x (height + 1) grid, column
// by column and each column top to bottom, one SetPixel for each sample that
// settles. The last column and row lie just outside the client area; their
// writes are clipped away by the device context.
#include "render.h"

#include "newton.h"
#include "view.h"

void renderView(HWND window)
{
    HDC context = GetDC(window);
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;
    const FrameMapping mapping = mapFrame(currentView, width, height);
    for (int i = 0; i <= width; ++i) {
        for (int j = 0; j <= height; ++j) {
            const int count = iterateNewton(startPointAt(mapping, i, j));
            if (count <= NewtonStepLimit)
                SetPixel(context, i, j, colourForCount(count));
        }
    }
    ReleaseDC(window, context);
}
