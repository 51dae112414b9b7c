// The strip image on its own: a resize keeps every pixel that stays inside
// and makes the new part black, whether the earlier layout is moved in the
// same memory (strips taller, lower, or as high) or out of memory mapped
// for a larger image, after writes, whole fills and fills of a part; and
// memory given back, also straight after a resize whose move is pending,
// leaves the pixels as they were, holding no more than the image's size
// needs. Each sequence runs against a plain model of the
// pixels, checked in full after every step.
#include "basin_explorer/platform/surface/strip_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t PageBytes = std::size_t(2) << 20;

// ResizeThenGiveBack gives back straight after the resize, with nothing
// read between them: the earlier layout's move is still pending.
enum StepKind { Resize, FillWhole, FillPart, Write, GiveBack, ResizeThenGiveBack };

struct Step {
    StepKind kind;
    int a; // Resize(ThenGiveBack): width; FillPart, Write: first column
    int b; // Resize(ThenGiveBack): height; FillPart, Write: column after the last
    COLORREF colour;
};

// The pixels as they must be, row after row.
struct Model {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;

    COLORREF& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }

    void resize(int w, int h)
    {
        std::vector<COLORREF> next(std::size_t(w) * h, 0);
        for (int y = 0; y < h && y < height; ++y)
            for (int x = 0; x < w && x < width; ++x)
                next[std::size_t(y) * w + x] = at(x, y);
        width = w;
        height = h;
        pixels.swap(next);
    }
};

// A value of its own for every pixel of every write.
COLORREF written(int x, int y, COLORREF salt)
{
    return (COLORREF(x) * 7919u + COLORREF(y) * 104729u + salt) & 0x00FFFFFF;
}

void apply(const Step& step, Model& model)
{
    switch (step.kind) {
    case Resize:
        ASSERT_TRUE(imageResize(step.a, step.b));
        model.resize(step.a, step.b);
        break;
    case FillWhole:
        imageFill({0, 0, imageWidth(), imageHeight()}, step.colour);
        for (COLORREF& pixel : model.pixels)
            pixel = step.colour;
        break;
    case FillPart:
        // The middle rows of the columns: rows stay above and below.
        imageFill({step.a, model.height / 4, step.b, model.height * 3 / 4}, step.colour);
        for (int y = model.height / 4; y < model.height * 3 / 4; ++y)
            for (int x = step.a; x < step.b; ++x)
                model.at(x, y) = step.colour;
        break;
    case Write:
        for (int x = step.a; x < step.b; ++x) {
            COLORREF* column = imageColumn(x);
            for (int y = 0; y < model.height; ++y) {
                column[std::size_t(y) * StripWidth] = written(x, y, step.colour);
                model.at(x, y) = written(x, y, step.colour);
            }
        }
        break;
    case ResizeThenGiveBack:
    case GiveBack:
        if (step.kind == ResizeThenGiveBack) {
            ASSERT_TRUE(imageResize(step.a, step.b));
            model.resize(step.a, step.b);
        }
        imageGiveBack();
        // No more than the whole pages that the image's strips need.
        EXPECT_LE(imageHeldBytes(),
                  (std::size_t((model.width + StripWidth - 1) / StripWidth) * StripWidth *
                       model.height * sizeof(COLORREF) +
                   PageBytes - 1) /
                      PageBytes * PageBytes);
        break;
    }
}

long differences(Model& model)
{
    long differing = 0;
    if (imageWidth() != model.width || imageHeight() != model.height)
        return -1;
    for (int y = 0; y < model.height; ++y)
        for (int x = 0; x < model.width; ++x)
            differing += imagePixel(x, y) != model.at(x, y);
    return differing;
}

struct Sequence {
    const char* name;
    int width; // the image opened at
    int height;
    std::vector<Step> steps;
};

const COLORREF Grey = 0x808080;
const COLORREF Blue = 0xFF0000;

const Sequence Sequences[] = {
    {"taller and wider: strips move towards the end",
     37, 20,
     {{Write, 0, 37, 1}, {Resize, 53, 31, 0}, {Write, 40, 45, 2}, {Resize, 61, 90, 0}}},
    {"lower and narrower: strips move towards the start",
     61, 90,
     {{Write, 0, 61, 3}, {Resize, 45, 33, 0}, {Resize, 19, 7, 0}, {Resize, 19, 6, 0}}},
    {"as high, wider then narrower: strips stay",
     30, 40,
     {{Write, 0, 30, 4}, {Resize, 70, 40, 0}, {Write, 65, 70, 5}, {Resize, 9, 40, 0}}},
    {"taller and narrower, lower and wider",
     64, 16,
     {{Write, 0, 64, 6}, {Resize, 21, 77, 0}, {Resize, 100, 5, 0}}},
    {"uniform strips beside written ones",
     80, 24,
     {{FillWhole, 0, 0, Grey}, {Write, 20, 27, 7}, {Resize, 90, 50, 0}, {Resize, 50, 12, 0}}},
    {"a fill of a part across strips, then a resize",
     48, 30,
     {{Write, 0, 48, 8}, {FillPart, 5, 43, Blue}, {Resize, 47, 45, 0}}},
    {"two resizes with nothing read between them",
     40, 40,
     {{Write, 0, 40, 9}, {Resize, 60, 70, 0}, {Resize, 30, 20, 0}}},
    {"a whole fill after a resize makes the move needless",
     40, 40,
     {{Write, 0, 40, 10}, {Resize, 300, 200, 0}, {FillWhole, 0, 0, Grey}, {Write, 0, 9, 11}}},
    {"given back: large, then small and idle, then large again",
     100, 100,
     {{Write, 0, 100, 12},
      {Resize, 1200, 1100, 0},
      {Write, 1100, 1200, 13},
      {Resize, 150, 90, 0},
      {GiveBack, 0, 0, 0},
      {Write, 140, 150, 14},
      {Resize, 1000, 1000, 0},
      {Write, 900, 1000, 15},
      {GiveBack, 0, 0, 0}}},
    {"given back while a move is pending",
     500, 400,
     {{Write, 0, 500, 16}, {Resize, 1100, 1100, 0}, {Resize, 120, 80, 0}, {GiveBack, 0, 0, 0}}},
    // The earlier strips of 1100 rows from column 480 on lie beyond the
    // first 2 MiB, all that 1000 x 60 pixels need.
    {"given back before the pending move, columns beyond the first 2 MiB",
     500, 400,
     {{Write, 0, 500, 17},
      {Resize, 1100, 1100, 0},
      {Write, 500, 1100, 18},
      {ResizeThenGiveBack, 1000, 60, 0}}},
};

// The same sequences with address space for the largest client area, and
// with no more than a sequence's first sizes need, so that growing maps new
// memory and the earlier layout moves out of the old.
struct Reservation {
    const char* name;
    std::size_t bytes;
};

const Reservation Reservations[] = {
    {"the largest client area's", 0},
    {"what the image needs", 1},
};

TEST(StripImage, ResizesKeepWhatStaysInsideAndGivingBackKeepsThePixels)
{
    for (const Reservation& reservation : Reservations) {
        SCOPED_TRACE(reservation.name);
        for (const Sequence& sequence : Sequences) {
            SCOPED_TRACE(sequence.name);
            imageLimitReservation(reservation.bytes);
            imageOpen(sequence.width, sequence.height);
            Model model;
            model.resize(sequence.width, sequence.height);
            ASSERT_EQ(differences(model), 0) << "opened";
            for (std::size_t k = 0; k < sequence.steps.size(); ++k) {
                apply(sequence.steps[k], model);
                ASSERT_EQ(differences(model), 0) << "after step " << k;
            }
            imageClose();
        }
    }
    imageLimitReservation(0);
}

// A resize beyond the memory's address space maps new memory; the old goes
// once the earlier layout has been wiped, before any give back.
TEST(StripImage, TheEarlierMemoryGoesOnceItsLayoutIsWiped)
{
    imageLimitReservation(1);
    imageOpen(600, 600); // 1.4 MB: one page
    ASSERT_EQ(imageHeldBytes(), PageBytes);
    ASSERT_TRUE(imageResize(1600, 1200)); // 7.7 MB: four pages, new memory
    EXPECT_EQ(imageHeldBytes(), 5 * PageBytes) << "the earlier layout waits to be moved";
    imageFill({0, 0, 1600, 1200}, Grey);
    EXPECT_EQ(imageHeldBytes(), 4 * PageBytes);
    EXPECT_EQ(imagePixel(1599, 1199), Grey);
    imageClose();
    imageLimitReservation(0);
}

} // namespace
