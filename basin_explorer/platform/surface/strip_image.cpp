// The strip image's memory, layout and copy-out (strip_image.h). The
// memory comes from the system through pixel_memory.h, in 2 MiB pages, and
// goes back in whole such pages.
#include "basin_explorer/platform/surface/strip_image.h"

#include "basin_explorer/platform/surface/pixel_memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t HugePageBytes = std::size_t(2) << 20;

// Columns that a fill of the whole image left in one colour, and that
// nothing has written since. The strips that lie wholly among them are not
// in memory at all: the fill writes nothing there, a copy-out writes the
// colour for them without reading, and a strip is filled in memory only when
// something is about to write into it (a click's erase, then the pass,
// column by column, into strips just filled and still at hand).
struct UniformColumns {
    std::int64_t left;
    std::int64_t right; // empty when right <= left
    COLORREF colour;
};

// The layout before a resize whose pixels have not been moved yet: in the
// earlier memory where the resize needed more than the memory's address
// space, else in the memory itself, where the move goes in place.
struct EarlierLayout {
    bool pending;
    int width;
    int height;
    UniformColumns uniform;
};

// Address space for pixels, and the part of it in use: written since it was
// last given back (where the system gives a page at its first write), or
// committed (on Windows, which needs that before a write).
struct PixelMemory {
    COLORREF* pixels;
    std::size_t reserved;
    std::size_t used;
};

struct StripImage {
    int width;
    int height;
    // The pixels' layout: strip s, row y, column x starts at
    // s * stripPixels + y * StripWidth; stripPixels is StripWidth * height.
    std::size_t stripPixels;
    COLORREF* pixels; // memory.pixels
    PixelMemory memory;
    PixelMemory earlierMemory; // mapped only while a pending layout lies there
    UniformColumns uniform;
    EarlierLayout earlier;
    std::size_t reservationLimit; // a test's; 0: the largest client area
};

StripImage image;

// x and y lie inside the image: unsigned arithmetic then needs no sign
// corrections for the division.
inline std::size_t pixelIndex(int x, int y)
{
    return std::size_t(unsigned(x) / StripWidth) * image.stripPixels +
           std::size_t(unsigned(y)) * StripWidth + unsigned(x) % StripWidth;
}

std::size_t pixelsFor(int width, int height)
{
    return std::size_t((width + StripWidth - 1) / StripWidth) * StripWidth * std::size_t(height);
}

std::size_t wholePages(std::size_t bytes)
{
    return (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
}

// ---- Memory -------------------------------------------------------------------
//
// The image's memory is address space for the largest client area, taken
// once: pages come as they are first written (committed first on Windows),
// so a resize into it keeps every pixel where it lies, and a move of the
// earlier layout goes in place. Where the system grants no such space (a
// 32-bit address space, strict overcommit) it is as large as the image
// needs, and a resize beyond it maps new memory, the earlier layout staying
// in the old until it is moved or wiped. The part beyond what the image
// needs goes back to the system only when asked (imageGiveBack).

std::size_t largestReservation()
{
    if (image.reservationLimit)
        return image.reservationLimit;
    return sizeof(void*) >= 8 ? wholePages(pixelsFor(MaxClientWidth, MaxClientHeight) *
                                           sizeof(COLORREF))
                              : 0;
}

void unmap(PixelMemory& memory)
{
    if (memory.pixels)
        releaseAddressSpace(memory.pixels, memory.reserved);
    memory = {};
}

// The first `bytes` of the memory ready to be written; false when the
// system has no memory for them.
bool use(PixelMemory& memory, std::size_t bytes)
{
    bytes = wholePages(bytes);
    if (bytes <= memory.used)
        return true;
    if (!commitPages(memory.pixels, bytes))
        return false;
    memory.used = bytes;
    return true;
}

// New memory of at least `bytes`: the largest reservation where the system
// grants it, else `bytes`.
bool map(PixelMemory& memory, std::size_t bytes)
{
    memory = {};
    const std::size_t largest = largestReservation();
    void* mapped = nullptr;
    std::size_t reserved = 0;
    if (largest >= wholePages(bytes)) {
        reserved = largest;
        mapped = reserveAddressSpace(reserved);
    }
    if (!mapped) {
        reserved = wholePages(bytes);
        mapped = reserveAddressSpace(reserved);
    }
    if (!mapped)
        return false;
    memory = {static_cast<COLORREF*>(mapped), reserved, 0};
    if (use(memory, bytes))
        return true;
    unmap(memory);
    return false;
}

// What lies beyond the first `bytes` goes back to the system: the address
// space stays, its pages read as zero (Linux) or must be committed again
// (Windows) before the next write.
void giveBackBeyond(PixelMemory& memory, std::size_t bytes)
{
    bytes = wholePages(bytes);
    if (!memory.pixels || bytes >= memory.used)
        return;
    char* from = reinterpret_cast<char*>(memory.pixels) + bytes;
    decommitPages(from, memory.used - bytes);
    memory.used = bytes;
}

void useLayout(int width, int height)
{
    image.width = width;
    image.height = height;
    image.stripPixels = std::size_t(StripWidth) * height;
    image.pixels = image.memory.pixels;
}

// The strips wholly among uniform columns u: [*first, *end).
void uniformStripsOf(const UniformColumns& u, int* first, int* end)
{
    *first = int((u.left + StripWidth - 1) / StripWidth);
    *end = u.right > u.left ? int(u.right / StripWidth) : *first;
    if (*end < *first)
        *end = *first;
}

void uniformStrips(int* first, int* end)
{
    uniformStripsOf(image.uniform, first, end);
}

bool stripInMemory(int strip)
{
    int first;
    int end;
    uniformStrips(&first, &end);
    return strip < first || strip >= end;
}

void fillStrips(int first, int end, COLORREF colour)
{
    if (end > first)
        std::fill(image.pixels + first * image.stripPixels,
                  image.pixels + end * image.stripPixels, colour);
}

// Fewer uniform columns: the strips that stop lying wholly among them are
// filled in memory first.
void narrowUniform(std::int64_t left, std::int64_t right)
{
    int first;
    int end;
    uniformStrips(&first, &end);
    UniformColumns& u = image.uniform;
    u.left = left;
    u.right = right;
    int keptFirst;
    int keptEnd;
    uniformStrips(&keptFirst, &keptEnd);
    if (keptEnd <= keptFirst) {
        fillStrips(first, end, u.colour);
        return;
    }
    fillStrips(first, keptFirst < end ? keptFirst : end, u.colour);
    fillStrips(keptEnd > first ? keptEnd : first, end, u.colour);
}

// Columns first to end - 1 are about to be written: what stays uniform is
// the larger part on either side.
void writingColumns(std::int64_t first, std::int64_t end)
{
    const UniformColumns& u = image.uniform;
    if (end <= u.left || first >= u.right)
        return;
    if (first - u.left >= u.right - end)
        narrowUniform(u.left, first);
    else
        narrowUniform(end, u.right);
}

// One strip of the earlier layout, at `from`, moved to its place in the
// new one: what stays inside the image keeps its place, the new part is
// black, and a strip that was uniform is written in its colour without
// being read. `downward` when the strips grew taller: the rows then go
// bottom first, else top first, so that a move within the same memory
// reads every row before anything is written over it.
void moveStrip(int strip, const COLORREF* from, const EarlierLayout& earlier, bool wasUniform,
               bool downward)
{
    COLORREF* to = image.pixels + strip * image.stripPixels;
    const int keepWidth = earlier.width < image.width ? earlier.width : image.width;
    const int keepHeight = earlier.height < image.height ? earlier.height : image.height;
    const int kept = keepWidth - strip * StripWidth;
    const int keptColumns = kept < 0 ? 0 : kept < StripWidth ? kept : StripWidth;
    for (int k = 0; k < image.height; ++k) {
        const int y = downward ? image.height - 1 - k : k;
        COLORREF* row = to + std::size_t(y) * StripWidth;
        const int columns = y < keepHeight ? keptColumns : 0;
        if (columns > 0 && wasUniform)
            std::fill(row, row + columns, earlier.uniform.colour);
        else if (columns > 0)
            std::memmove(row, from + std::size_t(y) * StripWidth, columns * sizeof(COLORREF));
        std::fill(row + columns, row + StripWidth, COLORREF(0));
    }
}

void releaseEarlierMemory()
{
    unmap(image.earlierMemory);
}

// The pixels of the earlier size moved into the new layout, once something
// is about to read or write them. A resize is nearly always followed by a
// fill of the whole client area (the erase of a window that was sized),
// which makes the move needless. A strip holds the same columns at every
// height, so each kept strip row is one copy. Within the same memory, a
// strip of the new layout lies at or after its earlier place when the
// strips grew taller, at or before it otherwise: the strips then go last
// first, else first first, and no strip is written over before it has been
// read.
void settleLayout()
{
    EarlierLayout& earlier = image.earlier;
    if (!earlier.pending)
        return;
    earlier.pending = false;
    const COLORREF* old =
        image.earlierMemory.pixels ? image.earlierMemory.pixels : image.memory.pixels;
    const std::size_t oldStripPixels = std::size_t(StripWidth) * earlier.height;
    const bool downward = image.stripPixels > oldStripPixels;
    int uniformFirst;
    int uniformEnd;
    uniformStripsOf(earlier.uniform, &uniformFirst, &uniformEnd);
    const int strips = (image.width + StripWidth - 1) / StripWidth;
    for (int k = 0; k < strips; ++k) {
        const int strip = downward ? strips - 1 - k : k;
        moveStrip(strip, old + strip * oldStripPixels, earlier,
                  strip >= uniformFirst && strip < uniformEnd, downward);
    }
    releaseEarlierMemory();
}

// ---- Copy-out ---------------------------------------------------------------

// How each channel of a strip row's pixels reaches its place: COLORREF
// holds red at bit 0, green at 8, blue at 16. The first three have 8 bits a
// channel; WidenedOrder any of 8 to 16 (an X visual of depth 30).
enum ChannelOrder { ColorrefOrder, SwappedOrder, AnyOrder, WidenedOrder };

// An 8-bit channel widened to `bits` bits (8 to 16) by repeating its high
// bits below it: 0 and 255 stay black and full, and dropping the low bits
// again, as a screenshot of 8 bits a channel does, gives the value back.
inline std::uint32_t widenChannel(std::uint32_t value, int bits)
{
    return value << (bits - 8) | value >> (16 - bits);
}

// The rows never overlap the pixels, and the format is a copy: the compiler
// may then do a whole strip row in a few vector operations.
template <ChannelOrder order>
inline void copyPixels(const COLORREF* __restrict from, std::uint32_t* __restrict to, int count,
                       PixelFormat format)
{
    const std::uint32_t fill = format.fill;
    for (int k = 0; k < count; ++k) {
        const std::uint32_t c = from[k];
        if (order == ColorrefOrder)
            to[k] = c | fill;
        else if (order == SwappedOrder)
            to[k] = (c & 0x0000FF00) | (c << 16 & 0x00FF0000) | (c >> 16 & 0x000000FF) | fill;
        else if (order == AnyOrder)
            to[k] = (c & 0xFF) << format.redShift | (c >> 8 & 0xFF) << format.greenShift |
                    (c >> 16 & 0xFF) << format.blueShift | fill;
        else
            to[k] = widenChannel(c & 0xFF, format.redBits) << format.redShift |
                    widenChannel(c >> 8 & 0xFF, format.greenBits) << format.greenShift |
                    widenChannel(c >> 16 & 0xFF, format.blueBits) << format.blueShift | fill;
    }
}

template <ChannelOrder order>
std::uint32_t converted(COLORREF c, const PixelFormat& format)
{
    std::uint32_t pixel;
    copyPixels<order>(&c, &pixel, 1, format);
    return pixel;
}

// Rows are taken in bands of BandRows, strip after strip within a band: the
// rows written stay few enough for the processor to keep their pages and
// lines at hand, and each strip is read a run at a time.
constexpr int BandRows = 8;

template <ChannelOrder order>
void copyRows(const RECT& area, std::uint32_t* rows, std::size_t pitchPixels,
              const PixelFormat& format)
{
    const UniformColumns& uniform = image.uniform;
    const std::uint32_t uniformPixel = converted<order>(uniform.colour, format);
    for (LONG bandTop = area.top; bandTop < area.bottom; bandTop += BandRows) {
        const LONG bandBottom = bandTop + BandRows < area.bottom ? bandTop + BandRows : area.bottom;
        for (int strip = area.left / StripWidth; strip * StripWidth < area.right; ++strip) {
            const int first = strip * StripWidth > area.left ? strip * StripWidth : area.left;
            const int end = (strip + 1) * StripWidth < area.right ? (strip + 1) * StripWidth
                                                                  : area.right;
            const COLORREF* from = image.pixels + pixelIndex(first, bandTop);
            std::uint32_t* to =
                rows + std::size_t(bandTop - area.top) * pitchPixels + (first - area.left);
            if (!stripInMemory(strip)) {
                for (LONG y = bandTop; y < bandBottom; ++y, to += pitchPixels)
                    std::fill(to, to + (end - first), uniformPixel);
                continue;
            }
            for (LONG y = bandTop; y < bandBottom; ++y) {
                // A whole strip row has a count the compiler knows.
                if (end - first == StripWidth)
                    copyPixels<order>(from, to, StripWidth, format);
                else
                    copyPixels<order>(from, to, end - first, format);
                from += StripWidth;
                to += pitchPixels;
            }
        }
    }
}

} // namespace

int imageWidth()
{
    return image.width;
}

int imageHeight()
{
    return image.height;
}

void imageOpen(int width, int height)
{
    width = clampInt(width, 0, MaxClientWidth);
    height = clampInt(height, 0, MaxClientHeight);
    releaseEarlierMemory();
    const std::size_t bytes = pixelsFor(width, height) * sizeof(COLORREF);
    const bool fits = image.memory.pixels && bytes <= image.memory.reserved;
    if (!fits)
        unmap(image.memory);
    if (!(fits ? use(image.memory, bytes) : map(image.memory, bytes)))
        width = height = 0;
    useLayout(width, height);
    image.uniform = {0, width, 0};
    image.earlier = {};
}

bool imageResize(int width, int height)
{
    settleLayout();
    const std::size_t bytes = pixelsFor(width, height) * sizeof(COLORREF);
    if (bytes <= image.memory.reserved) {
        if (!use(image.memory, bytes))
            return false;
    } else {
        PixelMemory larger;
        if (!map(larger, bytes))
            return false;
        image.earlierMemory = image.memory;
        image.memory = larger;
    }
    image.earlier = {true, image.width, image.height, image.uniform};
    useLayout(width, height);
    image.uniform = {};
    return true;
}

void imageClose()
{
    releaseEarlierMemory();
    useLayout(0, 0);
    image.uniform = {};
    image.earlier = {};
}

void imageGiveBack()
{
    settleLayout();
    giveBackBeyond(image.memory, pixelsFor(image.width, image.height) * sizeof(COLORREF));
}

std::size_t imageHeldBytes()
{
    return image.memory.used + image.earlierMemory.used;
}

void imageLimitReservation(std::size_t bytes)
{
    imageClose();
    unmap(image.memory);
    image.pixels = nullptr;
    image.reservationLimit = bytes;
}

// Where the area spans whole strips, their rows are one run of memory.
void imageFill(const RECT& area, COLORREF colour)
{
    const bool whole = area.left == 0 && area.top == 0 && area.right == image.width &&
                       area.bottom == image.height;
    if (whole) {
        // Nothing of the earlier size stays.
        image.earlier.pending = false;
        releaseEarlierMemory();
    } else {
        settleLayout();
    }
    if (whole)
        image.uniform = {0, image.width, colour};
    else if (colour != image.uniform.colour)
        writingColumns(area.left, area.right);
    for (int strip = area.left / StripWidth; strip * StripWidth < area.right; ++strip) {
        // Uniform in this colour already, and not in memory.
        if (!stripInMemory(strip))
            continue;
        const int left = strip * StripWidth > area.left ? 0 : area.left - strip * StripWidth;
        const int right = area.right - strip * StripWidth < StripWidth
                              ? area.right - strip * StripWidth
                              : StripWidth;
        COLORREF* top = image.pixels + strip * image.stripPixels +
                        std::size_t(area.top) * StripWidth;
        if (left == 0 && right == StripWidth) {
            std::fill(top, top + std::size_t(area.bottom - area.top) * StripWidth, colour);
            continue;
        }
        for (LONG y = area.top; y < area.bottom; ++y) {
            COLORREF* row = top + std::size_t(y - area.top) * StripWidth;
            std::fill(row + left, row + right, colour);
        }
    }
}

COLORREF* imageColumn(int x)
{
    settleLayout();
    writingColumns(x, x + 1);
    return image.pixels + pixelIndex(x, 0);
}

COLORREF imagePixel(int x, int y)
{
    settleLayout();
    return stripInMemory(x / StripWidth) ? image.pixels[pixelIndex(x, y)] : image.uniform.colour;
}

void imageCopy(const RECT& area, void* rows, int pitch, const PixelFormat& format)
{
    settleLayout();
    std::uint32_t* first = static_cast<std::uint32_t*>(rows);
    const std::size_t pitchPixels = std::size_t(pitch / 4);
    const bool eightBits = format.redBits == 8 && format.greenBits == 8 && format.blueBits == 8;
    if (!eightBits)
        copyRows<WidenedOrder>(area, first, pitchPixels, format);
    else if (format.redShift == 0 && format.greenShift == 8 && format.blueShift == 16)
        copyRows<ColorrefOrder>(area, first, pitchPixels, format);
    else if (format.redShift == 16 && format.greenShift == 8 && format.blueShift == 0)
        copyRows<SwappedOrder>(area, first, pitchPixels, format);
    else
        copyRows<AnyOrder>(area, first, pitchPixels, format);
}
