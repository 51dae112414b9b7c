// Serialising an IconImage as .ico and as PNG. Multi-byte fields of the .ico
// (a Windows bitmap) are little-endian; those of PNG are big-endian.
#include "icon_files.h"

#include <cstdio>

const Rgb StandardPalette[IconColours] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
};

int nearestPaletteIndex(Rgb colour, const Rgb* palette)
{
    int best = 0;
    long bestDistance = -1;
    for (int k = 0; k < IconColours; ++k) {
        const long dr = long(colour.r) - palette[k].r;
        const long dg = long(colour.g) - palette[k].g;
        const long db = long(colour.b) - palette[k].b;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t previous)
{
    std::uint32_t crc = ~previous;
    for (std::size_t k = 0; k < size; ++k) {
        crc ^= data[k];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint32_t adler32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::size_t k = 0; k < size; ++k) {
        a = (a + data[k]) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

namespace {

// A write cursor over a fixed buffer; the sizes are exact by construction.
struct Cursor {
    std::uint8_t* at;
};

void put8(Cursor& c, unsigned value)
{
    *c.at++ = std::uint8_t(value);
}

void put16le(Cursor& c, unsigned value)
{
    put8(c, value & 0xFF);
    put8(c, value >> 8);
}

void put32le(Cursor& c, std::uint32_t value)
{
    put16le(c, value & 0xFFFF);
    put16le(c, value >> 16);
}

void put32be(Cursor& c, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        put8(c, (value >> shift) & 0xFF);
}

// Two pixels a byte, the left one in the high nibble, as both formats pack 4 bits.
void putPackedRow(Cursor& c, const IconImage& image, int y)
{
    for (int x = 0; x < image.size; x += 2)
        put8(c, (image.index[y][x] << 4) | image.index[y][x + 1]);
}

// A chunk's CRC covers its type and its data, not its length.
void putChunk(Cursor& c, const char* type, const std::uint8_t* data, std::uint32_t size)
{
    put32be(c, size);
    std::uint8_t* typeAt = c.at;
    for (int k = 0; k < 4; ++k)
        put8(c, std::uint8_t(type[k]));
    for (std::uint32_t k = 0; k < size; ++k)
        put8(c, data[k]);
    put32be(c, crc32(typeAt, 4 + size));
}

} // namespace

bool serialiseIco(const IconImage& image, std::uint8_t (&out)[IcoFileBytes])
{
    if (image.size != IcoSize)
        return false;
    Cursor c{out};
    // ICONDIR: reserved, type 1 (icon), one image.
    put16le(c, 0);
    put16le(c, 1);
    put16le(c, 1);
    // ICONDIRENTRY: width, height, colour count, reserved, planes, bits per
    // pixel, size of the image, its offset from the start of the file.
    put8(c, IcoSize);
    put8(c, IcoSize);
    put8(c, IconColours);
    put8(c, 0);
    put16le(c, 1);
    put16le(c, 4);
    put32le(c, IcoImageBytes);
    put32le(c, 6 + 16);
    // BITMAPINFOHEADER; the height counts the colour bitmap and the mask.
    put32le(c, 40);
    put32le(c, IcoSize);
    put32le(c, 2 * IcoSize);
    put16le(c, 1);
    put16le(c, 4);
    put32le(c, 0); // BI_RGB
    put32le(c, IcoImageBytes - 40 - 4 * IconColours);
    put32le(c, 0);
    put32le(c, 0);
    put32le(c, IconColours);
    put32le(c, 0);
    for (const Rgb& colour : image.palette) {
        put8(c, colour.b);
        put8(c, colour.g);
        put8(c, colour.r);
        put8(c, 0);
    }
    // The colour bitmap bottom row first; 16 bytes a row need no padding.
    for (int y = IcoSize - 1; y >= 0; --y)
        putPackedRow(c, image, y);
    // The AND mask, one bit a pixel, all clear: every pixel is opaque.
    for (int k = 0; k < IcoSize * IcoSize / 8; ++k)
        put8(c, 0);
    return true;
}

std::size_t serialisePng(const IconImage& image, std::uint8_t (&out)[MaxPngFileBytes])
{
    const int size = image.size;
    if (size <= 0 || size > MaxIconSize || size % 2 != 0)
        return 0;
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Cursor c{out};
    for (std::uint8_t byte : signature)
        put8(c, byte);

    // IHDR: width, height, bit depth 4, colour type 3 (palette), deflate,
    // adaptive filtering, no interlace.
    std::uint8_t header[13];
    Cursor h{header};
    put32be(h, size);
    put32be(h, size);
    put8(h, 4);
    put8(h, 3);
    put8(h, 0);
    put8(h, 0);
    put8(h, 0);
    putChunk(c, "IHDR", header, sizeof header);

    std::uint8_t palette[3 * IconColours];
    Cursor p{palette};
    for (const Rgb& colour : image.palette) {
        put8(p, colour.r);
        put8(p, colour.g);
        put8(p, colour.b);
    }
    putChunk(c, "PLTE", palette, sizeof palette);

    // Each row is filter type 0 (none) and its packed pixels.
    static std::uint8_t raw[pngRawBytes(MaxIconSize)];
    const std::size_t rawBytes = pngRawBytes(size);
    Cursor r{raw};
    for (int y = 0; y < size; ++y) {
        put8(r, 0);
        putPackedRow(r, image, y);
    }
    // A zlib stream (deflate, 32K window, no preset dictionary; 0x7801 is a
    // multiple of 31 as the header check asks) of one final stored block:
    // its length, the length's complement, the bytes, then Adler-32.
    static std::uint8_t zlib[2 + 5 + pngRawBytes(MaxIconSize) + 4];
    Cursor z{zlib};
    put8(z, 0x78);
    put8(z, 0x01);
    put8(z, 0x01);
    put16le(z, unsigned(rawBytes));
    put16le(z, unsigned(~rawBytes & 0xFFFF));
    for (std::size_t k = 0; k < rawBytes; ++k)
        put8(z, raw[k]);
    put32be(z, adler32(raw, rawBytes));
    putChunk(c, "IDAT", zlib, std::uint32_t(z.at - zlib));

    putChunk(c, "IEND", nullptr, 0);
    return std::size_t(c.at - out);
}

bool writeFile(const char* path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}
