// View arithmetic. Every value is stored in single precision; each formula is
// evaluated in double from its single-precision inputs, operation by
// operation in the written order, and rounded once when stored.
#include "view.h"

ViewState currentView = InitialView;

FrameMapping mapFrame(ViewState view, int width, int height)
{
    const float widthF = float(width);
    const float heightF = float(height);
    const float aspect = float(double(heightF) / widthF);
    FrameMapping mapping;
    mapping.left = float(double(view.centreX) - view.halfWidth);
    mapping.top = float(double(view.halfWidth) * aspect + view.centreY);
    mapping.step = float((2.0 * view.halfWidth) / widthF);
    return mapping;
}

ComplexF startPointAt(FrameMapping mapping, int i, int j)
{
    return {float(double(i) * mapping.step + mapping.left),
            float(mapping.top - double(j) * mapping.step)};
}

void recentreOnClick(float left, float right, float top, float bottom, float cursorX,
                     float cursorY)
{
    const double halfWidth = currentView.halfWidth;
    // Height over width, each counted with both edges included.
    const float a = float(((double(bottom) - top) + 1.0) / ((double(right) - left) + 1.0));
    const float centreX = float((currentView.centreX - halfWidth) +
                                2.0 * ((double(cursorX) - left) / (double(right) - left)) *
                                    halfWidth);
    const float centreY = float((currentView.centreY - halfWidth * a) +
                                2.0 * ((double(bottom) - cursorY) / (double(bottom) - top)) *
                                    halfWidth * a);
    currentView.centreX = centreX;
    currentView.centreY = centreY;
}

void zoomIn()
{
    currentView.halfWidth = float(double(currentView.halfWidth) * 0.5);
}

void zoomOut()
{
    currentView.halfWidth = currentView.halfWidth + currentView.halfWidth;
}

bool clickRectangleHasArea(float left, float right, float top, float bottom)
{
    return right - left != 0.0f && bottom - top != 0.0f;
}
