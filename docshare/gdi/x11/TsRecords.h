// The small colour, point, rectangle and brush records that the GDI core
// draws with and the sharing protocol carries, kept free of X so that code
// without a display can use them.
#pragma once

#include <cstdint>

// Colour of the X layer: c1 red, c2 green, c3 blue.
struct tagTSColor {
    uint8_t c1;
    uint8_t c2;
    uint8_t c3;
};
typedef tagTSColor TSColor;

// Colour-table entry of DIBs and brushes, red first.
struct tagTSColorRGB {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
typedef tagTSColorRGB TSColorRGB;

// 16-bit point and rectangle of the X layer (X coordinates are 16 bits).
struct tagTSPoint16 {
    int16_t x;
    int16_t y;
};
typedef tagTSPoint16 TSPoint16;

struct tagTSRect16 {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};
typedef tagTSRect16 TSRect16;

struct tagTSBrush {
    uint8_t originX;
    uint8_t originY;
    uint8_t style;
    uint8_t hatch;
    tagTSColorRGB color;
    uint8_t pattern[8];
};
typedef tagTSBrush TSBrush;
