/*
 * Turns a document's pens, brushes, bitmaps and regions into the records that the X drawing calls
 * take. Refused input comes back as null, 0 or false, so callers test a result before reading it.
 * Bitmaps follow one path: ConvertPDBitmaptoBitmap decodes a header and rows into two blocks, and
 * PDBitmaptoWindowsBitmap packs them into one. PDMakeXBrushMaterial sits on top, choosing the
 * plain or the pattern brush conversion and, for a pattern, keeping the packed block beside a
 * pointer into it. The code keeps no state between calls.
 */
#include "docshare/gdi/x11/PDLegacyConvert.h"

#include "docshare/common/image/PDBitmapCodec.h"
#include "docshare/common/image/PDDibRows.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/object/PDResource.h"
#include "docshare/gdi/x11/PDDrawApp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

tagTSColorRGB RGBOf(const tagPDColor& c)
{
    return {c.red, c.green, c.blue};
}

uint32_t DibEntries(int nBitCount)
{
    return nBitCount >= 1 && nBitCount <= 8 ? 1u << nBitCount : 0;
}

size_t DibHeaderBytes(const BITMAPINFO* pBmi)
{
    // Counts the full table of the bit depth, not the header's own colour count: at 4 bits that is
    // 40 + 4 * 16 = 104 bytes. The packing and the bits pointer of a pattern both rely on this
    // offset.
    return sizeof(BITMAPINFOHEADER) + 4 * size_t(DibEntries(pBmi->bmiHeader.biBitCount));
}

// The angles are single-precision values; pi and the conversion to X units
// are double, as the document's pies were measured.
constexpr double kPi = 3.1415926;
constexpr double kTwoPi = 6.2831852;

// The angle of a point seen from the centre, placed by quadrant.
float PieAngle(int px, int py, int cx, int cy)
{
    // At the centre itself the angle is taken as 0.
    if (px == cx && py == cy)
        return 0.0f;
    // Straight above or below the centre the divisor is 0, the quotient infinite and the arc
    // tangent a quarter turn. Only 0 / 0 has no angle, which is why the centre is taken out first.
    const float a = std::atan(std::fabs(float(py - cy)) / std::fabs(float(px - cx)));
    if (px < cx)
        return float(py <= cy ? kPi - a : kPi + a);
    if (px == cx && py > cy)
        return float(kPi + a);
    if (py < cy)
        return a;
    // A point level with the centre on its right arrives here with a = 0 and so gets a full turn,
    // not 0.
    if (px > cx)
        return float(kTwoPi - a);
    return a;
}

int XArcUnits(float angle)
{
    // An angle of 1.0 gives 3666.9 and so 3666 units.
    return static_cast<int>(double(angle) * 64 * 180 / kPi);
}

} // namespace

// Reads four points. With the box (0,0)-(100,100) the centre is (50,50); a start at (50,0) is a
// quarter turn and an end at (0,50) a half turn, so start and extent are both about 5760.
void PDPieArcAngles(const tagTSPoint16* p, int* pStart, int* pExtent)
{
    const int cx = (p[0].x + p[1].x) / 2;
    const int cy = (p[0].y + p[1].y) / 2;
    const float a0 = PieAngle(p[2].x, p[2].y, cx, cy);
    float a1 = PieAngle(p[3].x, p[3].y, cx, cy);
    // An end angle below the start gets one more turn, so the extent is not negative. Equal angles
    // give an extent of 0, not a full circle.
    if (a0 > a1)
        a1 = float(a1 + kTwoPi);
    *pStart = XArcUnits(a0);
    *pExtent = XArcUnits(float(a1 - a0));
}

std::unique_ptr<tagTSPen> PDPentoXWindowsTSPen(const CPDPen* pPen, HDC hDC)
{
    if (!pPen)
        return std::unique_ptr<tagTSPen>(new (std::nothrow) tagTSPen{0, 1, 2, 1, {0, 0, 0}});
    const tagPDPen& p = pPen->GetPDPenStru();
    // The low four bits hold the join and the high four the end cap: 0x12 is cap 1, join 2. Both
    // codes are checked here, though the X pen gets 0 for each.
    const uint8_t nJoin = p.EndCapAndJoinStyle & 0x0F;
    const uint8_t nCap = p.EndCapAndJoinStyle >> 4;
    if (p.PenStyle > 7 || nJoin > 2 || nCap > 2)
        return nullptr;
    const uint8_t nWidth = static_cast<uint8_t>(TWIPX(p.PenWidth, hDC));
    return std::unique_ptr<tagTSPen>(
        new (std::nothrow) tagTSPen{p.PenStyle, nWidth, 0, 0, {p.PenColor.red, p.PenColor.green, p.PenColor.blue}});
}

std::unique_ptr<tagTSBrush> PDBrushtoXWindowsTSBrush(const CPDBrush* pBrush)
{
    // Value-initialised, so the fields that a case below leaves alone stay 0. Null is returned
    // when memory runs out, just as for a refused style.
    std::unique_ptr<tagTSBrush> x(new (std::nothrow) tagTSBrush());
    if (!x || !pBrush)
        return x;
    const tagPDBrush& b = pBrush->GetPDBrushStru();
    switch (b.BrushStyle) {
    case 0:
    case 3:
    case 5:
        x->style = 0;
        break;
    case 1:
        x->style = 1;
        break;
    case 2:
        if (b.BrushHatch > 5)
            return nullptr;
        x->style = 2;
        x->hatch = b.BrushHatch;
        break;
    default:
        return nullptr;
    }
    x->color = RGBOf(b.BrushColor);
    return x;
}

std::unique_ptr<tagTSBrush> PDBrushAndPDBitmaptoXWindowsTSBrush(const CPDBrush* pBrush, const CPDBitmap* pBitmap,
                                                              PDDibPtr* pBitmapInfo)
{
    std::unique_ptr<tagTSBrush> x(new (std::nothrow) tagTSBrush());
    if (!x || !pBrush)
        return x;
    // Nothing is read from the document brush; its presence alone asks for a pattern. A bitmap
    // that cannot be converted shows only as a null *pBitmapInfo, not in the returned brush.
    x->style = 4;
    if (pBitmapInfo)
        *pBitmapInfo = PDBitmaptoWindowsBitmap(pBitmap);
    return x;
}

int ConvertPDBitmaptoBitmap(const tagPDBitmap* pPDBitmap, const uint8_t* ColorTable, DWORD ColorTableSize,
                            const uint8_t* Bits, DWORD BitsSize, PDDibPtr* pBmi, PDBitsPtr* pBits)
{
    if (!pPDBitmap || pPDBitmap->BitmapWidth == 0 || pPDBitmap->BitmapHeight == 0 ||
        pPDBitmap->BitmapBitCount == 0 || !Bits || !pBmi || !pBits)
        return 0;
    BITMAPINFO* pInfo = nullptr;
    uint8_t* pRows = nullptr;
    if (!DecompressWindowsDIB(pPDBitmap->BitmapWidth, pPDBitmap->BitmapHeight, pPDBitmap->BitmapBitCount,
                              reinterpret_cast<const tagPDColor*>(ColorTable), ColorTable ? ColorTableSize : 0, Bits,
                              BitsSize, pPDBitmap->BitmapCompression, &pInfo, &pRows))
        return 0;
    // The decoded blocks pass to the caller's pointers here; on the failure returns above, pBmi
    // and pBits keep what they held.
    pBmi->reset(pInfo);
    pBits->reset(pRows);
    return 1;
}

int ConvertCPDBitmaptoBitmap(const CPDBitmap* pCPDBitmap, PDDibPtr* pBmi, PDBitsPtr* pBits)
{
    if (!pCPDBitmap)
        return 0;
    const tagPDBitmap& rec = pCPDBitmap->GetPDBitmapStru();
    // The table of the bit count (three bytes an entry, every count below 24),
    // as far as the bitmap stores it.
    DWORD nTable = rec.BitmapBitCount < 24 ? 3u << rec.BitmapBitCount : 0;
    // An 8-bit bitmap would have 3 << 8 = 768 table bytes; if it stores 300, only 300 (100
    // entries) are read.
    nTable = std::min(nTable, pCPDBitmap->GetColorTableBuffer() ? pCPDBitmap->GetColorTableBufferSize() : 0);
    const DWORD nBits = std::min<DWORD>(rec.BitmapBitsSize, pCPDBitmap->GetBitsBufferSize());
    return ConvertPDBitmaptoBitmap(&rec, nTable ? pCPDBitmap->GetColorTableBuffer() : nullptr, nTable,
                                   pCPDBitmap->GetBitsBuffer(), nBits, pBmi, pBits);
}

PDDibPtr PDBitmaptoWindowsBitmap(const CPDBitmap* pCPDBitmap)
{
    if (!pCPDBitmap)
        return nullptr;
    const tagPDBitmap& rec = pCPDBitmap->GetPDBitmapStru();
    // Both buffers as far as the bitmap stores them, whatever size the record gives its bits.
    const DWORD nTable = pCPDBitmap->GetColorTableBuffer() ? pCPDBitmap->GetColorTableBufferSize() : 0;
    const DWORD nBits = pCPDBitmap->GetBitsBufferSize();
    PDDibPtr pInfo;
    PDBitsPtr pRows;
    if (!ConvertPDBitmaptoBitmap(&rec, pCPDBitmap->GetColorTableBuffer(), nTable, pCPDBitmap->GetBitsBuffer(), nBits,
                                 &pInfo, &pRows))
        return nullptr;
    const BITMAPINFOHEADER& h = pInfo->bmiHeader;
    const size_t nHeader = DibHeaderBytes(pInfo.get());
    const size_t nRows = PDDibSize(h.biBitCount, h.biWidth, h.biHeight);
    // From calloc, because PDDibPtr releases with free, and zeroed, so rows beyond the bytes
    // copied below stay 0.
    PDDibPtr pPacked(static_cast<BITMAPINFO*>(std::calloc(1, nHeader + nRows)));
    if (!pPacked)
        return nullptr;
    std::memcpy(pPacked.get(), pInfo.get(), nHeader);
    std::memcpy(reinterpret_cast<uint8_t*>(pPacked.get()) + nHeader, pRows.get(), std::min<size_t>(nRows, h.biSizeImage));
    return pPacked;
}

PDRegionRecord PDRegiontoWindowsRegion(const CPDRegion* pRegion)
{
    if (!pRegion)
        return nullptr;
    const uint32_t n = (pRegion->GetRectList() ? pRegion->GetRectListBufferSize() / 16 : 0) & 0xFFFF;
    // For two rectangles the block is 32 + 2 * 16 = 64 bytes.
    PDRegionRecord rec(new (std::nothrow) uint8_t[sizeof(RGNDATAHEADER) + 16 * size_t(n)]());
    if (!rec)
        return nullptr;
    RGNDATAHEADER h = {};
    h.dwSize = sizeof(RGNDATAHEADER);
    h.iType = 1;
    h.nCount = n;
    h.nRgnSize = 16 * n;
    // One rectangle (100,200,300,400) makes the bound equal to itself; with no rectangles the
    // inverted start values remain.
    int32_t bound[4] = {10000, 10000, 0, 0};
    const tagPDRect* pRects = pRegion->GetRectList();
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t r[4] = {pRects[i].left, pRects[i].top, pRects[i].right, pRects[i].bottom};
        std::memcpy(rec.get() + sizeof(RGNDATAHEADER) + 16 * size_t(i), r, 16);
        bound[0] = std::min(bound[0], r[0]);
        bound[1] = std::min(bound[1], r[1]);
        bound[2] = std::max(bound[2], r[2]);
        bound[3] = std::max(bound[3], r[3]);
    }
    h.rcBound = {bound[0], bound[1], bound[2], bound[3]};
    // Copied last, since the bound is known only after the loop.
    std::memcpy(rec.get(), &h, sizeof(h));
    return rec;
}

// Its bound is all zero, unlike the record PDRegiontoWindowsRegion makes for a region without
// rectangles.
PDRegionRecord PDEmptyRegionRecord()
{
    PDRegionRecord rec(new (std::nothrow) uint8_t[sizeof(RGNDATAHEADER)]());
    if (rec) {
        RGNDATAHEADER h = {};
        h.dwSize = sizeof(RGNDATAHEADER);
        h.iType = 1;
        std::memcpy(rec.get(), &h, sizeof(h));
    }
    return rec;
}

std::vector<tagTSColorRGB> PDDibColorTable(const BITMAPINFO* pBmi)
{
    std::vector<tagTSColorRGB> table;
    const uint32_t n = pBmi ? DibEntries(pBmi->bmiHeader.biBitCount) : 0;
    table.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        // An RGBQUAD stores blue first, so the channels are picked by name. The DIB must carry its
        // full table, as the loop does not look at the header's colour count.
        const RGBQUAD& q = pBmi->bmiColors[i];
        table.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue});
    }
    return table;
}

bool PDMakeXBrushMaterial(HDC hDC, const CPDBrush* pBrush, PDXBrushMaterial& m)
{
    if (!pBrush || pBrush->GetPDBrushStru().BrushStyle != 5) {
        // A refused style or hatch leaves a null brush and still returns true, so callers must
        // cope with material that has no brush.
        m.brush = PDBrushtoXWindowsTSBrush(pBrush);
        return true;
    }
    // Only the context's own application is asked, with no fallback to the module's: a context
    // given none finds no bitmap, and the result is false. The cast also turns an object that is
    // not a bitmap into null.
    IPDDrawApp* pApp = DvGetDrawApp(hDC);
    const CPDBitmap* pBitmap =
        pApp ? dynamic_cast<CPDBitmap*>(pApp->GetActiveDocObject(pBrush->GetPDBrushStru().BrushPattern.Bitmap))
             : nullptr;
    m.brush = PDBrushAndPDBitmaptoXWindowsTSBrush(pBrush, pBitmap, &m.dib);
    if (!m.dib)
        return false;
    const BITMAPINFOHEADER& h = m.dib->bmiHeader;
    m.width = static_cast<short>(h.biWidth);
    m.height = static_cast<short>(h.biHeight);
    m.bitsPerPixel = static_cast<uint8_t>(h.biBitCount);
    // Points into m.dib, so the bits live exactly as long as that block does.
    m.bits = reinterpret_cast<const uint8_t*>(m.dib.get()) + DibHeaderBytes(m.dib.get());
    m.colorTable = PDDibColorTable(m.dib.get());
    return true;
}
