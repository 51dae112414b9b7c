#include "orbit_x_picture.h"

#include <X11/Xutil.h>

std::vector<unsigned char> orbitShades(Display* display, Drawable drawable, int x, int y, int width,
                                       int height)
{
    XImage* image = XGetImage(display, drawable, x, y, unsigned(width), unsigned(height), AllPlanes,
                              ZPixmap);
    if (image == nullptr)
        return {};
    std::vector<unsigned char> shades(std::size_t(width) * std::size_t(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row) & 0xFFFFFF;
            shades[std::size_t(row) * std::size_t(width) + std::size_t(column)] =
                pixel == 0xFFFFFF ? 1 : pixel == 0 ? 0 : 2;
        }
    XDestroyImage(image);
    return shades;
}

OrbitPicture orbitPictureOf(const std::vector<unsigned char>& shades, int& others)
{
    OrbitPicture picture;
    others = 0;
    for (std::size_t k = 0; k < shades.size() && k < picture.size(); ++k) {
        if (shades[k] == 1)
            picture.set(k);
        others += shades[k] == 2;
    }
    return picture;
}

bool grabOrbitPicture(Display* display, Window window, OrbitPicture& white, int& others)
{
    const std::vector<unsigned char> shades = orbitShades(display, window, 0, 0, OrbitSide, OrbitSide);
    if (shades.empty())
        return false;
    white = orbitPictureOf(shades, others);
    return true;
}
