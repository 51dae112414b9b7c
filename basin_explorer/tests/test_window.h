// The window that the layer's and the shell's tests on the headless backend
// make: 300 x 300 outside, its client area at the headless desktop's place,
// and the outer rectangle around a client area there. Arithmetic over the
// layer's frame only; no window is made here.
#pragma once

#include "basin_explorer/platform/backends/headless/headless.h"

constexpr int TestOuterSize = 300;
constexpr int ClientLeft = HeadlessDesktopPlace.x;
constexpr int ClientTop = HeadlessDesktopPlace.y;
constexpr int ClientWidth = TestOuterSize - WindowFrame.left - WindowFrame.right;
constexpr int ClientHeight = TestOuterSize - WindowFrame.top - WindowFrame.bottom;

// The outer rectangle of a client area of width x height at the desktop's
// place, as the layer reckons it.
inline RECT outerFor(int width, int height)
{
    const LONG left = ClientLeft - WindowFrame.left;
    const LONG top = ClientTop - WindowFrame.top;
    return {left, top, left + WindowFrame.left + width + WindowFrame.right,
            top + WindowFrame.top + height + WindowFrame.bottom};
}
