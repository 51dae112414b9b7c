// The SDL backend's events: SDL's mouse, key and window events of the
// backend's one window turned into BackendEvents, the rest dropped. It
// reads the pointer where SDL's own record of it may be stale, through the
// backend's calls, and keeps the client size last reported in the state
// that sdl.cpp keeps; it starts nothing and draws nothing.
#include "basin_explorer/platform/backends/sdl/sdl.h"

namespace {

int virtualKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + (key - SDLK_F1);
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    default: return 0;
    }
}

bool translateButton(const SDL_MouseButtonEvent& button, BackendEvent* event)
{
    switch (button.button) {
    case SDL_BUTTON_LEFT: event->button = BackendLeft; break;
    case SDL_BUTTON_MIDDLE: event->button = BackendMiddle; break;
    case SDL_BUTTON_RIGHT: event->button = BackendRight; break;
    default: return false;
    }
    event->kind = button.type == SDL_MOUSEBUTTONDOWN ? BackendButtonDown : BackendButtonUp;
    // SDL's position is that of the last motion, which is stale when the
    // window moved or shrank under a pointer that stayed still: where the
    // pointer is now.
    const POINT cursor = backendCursorPos();
    const POINT origin = backendClientOrigin();
    event->x = cursor.x - origin.x;
    event->y = cursor.y - origin.y;
    return true;
}

bool translateWindowEvent(const SDL_WindowEvent& window, BackendEvent* event)
{
    const int scale = pixelsPerPoint();
    int width = 0;
    int height = 0;
    if (window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // Each size that SDL reports, in turn, not only the latest.
        width = window.data1 * scale;
        height = window.data2 * scale;
    } else if (sdl.onWayland) {
        // A new output scale changes the pixels without a size of SDL's own
        // changing; SDL tells of it with some other window event.
        SDL_GetWindowSizeInPixels(sdl.window, &width, &height);
    }
    BackendEvent other = {};
    if (window.event == SDL_WINDOWEVENT_EXPOSED)
        other.kind = BackendExposed;
    else if (window.event == SDL_WINDOWEVENT_CLOSE)
        other.kind = BackendCloseRequested;
    if (width > 0 && height > 0 && (width != sdl.clientWidth || height != sdl.clientHeight)) {
        sdl.clientWidth = width;
        sdl.clientHeight = height;
        event->kind = BackendResized;
        event->width = width;
        event->height = height;
        // The event itself comes next.
        sdl.pending = other;
        return true;
    }
    *event = other;
    return other.kind != BackendNoEvent;
}

// SDL_QUIT follows the close of the last window; the close itself is what
// the layer acts on, so SDL_QUIT and everything else untranslated is dropped.
} // namespace

bool translateEvent(const SDL_Event& in, BackendEvent* event)
{
    *event = {};
    switch (in.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // SDL decides from the last motion whether a press fell inside the
        // window; after the window shrank under a still pointer it gives the
        // press no window at all. SDL takes presses from X for its own
        // windows alone, so there one without a window is the window's too.
        // (A Wayland compositor tells the pointer's surface with each enter.)
        return (in.button.windowID == sdl.windowId ||
                (xWindowKnown() && in.button.windowID == 0)) &&
               translateButton(in.button, event);
    case SDL_MOUSEMOTION:
        if (in.motion.windowID != sdl.windowId)
            return false;
        event->kind = BackendPointerMoved;
        if (POINT pixel; sdl.onWayland && waylandPointerPos(&pixel)) {
            event->x = pixel.x;
            event->y = pixel.y;
            return true;
        }
        event->x = in.motion.x * pixelsPerPoint();
        event->y = in.motion.y * pixelsPerPoint();
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (in.key.windowID != sdl.windowId)
            return false;
        event->kind = in.type == SDL_KEYDOWN ? BackendKeyDown : BackendKeyUp;
        event->key = virtualKey(in.key.keysym.sym);
        event->repeat = in.key.repeat != 0;
        return event->key != 0;
    case SDL_WINDOWEVENT:
        return in.window.windowID == sdl.windowId && translateWindowEvent(in.window, event);
    default:
        return false;
    }
}
