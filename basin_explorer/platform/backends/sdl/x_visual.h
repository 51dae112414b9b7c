// How an X visual's channel masks read: the shift of each mask's lowest bit
// and its number of bits. Arithmetic only, for the SDL backend's X11 side
// and for the tests that read its window's pixels back.
#pragma once

inline void maskField(unsigned long mask, int* shift, int* bits)
{
    *shift = 0;
    *bits = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++*bits;
    }
}
