// One render pass of the current view into a window's client area.
#pragma once

#include "platform/win32.h"

// Runs to the last sample before it returns; writes one pixel per settled sample.
void renderView(HWND window);
