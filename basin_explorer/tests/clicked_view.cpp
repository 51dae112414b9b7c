#include "clicked_view.h"

#include "basin_explorer/platform/backend.h"

// The shell's margins are the frame that the layer reckons around every
// client area: one constant for both.
ScreenRect estimatedClientRect(ScreenRect outer)
{
    return {outer.left + WindowFrame.left, outer.top + WindowFrame.top,
            outer.right - WindowFrame.right, outer.bottom - WindowFrame.bottom};
}

ViewState clickedView(ViewState view, ScreenRect client, int x, int y, void (*zoom)())
{
    const ViewState saved = currentView;
    currentView = view;
    // The shell's order: re-centre with the half-width that was clicked,
    // then zoom.
    recentreOnClick(float(client.left), float(client.right), float(client.top),
                    float(client.bottom), float(x), float(y));
    zoom();
    const ViewState clicked = currentView;
    currentView = saved;
    return clicked;
}
