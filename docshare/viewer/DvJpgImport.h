// A JPEG file as the picture of an imported page: the JPEG bytes become a
// bitmap object of the document unchanged, a bitmap transfer places it on
// the page at its pixel size in twips, and the page's frame takes that size.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"

#include <cstdint>

class CPDArchive;
class CPDBitmap;
class CPDDocument;
class CPDShapeGeneral;

// What the pixel-to-twips factors are made of: a screen's size in pixels
// and millimetres.
struct DvScreenMetrics {
    int nWidthPx;
    int nHeightPx;
    int nWidthMm;
    int nHeightMm;
};

// The default screen of the module's display; false without one.
bool DvDisplayScreenMetrics(DvScreenMetrics& metrics);
// Pixels to twips in place, each truncated toward zero; the factors are
// (mm × 1440) ÷ (pixels × 25.4) in single precision. Nothing changes for a
// screen of no size.
void XDPtoTWIPS(const DvScreenMetrics& metrics, POINTL* points, int count);
// The same on the module's display.
void XDPtoTWIPS(POINTL* points, int count);

// Opens the file for reading and writing, reads it whole and imports it:
// 1 done, 0 when it cannot be opened or read whole or is no picture.
int XAddJpgPage(const char* path, CPDDocument* doc, CPDShapeGeneral* shape);
// The archive's size in bytes read from its position, in size and a block
// for PDFreeMem; null when the memory cannot be had or fewer bytes are read.
uint8_t* XReadWholeArchive(CPDArchive& file, DWORD& size);
int XAddJpgPageFromMemory(const uint8_t* jpeg, unsigned long size, CPDDocument* doc, CPDShapeGeneral* shape);
// The same with given screen metrics.
int XAddJpgPageFromMemory(const DvScreenMetrics& metrics, const uint8_t* jpeg, unsigned long size, CPDDocument* doc,
                          CPDShapeGeneral* shape);

// A bitmap transfer of the picture onto the shape; with bits, the bitmap
// object is made first (nothing is made when that fails). Its drawing id,
// or 0 (nonzero ids taken as int). The arguments after rop and after src
// are the drawing call's own and not used.
int XConvertBitBlt(POINTL dst, SIZEL size, uint32_t colour1, uint32_t colour2, uint32_t rop, unsigned long,
                   void*, POINTL src, uint8_t, BITMAPINFO* bmi, uint8_t* bits, CPDDocument* doc,
                   CPDShapeGeneral* shape);
// A new bitmap object holding a copy of the JPEG bytes (biSizeImage of
// them), or null.
CPDBitmap* XConvertJpgtoCPDBitmap(const BITMAPINFO* bmi, const uint8_t* jpeg);
// That object added to the document's importing page: its id, or
// 0xFFFFFFFF.
uint32_t XConvertJpgtoPDBitmapID(const BITMAPINFO* bmi, const uint8_t* jpeg, CPDDocument* doc);
