// The icon files: checksums against published check values, the palette
// reduction, the written .ico and the PNGs at every theme size decoded by an
// independent reader (ImageMagick) back to their pictures, basin_explorer's
// being the picture the program draws first, and the standard-map portrait's
// coverage and colours.
#include "tools/icons/icon_files.h"
#include "tools/icons/icon_pictures.h"

#include "basin_explorer/tests/picture.h"
#include "basin_explorer/view.h"
#include "orbit_animator/standard_map.h"

#include "tools/testing/test_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::uint8_t* bytesOf(const char* text)
{
    return reinterpret_cast<const std::uint8_t*>(text);
}

TEST(IconChecksums, MatchPublishedCheckValues)
{
    struct Case {
        const char* name;
        const char* text;
        std::uint32_t crc;
        std::uint32_t adler;
    };
    const Case cases[] = {
        {"empty", "", 0x00000000u, 0x00000001u},
        {"check string", "123456789", 0xCBF43926u, 0x091E01DEu},
        {"pangram", "The quick brown fox jumps over the lazy dog", 0x414FA339u, 0x5BDC0FDAu},
        {"Wikipedia", "Wikipedia", 0xADAAC02Eu, 0x11E60398u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t size = std::strlen(c.text);
        EXPECT_EQ(crc32(bytesOf(c.text), size), c.crc);
        EXPECT_EQ(adler32(bytesOf(c.text), size), c.adler);
        // Continuing over a split gives the CRC of the whole.
        const std::size_t half = size / 2;
        EXPECT_EQ(crc32(bytesOf(c.text) + half, size - half, crc32(bytesOf(c.text), half)),
                  c.crc);
    }
}

TEST(IconPalette, NearestColourOfEachBandColour)
{
    struct Case {
        const char* name;
        Rgb colour;
        int index;
    };
    const Case cases[] = {
        {"black", {0, 0, 0}, 0},
        {"white", {0xFF, 0xFF, 0xFF}, 15},
        {"band 1, dark red, is exact", {0x80, 0, 0}, 1},
        {"band 3, dark blue, is exact", {0, 0, 0x80}, 4},
        {"band 7, 0xC0 red, is nearer red than maroon", {0xC0, 0, 0}, 9},
        {"0x40 red lies halfway: the lower index, black, wins", {0x40, 0, 0}, 0},
        {"band 14, 0x40C000 (blue 0x40, green 0xC0), goes to lime", {0x00, 0xC0, 0x40}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nearestPaletteIndex(c.colour, StandardPalette), c.index);
    }
}

TEST(IconFiles, IcoDirectoryDescribesOne32By32ImageIn16Colours)
{
    static IconImage image;
    drawBasinIcon(image, IcoSize);
    static std::uint8_t ico[IcoFileBytes];
    ASSERT_TRUE(serialiseIco(image, ico));
    struct Field {
        const char* name;
        std::size_t offset;
        int size;
        std::uint32_t value;
    };
    const Field fields[] = {
        {"type icon", 2, 2, 1},
        {"one image", 4, 2, 1},
        {"width", 6, 1, 32},
        {"height", 7, 1, 32},
        {"colour count", 8, 1, 16},
        {"planes", 10, 2, 1},
        {"bits per pixel", 12, 2, 4},
        {"image size", 14, 4, 744},
        {"image offset", 18, 4, 22},
        {"bitmap header size", 22, 4, 40},
        {"bitmap height counts colour and mask", 30, 4, 64},
        {"bitmap bits per pixel", 36, 2, 4},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        std::uint32_t value = 0;
        for (int k = f.size - 1; k >= 0; --k)
            value = (value << 8) | ico[f.offset + k];
        EXPECT_EQ(value, f.value);
    }
    EXPECT_EQ(IcoFileBytes, 766u);
}

TEST(IconFiles, SizesTheFormatsCannotHoldAreRefused)
{
    static IconImage image;
    static std::uint8_t ico[IcoFileBytes];
    static std::uint8_t png[MaxPngFileBytes];
    struct Case {
        const char* name;
        int size;
        bool ico;
        std::size_t pngBytes;
    };
    const Case cases[] = {
        {"the .ico size", IcoSize, true, pngFileBytes(IcoSize)},
        {"the smallest theme size", 16, false, pngFileBytes(16)},
        {"the largest theme size", MaxIconSize, false, pngFileBytes(MaxIconSize)},
        {"odd: a row would end in half a byte", 33, false, 0},
        {"above the buffer", MaxIconSize + 2, false, 0},
        {"empty", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image.size = c.size;
        EXPECT_EQ(serialiseIco(image, ico), c.ico);
        EXPECT_EQ(serialisePng(image, png), c.pngBytes);
    }
}

// A fresh directory for one test's files, removed again by TearDown.
class IconTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = makeTemporaryDirectory("icon_test");
        ASSERT_FALSE(directory.empty());
    }
    void TearDown() override { removeTree(directory); }
    std::string directory;
};

// The RGB bytes of a picture, row by row, as a decoder returns them.
std::string rgbBytes(const IconImage& image)
{
    std::string bytes;
    for (int y = 0; y < image.size; ++y) {
        for (int x = 0; x < image.size; ++x) {
            const Rgb p = image.palette[image.index[y][x]];
            bytes += {char(p.r), char(p.g), char(p.b)};
        }
    }
    return bytes;
}

// basin_explorer's first picture in a client area of size x size, reduced to
// the palette.
std::string basinPictureBytes(int size)
{
    const std::vector<COLORREF> picture = expectedPicture(InitialView, size, size);
    std::string bytes;
    for (COLORREF colour : picture) {
        const Rgb rgb = {std::uint8_t(colour), std::uint8_t(colour >> 8),
                         std::uint8_t(colour >> 16)};
        const Rgb p = StandardPalette[nearestPaletteIndex(rgb, StandardPalette)];
        bytes += {char(p.r), char(p.g), char(p.b)};
    }
    return bytes;
}

TEST_F(IconTool, FilesDecodeToThePicturesDrawn)
{
    if (!onPath("convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed; cannot decode the icons";
    int code = 0;
    const std::string output =
        commandOutputAndErrors(std::string(MAKE_ICONS) + " " + directory, code);
    ASSERT_EQ(code, 0) << output;

    static IconImage orbit;
    struct Case {
        std::string file;
        std::string expected;
    };
    std::vector<Case> cases = {
        {"basin_explorer.ico", basinPictureBytes(IcoSize)},
    };
    drawOrbitIcon(orbit, IcoSize);
    cases.push_back({"orbit_animator.ico", rgbBytes(orbit)});
    for (int size : ThemeSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size) + "/";
        cases.push_back({folder + "basin_explorer.png", basinPictureBytes(size)});
        drawOrbitIcon(orbit, size);
        cases.push_back({folder + "orbit_animator.png", rgbBytes(orbit)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string decoded =
            commandOutput("convert '" + directory + "/" + c.file + "' -depth 8 rgb:-", code);
        ASSERT_EQ(code, 0);
        EXPECT_TRUE(decoded == c.expected);
    }
}

// Every orbit's visits to every pixel at `size`, counted the plain way.
struct PlainVisits {
    int size;
    long points;
    int count[64][64][2 * OrbitsPerFamily];
};

PlainVisits plainVisits;

void countPlainVisit(void*, float x, float y)
{
    PlainVisits& v = plainVisits;
    const int orbit = int(v.points++ / StepsPerOrbit);
    // Momentum is not reduced; points above or below the square are off the view.
    if (x >= 0 && y >= 0 && x < TwoPi && y < TwoPi)
        ++v.count[v.size - 1 - int(y / TwoPi * v.size)][int(x / TwoPi * v.size)][orbit];
}

TEST(OrbitIcon, EachPixelHasTheColourOfTheOrbitThatVisitsItMost)
{
    // Red, yellow, lime, aqua, blue, fuchsia of the standard palette, in six
    // runs over the seeds of each family.
    const std::uint8_t rainbow[] = {9, 11, 10, 14, 12, 13};
    for (int size : {16, 24, IcoSize, 64}) {
        SCOPED_TRACE(testing::Message() << size << " x " << size);
        kick = 0.25;
        static IconImage image;
        drawOrbitIcon(image, size);
        EXPECT_EQ(kick, 0.25) << "the program's kick is left as it was";
        ASSERT_EQ(image.size, size);

        plainVisits = {};
        plainVisits.size = size;
        kick = OrbitIconKick;
        drawOrbitField(countPlainVisit, nullptr);
        int visited = 0;
        int wrong = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int* counts = plainVisits.count[y][x];
                int best = -1;
                for (int orbit = 0; orbit < 2 * OrbitsPerFamily; ++orbit)
                    if (counts[orbit] > (best < 0 ? 0 : counts[best]))
                        best = orbit;
                visited += best >= 0;
                const int expected =
                    best < 0 ? 0 : rainbow[(best % OrbitsPerFamily) * 6 / OrbitsPerFamily];
                if (image.index[y][x] != expected && wrong++ == 0)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": colour "
                                  << int(image.index[y][x]) << ", expected " << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
        // Islands and chaos: neither an empty nor a full square.
        EXPECT_GT(visited, size * size / 2);
        EXPECT_LT(visited, size * size);
    }
}

TEST_F(IconTool, FailuresEndWithAMessageAndNonZeroStatus)
{
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"no directory", "", 2, "usage: make_icons DIRECTORY"},
        {"missing directory", directory + "/missing", 1, "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int code = 0;
        const std::string output =
            commandOutputAndErrors(std::string(MAKE_ICONS) + " " + c.arguments, code);
        EXPECT_EQ(code, c.status);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

} // namespace
