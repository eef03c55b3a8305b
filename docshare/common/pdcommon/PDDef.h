// Word types and small records shared by every unit of the document-share
// module: the 32-bit words of the recorded documents, colours, points, sizes and
// rectangles as the document format and the drawing code keep them.
#pragma once

#include <cstdint>

// The recorded documents keep their long-sized words in 32 bits, and so do we.
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int32_t BOOL;
// Device-context handle of the GDI emulation: a 32-bit handle, never an address.
typedef uint32_t HDC;

// Red, green and blue bytes, in that order in memory and on the stream.
struct tagPDColor {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
typedef tagPDColor PDColor;

struct tagPDColorAlpha {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};
typedef tagPDColorAlpha PDColorAlpha;

struct tagPDPoint16 {
    int16_t x;
    int16_t y;
};
typedef tagPDPoint16 PDPoint16;

// Twips in the document geometry.
struct tagPDPoint {
    int32_t x;
    int32_t y;
};
typedef tagPDPoint PDPoint;

struct tagPDPointF {
    float x;
    float y;
};
typedef tagPDPointF PDPointF;

struct tagPDSize16 {
    int16_t width;
    int16_t height;
};
typedef tagPDSize16 PDSize16;

struct tagPDSize {
    int32_t width;
    int32_t height;
};
typedef tagPDSize PDSize;

struct tagPDSizeF {
    float width;
    float height;
};
typedef tagPDSizeF PDSizeF;

struct tagPDRect16 {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};
typedef tagPDRect16 PDRect16;

struct tagPDRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
typedef tagPDRect PDRect;

struct tagPDRectF {
    float left;
    float top;
    float right;
    float bottom;
};
typedef tagPDRectF PDRectF;
