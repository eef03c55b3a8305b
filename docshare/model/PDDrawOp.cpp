// Record bodies of the drawing operations, the resolution of the resources
// they name, and their hand-over to the document primitives.
#include "docshare/model/PDDrawOp.h"

#include "docshare/gdi/x11/PDLegacyDraw.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDRop.h"
#include "docshare/model/PDUtil.h"
#include "docshare/model/PDWbPage.h"

#include <new>

namespace {

// Carries five kinds of drawing record between an archive, a plain struct and the drawing
// primitives. Reading checks that enough bytes are left for the colour form named by the object
// flag, then fills the struct; writing emits the same fields in the same order and stores the
// colour form back in the flag. Drawing turns the ids of the struct into brushes, regions and
// bitmaps of the page. Brushes and regions that were found stay held in the object for later
// draws, while bitmaps are looked up again each time.
void WritePair(CPDArchive& ar, const tagPDPoint16& p)
{
    ar << p.x << p.y;
}

void WritePair(CPDArchive& ar, const tagPDSize16& s)
{
    ar << s.width << s.height;
}

void ReadPair(CPDArchive& ar, tagPDPoint16& p)
{
    ar >> p.x >> p.y;
}

void ReadPair(CPDArchive& ar, tagPDSize16& s)
{
    ar >> s.width >> s.height;
}

// The geometry and colour pair that blits and blends start with; the colour
// pair's form goes to the header flag (writing) or comes from it (reading).
template <typename T>
void WriteFrame(CPDArchive& ar, T& r, CPDIDObject& o)
{
    // This order is the record's layout and has to match ReadFrame: four pairs of 16-bit values,
    // 16 bytes in all, then the colours.
    WritePair(ar, r.Position);
    WritePair(ar, r.Size);
    WritePair(ar, r.OriginalPoint);
    WritePair(ar, r.OriginalSize);
    // The returned flag names the form in which the colours were written; unless it is stored, a
    // reader would take the wrong number of bytes for them.
    o.SetObjectFlag(ar.WriteBackandForeColor(r.BackgroundColor, r.ForegroundColor, o.GetObjectFlag()));
}

// False when the body holds less than the frame and nTail more bytes.
template <typename T>
bool ReadFrame(CPDArchive& ar, T& r, CPDIDObject& o, DWORD nTail)
{
    // The flag must already hold the header's value, since it decides the size of the colours. A
    // blit (nTail 5) with both colours indexed needs 16 + 1 + 5 = 22 bytes, with two full colours
    // 27. Nothing has been read yet when this refuses.
    if (ar.Remaining() < 16 + PDColorPairSize(o.GetObjectFlag()) + nTail)
        return false;
    ReadPair(ar, r.Position);
    ReadPair(ar, r.Size);
    ReadPair(ar, r.OriginalPoint);
    ReadPair(ar, r.OriginalSize);
    ar.ReadBackandForeColor(r.BackgroundColor, r.ForegroundColor, o.GetObjectFlag());
    return true;
}

tagPDPoint Widen(const tagPDPoint16& p)
{
    return {p.x, p.y};
}

tagPDSize Widen(const tagPDSize16& s)
{
    return {s.width, s.height};
}

// Takes the stored 16 bits as unsigned so that large extents survive: a width of 40000 sits in the
// signed field as -25536 and comes back as 40000, where Widen would return the negative value.
tagPDSize WidenUnsigned(const tagPDSize16& s)
{
    return {static_cast<uint16_t>(s.width), static_cast<uint16_t>(s.height)};
}

// The bitmap of a blit or blend, looked up at every draw; null for none or
// when the page has no such bitmap.
CPDBitmap* FindBitmap(DWORD dwBitmap, CPDDocument* pDoc, CPDWbPage* pPage)
{
    if (dwBitmap == PD_NO_OBJECT)
        return nullptr;
    return static_cast<CPDBitmap*>(PDFindPageObject(pDoc, pPage, dwBitmap, PD_OBJ_BITMAP));
}

// The held region, else the page's region of the id, then held.
CPDRegion* ResolveRegion(DWORD dwRegion, CPDRegion*& rpHeld, CPDDocument* pDoc, CPDWbPage* pPage)
{
    // A failed lookup leaves the slot null, so the next draw searches the page again.
    if (!rpHeld)
        rpHeld = static_cast<CPDRegion*>(PDFindPageObject(pDoc, pPage, dwRegion, PD_OBJ_REGION));
    return rpHeld;
}

}  // namespace

CPDIDObject* PDFindPageObject(CPDDocument* pDoc, CPDWbPage* pPage, DWORD dwID, uint16_t nType)
{
    // A given page wins over the document's current one; with neither, the result is null.
    if (!pPage && pDoc)
        pPage = pDoc->GetCurrentPage();
    return pPage ? pPage->GetObjectByIDandType(dwID, nType) : nullptr;
}

// The brush returned may belong to pTemporary, so the caller has to keep that pointer alive until
// the primitive has returned. The Draw methods do this with a local declared ahead of the call.
CPDBrush* PDResolveBrush(DWORD dwBrush, CPDBrush*& rpHeld, std::unique_ptr<CPDBrush>& pTemporary, CPDDocument* pDoc,
                         CPDWbPage* pPage)
{
    if (dwBrush == PD_NO_OBJECT)
        return nullptr;
    if (PDIsLiteralBrush(dwBrush)) {
        // A failed allocation ends as a null brush instead of an exception. The id 0xFE0000FF, for
        // example, comes here and stands for red 255, green 0, blue 0.
        pTemporary.reset(new (std::nothrow) CPDBrush(PDColorFromDWORD(dwBrush)));
        return pTemporary.get();
    }
    if (!rpHeld)
        rpHeld = static_cast<CPDBrush*>(PDFindPageObject(pDoc, pPage, dwBrush, PD_OBJ_BRUSH));
    return rpHeld;
}

// Full colours take three bytes apiece: none indexed gives 6, one indexed 1 + 3 = 4, and two
// indexed colours share a single byte. The length checks build on this, so it has to agree with
// what ReadBackandForeColor consumes.
DWORD PDColorPairSize(uint8_t nFlag)
{
    const bool bBack = (nFlag & PD_CLR_BACK_INDEXED) != 0;
    const bool bFore = (nFlag & PD_CLR_FORE_INDEXED) != 0;
    if (bBack && bFore)
        return 1;
    return bBack || bFore ? 4 : 6;
}

CPDBitmapBlt::CPDBitmapBlt()
{
    SetObjectType(PD_OBJ_BITMAP_BLT);
}

void CPDBitmapBlt::SetPDBitmapBltStru(const tagBitmapBlt& stru)
{
    m_struPDBitmapBlt = stru;
    SetObjectType(PD_OBJ_BITMAP_BLT);
}

// The brush id is present only for raster operations that use a pattern, so the length is tested
// twice: for the frame with the 5 bytes of Rop3 and Bitmap, then for the 4 of Brush. A refusal at
// the second test leaves the fields read so far in the struct.
bool CPDBitmapBlt::ReadCoreData_Early(CPDArchive& ar)
{
    tagBitmapBlt& r = m_struPDBitmapBlt;
    if (!ReadFrame(ar, r, *this, 5))
        return false;
    ar >> r.Rop3 >> r.Bitmap;
    // Without this, a record that has no brush would keep the id of an earlier read or the initial
    // 0, and Draw would look that up.
    r.Brush = PD_NO_OBJECT;
    if (PDIsRop3ReferencePattern(r.Rop3)) {
        if (ar.Remaining() < 4)
            return false;
        ar >> r.Brush;
    }
    return true;
}

bool CPDBitmapBlt::WriteCoreData_Early(CPDArchive& ar)
{
    tagBitmapBlt& r = m_struPDBitmapBlt;
    WriteFrame(ar, r, *this);
    ar << r.Rop3 << r.Bitmap;
    if (PDIsRop3ReferencePattern(r.Rop3))
        ar << r.Brush;
    return true;
}

void CPDBitmapBlt::Draw(PDGraphicContext* pGC, IPDPageContext* pPage)
{
    const tagBitmapBlt& r = m_struPDBitmapBlt;
    std::unique_ptr<CPDBrush> pTemporary;
    CPDBrush* pBrush = PDResolveBrush(r.Brush, m_pCPDBrush, pTemporary, PDModelDoc(m_pPDDocument), PDModelPage(pPage));
    CPDBitmap* pBitmap = nullptr;
    // An id of PD_NO_OBJECT goes on with a null bitmap, but an id that the page cannot supply
    // drops the whole draw.
    if (r.Bitmap != PD_NO_OBJECT) {
        pBitmap = FindBitmap(r.Bitmap, PDModelDoc(m_pPDDocument), PDModelPage(pPage));
        if (!pBitmap)
            return;
    }
    DrawBitmap(pGC, Widen(r.Position), Widen(r.OriginalPoint), WidenUnsigned(r.Size), Widen(r.OriginalSize),
               r.BackgroundColor, r.ForegroundColor, r.Rop3, pBrush, pBitmap);
}

CPDAlphaBlend::CPDAlphaBlend()
{
    SetObjectType(PD_OBJ_ALPHA_BLEND);
}

void CPDAlphaBlend::SetPDAlphaBltStru(const tagAlphaBlt& stru)
{
    m_struPDAlphaBlend = stru;
    SetObjectType(PD_OBJ_ALPHA_BLEND);
}

bool CPDAlphaBlend::ReadCoreData_Early(CPDArchive& ar)
{
    tagAlphaBlt& r = m_struPDAlphaBlend;
    // The tail is three 32-bit values. The brush id is always among them, unlike in a blit.
    if (!ReadFrame(ar, r, *this, 12))
        return false;
    ar >> r.BlendFunc >> r.Bitmap >> r.Brush;
    return true;
}

bool CPDAlphaBlend::WriteCoreData_Early(CPDArchive& ar)
{
    tagAlphaBlt& r = m_struPDAlphaBlend;
    WriteFrame(ar, r, *this);
    ar << r.BlendFunc << r.Bitmap << r.Brush;
    return true;
}

void CPDAlphaBlend::Draw(PDGraphicContext*, IPDPageContext* pPage)
{
    std::unique_ptr<CPDBrush> pTemporary;
    PDResolveBrush(m_struPDAlphaBlend.Brush, m_pCPDBrush, pTemporary, PDModelDoc(m_pPDDocument), PDModelPage(pPage));
    FindBitmap(m_struPDAlphaBlend.Bitmap, PDModelDoc(m_pPDDocument), PDModelPage(pPage));
}

CPDPattern::CPDPattern()
{
    SetObjectType(PD_OBJ_PATTERN);
}

void CPDPattern::SetPDPatternStru(const tagPattern& stru)
{
    m_struPDPattern = stru;
    SetObjectType(PD_OBJ_PATTERN);
}

bool CPDPattern::ReadCoreData_Early(CPDArchive& ar)
{
    tagPattern& r = m_struPDPattern;
    // Two pairs of 4 bytes, the colours, then Rop3 and the brush id: with two full colours 8 + 6 +
    // 5 = 19 bytes.
    if (ar.Remaining() < 8 + PDColorPairSize(GetObjectFlag()) + 5)
        return false;
    ReadPair(ar, r.PatternPosition);
    ReadPair(ar, r.PatternSize);
    ar.ReadBackandForeColor(r.BackgroundColor, r.ForegroundColor, GetObjectFlag());
    ar >> r.Rop3 >> r.Brush;
    return true;
}

bool CPDPattern::WriteCoreData_Early(CPDArchive& ar)
{
    tagPattern& r = m_struPDPattern;
    WritePair(ar, r.PatternPosition);
    WritePair(ar, r.PatternSize);
    SetObjectFlag(ar.WriteBackandForeColor(r.BackgroundColor, r.ForegroundColor, GetObjectFlag()));
    ar << r.Rop3 << r.Brush;
    return true;
}

void CPDPattern::Draw(PDGraphicContext* pGC, IPDPageContext* pPage)
{
    const tagPattern& r = m_struPDPattern;
    std::unique_ptr<CPDBrush> pTemporary;
    CPDBrush* pBrush = PDResolveBrush(r.Brush, m_pCPDBrush, pTemporary, PDModelDoc(m_pPDDocument), PDModelPage(pPage));
    tagPDPoint position = Widen(r.PatternPosition);
    tagPDSize size = Widen(r.PatternSize);
    DrawPattern(pGC, position, size, r.BackgroundColor, r.ForegroundColor, r.Rop3, pBrush);
}

CPDRegionDraw::CPDRegionDraw()
{
    SetObjectType(PD_OBJ_REGION_DRAW);
}

void CPDRegionDraw::SetPDRegionDrawStru(const tagRegionDraw& stru)
{
    m_struPDRegionDraw = stru;
    SetObjectType(PD_OBJ_REGION_DRAW);
}

bool CPDRegionDraw::ReadCoreData_Early(CPDArchive& ar)
{
    tagRegionDraw& r = m_struPDRegionDraw;
    // Mode, width and height make the 5 bytes before the colours, Rop2 and two ids the 9 after
    // them; one indexed colour gives 5 + 4 + 9 = 18.
    if (ar.Remaining() < 5 + PDColorPairSize(GetObjectFlag()) + 9)
        return false;
    ar >> r.DrawMode >> r.Width >> r.Height;
    ar.ReadBackandForeColor(r.BackgroundColor, r.ForegroundColor, GetObjectFlag());
    ar >> r.Rop2 >> r.Brush >> r.Region;
    return true;
}

bool CPDRegionDraw::WriteCoreData_Early(CPDArchive& ar)
{
    tagRegionDraw& r = m_struPDRegionDraw;
    ar << r.DrawMode << r.Width << r.Height;
    SetObjectFlag(ar.WriteBackandForeColor(r.BackgroundColor, r.ForegroundColor, GetObjectFlag()));
    ar << r.Rop2 << r.Brush << r.Region;
    return true;
}

void CPDRegionDraw::Draw(PDGraphicContext* pGC, IPDPageContext* pPage)
{
    const tagRegionDraw& r = m_struPDRegionDraw;
    std::unique_ptr<CPDBrush> pTemporary;
    CPDBrush* pBrush = PDResolveBrush(r.Brush, m_pCPDBrush, pTemporary, PDModelDoc(m_pPDDocument), PDModelPage(pPage));
    CPDRegion* pRegion = ResolveRegion(r.Region, m_pCPDRegion, PDModelDoc(m_pPDDocument), PDModelPage(pPage));
    DrawRegion(pGC, r.DrawMode, r.Width, r.Height, r.BackgroundColor, r.ForegroundColor, r.Rop2, pBrush, pRegion);
}

CPDClip::CPDClip()
{
    SetObjectType(PD_OBJ_CLIP);
}

void CPDClip::SetPDClipStru(const tagPDClip& stru)
{
    m_struPDClip = stru;
    SetObjectType(PD_OBJ_CLIP);
}

bool CPDClip::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < 5)
        return false;
    ar >> m_struPDClip.Action >> m_struPDClip.Region;
    return true;
}

bool CPDClip::WriteCoreData_Early(CPDArchive& ar)
{
    ar << m_struPDClip.Action << m_struPDClip.Region;
    return true;
}

void CPDClip::Draw(PDGraphicContext* pGC, IPDPageContext* pPage)
{
    // The id has three readings: PD_NO_OBJECT passes the remove marker, 0 passes a null region,
    // and any other id passes the region held or found on the page.
    CPDRegion* pRegion = nullptr;
    if (m_struPDClip.Region == PD_NO_OBJECT)
        pRegion = PDClipRemoveMarker();
    else if (m_struPDClip.Region != 0)
        pRegion = ResolveRegion(m_struPDClip.Region, m_pCPDRegion, PDModelDoc(m_pPDDocument), PDModelPage(pPage));
    DrawClip(pGC, m_struPDClip.Action, pRegion);
}
