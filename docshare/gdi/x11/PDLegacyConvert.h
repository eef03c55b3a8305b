// The legacy drawing objects of the document (pens, brushes, bitmaps and
// regions in twips) as records of the X layer: X pens and brushes, DIBs with
// their colour tables, region records, and the pattern material a
// bitmap-pattern brush hands to the fills.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/x11/PenBrush.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class CPDPen;
class CPDBrush;
class CPDBitmap;
class CPDRegion;
struct tagPDBitmap;

struct PDFreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// A DIB header with its colour table, or a packed DIB, from the C heap.
typedef std::unique_ptr<BITMAPINFO, PDFreeDeleter> PDDibPtr;
typedef std::unique_ptr<uint8_t, PDFreeDeleter> PDBitsPtr;
// A region record: the 32-byte header and 16-byte rectangles.
typedef std::unique_ptr<uint8_t[]> PDRegionRecord;

// The X pen of a document pen: the default pen (style 0, width 1, end cap 2,
// join 1, black) without one, none for a style above 7 or a join or end-cap
// code above 2; otherwise the style, the width in pixels (one byte), cap and
// join 0 and the colour.
std::unique_ptr<tagTSPen> PDPentoXWindowsTSPen(const CPDPen* pPen, HDC hDC);
// The X brush of a document brush: solid black without one; none for a
// hatch code above 5 or a style of 4 or above 5. Pattern brushes (3, 5)
// come as solid brushes of their colour: the drawing routines send style 5
// through the bitmap-pattern conversion.
std::unique_ptr<tagTSBrush> PDBrushtoXWindowsTSBrush(const CPDBrush* pBrush);
// A bitmap-pattern X brush (style 4, black) and, through pBitmapInfo, the
// packed DIB of the pattern bitmap (null when it cannot be made). Without a
// document brush the X brush is all zero and pBitmapInfo is not written.
std::unique_ptr<tagTSBrush> PDBrushAndPDBitmaptoXWindowsTSBrush(const CPDBrush* pBrush, const CPDBitmap* pBitmap,
                                                              PDDibPtr* pBitmapInfo);

// A document bitmap record with its stored colour table and bits as a DIB
// header (2^bitcount entries up to 8 bits, black past the stored ones) and
// bits. 1, or 0 for a missing record, no size, no bits or bits that do not
// decode.
int ConvertPDBitmaptoBitmap(const tagPDBitmap* pPDBitmap, const uint8_t* ColorTable, DWORD ColorTableSize,
                            const uint8_t* Bits, DWORD BitsSize, PDDibPtr* pBmi, PDBitsPtr* pBits);
// The same for a bitmap object: only the colour entries and bits it stores are
// read.
int ConvertCPDBitmaptoBitmap(const CPDBitmap* pCPDBitmap, PDDibPtr* pBmi, PDBitsPtr* pBits);
// Header, table and bits in one block, from every stored byte of the table and
// bits whatever size the record gives its bits; null when it cannot be made.
PDDibPtr PDBitmaptoWindowsBitmap(const CPDBitmap* pCPDBitmap);

// The rectangles of a region (buffer size / 16, modulo 65536) in a record
// whose bound starts at (10000, 10000, 0, 0); null for no region.
PDRegionRecord PDRegiontoWindowsRegion(const CPDRegion* pRegion);
// A record of no rectangles.
PDRegionRecord PDEmptyRegionRecord();
inline const RGNDATA* PDRegionData(const PDRegionRecord& rec)
{
    return reinterpret_cast<const RGNDATA*>(rec.get());
}

// What a fill hands the X layer for a document brush: the X brush and, for
// a bitmap pattern, the pattern's size, depth, bits and colour table.
struct PDXBrushMaterial {
    std::unique_ptr<tagTSBrush> brush;
    PDDibPtr dib;
    short width = 0;
    short height = 0;
    uint8_t bitsPerPixel = 0;
    const uint8_t* bits = nullptr;
    std::vector<tagTSColorRGB> colorTable;

    const tagTSColorRGB* Table() const { return colorTable.empty() ? nullptr : colorTable.data(); }
};
// The material of a brush: a style-5 brush looks its pattern bitmap up in
// the active document of the application the context behind hDC draws
// for. False when a style-5 brush yields no pattern DIB (nothing is to be
// drawn then).
bool PDMakeXBrushMaterial(HDC hDC, const CPDBrush* pBrush, PDXBrushMaterial& m);
// The colour table of a DIB of up to 8 bits as 2^bitcount X-layer entries.
std::vector<tagTSColorRGB> PDDibColorTable(const BITMAPINFO* pBmi);

// The start and extent, in X arc units (degrees x 64), of a pie whose
// bounding box corners are p[0], p[1] and whose start and end points are
// p[2], p[3] (device points). Angles are taken in single precision with pi
// as 3.1415926, by quadrant (device y grows downward), and truncated toward
// zero, as the document's pies were measured.
void PDPieArcAngles(const tagTSPoint16* p, int* pStart, int* pExtent);
