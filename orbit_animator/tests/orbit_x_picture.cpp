#include "orbit_x_picture.h"

#include <X11/Xutil.h>

bool grabOrbitPicture(Display* display, Window window, OrbitPicture& white, int& others)
{
    XImage* image = XGetImage(display, window, 0, 0, OrbitSide, OrbitSide, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    white.reset();
    others = 0;
    for (int row = 0; row < OrbitSide; ++row)
        for (int column = 0; column < OrbitSide; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row) & 0xFFFFFF;
            if (pixel == 0xFFFFFF)
                white.set(std::size_t(row * OrbitSide + column));
            else if (pixel != 0)
                ++others;
        }
    XDestroyImage(image);
    return true;
}
