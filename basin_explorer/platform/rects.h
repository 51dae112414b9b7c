// Rectangle arithmetic that the files of the layer and the backends share:
// clamping, the empty test, the common part and the bounding box. Inline
// helpers only; no state, no platform call.
#pragma once

// <windows.h> on Windows, types.h elsewhere (cmake/CompileFlags.cmake).
#include LAYER_TYPES_HEADER

inline int clampInt(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

inline bool isEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The common part of two rectangles; the empty rectangle at 0 when they do
// not overlap.
inline RECT intersection(const RECT& a, const RECT& b)
{
    RECT r = {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
              a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (isEmpty(r))
        r = {0, 0, 0, 0};
    return r;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline RECT boundingBox(const RECT& a, const RECT& b)
{
    if (isEmpty(a))
        return b;
    if (isEmpty(b))
        return a;
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
            a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}
