// Image orders: put image, copies of pixmap and window areas, copies of one
// bit plane and direct-access pixmaps as memory and screen blits, and the
// screen sampler's changed blocks as blocks of the key-frame stream.
#include "appshare/host/XhAsce.h"
#include "appshare/host/XhLine.h"
#include "appshare/host/XhPixmap.h"
#include "appshare/protocol/tshapi/TsSendKeyFrame.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/common/AsTrace.h"

#include <memory>

namespace appshare {

namespace {

constexpr uint8_t kGXxor = 6;
constexpr uint8_t kRopSrcCopy = 0xCC;
constexpr int32_t kXYBitmap = 0;

}  // namespace

void CXhAsce::HandleXRelayImagePdu(CXhRStream& rStream, uint16_t pduType)
{
    if (pduType != kXrPutImage && pduType != kXrDgaDrawPixmap)
        XhReadU8(rStream);  // the source kind
    XhOrderClip order;
    if (!XhReadOrderClip(rStream, order) || !m_bTsStarted)
        return;
    const tagXRelayVisual& visual = order.visual;
    const int nClip = order.count;
    const TSRect16* clip = order.rects.get();
    tagXRelayGCPixmap gc;
    if (!GetXRelayGCPixmapFromStream(rStream, &gc)) {
        XTorvaSessionTrace("Image GC names no entry, image dropped");
        return;
    }
    XRelayBox winBox{};
    XhReadBox(rStream, winBox);
    if (pduType == kXrCopyWindowArea)
        XhReadBox(rStream, winBox);
    const int32_t format = pduType == kXrPutImage ? XhReadI32(rStream) : -1;
    const int32_t srcX = XhReadI32(rStream), srcY = XhReadI32(rStream);
    const int32_t width = XhReadI32(rStream), height = XhReadI32(rStream);
    const int32_t destX = XhReadI32(rStream), destY = XhReadI32(rStream);
    const int16_t nRects = int16_t(nClip);

    if (pduType == kXrCopyWindowArea) {
        TSAPI_ScreenBlt(&m_tsAsce, 0, 0, int16_t(destX), int16_t(destY), int16_t(width), int16_t(height),
                        TShareRop3FromXRelayImageRop(gc.rop), int16_t(srcX), int16_t(srcY), nRects, clip);
        return;
    }

    tagXRelayPixmapInfo info;
    if (pduType == kXrCopyPixmapPlane) {
        uint32_t bitPlane = 0;
        rStream.ReadU32(bitPlane);
        const uint8_t* bits = CreateTs1BitBitmapFromPixmapStream(rStream, &visual, bitPlane, &info);
        if (!bits)
            return;
        // An 8-plane XOR with pixel 0 shows as black.
        const bool xorZero = visual.nplanes == 8 && gc.rop == kGXxor;
        const TSColor bg = xorZero && gc.fgPixel == 0 ? TSColor{} : XhToColor(gc.fgColor);
        const TSColor fg = xorZero && gc.bgPixel == 0 ? TSColor{} : XhToColor(gc.bgColor);
        TSAPI_MemoryBlt(&m_tsAsce, 0, 0, int16_t(destX), int16_t(destY), int16_t(width), int16_t(height),
                        TShareRop3FromXRelayImageRop(gc.rop), int16_t(srcX), int16_t(srcY), bg, fg,
                        int16_t(info.width), int16_t(info.height), 1, m_TShare256MonochromeColormap, bits, nRects,
                        clip, 1);
        return;
    }

    const uint8_t* bits = pduType == kXrPutImage ? CreateTsImageFromStream(rStream, &visual, &info)
                                                 : CreateTsBitmapFromStream(rStream, &visual, &info);
    if (!bits) {
        if (pduType != kXrPutImage)
            RequestXRelayRefreshScreen();
        return;
    }
    if (info.bitsPerPixel <= 8)
        GetTsColormapFromStream(rStream, m_TShare256Colormap, nullptr);
    const uint8_t rop3 = pduType == kXrDgaDrawPixmap ? kRopSrcCopy : TShareRop3FromXRelayImageRop(gc.rop);
    TSColor bg = XhToColor(gc.bgColor), fg = XhToColor(gc.fgColor);
    uint8_t bpp = info.bitsPerPixel;
    const TSColorRGB* table = info.bitsPerPixel <= 8 ? m_TShare256Colormap : nullptr;
    if (pduType == kXrPutImage) {
        if (format == kXYBitmap) {
            bg = XhToColor(gc.fgColor);
            fg = XhToColor(gc.bgColor);
            bpp = 1;
            m_TShare256Colormap[0] = gc.fgColor;
            m_TShare256Colormap[1] = gc.bgColor;
            table = m_TShare256Colormap;
        } else if (!table) {
            table = m_TShare256MonochromeColormap;
        }
    }
    TSAPI_MemoryBlt(&m_tsAsce, 0, 0, int16_t(destX), int16_t(destY), int16_t(width), int16_t(height), rop3,
                    int16_t(srcX), int16_t(srcY), bg, fg, int16_t(info.width), int16_t(info.height), bpp, table, bits,
                    nRects, clip, pduType == kXrDgaDrawPixmap ? 0 : 1);
}

void CXhAsce::HandleScreenSamplePutImage(int, int, tagXRelayPixmapInfo xPixmapInfo, int destX, int destY, int srcX,
                                         int srcY, int width, int height, XImage* pImage)
{
    if (!pImage) {
        XTorvaSessionTrace("HandleScreenSamplePutImage image NULL");
        return;
    }
    if (!pImage->data || !m_bTsStarted || xPixmapInfo.width == 0 || xPixmapInfo.height == 0)
        return;
    // The key-frame stream takes coded blocks only; the sampler hands over
    // its raw rows, coded here losslessly for the blocks it announced as
    // flat (depth 8), else through DLC.
    uint16_t bitmapID = xPixmapInfo.depth;
    const std::vector<uint8_t> coded = TShCodeScreenBlock(&m_tsAsce, &bitmapID, xPixmapInfo.width, xPixmapInfo.height,
                                                          reinterpret_cast<const uint8_t*>(pImage->data));
    if (coded.empty()) {
        XTorvaSessionTrace("HandleScreenSamplePutImage block %u not coded", xPixmapInfo.id);
        return;
    }
    const TSRect16 clip{int16_t(srcX), int16_t(srcY), int16_t(width), int16_t(height)};
    const TSColorRGB* table = xPixmapInfo.bitsPerPixel <= 8 ? m_TShare256Colormap : m_TShare256MonochromeColormap;
    TSAPI_NewMemoryBlt(&m_tsAsce, 0, bitmapID, int16_t(destX), int16_t(destY), int16_t(xPixmapInfo.width),
                       int16_t(xPixmapInfo.height), kRopSrcCopy, int16_t(srcX), int16_t(srcY),
                       int32_t(pImage->red_mask), int32_t(pImage->green_mask), int16_t(xPixmapInfo.width),
                       int16_t(xPixmapInfo.height), xPixmapInfo.bitsPerPixel, table, nullptr, coded.data(), 1, &clip,
                       1, 0, 0, 0);
}

}  // namespace appshare
