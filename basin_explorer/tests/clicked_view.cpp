#include "clicked_view.h"

ScreenRect estimatedClientRect(ScreenRect outer)
{
    return {outer.left + 4, outer.top + 19, outer.right - 4, outer.bottom - 6};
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
