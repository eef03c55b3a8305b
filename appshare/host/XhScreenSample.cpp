// The host engine's side of screen sampling: sampled blocks as key-frame
// memory blits, the desktop around the shared applications, the client-id
// mask, the caches of the method and the presenter's colour table; and the
// control announcements the presenting session makes for annotation and the
// pointer.
#include "appshare/host/XhAsce.h"

#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/protocol/tshapi/TsSendKeyFrame.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/protocol/tshapi/TsKeyFrameList.h"
#include "appshare/viewer/AsTrace.h"
#include "appshare/viewer/XvImage.h"
#include "appshare/viewer/XvLists.h"
#include "base/OXTrace.h"

namespace appshare {

namespace {

// Sends the presenter's sampled screen and its surroundings to the attendees as key-frame orders.
// An image block is coded first and then drawn with the colour table that fits its depth, while
// desktop areas go out as pattern fills. Cache clears run in a fixed order: buffers, protocol
// cache, flush, then the backing store. The protocol calls depend on m_bTsStarted, and before that
// the requests are dropped without an error.
constexpr char kUnit[] = "XhScreenSample.cpp";
constexpr uint8_t kCmdAnnotateHost = 5;
constexpr uint8_t kCmdAnnotateHostEnd = 6;
constexpr uint16_t kAppListDataType = 5;

}  // namespace

// The protocol layer knows only its own handle. The shared pointer keeps the engine alive for the
// length of the flush, and a handle without an engine is ignored.
void XhTsFlushBuffers(tagTsAsce* pAsce)
{
    if (std::shared_ptr<CXhAsce> engine = XhEngineOf(pAsce))
        engine->FlushOwner();
}

void CXhAsce::FlushOwner()
{
    m_pSession->FlushTShareBuffers();
}

// Both outputs are reset first, so callers may pass uninitialised structures, as
// SendSampleDesktopFill does.
void CXhAsce::DesktopRegionStyle(bool bInvisible, TSBrush& brush, TSColor& colors)
{
    brush = TSBrush{};
    colors = TSColor{};
    if (bInvisible) {
        colors = TSColor{128, 128, 128};
        brush.style = 2;
        brush.hatch = 5;
        brush.color = TSColorRGB{255, 255, 0};
    } else {
        brush.color = TSColorRGB{0, 128, 128};
    }
}

void CXhAsce::HandleScreenSamplePutImage(int, int, tagXRelayPixmapInfo info, int destX, int destY, int srcX, int srcY,
                                         int width, int height, XImage* pImage)
{
    if (!pImage) {
        XTorvaSessionTrace("HandleScreenSamplePutImage image NULL");
        return;
    }
    if (!pImage->data || !m_bTsStarted || info.width == 0 || info.height == 0)
        return;
    // The protocol takes coded blocks only: the sampler's rows are coded
    // here, losslessly for the blocks it announced as flat (depth 8).
    uint16_t bitmapID = info.depth;
    // bitmapID goes in as the block's depth and is passed by address, so the coder can change it.
    // The blit below must use the value as it stands after this call.
    const std::vector<uint8_t> coded = TShCodeScreenBlock(&m_tsAsce, &bitmapID, info.width, info.height,
                                                          reinterpret_cast<const uint8_t*>(pImage->data));
    // An empty result means the block could not be coded. It is left out, because the protocol has
    // no raw form to fall back on.
    if (coded.empty()) {
        XTorvaSessionTrace("HandleScreenSamplePutImage block %u not coded", info.id);
        return;
    }
    // The clip covers the wanted part of the source, while the blit itself is given the full block
    // size.
    const TSRect16 clip{int16_t(srcX), int16_t(srcY), int16_t(width), int16_t(height)};
    // Blocks of up to 8 bits per pixel use the table filled by InitTShare256Colormap; deeper ones
    // get the monochrome table.
    const TSColorRGB* table = info.bitsPerPixel <= 8 ? m_TShare256Colormap : m_TShare256MonochromeColormap;
    TSAPI_NewMemoryBlt(&m_tsAsce, 0, bitmapID, int16_t(destX), int16_t(destY), int16_t(info.width),
                       int16_t(info.height), 0xCC, int16_t(srcX), int16_t(srcY), int32_t(pImage->red_mask),
                       int32_t(pImage->green_mask), int16_t(info.width), int16_t(info.height), info.bitsPerPixel, table,
                       nullptr, coded.data(), 1, &clip, 1, 0, 0, 0);
}

void CXhAsce::SendSampleDesktopFill(bool bInvisible, int x, int y, int width, int height)
{
    if (!m_bTsStarted)
        return;
    TSBrush brush;
    TSColor colors;
    DesktopRegionStyle(bInvisible, brush, colors);
    const TSRect16 desktop{0, 0, int16_t(m_nDesktopWidth), int16_t(m_nDesktopHeight)};
    TSAPI_NewPatternBlt(&m_tsAsce, 0, 0, int16_t(x), int16_t(y), int16_t(width), int16_t(height), 0xF0, colors, colors,
                        &brush, 0, 0, 0, nullptr, nullptr, 1, &desktop, 0);
}

void CXhAsce::HandleScreenSampleClearDesktopRect(int x, int y, int width, int height)
{
    SendSampleDesktopFill(false, x, y, width, height);
}

void CXhAsce::HandleScreenSampleInvisibleDesktopRect(int x, int y, int width, int height)
{
    SendSampleDesktopFill(true, x, y, width, height);
}

void CXhAsce::SetClientIDMask(int offset, uint32_t idMask, uint32_t maskBits)
{
    m_nClientMaskOffset = offset;
    m_dwClientIdMask = idMask;
    m_dwClientMaskBits = maskBits;
}

void CXhAsce::TsClearScreenSampleCache()
{
    XTorvaSessionTrace("TsClearScreenSampleCache");
    ClearTShareBuffers();
    if (m_bTsStarted)
        TSAPI_ClearCache(&m_tsAsce, 0);
    m_pSession->FlushTShareBuffers();
    ResetBStore();
}

void CXhAsce::SwitchToSS()
{
    if (m_bTsStarted)
        TSAPI_ClearCache(&m_tsAsce, 16);
    ResetBStore();
}

// Fills the 256 entries from one of two sources: on displays deeper than 8 bits from the session's
// palette, on shallower ones from the server's default colour map. Without a display, or on a deep
// one without a palette, the entries keep their earlier values.
void CXhAsce::InitTShare256Colormap()
{
    const int screen = m_dpy ? DefaultScreen(m_dpy) : 0;
    tagXPalette* palette = m_pSession->Get256ColorPalette();
    const bool deep = m_dpy && DefaultDepth(m_dpy, screen) > 8;
    for (int i = 0; i < 256; ++i) {
        XColor c{};
        c.pixel = unsigned(i);
        c.flags = DoRed | DoGreen | DoBlue;
        if (deep && palette)
            GetColorRGB(m_dpy, palette, i, &c);
        else if (m_dpy && !deep)
            XQueryColor(m_dpy, DefaultColormap(m_dpy, screen), &c);
        else
            continue;
        m_TShare256Colormap[i] = TSColorRGB{uint8_t(c.red), uint8_t(c.green), uint8_t(c.blue)};
    }
}

void CXhAsce::ResetKeyframeAll()
{
    if (m_bTsStarted)
        TShPResetKeyframeAll(&m_tsAsce);
}

// Alt is released before the user is looked up, so it comes up even when the id is unknown or
// holds no control. InputControl is sent only for a user who really has control.
void CXhAsce::UnshareMouseControlWithUser(uint32_t id)
{
    if (m_bAltFlag) {
        // Alt was left down by the attendee's last key.
        InjectKey(18, false);
        m_bAltFlag = 0;
    }
    CXhUser* user = m_UserMgr.GetUser(id);
    if (user && user->GetRemoteCtrl()) {
        XTorvaSessionTrace("UnshareMouseControlWithUser - user id=%x, name=%s", id,
                           user->GetName() ? user->GetName() : "");
        if (m_bTsStarted)
            TSAPI_InputControl(&m_tsAsce, 1);
    } else {
        XTorvaSessionTrace("UnshareMouseControlWithUser - user id=%x holds no control", id);
    }
}

void CXhAsce::UpdateLocalAppListToRemote(CXTsApplicationList* pTsAppList)
{
    // The assertion only reports; the test below is what keeps a null list from being serialised.
    OX_ASSERT(kUnit, pTsAppList);
    if (!pTsAppList || !m_bTsStarted)
        return;
    CXhWStream stream(4096);
    pTsAppList->SerializeTo(stream);
    // The size is taken after serialising, since the 4096 given to the stream does not tell how
    // much the list filled.
    const uint32_t size = uint32_t(stream.GetBufferSize());
    TSAPI_TransferBinaryData(&m_tsAsce, kAppListDataType, 0, 0, size, size, stream.GetBuffer(), 0);
}

// ShareAnnotation and UnshareAnnotation are a pair: the same control command with a begin or an
// end code.
void CXhAsce::ShareAnnotation()
{
    SendControlCommand(kXhCmdAnnotation, kCmdAnnotateHost, 0);
}

void CXhAsce::UnshareAnnotation()
{
    SendControlCommand(kXhCmdAnnotation, kCmdAnnotateHostEnd, 0);
}

}  // namespace appshare
