#include "clicked_view.h"

#include "basin_explorer/platform/backend.h"

// The shell's margins (window.cpp) and the layer's frame (WindowFrame) are
// two constants, the layer's chosen equal to the shell's;
// ShellTest.ClicksMapThroughTheLayersClientArea checks that they agree, so
// the layer's stands for the shell's here.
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
