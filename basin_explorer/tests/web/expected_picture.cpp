// expected_picture WIDTH HEIGHT [in|out LEFT RIGHT TOP BOTTOM X Y]...: the
// picture that the render pass leaves in a freshly erased client area of
// WIDTH x HEIGHT pixels, after the given clicks from the initial view, as
// RGBA bytes on standard output (row by row, opaque). Each click names its
// zoom, the edges of its estimated client rectangle and the cursor, all in
// screen coordinates, whole pixels as the layer gives them to the window
// procedure. The browser tests compare the canvas with it.
#include "basin_explorer/tests/clicked_view.h"
#include "basin_explorer/tests/picture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool readNumber(const char* text, int* value)
{
    char* end = nullptr;
    *value = int(std::strtol(text, &end, 10));
    return end != text && *end == 0;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: expected_picture WIDTH HEIGHT [in|out LEFT RIGHT TOP BOTTOM X Y]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || (argc - 3) % 7 != 0)
        return usage();
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    if (width < 0 || height < 0)
        return usage();
    ViewState view = InitialView;
    for (int k = 3; k < argc; k += 7) {
        int edges[6];
        for (int e = 0; e < 6; ++e)
            if (!readNumber(argv[k + 1 + e], &edges[e]))
                return usage();
        void (*zoom)() = nullptr;
        if (std::strcmp(argv[k], "in") == 0)
            zoom = zoomIn;
        else if (std::strcmp(argv[k], "out") == 0)
            zoom = zoomOut;
        else
            return usage();
        const ScreenRect client = {edges[0], edges[2], edges[1], edges[3]};
        view = clickedView(view, client, edges[4], edges[5], zoom);
    }
    const std::vector<COLORREF> picture = expectedPicture(view, width, height);
    std::vector<unsigned char> rgba(picture.size() * 4);
    for (std::size_t p = 0; p < picture.size(); ++p) {
        rgba[4 * p] = picture[p] & 0xFF;
        rgba[4 * p + 1] = (picture[p] >> 8) & 0xFF;
        rgba[4 * p + 2] = (picture[p] >> 16) & 0xFF;
        rgba[4 * p + 3] = 0xFF;
    }
    return std::fwrite(rgba.data(), 1, rgba.size(), stdout) == rgba.size() ? 0 : 1;
}
