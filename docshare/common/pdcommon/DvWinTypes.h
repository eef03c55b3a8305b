// Windows-style records of the GDI emulation: the 32-bit words, points,
// rectangles, bitmap headers and region data that the document-share code
// hands to the GDI-style functions.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>

typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef uint32_t COLORREF;
typedef uint32_t HBITMAP;
typedef uint32_t HRGN;

struct tagPOINT {
    int32_t x;
    int32_t y;
};
typedef tagPOINT POINT;
typedef tagPOINT POINTL;
typedef tagPOINT* LPPOINT;

struct tagSIZE {
    int32_t cx;
    int32_t cy;
};
typedef tagSIZE SIZE;
typedef tagSIZE SIZEL;

struct tagRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
typedef tagRECT RECT;

struct tagBITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
typedef tagBITMAPINFOHEADER BITMAPINFOHEADER;

// Blue first, as Windows colour tables hold them.
struct tagRGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};
typedef tagRGBQUAD RGBQUAD;

struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
typedef tagBITMAPINFO BITMAPINFO;

// Region data: a 32-byte header, then the rectangles in the layout its
// producer states (8 bytes each from GetRegionData, 16 bytes each in the
// clip record of a context and in document regions).
struct _RGNDATAHEADER {
    uint32_t dwSize;
    uint32_t iType;
    uint32_t nCount;
    uint32_t nRgnSize;
    RECT rcBound;
};
typedef _RGNDATAHEADER RGNDATAHEADER;

struct _RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};
typedef _RGNDATA RGNDATA;
static_assert(sizeof(RGNDATAHEADER) == 32, "region data header is 32 bytes");

struct tagXFORM {
    float eM11;
    float eM12;
    float eM21;
    float eM22;
    float eDx;
    float eDy;
};
typedef tagXFORM XFORM;

struct tagCOLORADJUSTMENT {
    uint16_t caSize;
    uint16_t caFlags;
    uint16_t caIlluminantIndex;
    uint16_t caRedGamma;
    uint16_t caGreenGamma;
    uint16_t caBlueGamma;
    uint16_t caReferenceBlack;
    uint16_t caReferenceWhite;
    int16_t caContrast;
    int16_t caBrightness;
    int16_t caColorfulness;
    int16_t caRedGreenTint;
};
typedef tagCOLORADJUSTMENT COLORADJUSTMENT;

// Raster operation codes the module passes.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCAND = 0x008800C6;
