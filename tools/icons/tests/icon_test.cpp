// The icon files: checksums against published check values, the palette
// reduction, the written .ico and PNG files decoded by an independent reader
// (ImageMagick) back to their pictures, basin_explorer's being the picture
// the program draws first, and the standard-map portrait's coverage.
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
    drawBasinIcon(image);
    static std::uint8_t ico[IcoFileBytes];
    serialiseIco(image, ico);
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
std::string rgbBytes(const Rgb (&pixels)[IconSize][IconSize])
{
    std::string bytes;
    for (const auto& row : pixels)
        for (const Rgb& p : row)
            bytes += {char(p.r), char(p.g), char(p.b)};
    return bytes;
}

std::string rgbBytes(const IconImage& image)
{
    static Rgb pixels[IconSize][IconSize];
    for (int y = 0; y < IconSize; ++y)
        for (int x = 0; x < IconSize; ++x)
            pixels[y][x] = image.palette[image.index[y][x]];
    return rgbBytes(pixels);
}

TEST_F(IconTool, FilesDecodeToThePicturesDrawn)
{
    if (!onPath("convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed; cannot decode the icons";
    int code = 0;
    const std::string output =
        commandOutput(std::string(MAKE_ICONS) + " " + directory + " 2>&1", code);
    ASSERT_EQ(code, 0) << output;

    // basin_explorer's first picture in a 32 x 32 client area, reduced to
    // the palette.
    const std::vector<COLORREF> picture = expectedPicture({0.0f, 0.0f, 1.0f}, IconSize, IconSize);
    static Rgb basin[IconSize][IconSize];
    for (int y = 0; y < IconSize; ++y) {
        for (int x = 0; x < IconSize; ++x) {
            const COLORREF colour = picture[y * IconSize + x];
            const Rgb rgb = {std::uint8_t(colour), std::uint8_t(colour >> 8),
                             std::uint8_t(colour >> 16)};
            basin[y][x] = StandardPalette[nearestPaletteIndex(rgb, StandardPalette)];
        }
    }
    static IconImage orbit;
    drawOrbitIcon(orbit);

    struct Case {
        const char* file;
        std::string expected;
    };
    const Case cases[] = {
        {"basin_explorer.ico", rgbBytes(basin)},
        {"basin_explorer.png", rgbBytes(basin)},
        {"orbit_animator.ico", rgbBytes(orbit)},
        {"orbit_animator.png", rgbBytes(orbit)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string decoded =
            commandOutput("convert '" + directory + "/" + c.file + "' -depth 8 rgb:-", code);
        ASSERT_EQ(code, 0);
        EXPECT_TRUE(decoded == c.expected);
    }
}

bool visitedPixel[IconSize][IconSize];

void markVisit(void*, float x, float y)
{
    // Momentum is not reduced; points above or below the square are off the view.
    if (x >= 0 && y >= 0 && x < TwoPi && y < TwoPi)
        visitedPixel[IconSize - 1 - int(y / TwoPi * IconSize)][int(x / TwoPi * IconSize)] = true;
}

TEST(OrbitIcon, ColoursExactlyThePixelsTheOrbitFieldVisits)
{
    kick = 0.25;
    static IconImage image;
    drawOrbitIcon(image);
    EXPECT_EQ(kick, 0.25) << "the program's kick is left as it was";

    kick = OrbitIconKick;
    drawOrbitField(markVisit, nullptr);
    int visited = 0;
    for (int y = 0; y < IconSize; ++y) {
        for (int x = 0; x < IconSize; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            visited += visitedPixel[y][x];
            EXPECT_EQ(image.index[y][x] != 0, visitedPixel[y][x]);
        }
    }
    // Islands and chaos: neither an empty nor a full square.
    EXPECT_GT(visited, IconSize * IconSize / 2);
    EXPECT_LT(visited, IconSize * IconSize);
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
            commandOutput(std::string(MAKE_ICONS) + " " + c.arguments + " 2>&1", code);
        EXPECT_EQ(code, c.status);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

} // namespace
