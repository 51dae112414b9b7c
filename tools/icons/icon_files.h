// The two file formats of the programs' icons: a Windows .ico holding one
// 32 x 32 image in 16 colours, and a PNG of the same picture for desktop
// menus. Both are serialised by hand into fixed buffers; the PNG's image data
// goes into stored deflate blocks, so no compression library is involved.
// Not an image library: one size, one colour depth, no reading.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int IconSize = 32;
constexpr int IconColours = 16;

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

// Row 0 is the top row; every index is below IconColours.
struct IconImage {
    Rgb palette[IconColours];
    std::uint8_t index[IconSize][IconSize]; // [y][x]
};

// The 16 colours of the classic VGA/Windows palette, black first, white last.
extern const Rgb StandardPalette[IconColours];

// The palette entry nearest in RGB (squared distance); the lowest index wins a tie.
int nearestPaletteIndex(Rgb colour, const Rgb* palette);

// CRC-32 as PNG uses it (reflected polynomial 0xEDB88320); pass the previous
// result to continue over a second piece of data.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t previous = 0);
// Adler-32 as zlib uses it.
std::uint32_t adler32(const std::uint8_t* data, std::size_t size);

// Sizes of the serialised files, which depend only on the fixed format.
constexpr std::size_t IcoImageBytes =
    40 + 4 * IconColours + IconSize * IconSize / 2 + IconSize * IconSize / 8;
constexpr std::size_t IcoFileBytes = 6 + 16 + IcoImageBytes;
constexpr std::size_t PngRawBytes = IconSize * (1 + IconSize / 2);
constexpr std::size_t PngFileBytes =
    8 + (12 + 13) + (12 + 3 * IconColours) + (12 + 2 + 5 + PngRawBytes + 4) + 12;

void serialiseIco(const IconImage& image, std::uint8_t (&out)[IcoFileBytes]);
void serialisePng(const IconImage& image, std::uint8_t (&out)[PngFileBytes]);

// Writes the whole buffer; false (and errno set) when the file cannot be written.
bool writeFile(const char* path, const std::uint8_t* data, std::size_t size);
