// The SDL backend's presents through SDL's own window framebuffer, which
// SDL calls the window surface (SDL_GetWindowSurface): on X11 at the depths
// that the X path does not take, 15 and 16 bits. Where the framebuffer's
// pixels are 32 bits of 8-bit channels the layer writes what changed straight
// into it, else into the stage, which SDL's blit converts; each present
// updates only the part that changed. Not the layer's surface, which decides
// what is presented and when; this only gives it the place.
//
// Implements: presents of what changed, in the framebuffer's own format.
// Not implemented: memory kept for larger sizes (SDL keeps the framebuffer).
#include "basin_explorer/platform/backends/sdl/sdl.h"
#include "basin_explorer/platform/rects.h"

#include <cstddef>

namespace {

// What presents into SDL's window framebuffer keep.
struct FramebufferPresenter {
    // The framebuffer last drawn into: a new one (after a resize) shows
    // nothing yet, so the whole client area goes into it.
    SDL_Surface* current;
    int width;
    int height;
    // A surface over `stage`, for framebuffers whose pixels are not 32 bits
    // of 8-bit channels (15- and 16-bit screens): SDL converts.
    SDL_Surface* staged;
    // The present under way: its area, and whether it goes through the stage.
    RECT area;
    bool throughStage;
};

FramebufferPresenter framebuffer;

} // namespace

// SDL's window framebuffer, fetched at every present: SDL makes a new one
// after a size change, which it may take before the layer does (the window
// system's size leads during a pass), so the copy keeps to what both hold.
// Its pixels are written straight into its memory where they are 32 bits of
// 8-bit channels (every desktop of 24 bits), else through `stage` and SDL's
// conversion.
bool framebufferPresentTarget(int width, int height, RECT changed, PresentTarget* target)
{
    FramebufferPresenter& p = framebuffer;
    SDL_Surface* screen = SDL_GetWindowSurface(sdl.window);
    if (!screen)
        return false;
    if (screen != p.current || screen->w != p.width || screen->h != p.height) {
        changed = {0, 0, width, height};
        p.current = screen;
        p.width = screen->w;
        p.height = screen->h;
    }
    changed = intersection(changed, {0, 0, screen->w, screen->h});
    if (isEmpty(changed))
        return false;
    p.area = changed;
    target->area = changed;
    const SDL_PixelFormat* format = screen->format;
    p.throughStage = !(format->BytesPerPixel == 4 && format->Rloss == 0 && format->Gloss == 0 &&
                       format->Bloss == 0);
    if (!p.throughStage) {
        target->rows = static_cast<char*>(screen->pixels) + std::size_t(changed.top) * screen->pitch +
                       std::size_t(changed.left) * 4;
        target->pitch = screen->pitch;
        target->format = {format->Rshift, format->Gshift, format->Bshift, 0, 8, 8, 8};
        target->bandRows = changed.bottom - changed.top;
        return true;
    }
    if (!p.staged)
        p.staged = SDL_CreateRGBSurfaceWithFormatFrom(sdl.stage, StagePixels, 1, 32,
                                                      StagePixels * 4, SDL_PIXELFORMAT_XBGR8888);
    return p.staged && stagedTarget(changed, sdl.stage, ColorrefPixels, target);
}

// One band of rows of COLORREFs in `stage` into the framebuffer, by
// SDL's conversion.
void framebufferPutBand(const RECT& band)
{
    FramebufferPresenter& p = framebuffer;
    if (!p.throughStage)
        return;
    const int width = band.right - band.left;
    const int rows = band.bottom - band.top;
    // The staged surface's rows are `width` pixels apart for this copy.
    p.staged->w = width;
    p.staged->h = rows;
    p.staged->pitch = width * 4;
    SDL_SetClipRect(p.staged, nullptr);
    SDL_Rect to = {int(band.left), int(band.top), width, rows};
    SDL_BlitSurface(p.staged, nullptr, p.current, &to);
}

void framebufferEndPresent()
{
    const RECT& changed = framebuffer.area;
    const SDL_Rect area = {int(changed.left), int(changed.top),
                           int(changed.right - changed.left), int(changed.bottom - changed.top)};
    SDL_UpdateWindowSurfaceRects(sdl.window, &area, 1);
}

void forgetFramebuffer()
{
    SDL_FreeSurface(framebuffer.staged);
    framebuffer.staged = nullptr;
    framebuffer.current = nullptr;
}
