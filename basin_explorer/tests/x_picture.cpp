// Waiting for a window to show a picture, and the view a screen click makes.
#include "x_picture.h"

#include "basin_explorer/platform/backends/sdl/x_visual.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <unordered_map>

namespace {

// The top 8 bits of a channel of `bits` bits (the whole channel where it
// has fewer, shifted up), as a screenshot of 8 bits a channel shows it.
unsigned topEightBits(unsigned long value, int bits)
{
    return unsigned(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

struct WindowColours {
    bool throughColourMap; // a DirectColor window: its colour map gives each channel
    Colormap colourMap;
    int shifts[3];         // red, green, blue
    int bits[3];
};

// The window's visual and colour map; the root window's where it has none.
WindowColours coloursOf(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!window || !XGetWindowAttributes(display, window, &attributes))
        XGetWindowAttributes(display, DefaultRootWindow(display), &attributes);
    WindowColours colours = {};
    colours.throughColourMap = attributes.visual->c_class == DirectColor;
    colours.colourMap = attributes.colormap;
    const unsigned long masks[3] = {attributes.visual->red_mask, attributes.visual->green_mask,
                                    attributes.visual->blue_mask};
    for (int k = 0; k < 3; ++k)
        maskField(masks[k], &colours.shifts[k], &colours.bits[k]);
    return colours;
}

// A colour map's 16-bit intensity as the nearest value of `bits` bits.
unsigned long fieldOf(unsigned short intensity, int bits)
{
    const unsigned long largest = (1ul << bits) - 1;
    return (intensity * largest + 32767) / 65535;
}

} // namespace

bool shownPixels(Display* display, Window window, const Geometry& area,
                 std::vector<COLORREF>& shown)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                              unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    const WindowColours colours = coloursOf(display, window);
    std::unordered_map<unsigned long, COLORREF> looked;
    shown.assign(std::size_t(area.width) * std::size_t(area.height), 0);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            COLORREF colour = 0;
            if (colours.throughColourMap) {
                auto found = looked.find(pixel);
                if (found == looked.end()) {
                    XColor entry = {};
                    entry.pixel = pixel;
                    XQueryColor(display, colours.colourMap, &entry);
                    const unsigned short intensities[3] = {entry.red, entry.green, entry.blue};
                    COLORREF value = 0;
                    for (int k = 0; k < 3; ++k)
                        value |= COLORREF(topEightBits(fieldOf(intensities[k], colours.bits[k]),
                                                       colours.bits[k]))
                                 << (8 * k);
                    found = looked.emplace(pixel, value).first;
                }
                colour = found->second;
            } else {
                for (int k = 0; k < 3; ++k)
                    colour |= COLORREF(topEightBits(pixel >> colours.shifts[k] &
                                                        ((1ul << colours.bits[k]) - 1),
                                                    colours.bits[k]))
                              << (8 * k);
            }
            shown[std::size_t(y) * std::size_t(area.width) + x] = colour;
        }
    }
    XDestroyImage(image);
    return true;
}

long differingAtFullDepth(Display* display, Window window, const Geometry& area,
                          const std::vector<COLORREF>& picture, long* first)
{
    if (picture.size() != std::size_t(area.width) * std::size_t(area.height))
        return -1;
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                              unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    const WindowColours colours = coloursOf(display, window);
    long differing = 0;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(area.width) + x;
            const unsigned long pixel = XGetPixel(image, x, y);
            bool same = true;
            for (int k = 0; k < 3; ++k) {
                const int bits = colours.bits[k];
                const unsigned long eight = picture[at] >> (8 * k) & 0xFF;
                const unsigned long widened =
                    bits >= 8 ? eight << (bits - 8) | eight >> (16 - bits) : eight >> (8 - bits);
                same = same && (pixel >> colours.shifts[k] & ((1ul << bits) - 1)) == widened;
            }
            if (!same && differing++ == 0 && first)
                *first = long(at);
        }
    XDestroyImage(image);
    return differing;
}

std::vector<COLORREF> asShownBy(Display* display, Window window, std::vector<COLORREF> picture)
{
    const WindowColours colours = coloursOf(display, window);
    COLORREF kept = 0;
    for (int k = 0; k < 3; ++k)
        kept |= COLORREF(colours.bits[k] >= 8 ? 0xFF : (0xFF << (8 - colours.bits[k])) & 0xFF)
                << (8 * k);
    if (kept != 0xFFFFFF)
        for (COLORREF& colour : picture)
            colour &= kept;
    return picture;
}

namespace {

long countDiffering(const std::vector<COLORREF>& shown, const std::vector<COLORREF>& expected,
                    int width, PictureWait& wait)
{
    long differing = 0;
    for (std::size_t k = 0; k < shown.size() && k < expected.size(); ++k) {
        if (shown[k] != expected[k] && differing++ == 0) {
            wait.firstX = int(k % std::size_t(width));
            wait.firstY = int(k / std::size_t(width));
            wait.firstSeen = shown[k];
            wait.firstExpected = expected[k];
        }
    }
    return differing;
}

// Polls the fixed area where one is given, else wherever the window is.
PictureWait pollForPicture(Display* display, Window window, const Geometry* fixed,
                           ViewState view, int width, int height, double timeoutSeconds)
{
    PictureWait wait;
    const std::vector<COLORREF> expected =
        asShownBy(display, window, expectedPicture(view, width, height));
    wait.pixels = long(expected.size());
    struct timespec began;
    clock_gettime(CLOCK_MONOTONIC, &began);
    std::vector<COLORREF> shown;
    do {
        const Geometry area = fixed ? *fixed : windowGeometry(display, window);
        if (area.width == width && area.height == height &&
            shownPixels(display, window, area, shown)) {
            wait.differing = countDiffering(shown, expected, width, wait);
            if (wait.differing == 0)
                return wait;
        }
        sleepFor(0.05);
    } while (secondsSince(began) < timeoutSeconds);
    return wait;
}

} // namespace

PictureWait waitForPicture(Display* display, Window window, ViewState view, int width,
                           int height, double timeoutSeconds)
{
    return pollForPicture(display, window, nullptr, view, width, height, timeoutSeconds);
}

PictureWait waitForPictureIn(Display* display, const Geometry& area, ViewState view,
                             double timeoutSeconds)
{
    return pollForPicture(display, 0, &area, view, area.width, area.height, timeoutSeconds);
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
