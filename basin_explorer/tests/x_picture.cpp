// Waiting for a window to show a picture, and the view a screen click makes.
#include "x_picture.h"

#include <X11/Xutil.h>

#include <cstdio>

namespace {

// A channel of a screen pixel, in the top 8 of its bits (all of them on a
// screen of depth 24, the top 8 of 10 at depth 30), as a screenshot of 8
// bits a channel shows it.
unsigned channelOf(unsigned long pixel, unsigned long mask)
{
    int shift = 0;
    int bits = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++bits;
    }
    const unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
    return unsigned(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

// The screen under the client area, read from the root window, so that what
// counts is what a user sees there; each pixel taken apart with the screen's
// own channel masks, into 0x00BBGGRR. False when the area lies (partly) off
// the screen.
bool compareScreen(Display* display, const Geometry& area, const std::vector<COLORREF>& expected,
                   PictureWait& wait)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                              unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    wait.differing = 0;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const COLORREF shown = COLORREF(channelOf(pixel, image->red_mask) |
                                            channelOf(pixel, image->green_mask) << 8 |
                                            channelOf(pixel, image->blue_mask) << 16);
            const COLORREF wanted = expected[std::size_t(y) * std::size_t(area.width) + x];
            if (shown != wanted && wait.differing++ == 0) {
                wait.firstX = x;
                wait.firstY = y;
                wait.firstSeen = shown;
                wait.firstExpected = wanted;
            }
        }
    }
    XDestroyImage(image);
    return true;
}

} // namespace

PictureWait waitForPicture(Display* display, Window window, ViewState view, int width,
                           int height, double timeoutSeconds)
{
    const std::vector<COLORREF> expected = expectedPicture(view, width, height);
    PictureWait wait;
    wait.pixels = long(expected.size());
    struct timespec began;
    clock_gettime(CLOCK_MONOTONIC, &began);
    do {
        const Geometry area = windowGeometry(display, window);
        if (area.width == width && area.height == height) {
            PictureWait read = wait;
            if (compareScreen(display, area, expected, read)) {
                wait = read;
                if (wait.differing == 0)
                    return wait;
            }
        }
        sleepFor(0.05);
    } while (secondsSince(began) < timeoutSeconds);
    return wait;
}

std::string describe(const PictureWait& wait)
{
    if (wait.differing == 0)
        return "";
    if (wait.differing < 0)
        return "the window was never read at the size of the expected picture";
    char first[96];
    std::snprintf(first, sizeof first, "first at (%d, %d): 0x%06lX instead of 0x%06lX",
                  wait.firstX, wait.firstY, (unsigned long)wait.firstSeen,
                  (unsigned long)wait.firstExpected);
    return std::to_string(wait.differing) + " of " + std::to_string(wait.pixels) +
           " pixels differ from the expected picture; " + first;
}

ViewState clickedView(ViewState view, const Geometry& area, int x, int y, void (*zoom)())
{
    return clickedView(view, ScreenRect{area.x, area.y, area.x + area.width, area.y + area.height},
                       x, y, zoom);
}
