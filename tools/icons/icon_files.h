// The file formats of the programs' icons: a Windows .ico holding one
// 32 x 32 image in 16 colours, and PNGs of the same kind of picture at the
// sizes of the desktop's icon theme. Both are serialised by hand into fixed
// buffers; a PNG's image data goes into one stored deflate block, so no
// compression library is involved. Not an image library: one colour depth,
// square pictures, no reading.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int IconColours = 16;
// The Windows icon (resource group 500) is one image of this size.
constexpr int IcoSize = 32;
// The sizes of the PNGs in the hicolor theme, smallest first.
constexpr int ThemeSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int MaxIconSize = 256;

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

// A square picture of `size` x `size` pixels in index[0..size)[0..size);
// row 0 is the top row; every index is below IconColours.
struct IconImage {
    int size;
    Rgb palette[IconColours];
    std::uint8_t index[MaxIconSize][MaxIconSize]; // [y][x]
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

// Sizes of the serialised files, which depend only on the fixed format and
// the picture's size.
constexpr std::size_t IcoImageBytes =
    40 + 4 * IconColours + IcoSize * IcoSize / 2 + IcoSize * IcoSize / 8;
constexpr std::size_t IcoFileBytes = 6 + 16 + IcoImageBytes;
constexpr std::size_t pngRawBytes(int size)
{
    return std::size_t(size) * (1 + size / 2);
}
constexpr std::size_t pngFileBytes(int size)
{
    return 8 + (12 + 13) + (12 + 3 * IconColours) + (12 + 2 + 5 + pngRawBytes(size) + 4) + 12;
}
constexpr std::size_t MaxPngFileBytes = pngFileBytes(MaxIconSize);

// Four bits a pixel, two pixels a byte: every row must be whole bytes. A
// stored deflate block holds at most 65,535 bytes, and the largest picture's
// rows fit in one.
static_assert(MaxIconSize % 2 == 0 && IcoSize % 2 == 0, "sizes must be even");
static_assert(pngRawBytes(MaxIconSize) <= 65535, "the image data must fit one stored block");

// The .ico takes a picture of IcoSize; false (nothing written) for another size.
bool serialiseIco(const IconImage& image, std::uint8_t (&out)[IcoFileBytes]);
// Writes pngFileBytes(image.size) bytes and returns that count; 0 (nothing
// written) for a size that is odd, not positive or above MaxIconSize.
std::size_t serialisePng(const IconImage& image, std::uint8_t (&out)[MaxPngFileBytes]);

// Writes the whole buffer; false (and errno set) when the file cannot be written.
bool writeFile(const char* path, const std::uint8_t* data, std::size_t size);
