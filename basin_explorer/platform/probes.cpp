// The probes (probes.h) over the layer's own calls: each reads or resets the
// part that keeps the state, and the reset of the whole layer calls every
// part's reset in turn. Nothing here is part of a program.
#include "basin_explorer/platform/probes.h"

#include "basin_explorer/platform/user32/layer.h"

void layerReset()
{
    resetSurface();
    resetGdi();
    resetWindows();
    resetClasses();
    resetPainting();
    resetDefaultProcessing();
    resetQueue();
    resetErrors();
}

HWND layerWindow()
{
    return currentWindow();
}

COLORREF layerPixel(int x, int y)
{
    return surfaceClientPixel(x, y);
}

long layerSetPixelCalls()
{
    return surfaceSetPixelCalls();
}

void layerSetPresentInterval(long nanoseconds)
{
    surfaceSetPresentInterval(nanoseconds);
}

void layerPresent(RECT area)
{
    surfacePresentArea(area);
}

int layerOpenDeviceContexts()
{
    return openDeviceContextCount();
}

int layerLiveBrushes()
{
    return liveBrushCount();
}

bool layerInDefaultProcessing()
{
    return inDefaultProcessing();
}

void layerSetSpy(LayerSpy spy, void* context)
{
    setDeliverySpy(spy, context);
}
