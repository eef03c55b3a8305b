// Receiving the cache orders: each fills one slot of the remote caches,
// growing the cache when the slot lies beyond it. Nothing is drawn or
// decoded here; a bitmap is kept as it travelled.
#include "appshare/protocol/tshapi/TsCachePdu.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsRcvDispatch.h"
#include "appshare/protocol/tshapi/TsRcvRead.h"

namespace appshare {

namespace {

constexpr uint8_t kMaxBitsPerPixel = 32;

// Stores a record the cache is to own; when the slot cannot be had the
// record is freed. True when stored.
bool StoreRecord(tagCache* pCache, void* pRecord, int32_t index)
{
    if (CacheSetItem(pCache, &pRecord, index))
        return true;
    TShFreeMem(pRecord);
    return false;
}

// Empties a slot whose new record could not be made, so that later orders
// find no item rather than a stale one.
void ReleaseSlot(tagCache* pCache, int32_t index)
{
    CacheSetItem(pCache, nullptr, index);
}

// The first order that names a share while none is known starts the
// remote share: its identifier is adopted and the owner clears its caches.
void AdoptRemoteShare(LPTsAsce pAsce, uint32_t shareID)
{
    if (pAsce->g_remoteASCEInfo.shareID != 0)
        return;
    pAsce->g_remoteASCEInfo.shareID = shareID;
    if (pAsce->g_pfnRegCallBack.pfnClearCache)
        pAsce->g_pfnRegCallBack.pfnClearCache(pAsce, 0);
}

// Copies count 16-bit little-endian values.
template <class T>
void ReadWords(const uint8_t* p, T* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        out[i] = T(TSLoadWORD(p + 2 * i));
}

// Types 39 and 40: traced drops; the face-name cache keeps its old name
// when no record can be made.
void ReceiveString(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, tagCache tagTShASCEInfo::*pCache,
                   const char* lpszInvalid, bool bReleaseOnFailure)
{
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(pAsce, 0);
    if (!pRemote)
        return;
    TSUpdateStringPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !TSWhole(pdu, nDataLen)) {
        TShDebugTrace(pAsce, "%s", lpszInvalid);
        return;
    }
    tagCache* pTarget = &(pRemote->*pCache);
    tagTSStringCacheStruct* pRecord = tagTSStringCacheStruct::Alloc(pdu.numOfChars);
    if (!pRecord) {
        TSH_ASSERT("stringCache");
        if (bReleaseOnFailure)
            ReleaseSlot(pTarget, pdu.cacheIndex);
        return;
    }
    ReadWords(lpData + TSUpdateStringPDU::GetPDUSize(), pRecord->string(), pdu.numOfChars);
    StoreRecord(pTarget, pRecord, pdu.cacheIndex);
}

// Types 36 and 37.
template <class Pdu>
void ReceivePointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, tagCache tagTShASCEInfo::*pCache,
                    const char* lpszInvalid)
{
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(pAsce, 0);
    if (!pRemote)
        return;
    Pdu pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !TSWhole(pdu, nDataLen)) {
        if (lpszInvalid)
            TShDebugTrace(pAsce, "%s", lpszInvalid);
        return;
    }
    const uint32_t dwBytes = uint32_t(pdu.GetAndSize() + pdu.GetXorSize());
    tagTSPointerCacheStruct* pRecord = tagTSPointerCacheStruct::Alloc(dwBytes);
    if (!pRecord) {
        TSH_ASSERT("pointerCache");
        ReleaseSlot(&(pRemote->*pCache), pdu.cacheIndex);
        return;
    }
    pRecord->hotSpot = pdu.hotSpot;
    pRecord->width = pdu.width;
    pRecord->height = pdu.height;
    std::memcpy(pRecord->pointerData(), lpData + Pdu::GetPDUSize(), dwBytes);
    StoreRecord(&(pRemote->*pCache), pRecord, pdu.cacheIndex);
}

// Types 32, 33 and 34: the item is stored by value.
template <class Pdu>
void ReceiveValue(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, tagCache tagTShASCEInfo::*pCache)
{
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(pAsce, 0);
    Pdu pdu;
    if (!pRemote || !TSReadFixed(pAsce, lpData, nDataLen, &pdu))
        return;
    CacheSetItem(&(pRemote->*pCache), &pdu.item, pdu.cacheIndex);
}

}  // namespace

int32_t TShRcvUpdateRegionOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSUpdateRegionOrder pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !TSWhole(pdu, nDataLen)) {
        TShDebugTrace(pAsce, "TS_UPDATEREGION_ORDER_PDU Invalid Pdu");
        return 0;
    }
    AdoptRemoteShare(pAsce, pdu.shareDataHeader.shareID);
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(pAsce, pdu.shareDataHeader.shareID);
    if (!pRemote)
        return 0;
    tagTSRegionCacheStruct* pRecord = tagTSRegionCacheStruct::Alloc(pdu.numOfRect);
    if (!pRecord) {
        TSH_ASSERT("lpRgn");
        ReleaseSlot(&pRemote->regionCache, pdu.regionIndex);
        return 0;
    }
    const uint8_t* p = lpData + TSUpdateRegionOrder::GetPDUSize();
    for (int16_t i = 0; i < pdu.numOfRect; ++i)
        pRecord->rectList()[i].SerializeFrom(p + i * TSRect16::GetPDUSize());
    StoreRecord(&pRemote->regionCache, pRecord, pdu.regionIndex);
    return 0;
}

int32_t TShRcvCacheBitmapOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(pAsce, 0);
    TSCacheBitmapOrder pdu;
    if (!pRemote || !TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !TSWhole(pdu, nDataLen))
        return 0;
    if (pdu.bitmapBitsPerPixel > kMaxBitsPerPixel) {
        TShDebugTrace(pAsce, "TS_UPDATEBITMAP_ORDER_PDU invalid BPS");
        return 0;
    }
    tagCache* pCache = TShBitmapCacheById(pRemote, pdu.cacheId);
    tagTSBitmapCacheStruct* pRecord = tagTSBitmapCacheStruct::Alloc(pdu.bitmapSize);
    if (!pRecord) {
        TSH_ASSERT("bitmapCache");
        if (pCache)
            ReleaseSlot(pCache, pdu.cacheIndex);
        else
            TSH_ASSERT("0");
        return 0;
    }
    if (!pCache) {
        TSH_ASSERT("0");
        TShFreeMem(pRecord);
        return 0;
    }
    pRecord->bitmapWidth = pdu.bitmapWidth;
    pRecord->bitmapHeight = pdu.bitmapHeight;
    pRecord->bitmapBitsPerPixel = pdu.bitmapBitsPerPixel;
    pRecord->compressedFlag = pdu.compressedFlag;
    std::memcpy(pRecord->bitmapData(), lpData + TSCacheBitmapOrder::GetPDUSize(), pdu.bitmapSize);
    StoreRecord(pCache, pRecord, pdu.cacheIndex);
    return 0;
}

int32_t TShRcvCacheBrushOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveValue<TSCacheBrushOrder>(pAsce, lpData, nDataLen, &tagTShASCEInfo::brushCache);
    return 0;
}

int32_t TShRcvCachePenOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveValue<TSCachePenOrder>(pAsce, lpData, nDataLen, &tagTShASCEInfo::penCache);
    return 0;
}

int32_t TShRcvCacheColorOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveValue<TSCacheColorOrder>(pAsce, lpData, nDataLen, &tagTShASCEInfo::colorCache);
    return 0;
}

int32_t TShRcvCacheColorTableOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(pAsce, 0);
    TSCacheColorTableOrder pdu;
    if (!pRemote || !TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !TSWhole(pdu, nDataLen))
        return 0;
    tagTSColorTableCacheStruct* pRecord = tagTSColorTableCacheStruct::Alloc(pdu.numOfColors);
    if (!pRecord) {
        TSH_ASSERT("colorTableCache");
        ReleaseSlot(&pRemote->colorTableCache, pdu.cacheIndex);
        return 0;
    }
    const uint8_t* p = lpData + TSCacheColorTableOrder::GetPDUSize();
    for (uint16_t i = 0; i < pdu.numOfColors; ++i)
        pRecord->colorTable()[i].SerializeFrom(p + i * TSColorRGB::GetPDUSize());
    StoreRecord(&pRemote->colorTableCache, pRecord, pdu.cacheIndex);
    return 0;
}

int32_t TShRcvUpdateMonoPointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceivePointer<TSUpdateMonoPointerPDU>(pAsce, lpData, nDataLen, &tagTShASCEInfo::monoPointerCache,
                                           "TS_UPDATEMONOPOINTER_ORDER_PDU Invalid Pdu");
    return 0;
}

int32_t TShRcvUpdateColorPointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceivePointer<TSUpdateColorPointerPDU>(pAsce, lpData, nDataLen, &tagTShASCEInfo::colorPointerCache, nullptr);
    return 0;
}

int32_t TShRcvUpdateFont(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSUpdateFontPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu)) {
        TShDebugTrace(pAsce, "TS_UPDATEFONT_PDU Invalid Pdu");
        return 0;
    }
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(pAsce, pdu.shareDataHeader.shareID);
    if (!pRemote)
        return 0;
    uint8_t slot[kTSFontItemSize];
    pdu.font.Store(slot);
    CacheSetItem(&pRemote->fontCache, slot, pdu.fontIndex);
    return 0;
}

int32_t TShRcvUpdateString(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveString(pAsce, lpData, nDataLen, &tagTShASCEInfo::stringCache, "TS_UPDATESTRING_PDU Invalid Pdu", true);
    return 0;
}

int32_t TShRcvUpdateFontFaceName(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveString(pAsce, lpData, nDataLen, &tagTShASCEInfo::fontFaceNameCache,
                  "TS_UPDATEFONTFACENAME_PDU Invalid Pdu", false);
    return 0;
}

int32_t TShRcvUpdateDeltaX(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(pAsce, 0);
    TSUpdateDeltaXPDU pdu;
    if (!pRemote || !TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !TSWhole(pdu, nDataLen))
        return 0;
    tagTSDeltaXCacheStruct* pRecord = tagTSDeltaXCacheStruct::Alloc(pdu.numOfDeltaX);
    if (!pRecord) {
        TSH_ASSERT("deltaXCache");
        ReleaseSlot(&pRemote->deltaXCache, pdu.deltaXIndex);
        return 0;
    }
    ReadWords(lpData + TSUpdateDeltaXPDU::GetPDUSize(), pRecord->deltaXList(), pdu.numOfDeltaX);
    StoreRecord(&pRemote->deltaXCache, pRecord, pdu.deltaXIndex);
    return 0;
}

void TShRcvNewCacheBitmapOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSNewCacheBitmapOrder pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu))
        return;
    AdoptRemoteShare(pAsce, pdu.shareDataHeader.shareID);
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(pAsce, pdu.shareDataHeader.shareID);
    if (!pRemote || !TSWhole(pdu, nDataLen))
        return;
    if (pdu.bitmapBitsPerPixel > kMaxBitsPerPixel) {
        TShDebugTrace(pAsce, "TS_UPDATECACHE_NEWPDU invalid BPS");
        return;
    }
    tagCache* pCache = &pRemote->unifiedCache;
    tagTSBitmapCacheStruct* pRecord = tagTSBitmapCacheStruct::Alloc(pdu.bitmapSize);
    if (!pRecord) {
        TSH_ASSERT("bitmapCache");
        ReleaseSlot(pCache, pdu.cacheIndex);
        CacheSetItemPduId(pCache, pdu.cacheIndex, 0);
        return;
    }
    pRecord->bitmapWidth = pdu.bitmapWidth;
    pRecord->bitmapHeight = pdu.bitmapHeight;
    pRecord->bitmapBitsPerPixel = pdu.bitmapBitsPerPixel;
    pRecord->compressedFlag = pdu.compressedFlag;
    std::memcpy(pRecord->bitmapData(), lpData + TSNewCacheBitmapOrder::GetPDUSize(), pdu.bitmapSize);
    if (StoreRecord(pCache, pRecord, pdu.cacheIndex))
        CacheSetItemPduId(pCache, pdu.cacheIndex, pdu.pduId);
}

}  // namespace appshare
