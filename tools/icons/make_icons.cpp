// make_icons DIRECTORY: writes the programs' icons into DIRECTORY, each as a
// 16-colour .ico (for the Windows resources) and a PNG (for desktop menus).
// A build-time tool; it takes no other input.
#include "icon_files.h"
#include "icon_pictures.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct Icon {
    const char* name;
    void (*draw)(IconImage&);
};

const Icon icons[] = {
    {"basin_explorer", drawBasinIcon},
    {"orbit_animator", drawOrbitIcon},
};

bool writeOne(const char* directory, const char* name, const char* extension,
              const std::uint8_t* data, std::size_t size)
{
    char path[4096];
    const int length = std::snprintf(path, sizeof path, "%s/%s.%s", directory, name, extension);
    if (length < 0 || std::size_t(length) >= sizeof path) {
        std::fprintf(stderr, "make_icons: output path too long: %s\n", directory);
        return false;
    }
    if (!writeFile(path, data, size)) {
        std::fprintf(stderr, "make_icons: cannot write %s: %s\n", path, std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons DIRECTORY\n");
        return 2;
    }
    static IconImage image;
    static std::uint8_t ico[IcoFileBytes];
    static std::uint8_t png[PngFileBytes];
    for (const Icon& icon : icons) {
        icon.draw(image);
        serialiseIco(image, ico);
        serialisePng(image, png);
        if (!writeOne(argv[1], icon.name, "ico", ico, sizeof ico) ||
            !writeOne(argv[1], icon.name, "png", png, sizeof png))
            return 1;
    }
    return 0;
}
