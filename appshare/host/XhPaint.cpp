// Window painting and backing store: backgrounds, borders and clears as
// pattern fills, copies and moves of windows as screen copies, and the
// areas hidden under mapped windows saved and restored at the viewer.
#include "appshare/host/XhAsce.h"
#include "appshare/host/XhPixmap.h"
#include "appshare/host/XhRecords.h"

#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/common/AsTrace.h"

#include <memory>

namespace appshare {

namespace {

// Background and border styles that carry a colour, and the tiled ones.
constexpr uint8_t kBgStyleColor = 2;
constexpr uint8_t kBgStyleTile = 3;
constexpr uint8_t kBdStyleTile = 0;
constexpr uint8_t kBdStyleColor = 1;
constexpr uint8_t kRopPatCopy = 0xF0;
constexpr uint8_t kRopSrcCopy = 0xCC;

// Desktop save actions.
constexpr uint8_t kSaveArea = 0;
constexpr uint8_t kRestoreToDest = 3;
constexpr uint8_t kRestoreSource = 4;
constexpr uint8_t kReleaseSave = 5;

uint32_t g_dwBStoreID = 0;

bool NonEmpty(const XRelayBox& b)
{
    return b.x2 > b.x1 && b.y2 > b.y1;
}

// The region record as boxes; null for an empty or unreadable one.
std::unique_ptr<XRelayBox[]> ReadRegion(CXhRStream& s, int& n)
{
    n = 0;
    return std::unique_ptr<XRelayBox[]>(CreateXRelayRegionFromStream(s, &n));
}

// The head of a window background or border paint: the visual, the region
// painted, the window's box and the bounds of the region.
struct WindowPaint {
    tagXRelayVisual visual{};
    std::unique_ptr<XRelayBox[]> boxes;
    int n = 0;
    XRelayBox winBox{};
    XRelayBox bound{};
};

// False, with nothing read past the region, for an empty or unreadable one.
bool ReadWindowPaint(CXhRStream& s, WindowPaint& paint)
{
    paint.visual = XhReadVisual(s);
    paint.boxes = ReadRegion(s, paint.n);
    if (!paint.boxes)
        return false;
    XhReadBox(s, paint.winBox);
    CalculateBoundingBox(&paint.bound, paint.boxes.get(), paint.n);
    return true;
}

}  // namespace

int WrapTile(int v, int m)
{
    if (m <= 0)
        return 0;
    const int r = v % m;
    return r < 0 ? r + m : r;
}

uint32_t XhMakeBStoreID()
{
    if (++g_dwBStoreID == 0)
        ++g_dwBStoreID;
    return g_dwBStoreID;
}

void CXhAsce::DispatchDrawingPdu(CXhRStream& rStream, uint16_t pduType, long pduSize)
{
    switch (pduType) {
    case kXrClearDesktopRegion: HandleXRelayDesktopRegionPdu(rStream, false); break;
    case kXrInvisibleDesktopRegion: HandleXRelayDesktopRegionPdu(rStream, true); break;
    case kXrAckShareConnection: HandleXRelayAckShareConnectionPdu(rStream); break;
    case kXrPaintWindowBackground: HandleXRelayPaintWindowBackgroundPdu(rStream, pduType, pduSize); break;
    case kXrPaintWindowBorder: HandleXRelayPaintWindowBorderPdu(rStream, pduType, pduSize); break;
    case kXrClearToBackground: HandleXRelayClearToBackgroundPdu(rStream, pduType, pduSize); break;
    case kXrCopyWindow: HandleXRelayCopyWindowPdu(rStream, pduType, pduSize); break;
    case kXrMoveWindow: HandleXRelayMoveWindowPdu(rStream, pduType, pduSize); break;
    case kXrDestroyWindow: HandleXRelayDestroyWindowPdu(rStream, pduType, pduSize); break;
    case kXrRealizeWindow: HandleXRelayRealizeWindowPdu(rStream, pduType, pduSize); break;
    case kXrUnrealizeWindow: HandleXRelayUnrealizeWindowPdu(rStream, pduType, pduSize); break;
    case kXrSaveDoomedArea: HandleXRelaySaveDoomedAreaPdu(rStream, pduType, pduSize); break;
    case kXrRestoreArea: HandleXRelayRestoreAreaPdu(rStream, pduType, pduSize); break;
    case kXrPolyPoint: HandleXRelayPolyPointPdu(rStream, pduType, pduSize); break;
    case kXrPolylines: HandleXRelayPolylinesPdu(rStream, pduType, pduSize); break;
    case kXrPolySegment: HandleXRelayPolySegmentPdu(rStream, pduType, pduSize); break;
    case kXrPolyRectangle: HandleXRelayPolyRectanglePdu(rStream, pduType, pduSize); break;
    case kXrPolyArc: HandleXRelayPolyArcPdu(rStream, pduType, pduSize); break;
    case kXrFillPolygon: HandleXRelayFillPolygonPdu(rStream, pduType, pduSize); break;
    case kXrPolyFillRect: HandleXRelayPolyFillRectPdu(rStream, pduType, pduSize); break;
    case kXrPolyFillArc: HandleXRelayPolyFillArcPdu(rStream, pduType, pduSize); break;
    case kXrPutImage: HandleXRelayPutImagePdu(rStream, pduType, pduSize); break;
    case kXrCopyPixmapArea: HandleXRelayCopyPixmapAreaPdu(rStream, pduType, pduSize); break;
    case kXrCopyWindowArea: HandleXRelayCopyWindowAreaPdu(rStream, pduType, pduSize); break;
    case kXrCopyPixmapPlane: HandleXRelayCopyPixmapPlanePdu(rStream, pduType, pduSize); break;
    case kXrDgaDrawPixmap: HandleXRelayDgaDrawPixmapPdu(rStream, pduType, pduSize); break;
    case kXrPolyText8: HandleXRelayPolyText8Pdu(rStream, pduType, pduSize); break;
    case kXrImageText8: HandleXRelayImageText8Pdu(rStream, pduType, pduSize); break;
    case kXrPolyText16: HandleXRelayPolyText16Pdu(rStream, pduType, pduSize); break;
    case kXrImageText16: HandleXRelayImageText16Pdu(rStream, pduType, pduSize); break;
    case kXrMouseMove: HandleXRelayMouseMovePdu(rStream, pduType, pduSize); break;
    case kXrMouseCursor: HandleXRelayMouseCursorPdu(rStream, pduType, pduSize); break;
    default: break;  // other types are not the engine's
    }
}

// One handler a packet type; those of a kind share one reader.
void CXhAsce::HandleXRelayPolyPointPdu(CXhRStream& r, uint16_t t, long) { HandleXRelayLinePdu(r, t); }
void CXhAsce::HandleXRelayPutImagePdu(CXhRStream& r, uint16_t t, long) { HandleXRelayImagePdu(r, t); }
void CXhAsce::HandleXRelayCopyPixmapAreaPdu(CXhRStream& r, uint16_t t, long) { HandleXRelayImagePdu(r, t); }
void CXhAsce::HandleXRelayCopyWindowAreaPdu(CXhRStream& r, uint16_t t, long) { HandleXRelayImagePdu(r, t); }
void CXhAsce::HandleXRelayCopyPixmapPlanePdu(CXhRStream& r, uint16_t t, long) { HandleXRelayImagePdu(r, t); }
void CXhAsce::HandleXRelayDgaDrawPixmapPdu(CXhRStream& r, uint16_t t, long) { HandleXRelayImagePdu(r, t); }
void CXhAsce::HandleXRelayPolylinesPdu(CXhRStream& r, uint16_t t, long) { HandleXRelayLinePdu(r, t); }
void CXhAsce::HandleXRelayPolySegmentPdu(CXhRStream& r, uint16_t t, long) { HandleXRelayLinePdu(r, t); }
void CXhAsce::HandleXRelayPolyRectanglePdu(CXhRStream& r, uint16_t t, long) { HandleXRelayLinePdu(r, t); }
void CXhAsce::HandleXRelayPolyArcPdu(CXhRStream& r, uint16_t t, long) { HandleXRelayLinePdu(r, t); }
void CXhAsce::HandleXRelayFillPolygonPdu(CXhRStream& r, uint16_t t, long) { HandleXRelayFillPdu(r, t); }
void CXhAsce::HandleXRelayPolyFillRectPdu(CXhRStream& r, uint16_t t, long) { HandleXRelayFillPdu(r, t); }
void CXhAsce::HandleXRelayPolyFillArcPdu(CXhRStream& r, uint16_t t, long) { HandleXRelayFillPdu(r, t); }
void CXhAsce::HandleXRelayPolyText8Pdu(CXhRStream& r, uint16_t t, long) { HandleXRelayTextPdu(r, t); }
void CXhAsce::HandleXRelayImageText8Pdu(CXhRStream& r, uint16_t t, long) { HandleXRelayTextPdu(r, t); }
void CXhAsce::HandleXRelayPolyText16Pdu(CXhRStream& r, uint16_t t, long) { HandleXRelayTextPdu(r, t); }
void CXhAsce::HandleXRelayImageText16Pdu(CXhRStream& r, uint16_t t, long) { HandleXRelayTextPdu(r, t); }

void CXhAsce::SendSolidFill(int left, int top, int width, int height, TSColorRGB color, const XRelayBox* clip,
                            int nClip)
{
    std::unique_ptr<TSRect16[]> rects(CreateTsRegionFromXRelayBox(clip, nClip));
    if (!rects || !m_bTsStarted)
        return;
    TSBrush brush{};
    brush.color = color;
    const TSColor black{};
    TSAPI_PatternBlt(&m_tsAsce, 0, 0, int16_t(left), int16_t(top), int16_t(width), int16_t(height), kRopPatCopy,
                     black, black, &brush, 0, 0, 0, nullptr, nullptr, int16_t(nClip), rects.get(), 0);
}

bool CXhAsce::ReadTile(CXhRStream& rStream, const tagXRelayVisual& visual, XhTile& tile)
{
    tile.bits = CreateTsBitmapFromStream(rStream, &visual, &tile.info);
    if (!tile.bits) {
        // The extension repaints what could not be drawn.
        RequestXRelayRefreshScreen();
        return false;
    }
    if (tile.info.bitsPerPixel <= 8)
        GetTsColormapFromStream(rStream, m_TShare256Colormap, nullptr);
    return true;
}

void CXhAsce::SendTileFill(int left, int top, int width, int height, const XhTile& tile, const XRelayBox& winBox,
                           const XRelayBox* clip, int nClip)
{
    std::unique_ptr<TSRect16[]> rects(CreateTsRegionFromXRelayBox(clip, nClip));
    if (!rects || !m_bTsStarted)
        return;
    TSBrush brush{};
    brush.style = 4;
    brush.originX = uint8_t(WrapTile(winBox.x1, tile.info.width));
    brush.originY = uint8_t(WrapTile(winBox.y1, tile.info.height));
    const TSColor black{};
    const TSColorRGB* table = tile.info.bitsPerPixel <= 8 ? m_TShare256Colormap : m_TShare256MonochromeColormap;
    TSAPI_PatternBlt(&m_tsAsce, 0, 0, int16_t(left), int16_t(top), int16_t(width), int16_t(height), kRopPatCopy, black,
                     black, &brush, int16_t(tile.info.width), int16_t(tile.info.height), tile.info.bitsPerPixel, table,
                     tile.bits, int16_t(nClip), rects.get(), 0);
}

bool CXhAsce::ReadStyleFill(CXhRStream& rStream, const tagXRelayVisual& visual, uint8_t style, uint8_t tileStyle,
                            uint8_t colorStyle, TSColorRGB& color, XhTile& tile)
{
    if (style == tileStyle)
        return ReadTile(rStream, visual, tile);
    if (style == colorStyle) {
        XhReadI32(rStream);  // the pixel value: the colour record says it
        color = XhReadRGB(rStream);
    }
    return true;
}

void CXhAsce::HandleXRelayPaintWindowBackgroundPdu(CXhRStream& rStream, uint16_t, long)
{
    WindowPaint paint;
    if (!ReadWindowPaint(rStream, paint))
        return;
    const XRelayBox& winBox = paint.winBox;
    XRelayBox& bound = paint.bound;
    IntersectBox(&bound, &bound, &winBox);
    const uint8_t style = XhReadU8(rStream);
    TSColorRGB color{};
    XhTile tile;
    if ((style != kBgStyleColor && style != kBgStyleTile) ||
        !ReadStyleFill(rStream, paint.visual, style, kBgStyleTile, kBgStyleColor, color, tile) || !NonEmpty(bound))
        return;
    if (style == kBgStyleColor) {
        SendSolidFill(bound.x1, bound.y1, bound.x2 - bound.x1, bound.y2 - bound.y1, color, paint.boxes.get(), paint.n);
        return;
    }
    // Whole tiles from the window's corner: the clip list keeps the painting
    // inside the region.
    const int left = winBox.x1 + WrapTile(bound.x1 - winBox.x1, tile.info.width);
    const int top = winBox.y1 + WrapTile(bound.y1 - winBox.y1, tile.info.height);
    SendTileFill(left, top, bound.x2 - left, bound.y2 - top, tile, winBox, paint.boxes.get(), paint.n);
}

void CXhAsce::HandleXRelayPaintWindowBorderPdu(CXhRStream& rStream, uint16_t, long)
{
    WindowPaint paint;
    if (!ReadWindowPaint(rStream, paint))
        return;
    const XRelayBox& bound = paint.bound;
    const uint8_t style = XhReadU8(rStream);
    TSColorRGB color{};
    XhTile tile;
    if (!ReadStyleFill(rStream, paint.visual, style, kBdStyleTile, kBdStyleColor, color, tile) || !NonEmpty(bound))
        return;
    if (style == kBdStyleTile)
        SendTileFill(bound.x1, bound.y1, bound.x2 - bound.x1, bound.y2 - bound.y1, tile, paint.winBox,
                     paint.boxes.get(), paint.n);
    else
        SendSolidFill(bound.x1, bound.y1, bound.x2 - bound.x1, bound.y2 - bound.y1, color, paint.boxes.get(), paint.n);
}

void CXhAsce::HandleXRelayClearToBackgroundPdu(CXhRStream& rStream, uint16_t, long)
{
    const tagXRelayVisual visual = XhReadVisual(rStream);
    const int32_t x = XhReadI32(rStream);
    const int32_t y = XhReadI32(rStream);
    const int32_t width = XhReadI32(rStream);
    const int32_t height = XhReadI32(rStream);
    XRelayBox winBox{};
    XhReadBox(rStream, winBox);
    int n = 0;
    std::unique_ptr<XRelayBox[]> boxes = ReadRegion(rStream, n);
    if (!boxes)
        return;
    const uint8_t style = XhReadU8(rStream);
    TSColorRGB color{};
    XhTile tile;
    if (!ReadStyleFill(rStream, visual, style, kBgStyleTile, kBgStyleColor, color, tile) || width <= 0 || height <= 0)
        return;
    if (style == kBgStyleTile)
        SendTileFill(x, y, width, height, tile, winBox, boxes.get(), n);
    else
        SendSolidFill(x, y, width, height, color, boxes.get(), n);
}

void CXhAsce::HandleXRelayCopyWindowPdu(CXhRStream& rStream, uint16_t, long)
{
    XRelayBox from{}, to{};
    XhReadBox(rStream, from);
    XhReadBox(rStream, to);
    int n = 0;
    std::unique_ptr<XRelayBox[]> boxes = ReadRegion(rStream, n);
    if (!boxes || !m_bTsStarted)
        return;
    std::unique_ptr<TSRect16[]> rects(CreateTsRegionFromXRelayBox(boxes.get(), n));
    if (!rects)
        return;
    TSAPI_ScreenBlt(&m_tsAsce, 0, 0, to.x1, to.y1, int16_t(to.x2 - to.x1), int16_t(to.y2 - to.y1), kRopSrcCopy,
                    from.x1, from.y1, int16_t(n), rects.get());
}

void CXhAsce::HandleXRelayMoveWindowPdu(CXhRStream& rStream, uint16_t, long)
{
    uint32_t winId = 0, refWinId = 0;
    XRelayBox winBox{}, refWinBox{};
    rStream.ReadU32(winId);
    XhReadBox(rStream, winBox);
    const uint8_t refWinType = XhReadU8(rStream);
    rStream.ReadU32(refWinId);
    XhReadBox(rStream, refWinBox);
    const int32_t x = XhReadI32(rStream);
    const int32_t y = XhReadI32(rStream);
    const int32_t kind = XhReadI32(rStream);
    if (kind != XR_VT_MOVE || refWinType != 1 || !m_bTsStarted)
        return;
    const int64_t offsetX = int64_t(x) - (winBox.x1 - refWinBox.x1);
    const int64_t offsetY = int64_t(y) - (winBox.y1 - refWinBox.y1);
    const TSRect16 clip{refWinBox.x1, refWinBox.y1, refWinBox.x2, refWinBox.y2};
    TSAPI_ScreenBlt(&m_tsAsce, 0, 0, int16_t(winBox.x1 + offsetX), int16_t(winBox.y1 + offsetY),
                    int16_t(winBox.x2 - winBox.x1), int16_t(winBox.y2 - winBox.y1), kRopSrcCopy, winBox.x1,
                    winBox.y1, 1, &clip);
}

void CXhAsce::HandleXRelayDestroyWindowPdu(CXhRStream& rStream, uint16_t, long)
{
    uint32_t wid = 0;
    XRelayBox winBox{};
    rStream.ReadU32(wid);
    XhReadBox(rStream, winBox);
    for (int i = m_nBStoreRec - 1; i >= 0; --i)
        if (m_BStoreRec[i].wid == wid)
            RemoveBStoreRec(i);
}

void CXhAsce::HandleXRelayRealizeWindowPdu(CXhRStream&, uint16_t, long) {}

// An unrealized window loses its saved areas as a destroyed one does.
void CXhAsce::HandleXRelayUnrealizeWindowPdu(CXhRStream& rStream, uint16_t pduType, long pduSize)
{
    HandleXRelayDestroyWindowPdu(rStream, pduType, pduSize);
}

void CXhAsce::HandleXRelayPositionWindowPdu(CXhRStream&, uint16_t, long) {}

void CXhAsce::SendDesktopSave(uint8_t action, uint32_t saveID, const XRelayBox& box)
{
    if (m_bTsStarted)
        TSAPI_DesktopSave(&m_tsAsce, 0, 0, action, saveID, box.x1, box.y1, box.x2, box.y2);
}

void CXhAsce::RemoveBStoreRec(int idx)
{
    if (idx < 0 || idx >= m_nBStoreRec)
        return;
    XRelayBox area = m_BStoreRec[idx].saveBox;
    TranslateBox(&area, m_BStoreRec[idx].winBox.x1, m_BStoreRec[idx].winBox.y1);
    SendDesktopSave(kReleaseSave, m_BStoreRec[idx].saveID, area);
    for (int i = idx; i + 1 < m_nBStoreRec; ++i)
        m_BStoreRec[i] = m_BStoreRec[i + 1];
    --m_nBStoreRec;
    m_BStoreRec[m_nBStoreRec].savedRgn.Empty();
}

void CXhAsce::ResetBStore()
{
    for (int i = m_nBStoreRec - 1; i >= 0; --i)
        RemoveBStoreRec(i);
}

void CXhAsce::ClearBStoreList()
{
    for (XhBackStoreRec& rec : m_BStoreRec)
        rec.savedRgn.Empty();
    m_nBStoreRec = 0;
}

void CXhAsce::HandleXRelaySaveDoomedAreaPdu(CXhRStream& rStream, uint16_t, long)
{
    uint32_t wid = 0;
    XRelayBox winBox{};
    rStream.ReadU32(wid);
    XhReadBox(rStream, winBox);
    // Boxes are 16-bit: so is the origin they move by.
    const int16_t xorg = int16_t(XhReadI32(rStream));
    const int16_t yorg = int16_t(XhReadI32(rStream));
    CXhRegion region;
    if (GetRegionFromStream(rStream, region) < 1 || region.IsEmpty())
        return;
    TranslateBox(&winBox, -xorg, -yorg);
    region.Translate(-xorg, -yorg);
    region.IntersectBox(&winBox);
    region.Translate(-winBox.x1, -winBox.y1);

    // A newer save of the same area takes over from the older ones.
    for (int i = m_nBStoreRec - 1; i >= 0; --i) {
        if (m_BStoreRec[i].wid != wid)
            continue;
        m_BStoreRec[i].savedRgn.SubtractRegion(region);
        if (m_BStoreRec[i].savedRgn.IsEmpty())
            RemoveBStoreRec(i);
    }
    if (region.IsEmpty())
        return;
    if (m_nBStoreRec == kMaxBStoreRec)
        RemoveBStoreRec(0);
    XhBackStoreRec& rec = m_BStoreRec[m_nBStoreRec++];
    rec.wid = wid;
    rec.winBox = winBox;
    region.BoundingBox(&rec.saveBox);
    rec.saveID = XhMakeBStoreID();
    rec.savedRgn = region;
    XRelayBox area = rec.saveBox;
    TranslateBox(&area, winBox.x1, winBox.y1);
    SendDesktopSave(kSaveArea, rec.saveID, area);
}

void CXhAsce::HandleRestoreBox(const XhBackStoreRec* pBSRec, const XRelayBox& winBox, const XRelayBox& restoreBox)
{
    XRelayBox source = restoreBox;
    TranslateBox(&source, -pBSRec->saveBox.x1, -pBSRec->saveBox.y1);
    SendDesktopSave(kRestoreSource, pBSRec->saveID, source);
    XRelayBox dest = restoreBox;
    TranslateBox(&dest, winBox.x1, winBox.y1);
    SendDesktopSave(kRestoreToDest, pBSRec->saveID, dest);
}

void CXhAsce::HandleXRelayRestoreAreaPdu(CXhRStream& rStream, uint16_t, long)
{
    uint32_t wid = 0;
    XRelayBox winBox{};
    rStream.ReadU32(wid);
    XhReadBox(rStream, winBox);
    CXhRegion region;
    if (GetRegionFromStream(rStream, region) < 1 || region.IsEmpty())
        return;
    region.IntersectBox(&winBox);
    region.Translate(-winBox.x1, -winBox.y1);
    for (int b = 0; b < region.GetCount(); ++b) {
        const XRelayBox box = *region.GetBox(b);
        for (int i = m_nBStoreRec - 1; i >= 0; --i) {
            XhBackStoreRec& rec = m_BStoreRec[i];
            if (rec.wid != wid)
                continue;
            CXhRegion part = rec.savedRgn;
            part.IntersectBox(&box);
            if (part.IsEmpty())
                continue;
            for (int t = 0; t < part.GetCount(); ++t) {
                const XRelayBox piece = *part.GetBox(t);
                HandleRestoreBox(&rec, winBox, piece);
                rec.savedRgn.SubtractBox(&piece);
            }
            if (rec.savedRgn.IsEmpty())
                RemoveBStoreRec(i);
        }
    }
}

}  // namespace appshare
