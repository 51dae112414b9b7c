// make_icons DIRECTORY: writes the programs' icons into DIRECTORY: each as a
// 16-colour 32 x 32 .ico (for the Windows resources) and as a PNG at every
// size of the desktop's icon theme, DIRECTORY/NxN/NAME.png (the NxN folders
// are made when missing). A build-time tool; it takes no other input.
#include "icon_files.h"
#include "icon_pictures.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

struct Icon {
    const char* name;
    void (*draw)(IconImage&, int);
};

const Icon icons[] = {
    {"basin_explorer", drawBasinIcon},
    {"orbit_animator", drawOrbitIcon},
};

// The path DIRECTORY/FOLDER/NAME.EXTENSION (no folder when it is empty), or
// false with a message when it does not fit.
bool makePath(char (&path)[4096], const char* directory, const char* folder, const char* name,
              const char* extension)
{
    const int length =
        *folder ? std::snprintf(path, sizeof path, "%s/%s/%s.%s", directory, folder, name,
                                extension)
                : std::snprintf(path, sizeof path, "%s/%s.%s", directory, name, extension);
    if (length < 0 || std::size_t(length) >= sizeof path) {
        std::fprintf(stderr, "make_icons: output path too long: %s\n", directory);
        return false;
    }
    return true;
}

bool writeOne(const char* directory, const char* folder, const char* name, const char* extension,
              const std::uint8_t* data, std::size_t size)
{
    char path[4096];
    if (!makePath(path, directory, folder, name, extension))
        return false;
    if (!writeFile(path, data, size)) {
        std::fprintf(stderr, "make_icons: cannot write %s: %s\n", path, std::strerror(errno));
        return false;
    }
    return true;
}

bool makeFolder(const char* directory, const char* folder)
{
    char path[4096];
    const int length = std::snprintf(path, sizeof path, "%s/%s", directory, folder);
    if (length < 0 || std::size_t(length) >= sizeof path) {
        std::fprintf(stderr, "make_icons: output path too long: %s\n", directory);
        return false;
    }
    if (mkdir(path, 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "make_icons: cannot make %s: %s\n", path, std::strerror(errno));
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
    const char* directory = argv[1];
    static IconImage image;
    static std::uint8_t ico[IcoFileBytes];
    static std::uint8_t png[MaxPngFileBytes];
    for (const Icon& icon : icons) {
        icon.draw(image, IcoSize);
        serialiseIco(image, ico);
        if (!writeOne(directory, "", icon.name, "ico", ico, sizeof ico))
            return 1;
        for (int size : ThemeSizes) {
            char folder[16];
            std::snprintf(folder, sizeof folder, "%dx%d", size, size);
            icon.draw(image, size);
            const std::size_t bytes = serialisePng(image, png);
            if (!makeFolder(directory, folder) ||
                !writeOne(directory, folder, icon.name, "png", png, bytes))
                return 1;
        }
    }
    return 0;
}
