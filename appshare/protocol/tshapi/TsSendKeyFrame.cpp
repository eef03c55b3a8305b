// The key-frame stream's senders, the key-frame check and the RAP blit.
#include "appshare/protocol/tshapi/TsSendKeyFrame.h"

#include "appshare/protocol/dlc/Dlc.h"
#include "appshare/protocol/tshapi/TsCachePdu.h"
#include "appshare/protocol/tshapi/TsDibConvert.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsImageEngine.h"
#include "appshare/protocol/tshapi/TsKeyFrameList.h"
#include "appshare/protocol/tshapi/TsKeyFramePdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendCache.h"
#include "appshare/protocol/tshapi/TsSendPdu.h"
#include "base/OXTick.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace appshare {

namespace {

// DLC modes: true colour, 256-colour and 16-colour palettes.
constexpr int kDlcModeTrueColor = 11;
constexpr int kDlcMode256 = 12;
constexpr int kDlcMode16 = 13;
// Bitmaps of this many pixels or fewer go raw.
constexpr uint32_t kRapRawPixels = 32;
// Blocks a RAP blit lists at most.
constexpr int32_t kRapMaxBlocks = 780;
// A key-frame group's fire id is a placeholder until its first block.
constexpr uint32_t kFirePlaceholder = 5000;
// The transparent colour of a RAP blit whose screen image is kept.
constexpr uint32_t kTransColor = 0xFF00FF;
constexpr uint8_t kTrueColorCacheId = 2;
// No cache id: what an out value holds until the bitmap's update writes it.
constexpr uint8_t kCacheIdUnset = 0xFF;

uint32_t (*g_pfnTick)() = nullptr;

// The region of the current screen update, from its first block on.
uint8_t unix_regionIndex = 0;

// The screen rectangle a blit draws into.
TSRect16 BlitRect(int16_t left, int16_t top, int16_t width, int16_t height)
{
    return TSRect16{left, top, int16_t(std::min<int32_t>(int32_t(left) + width, INT16_MAX)),
                    int16_t(std::min<int32_t>(int32_t(top) + height, INT16_MAX))};
}

uint32_t Now()
{
    return g_pfnTick ? g_pfnTick() : GetTickCount();
}

CTShareKeyFramePduList* Entry(int32_t i)
{
    return static_cast<CTShareKeyFramePduList*>(g_GlobalCtrl.m_KeyFramePduList[i]);
}

// Removes the entries whose PDU id was cleared, keeping the others' order.
void DropUnlisted(CTShareArray& list)
{
    for (int32_t i = 0; i < list.GetCount();) {
        CTShareKeyFramePduList* p = Entry(i);
        if (!p || p->GetPduId() == 0) {
            list.RemoveAt(i);
            delete p;
        } else {
            ++i;
        }
    }
}

// The DLC mode and quality of the engine's picture setting.
void DlcSettings(LPTsAsce pAsce, int* pMode, int* pQuality)
{
    switch (pAsce->g_pictureQuality) {
    case 1:
    case 2:
        *pMode = kDlcMode16;
        break;
    case 3:
        *pMode = kDlcMode256;
        break;
    case 4:
        *pQuality = 75;
        break;
    case 9:
        *pQuality = 100;
        break;
    default:
        break;
    }
}

// The engine's DLC mode and quality for pixels of bpp bits: 8-bit pixels at
// least the 256-colour mode, 4-bit ones the 16-colour mode.
void DlcSettingsFor(LPTsAsce pAsce, uint8_t bpp, int* pMode, int* pQuality)
{
    *pMode = kDlcModeTrueColor;
    *pQuality = int(g_GlobalCtrl.m_nDLCQuality);
    DlcSettings(pAsce, pMode, pQuality);
    if (bpp == 8 && *pMode <= kDlcModeTrueColor)
        *pMode = kDlcMode256;
    if (bpp == 4 && *pMode <= kDlcMode256)
        *pMode = kDlcMode16;
}

// The mode and quality the encoder codes pixels of bpp bits in: the engine's
// (DlcSettingsFor), with 256 colours for the 16-colour mode, in which the
// encoder codes nothing.
void EncoderDlcSettings(LPTsAsce pAsce, uint8_t bpp, int* pMode, int* pQuality)
{
    DlcSettingsFor(pAsce, bpp, pMode, pQuality);
    if (*pMode == kDlcMode16)
        *pMode = kDlcMode256;
}

// Forgets the new blocks of a RAP blit that will not go out: the receiver
// never stores them.
void ForgetNewBlocks(LPTsAsce pAsce)
{
    CTShareArray& list = g_GlobalCtrl.m_RAPBlockCacheList;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const auto* b = static_cast<const TSRAPBlockCache*>(list[i]);
        if (b && b->bCached == kTSRAPBlockNew)
            CacheClear(&pAsce->g_localASCEInfo.unifiedCache, int32_t(b->cacheIndex));
    }
    g_GlobalCtrl.ResetRAPBlockCacheList();
}

}  // namespace

void TShPSetKeyFrameClock(uint32_t (*pfnTick)())
{
    g_pfnTick = pfnTick;
}

uint32_t TShareKeyFrameTimer(LPTsAsce pAsce, uint32_t bForceSend)
{
    TShPCheckSendKeyFramePdu(pAsce, bForceSend);
    return 0;
}

void TShPCheckSendKeyFramePdu(LPTsAsce pAsce, uint32_t bForceSend)
{
    const uint32_t now = Now();
    if (!bForceSend && (!g_bKeyFrameUpdated || now - g_GlobalCtrl.s_myKeyFrameLastSendTime < g_GlobalCtrl.m_nKeyFrameTimer))
        return;
    // The check goes ahead: the next unforced one waits the interval again,
    // whether or not this one writes a key frame.
    g_GlobalCtrl.s_myKeyFrameLastSendTime = now;
    CTShareArray& list = g_GlobalCtrl.m_KeyFramePduList;
    // Earlier key frames stay where a block lies before them since the one
    // before: a viewer shows a screen update's blocks at its key frame, and
    // a jump replaying them without it would draw later fills under them.
    bool blockBefore = false;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        CTShareKeyFramePduList* p = Entry(i);
        if (p && p->IsSameasPduType(kTSKindGridBlock))
            blockBefore = true;
        if (p && p->IsSameasPduType(kTSKindKeyFrame)) {
            if (!blockBefore)
                p->SetPduId(0);
            blockBefore = false;
        }
    }
    DropUnlisted(list);
    // Of every run of group markers only the last keeps its id.
    bool markerAfter = false;
    for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
        CTShareKeyFramePduList* p = Entry(i);
        if (p && p->IsSameasPduType(kTSKindGroup)) {
            if (markerAfter)
                p->SetPduId(0);
            markerAfter = true;
        } else {
            markerAfter = false;
        }
    }
    DropUnlisted(list);
    // Every id of the list before equal ones merge; nothing is written
    // without them, without room for all of them or without a work buffer.
    const uint64_t n = uint64_t(2 + CTShareKeyFramePduList::kDependCount) * uint32_t(list.GetCount());
    if (n == 0 || TShGetFreeSendBufferSizeEx(pAsce) < (n + 8) * 4 || (n + 1) * 4 > UINT32_MAX)
        return;
    // The record's tail: its count, then the ids, built in place.
    uint8_t* work = static_cast<uint8_t*>(TShAllocMem(uint32_t((n + 1) * 4)));
    if (!work)
        return;
    uint32_t* ids = reinterpret_cast<uint32_t*>(work + 4);
    uint32_t* at = ids;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const CTShareKeyFramePduList* p = Entry(i);
        *at++ = p->GetPduId();
        *at++ = p->GetDependcachepduId();
        // A block or fill drawn under an earlier region or colour table
        // than the latest needs that one drawn before it.
        for (int d = 0; d < CTShareKeyFramePduList::kDependCount; ++d)
            *at++ = p->GetDepends()[d];
        // The key frame refers to these pixels: keep them from eviction.
        if (p->GetDependcachepduId() && p->GetDependcachepduId() != p->GetPduId())
            CacheSetItemTime(&pAsce->g_localASCEInfo.unifiedCache, p->GetDependcacheIndex());
    }
    std::sort(ids, at, [](uint32_t a, uint32_t b) { return a > b; });
    uint32_t* end = std::unique(ids, at);
    if (end != ids && end[-1] == 0)
        --end;
    const uint32_t count = uint32_t(end - ids);
    TSKeyFrameOrder order{};
    order.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
    if (count > 0xFFFF || TShSendPdu(pAsce, TShBuf::Ex, kTSKeyFrameOrder, order)) {
        TShFreeMem(work);
        return;
    }
    TSWriteWORD(TSWriteWORD(work, 0), uint16_t(count));
    for (uint32_t i = 0; i < count; ++i)
        TSWriteDWORD(work + 4 + 4 * i, ids[i]);
    const uint32_t keyFrameId = TShPGetUniqueGlobalPduID();
    const int32_t sent = TShSendSpecialOption(pAsce, keyFrameId, kTSKindKeyFrame, work, 4 + 4 * count);
    TShFreeMem(work);
    if (!sent) {
        // Listed by the key frames after it (without marking the list
        // changed), where it ends the blocks of the updates before it.
        auto* self = new (std::nothrow) CTShareKeyFramePduList(keyFrameId, kTSKindKeyFrame, 0, 0, 0);
        if (self && !list.Add(self))
            delete self;
    }
    g_bKeyFrameUpdated = 0;
    HandleFlushTShareBuffer(pAsce);
}

uint32_t TSAPI_NewPatternBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                             int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3,
                             TSColor backgroundColor, TSColor foregroundColor, const TSBrush* brush, int16_t, int16_t,
                             uint8_t, const TSColorRGB*, const uint8_t*, int16_t numOfRect, const TSRect16* pRectList,
                             uint8_t extraAction)
{
    TSNewPatternBltOrder o{};
    o.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
    TShSetBlit(&o, applicationID, bitmapID, destLeft, destTop, destWidth, destHeight, rop3);
    o.backgroundColor = backgroundColor;
    o.foregroundColor = foregroundColor;
    if (brush)
        o.brush = *brush;
    o.extraAction = extraAction;
    const bool hatched = o.brush.style == 2;
    const int32_t region = TSAPI_NewUpdateRegion(pAsce, numOfRect, pRectList,
                                                 hatched ? kTSKindBrushFillRegion : kTSKindFillRegion);
    if (region == kTShNotSent)
        return 0;
    o.regionIndex = uint8_t(region);
    if (TShSendPdu(pAsce, TShBuf::Ex, kTSNewPatternBltOrder, o))
        return 0;
    const uint32_t id = TShPGetUniqueGlobalPduID();
    const uint16_t kind = hatched ? kTSKindBrushPatternFill : kTSKindPatternFill;
    const uint8_t refcnt[2] = {0, 0};
    // A hatched brush fills its gaps with the background colour: both kinds
    // cover what is under them unless the operation reads it, and a
    // highlight (extra action 1) always does.
    if (!TShSendSpecialOption(pAsce, id, kind, refcnt, sizeof(refcnt)))
        TShPSet2KeyFrameDrawing(pAsce, id, kind, 0, 0, 0, BlitRect(destLeft, destTop, destWidth, destHeight),
                                numOfRect, pRectList, extraAction == 0 && TShRopIsOpaque(rop3),
                                TShPLatestKeyFramePduId(hatched ? kTSKindBrushFillRegion : kTSKindFillRegion), 0);
    return 0;
}

uint32_t TSAPI_NewMemoryBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                            int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX,
                            int16_t sourceY, int32_t nGridCX, int32_t nGridCY, int16_t, int16_t,
                            uint8_t bitmapBitsPerPixel, const TSColorRGB* colorTable, const uint8_t* org_clrtable,
                            const uint8_t* bitmapData, int16_t numOfRect, const TSRect16* pRectList, uint8_t,
                            uint8_t, uint16_t, uint16_t)
{
    if (destWidth < 0 || destHeight < 0 || !bitmapData)
        return 0;
    const uint8_t bpp = bitmapBitsPerPixel;
    int mode = 0, quality = 0;
    DlcSettingsFor(pAsce, bpp, &mode, &quality);
    // The palette of a palette mode goes in a table of our own: the caller's
    // stays as it was.
    std::vector<TSColorRGB> palette;
    const TSColorRGB* table = colorTable;
    uint32_t colors = 0;
    if (bpp > 8 && (mode == kDlcMode256 || mode == kDlcMode16)) {
        colors = mode == kDlcMode256 ? 256 : 16;
        if (const uint32_t* dlc = DLCGetClrTable(mode)) {
            palette.resize(colors);
            for (uint32_t i = 0; i < colors; ++i)
                palette[i] = TSColorRGB{uint8_t(dlc[i] >> 16), uint8_t(dlc[i] >> 8), uint8_t(dlc[i])};
            table = palette.data();
        }
    }
    TSNewMemoryBltOrder o{};
    if (bpp <= 8)
        colors = 1u << bpp;
    if (bpp <= 8 || mode == kDlcMode256 || mode == kDlcMode16) {
        const int32_t index = TSAPI_NewUpdateColorTable(pAsce, uint16_t(colors), table);
        if (index == kTShNotSent)
            return 0;
        o.colorTableCacheIndex = uint8_t(index);
    }
    if (nGridCX == 0) {
        const int32_t region = TSAPI_NewUpdateRegion(pAsce, numOfRect, pRectList, kTSKindBlockRegion);
        if (region == kTShNotSent)
            return 0;
        unix_regionIndex = uint8_t(region);
        HandleFlushTShareBuffer(pAsce);
    }
    o.regionIndex = unix_regionIndex;
    o.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
    TShSetBlit(&o, applicationID, bitmapID, destLeft, destTop, destWidth, destHeight, rop3);
    o.sourceX = sourceX;
    o.sourceY = sourceY;
    uint8_t* firePos = nullptr;
    if (nGridCX == 0) {
        HandleFlushTShareBuffer(pAsce);
        const uint32_t group = TShPGetUniqueGlobalPduID();
        TSAPI_NewUpdateScreenRect(pAsce, group, group + kFirePlaceholder, &firePos);
        firePos = nullptr;
    }
    const uint16_t screenpos = uint16_t(nGridCY);
    const uint64_t size = TSRowBytes(uint16_t(destWidth), bpp) * uint16_t(destHeight);
    uint32_t total = 0;
    TSAPI_NewUpdateBitmap(pAsce, bitmapID, uint16_t(destWidth), uint16_t(destHeight), bpp, bitmapData,
                          uint32_t(size), table, org_clrtable, &o.bitmapCacheIndex, &o.bitmapCachePduId,
                          &o.bitmapCacheID, uint8_t(g_GlobalCtrl.m_bCachableBitmap), screenpos, &firePos,
                          g_GlobalCtrl.m_bDLCCompress, uint32_t(quality), mode, &total);
    // A block whose bitmap is in no unified slot of the receiver is not drawn.
    if (o.bitmapCacheID != kTSUnifiedCacheId)
        return 0;
    const uint32_t blockId = g_GlobalCtrl.m_bCachableBitmap ? TShPGetUniqueGlobalPduID() : o.bitmapCachePduId;
    if (firePos)
        TSWriteDWORD(firePos, blockId);
    if (TShSendPdu(pAsce, TShBuf::Ex, kTSNewMemoryBltOrder, o))
        return 0;
    // The reference count, the block's PDU id and index, its place.
    uint8_t tail[10];
    TSWriteWORD(TSWriteWORD(TSWriteDWORD(TSWriteWORD(tail, 1), o.bitmapCachePduId), o.bitmapCacheIndex), screenpos);
    if (!TShSendSpecialOption(pAsce, blockId, kTSKindGridBlock, tail, sizeof(tail)))
        TShPSet2KeyFrameDrawing(pAsce, blockId, kTSKindGridBlock, screenpos, o.bitmapCachePduId, o.bitmapCacheIndex,
                                BlitRect(destLeft, destTop, destWidth, destHeight), numOfRect, pRectList,
                                TShRopIsOpaque(rop3), TShPLatestKeyFramePduId(kTSKindBlockRegion),
                                o.colorTableCacheIndex ? TShPLatestKeyFramePduId(kTSKindColorTable) : 0);
    return 0;
}

std::vector<uint8_t> TShCodeScreenBlock(LPTsAsce pAsce, uint16_t* pBitmapID, uint16_t width, uint16_t height,
                                        const uint8_t* rows24)
{
    std::vector<uint8_t> out;
    if (!pAsce || !pBitmapID || !rows24 || width == 0 || height == 0)
        return out;
    const uint64_t stride = TSRowBytes(width, 24);
    const uint32_t size = uint32_t(stride * height);
    // TSAPI_NewMemoryBlt reads the block at its raw size (its digest covers
    // that many bytes): the coded block is padded with zeros up to it.
    auto take = [&out, size](const uint8_t* coded, uint32_t codedSize) {
        out.assign(std::max(size_t(codedSize) + 4, size_t(size)), 0);
        std::memcpy(out.data(), &codedSize, sizeof(codedSize));
        std::memcpy(out.data() + 4, coded, codedSize);
    };
    if (*pBitmapID == 8) {
        uint32_t codedSize = 0;
        if (uint8_t* zipped = ZipCompress(rows24, size, &codedSize)) {
            take(zipped, codedSize);
            TShFreeMem(zipped);
            return out;
        }
        *pBitmapID = 24;
    }
    // The DLC encoder's true-colour mode takes 32-bit pixels only.
    std::vector<uint8_t> pixels32(size_t(width) * height * 4);
    Convert24BitsTo32BitsColor(pixels32.data(), rows24, width, height);
    DLCImageInfo image{sizeof(DLCImageInfo), width, height, uint32_t(width) * 4, 0, pixels32.data()};
    DLCColorInfo color{sizeof(DLCColorInfo), 0, 0, 0, 32, nullptr};
    // In the engine's mode and quality: a palette setting codes the block
    // with the encoder's 256 colours, else true colour.
    int mode = 0, quality = 0;
    EncoderDlcSettings(pAsce, 32, &mode, &quality);
    uint8_t bits = 24;
    uint32_t codedSize = 0;
    uint8_t* coded = DLCCompressEx(mode, &image, &color, quality, int(g_GlobalCtrl.m_bShowLossless),
                                   int(g_GlobalCtrl.m_bShowLossy), &bits, &codedSize);
    if (coded && codedSize)
        take(coded, codedSize);
    DLCFree(coded);
    return out;
}

uint32_t TSAPI_UpdateBitmapRAP(LPTsAsce pAsce, uint16_t, int16_t destLeft, int16_t destTop, uint16_t bitmapWidth,
                               uint16_t bitmapHeight, uint8_t bitmapBitsPerPixel, uint8_t* bitmapData,
                               const TSColorRGB* colorTable, uint8_t* pIndex, uint8_t* pCacheID, uint8_t,
                               uint32_t* pTotalCompressSize, uint32_t cTransColor)
{
    const uint8_t bpp = bitmapBitsPerPixel;
    const uint64_t stride = TSRowBytes(bitmapWidth, bpp);
    uint32_t size = uint32_t(stride * bitmapHeight);
    g_GlobalCtrl.m_SamplingBmpSizeCompressBefore += size;
    if (!bitmapData)
        return 0;
    TS_RAPBlockCache(pAsce, destLeft, destTop, bitmapWidth, bitmapHeight, bitmapData, bpp, cTransColor);
    uint8_t flag = kTSBitmapRaw;
    const uint8_t* sent = bitmapData;
    uint8_t* coded = nullptr;
    uint8_t sentBpp = bpp;
    if (uint32_t(bitmapWidth) * bitmapHeight > kRapRawPixels) {
        DLCImageInfo image{sizeof(DLCImageInfo), bitmapWidth, bitmapHeight, uint32_t(stride), cTransColor,
                           bitmapData};
        DLCColorInfo color{sizeof(DLCColorInfo), 0, 0, 0, bpp, nullptr};
        if (bpp == 16) {
            color.dwRMask = 0x7C00;
            color.dwGMask = 0x03E0;
            color.dwBMask = 0x001F;
        }
        // The encoder reads a table of 0x00RRGGBB entries.
        std::vector<uint32_t> table;
        if (colorTable && bpp >= 1 && bpp <= 8) {
            table.resize(size_t(1) << bpp);
            for (size_t i = 0; i < table.size(); ++i)
                table[i] = uint32_t(colorTable[i].red) << 16 | uint32_t(colorTable[i].green) << 8 |
                           colorTable[i].blue;
            color.pColorTable = table.data();
        }
        int mode = 0, quality = 0;
        EncoderDlcSettings(pAsce, bpp, &mode, &quality);
        uint32_t codedSize = 0;
        coded = DLCCompressEx(mode, &image, &color, quality, int(g_GlobalCtrl.m_bShowLossless),
                              int(g_GlobalCtrl.m_bShowLossy), &sentBpp, &codedSize);
        if (!coded || !codedSize) {
            DLCFree(coded);
            return 0;
        }
        flag = kTSBitmapDlc;
        sent = coded;
        size = codedSize;
    }
    g_GlobalCtrl.m_SamplingBmpSizeCompressAfter += size;
    if (pTotalCompressSize)
        *pTotalCompressSize = size;
    tagCache* pTrueColor = &pAsce->g_localASCEInfo.trueColorBitmapCache;
    CacheSetItem(pTrueColor, nullptr, 0);
    CacheSetItemTime(pTrueColor, 0);
    if (pIndex)
        *pIndex = 0;
    if (pCacheID)
        *pCacheID = kTrueColorCacheId;
    const TSCacheBitmapOrder order =
        TShCacheBitmapOrder(pAsce, kTrueColorCacheId, bitmapWidth, bitmapHeight, sentBpp, size, 0, flag);
    uint32_t result = 0;
    if (!TShMainRoomForBitmap(pAsce, size) ||
        TShSendPdu(pAsce, TShBuf::Main, kTSCacheBitmapOrder, order, {{sent, size}})) {
        TShDebugTrace(pAsce,
                      "  ===>BUFFER ERROR! Can't send out pdu data: commDataSize=%d, bitmapSize(pdu)=%d, "
                      "commBufferSize=%d",
                      int(pAsce->g_commDataSize), int(size + kTShBitmapOrderRoom), int(pAsce->g_commBufferSize));
        ForgetNewBlocks(pAsce);
        CachingResetMD5(pTrueColor);
        TShDebugTrace(pAsce,
                      "  ===>              Can't send out pdu data: reset cache, reset cache list, and return (-1)");
        result = kTShRapNotSent;
    } else if (pAsce->g_pictureQuality == 9) {
        HandleFlushTShareBuffer(pAsce);
    }
    if (coded)
        DLCFree(coded);
    return result;
}

void TS_RAPBlockCache(LPTsAsce pAsce, int32_t destLeft, int32_t destTop, int32_t bitmapWidth, int32_t bitmapHeight,
                      uint8_t* bitmapData, uint8_t bitmapBitsPerPixel, uint32_t cTransColor)
{
    const int32_t bw = g_GlobalCtrl.m_BlockWidth, bh = g_GlobalCtrl.m_BlockHeight;
    const uint32_t bytesPerPixel = (bitmapBitsPerPixel + 7) / 8;
    const int64_t stride = int64_t(TSRowBytes(uint32_t(bitmapWidth), bitmapBitsPerPixel));
    const uint64_t blockRow = uint64_t(bw) * bytesPerPixel;
    if (cTransColor)
        ConvertSourceTransparentColor(cTransColor, bitmapBitsPerPixel, bitmapData, bitmapWidth, bitmapHeight);
    TSRect16 rc{int16_t(destLeft), int16_t(destTop), int16_t(destLeft + bitmapWidth),
                int16_t(destTop + bitmapHeight)};
    const TSRect16 whole = rc;
    // Blocks are cut at whole pixels of whole bytes: rows of fewer bits or
    // of 15 bits list none (the receiver keeps no such blocks).
    if (!g_GlobalCtrl.m_bRAPImageBlockCache || bitmapBitsPerPixel % 8 || !RectSnap2Grid(&rc, bw, bh)) {
        g_GlobalCtrl.ResetRAPBlockCacheList();
        if (g_GlobalCtrl.m_bRAPImageTransparent)
            TransparentPixelReplaced(cTransColor, bitmapBitsPerPixel, bitmapData, &whole, 0);
        return;
    }
    std::vector<TSRect16> strips;
    TShSubtractRect(whole, rc, strips);
    for (const TSRect16& strip : strips)
        TransparentPixelReplaced(cTransColor, bitmapBitsPerPixel, bitmapData, &strip, 0);
    tagCache* pUnified = &pAsce->g_localASCEInfo.unifiedCache;
    // Held blocks are blanked once the whole list stands: a scan cut short
    // sends the bitmap as it was, with no blocks.
    std::vector<uint8_t*> held;
    int32_t count = 0;
    for (int32_t x = rc.left; x + bw <= rc.right; x += bw) {
        for (int32_t y = rc.top; y + bh <= rc.bottom; y += bh) {
            if (++count > kRapMaxBlocks) {
                TShDebugTrace(pAsce, "RAP Cache blocks will bigger than 700, so don't cache any more in this times");
                break;
            }
            uint8_t* p = bitmapData + int64_t(destTop - (y + bh) + bitmapHeight) * stride +
                         int64_t(bytesPerPixel) * (x - destLeft);
            uint8_t digest[20];
            if (!TShDigestRows(p, blockRow, uint32_t(bh), stride, digest)) {
                ForgetNewBlocks(pAsce);
                return;
            }
            int32_t index = 1;
            uint8_t state;
            if (CachingMD5Before(pUnified, uint16_t(bw), uint16_t(bh), digest, &index)) {
                state = kTSRAPBlockCached;
                held.push_back(p);
                ++g_GlobalCtrl.m_SamplingFoundCachedBlocks;
            } else if (TransparentPixelReplaced(cTransColor, bitmapBitsPerPixel, p, nullptr, 1) < 1) {
                state = kTSRAPBlockNew;
                // The pixels stay with the receiver; we keep their digest.
                tagTSBitmapCacheStruct* rec = tagTSBitmapCacheStruct::Alloc(0);
                if (!rec) {
                    TSH_ASSERT("cacheBitmap");
                    TShDebugTrace(pAsce, " TShAllocMem(sizeof(TSBitmapCacheStruct)) FAILED!");
                    ForgetNewBlocks(pAsce);
                    return;
                }
                rec->bitmapWidth = uint16_t(bw);
                rec->bitmapHeight = uint16_t(bh);
                rec->bitmapBitsPerPixel = bitmapBitsPerPixel;
                std::memcpy(rec->arrHashCode, digest, sizeof(digest));
                CachingASP2(pUnified, &rec, &index);
                if (index < 1 || TShSlotRecord<void>(CacheGetItem(pUnified, index)) != rec) {
                    TShFreeMem(rec);
                    continue;
                }
            } else {
                state = kTSRAPBlockTransparent;
            }
            if (!g_GlobalCtrl.AddBlockCache(state, uint32_t(index), uint16_t(x), uint16_t(bw), uint16_t(y),
                                            uint16_t(bh))) {
                if (state == kTSRAPBlockNew)
                    CacheClear(pUnified, index);
                else if (state == kTSRAPBlockCached)
                    held.pop_back();
            }
        }
    }
    for (uint8_t* p : held)
        for (int32_t r = 0; r < bh; ++r)
            std::memset(p + r * stride + 2 * bytesPerPixel, 0, size_t(blockRow - 2 * bytesPerPixel));
}

uint32_t TSAPI_MemoryBltRAP(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                            int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX,
                            int16_t sourceY, TSColor backgroundColor, TSColor foregroundColor, int16_t bitmapWidth,
                            int16_t bitmapHeight, uint8_t bitmapBitsPerPixel, const TSColorRGB* colorTable,
                            uint8_t* bitmapData, int16_t numOfRect, const TSRect16* pRectList,
                            uint8_t cachableBitmap)
{
    const uint8_t bpp = bitmapBitsPerPixel;
    if (!bitmapData || bitmapWidth < 1 || bitmapHeight < 1 ||
        !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32))
        return 0;
    TSMemoryBltOrderRAP rap{};
    TSMemoryBltOrder& o = rap.mBltOdr;
    o.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
    o.applicationID = applicationID;
    o.bitmapID = bitmapID;
    // The colour table of a palette bitmap goes ahead of it.
    if (bpp <= 8) {
        const int32_t table = TSAPI_UpdateColorTable(pAsce, uint16_t(1u << bpp), colorTable);
        if (table < 0)
            return 0;
        o.colorTableCacheIndex = uint8_t(table);
    }
    g_GlobalCtrl.ResetRAPBlockCacheList();
    // The encoder's true-colour mode takes 32-bit pixels only: a bitmap of
    // 32 bits is blanked where it stands, any other in a 32-bit copy.
    const uint8_t sourceBpp = 32;
    std::vector<uint8_t> copy;
    uint8_t* rows = bitmapData;
    if (bpp != sourceBpp) {
        copy = TShTo32BitRows(bitmapData, uint16_t(bitmapWidth), uint16_t(bitmapHeight), bpp, colorTable);
        rows = copy.data();
    }
    rap.cTransColor =
        g_GlobalCtrl.CanTransScreenImage(rows, bitmapWidth, bitmapHeight, sourceBpp) ? kTransColor : 0;
    // Out values the bitmap's update leaves alone when it did not go.
    o.bitmapCacheIndex = kCacheIdUnset;
    o.bitmapCacheID = kCacheIdUnset;
    uint32_t totalSize = 0;
    if (TSAPI_UpdateBitmapRAP(pAsce, bitmapID, destLeft, destTop, uint16_t(bitmapWidth), uint16_t(bitmapHeight),
                              sourceBpp, rows, nullptr, &o.bitmapCacheIndex, &o.bitmapCacheID,
                              cachableBitmap, &totalSize, rap.cTransColor) == kTShRapNotSent)
        return 0;
    // Not coded, or its blocks not all listed: no order may name a bitmap
    // the receiver never got.
    if (o.bitmapCacheID != kTrueColorCacheId) {
        ForgetNewBlocks(pAsce);
        return 0;
    }
    o.destLeft = destLeft;
    o.destTop = destTop;
    o.destWidth = destWidth;
    o.destHeight = destHeight;
    o.rop3 = rop3;
    o.sourceX = sourceX;
    o.sourceY = sourceY;
    const int32_t region = TSAPI_UpdateRegion(pAsce, numOfRect, pRectList);
    const int32_t bg = TSAPI_UpdateColor(pAsce, backgroundColor);
    const int32_t fg = TSAPI_UpdateColor(pAsce, foregroundColor);
    if (region < 0 || bg < 0 || fg < 0) {
        ForgetNewBlocks(pAsce);
        return 0;
    }
    o.regionIndex = uint8_t(region);
    o.backgroundColorIndex = uint8_t(bg);
    o.foregroundColorIndex = uint8_t(fg);
    CTShareArray& list = g_GlobalCtrl.m_RAPBlockCacheList;
    rap.blockCacheCount = uint16_t(list.GetCount());
    std::vector<uint8_t> blocks;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const std::vector<uint8_t> b = TShEncode(*static_cast<const TSRAPBlockCache*>(list[i]));
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    if (TShSendPdu(pAsce, TShBuf::Main, kTSMemoryBltOrderRAP, rap, {{blocks.data(), blocks.size()}}))
        ForgetNewBlocks(pAsce);
    HandleFlushTShareBuffer(pAsce);
    return 0;
}

}  // namespace appshare
