// The receive entry with its queue of held-back blocks, the packet splitter,
// the cache-back packet and the peeking walk.
#include "appshare/protocol/tshapi/TsRcvEntry.h"

#include "appshare/protocol/tshapi/TsCachePdu.h"
#include "appshare/protocol/tshapi/TsConnPdu.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvDispatch.h"

#include <new>

namespace appshare {

namespace {

constexpr uint32_t kNoGroup = 0xFFFFFFFF;
constexpr uint32_t kCacheBackAging = 3;
constexpr uint32_t kCachePduSlack = 64;
// Option data with the group's last identifier behind the option head.
constexpr int32_t kTSGroupStartSize = 12;
constexpr int32_t kTSOptionTypeEnd = 6;

void ReleasePending(void* lpv)
{
    delete static_cast<CTSharePendingPduList*>(lpv);
}

CTSharePendingPduList* Entry(const TShReceiveState& s, int32_t i)
{
    return static_cast<CTSharePendingPduList*>(s.m_PendingPduList[i]);
}

// Walks the packets of a block: fn(type, body, bodyLength) answers false to
// stop. A head with a type outside 1 to 199, or a size below the head or
// beyond the block, is traced and ends the walk; a rest of 5 bytes or less
// is ignored. False when fn stopped the walk.
template <class Fn>
bool WalkPackets(const uint8_t* lpData, int32_t nDataLen, Fn fn)
{
    if (!lpData || nDataLen <= 0)
        return true;
    uint32_t dwLeft = uint32_t(nDataLen);
    const uint8_t* p = lpData;
    while (dwLeft > kTSPacketHeadSize) {
        TSDataPacket head;
        head.SerializeFrom(p);
        if (head.packetNumber < kTSFirstPduType || head.packetNumber > kTSLastPduType ||
            head.packetSize < kTSPacketHeadSize || head.packetSize > dwLeft) {
            TShEngineOwner().Trace("Invalid package is receieved. packet#=%d", head.packetNumber);
            return true;
        }
        if (!fn(head.packetNumber, p + kTSPacketHeadSize, int32_t(head.packetSize - kTSPacketHeadSize)))
            return false;
        p += head.packetSize;
        dwLeft -= head.packetSize;
    }
    return true;
}

// The group-end check: unless a group is open, closes what is queued with a
// marker, shows what can be shown and ages what still waits.
int32_t GroupEnd(LPTsAsce pAsce)
{
    TShReceiveState& s = pAsce->g_rcvState;
    if (s.m_dwFirePduID != 0)
        return 0;
    s.m_bMissedOnePduInGroup = 0;
    if (s.m_PendingPduList.GetCount() == 0)
        return 0;
    CTSharePendingPduList* pMarker = new (std::nothrow) CTSharePendingPduList(nullptr, 0, 0, kTSGroupEndMarker);
    if (!pMarker || !s.m_PendingPduList.Add(pMarker)) {
        delete pMarker;
        return 0;
    }
    CheckShowOutGroup(pAsce);
    UpdateShowGroupCounter(&s, 0, s.m_PendingPduList.GetCount() - 1, 1);
    return 0;
}

// Follows the identifiers of the open group (while none was missed).
void TrackGroup(TShReceiveState& s, uint32_t dwPduId, uint16_t wType, const uint8_t* lpOptData, int32_t nOptLen)
{
    if (s.m_bMissedOnePduInGroup)
        return;
    if (wType == kTSOptionGroupStart) {
        if (s.m_dwFirePduID != 0) {
            s.m_bMissedOnePduInGroup = 1;
        } else if (nOptLen == kTSGroupStartSize) {
            s.m_dwFirePduID = TSLoadDWORD(lpOptData + kTSOptionHeadSize);
            s.m_dwNextInGroupPduID = dwPduId + 1;
        }
    } else if (dwPduId == s.m_dwNextInGroupPduID) {
        s.m_dwNextInGroupPduID = dwPduId + 1;
    } else if (wType == kTSOptionReferences) {
        s.m_bMissedOnePduInGroup = 1;
    }
    if (!s.m_bMissedOnePduInGroup && dwPduId == s.m_dwFirePduID)
        s.m_dwFirePduID = 0;
}

// Queues a copy of the block; for option type 0 its cache references are
// looked up and the missing ones asked for.
bool Enqueue(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, const uint8_t* lpOptData, int32_t nOptLen,
             uint32_t dwPduId, uint16_t wType)
{
    TShReceiveState& s = pAsce->g_rcvState;
    CTSharePendingPduList* pEntry = new (std::nothrow)
        CTSharePendingPduList(lpData, nDataLen > 0 ? uint32_t(nDataLen) : 0, dwPduId, wType);
    if (!pEntry || !s.m_PendingPduList.Add(pEntry)) {
        delete pEntry;
        return false;
    }
    if (wType != kTSOptionReferences || nOptLen < kTSOptionHeadSize + kTSOptionReferenceSize)
        return true;
    const uint16_t wCount = TSLoadWORD(lpOptData + kTSOptionTypeEnd);
    for (uint32_t i = 0; i < wCount; ++i) {
        const uint64_t offset = kTSOptionHeadSize + uint64_t(i) * kTSOptionReferenceSize;
        if (offset + kTSOptionReferenceSize > uint64_t(nOptLen))
            break;
        const uint32_t dwCachePduId = TSLoadDWORD(lpOptData + offset);
        const uint16_t wCacheIndex = TSLoadWORD(lpOptData + offset + 4);
        if (dwCachePduId != 0 && dwCachePduId != dwPduId &&
            !CheckRequestCacheExist(pAsce, &s, dwCachePduId, wCacheIndex))
            ++pEntry->m_nCacheRequesting;
        pEntry->m_dwReferenceCachePduId = dwCachePduId;
        pEntry->m_wReferenceCacheIndex = wCacheIndex;
    }
    return true;
}

}  // namespace

TShReceiveState::TShReceiveState()
{
    m_PendingPduList.SetRelease(ReleasePending);
    m_dwFirePduID = 0;
    m_dwNextInGroupPduID = 0;
    m_bMissedOnePduInGroup = 0;
    m_bIsASPPdu = 0;
    m_pCurrentShowPdu = nullptr;
}

TShReceiveState::~TShReceiveState()
{
    m_PendingPduList.ReleaseAll();
}

void TShReceiveState::Initialize()
{
    m_dwFirePduID = 0;
    m_dwNextInGroupPduID = 0;
    m_bMissedOnePduInGroup = 0;
    m_PendingPduList.ReleaseAll();
    m_bIsASPPdu = 0;
    m_pCurrentShowPdu = nullptr;
}

CTSharePendingPduList::CTSharePendingPduList(const uint8_t* lpData, uint32_t dwLength, uint32_t dwPduId,
                                             uint16_t wPduType)
{
    Initialize();
    if (dwLength && lpData) {
        m_pData = static_cast<uint8_t*>(TShAllocMem(dwLength));
        if (m_pData) {
            std::memcpy(m_pData, lpData, dwLength);
            m_dwLength = dwLength;
        }
    }
    m_dwPduId = dwPduId;
    m_wPduType = wPduType;
}

CTSharePendingPduList::~CTSharePendingPduList()
{
    TShFreeMem(m_pData);
}

void CTSharePendingPduList::Initialize()
{
    m_dwPduId = 0;
    m_wPduType = kTSGroupEndMarker;
    m_pData = nullptr;
    m_dwLength = 0;
    m_nCacheRequesting = 0;
    m_dwReferenceCachePduId = 0;
    m_wReferenceCacheIndex = 0;
    m_nShowOutCounter = 0;
}

bool TShPacketsAreWhole(const uint8_t* lpData, int32_t nDataLen)
{
    if (!lpData || nDataLen <= 0)
        return true;
    uint32_t dwWalked = 0;
    WalkPackets(lpData, nDataLen, [&](uint16_t, const uint8_t*, int32_t nBody) {
        dwWalked += uint32_t(nBody) + kTSPacketHeadSize;
        return true;
    });
    // The walk ends early only at an invalid head; a rest of 5 bytes or
    // less is ignored.
    return uint32_t(nDataLen) - dwWalked <= kTSPacketHeadSize;
}

int32_t TShRcvConnectDataCallBack(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, const uint8_t* lpOptData,
                                  int32_t nOptLen)
{
    TShReceiveState& s = pAsce->g_rcvState;
    if (!lpOptData || nOptLen < kTSOptionTypeEnd) {
        s.m_bIsASPPdu = 0;
        return TShRcvConnectDataCallBackX(pAsce, lpData, nDataLen, 0);
    }
    s.m_bIsASPPdu = 1;
    const uint32_t dwPduId = TSLoadDWORD(lpOptData);
    uint16_t wType = TSLoadWORD(lpOptData + 4);
    if (wType == kTSOptionCacheBackAlias) {
        TShDebugTrace(pAsce, " PduType=0xfffe received!! Changed to TS_OPTIONPDUTYPE_CACHEBACK");
        wType = kTSOptionCacheBack;
    }

    if (wType == kTSOptionCacheBack) {
        if (lpData && nDataLen != 0)
            TShRcvConnectDataCallBackX(pAsce, lpData, nDataLen, dwPduId);
        else
            TShDebugTrace(pAsce, "___NOT found TS_OPTIONPDUTYPE_CACHEBACK CPDUID=%d, ___", int(dwPduId));
        const int32_t idx = UpdateWaitingCacheRequesting(pAsce, &s, dwPduId, 0);
        TShDebugTrace(pAsce, "CacheBackPID=%d", int(dwPduId));
        UpdateShowGroupCounter(&s, 0, idx - 1, kCacheBackAging);
        return CheckShowOutGroup(pAsce);
    }

    TrackGroup(s, dwPduId, wType, lpOptData, nOptLen);

    switch (wType) {
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        TShRcvConnectDataCallBackX(pAsce, lpData, nDataLen, dwPduId);
        return 0;
    case kTSOptionDefinesCache:
        TShRcvConnectDataCallBackX(pAsce, lpData, nDataLen, dwPduId);
        UpdateWaitingCacheRequesting(pAsce, &s, dwPduId, 0);
        return 0;
    case 12:
    case 13:
        if (s.m_dwFirePduID == 0 || s.m_dwFirePduID == kNoGroup) {
            s.m_bMissedOnePduInGroup = 0;
            TShRcvConnectDataCallBackX(pAsce, lpData, nDataLen, dwPduId);
            return 1;
        }
        break;
    case kTSOptionKeyFrame:
        s.m_dwFirePduID = 0;
        return GroupEnd(pAsce);
    case kTSOptionGroupStart:
        return GroupEnd(pAsce);
    default:
        break;
    }
    if (!Enqueue(pAsce, lpData, nDataLen, lpOptData, nOptLen, dwPduId, wType))
        return 0;
    // Option data too short for one reference: the block waits for the
    // group end of a later block.
    if (wType == kTSOptionReferences && nOptLen < kTSOptionHeadSize + kTSOptionReferenceSize)
        return 0;
    return GroupEnd(pAsce);
}

int32_t TShRcvConnectDataCallBackX(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID)
{
    WalkPackets(lpData, nDataLen, [&](uint8_t type, const uint8_t* body, int32_t len) {
        TShReceiveDataCallBack(pAsce, type, body, len, dwPduID);
        return true;
    });
    return 0;
}

int32_t CheckShowOutGroup(LPTsAsce pAsce)
{
    TShReceiveState& s = pAsce->g_rcvState;
    CTShareArray& queue = s.m_PendingPduList;
    while (queue.GetCount() > 0) {
        int32_t marker = -1;
        for (int32_t i = 0; i < queue.GetCount();) {
            CTSharePendingPduList* e = Entry(s, i);
            if (!e) {
                queue.RemoveAt(i);
                continue;
            }
            if (e->m_wPduType == kTSGroupEndMarker) {
                marker = i;
                break;
            }
            if (e->m_nCacheRequesting > 0 && e->m_nShowOutCounter <= kTSShowOutPatience) {
                TShDebugTrace(pAsce,
                              "___Show out pending ______[PDUID=%d] [CPDUID=%d, CIDX=%d] totalcount[%d] "
                              "ShowCounter[%d]_______________ ",
                              int(e->m_dwPduId), int(e->m_dwReferenceCachePduId), int(e->m_wReferenceCacheIndex),
                              int(queue.GetCount()), int(e->m_nShowOutCounter));
                return 0;
            }
            ++i;
        }
        if (marker < 0)
            return 0;
        for (int32_t taken = 0; taken <= marker; ++taken) {
            CTSharePendingPduList* e = Entry(s, 0);
            if (e && e->m_wPduType != kTSGroupEndMarker) {
                if (e->m_nCacheRequesting > 0) {
                    TShDebugTrace(pAsce,
                                  "_!!!__ CACHE BACK LOST __[PDUID=%d] <-: [CPDUID=%d, CIDX=%d] "
                                  "ShowCounter[%d]_______________ ",
                                  int(e->m_dwPduId), int(e->m_dwReferenceCachePduId), int(e->m_wReferenceCacheIndex),
                                  int(e->m_nShowOutCounter));
                }
                s.m_pCurrentShowPdu = e;
                TShRcvConnectDataCallBackX(pAsce, e->m_pData, int32_t(e->m_dwLength), e->m_dwPduId);
            }
            queue.RemoveAt(0);
            delete e;
        }
        if (queue.GetCount() == 0) {
            if (pAsce->g_pfnRegCallBack.pfnCreateConsole)
                pAsce->g_pfnRegCallBack.pfnCreateConsole(pAsce, 0, 0);
            return 1;
        }
    }
    return 0;
}

int32_t CheckRequestCacheExist(LPTsAsce pAsce, TShReceiveState* pshareCtrl, uint32_t cachepduid, uint16_t cacheindex)
{
    if (!pAsce || !pshareCtrl)
        return 0;
    for (int32_t i = 0; i < pshareCtrl->m_PendingPduList.GetCount(); ++i) {
        const CTSharePendingPduList* e = Entry(*pshareCtrl, i);
        if (e && e->m_dwReferenceCachePduId == cachepduid)
            return 1;
    }
    if (TShareCheckCacheExist(pAsce, cachepduid, cacheindex))
        return 1;
    if (pAsce->g_pfnRegCallBack.pfnRequestCachePdu)
        pAsce->g_pfnRegCallBack.pfnRequestCachePdu(pAsce, cachepduid, cacheindex);
    return 0;
}

int32_t UpdateWaitingCacheRequesting(LPTsAsce pAsce, TShReceiveState* pshareCtrl, uint32_t pduid, uint16_t)
{
    if (!pAsce || !pshareCtrl)
        return 0;
    int32_t first = -1;
    for (int32_t i = 0; i < pshareCtrl->m_PendingPduList.GetCount(); ++i) {
        CTSharePendingPduList* e = Entry(*pshareCtrl, i);
        if (e && e->m_nCacheRequesting > 0 && e->m_dwReferenceCachePduId == pduid) {
            --e->m_nCacheRequesting;
            if (first < 0)
                first = i;
        }
    }
    return first;
}

void UpdateShowGroupCounter(TShReceiveState* pshareCtrl, int32_t nIdxFrom, int32_t nIdxTo, uint32_t nWeight)
{
    if (!pshareCtrl)
        return;
    for (int32_t i = nIdxFrom < 0 ? 0 : nIdxFrom; i <= nIdxTo && i < pshareCtrl->m_PendingPduList.GetCount(); ++i) {
        CTSharePendingPduList* e = Entry(*pshareCtrl, i);
        if (e && e->m_nCacheRequesting > 0)
            e->m_nShowOutCounter += nWeight;
    }
}

int32_t TShareCheckCacheExist(LPTsAsce pAsce, uint32_t dwCachePduId, uint16_t wCacheIndex)
{
    if (CacheGetItemPduId(&pAsce->g_remoteASCEInfo.unifiedCache, wCacheIndex) == dwCachePduId)
        return 1;
    TShDebugTrace(pAsce, "______________CHECK CACHE FAILED CPDUID=%d, && CIDX=%d,________Request?_____",
                  int(dwCachePduId), int(wCacheIndex));
    return 0;
}

uint32_t TShareGetCachePduData(LPTsAsce pAsce, uint32_t dwPduId, uint16_t wCacheIndex, uint8_t* pRecBuffer,
                               uint32_t bufferlen)
{
    const tagTSBitmapCacheStruct* pItem = TShSlotRecord<const tagTSBitmapCacheStruct>(
        CacheGetItem(&pAsce->g_localASCEInfo.unifiedCache, wCacheIndex));
    if (!pItem || !pRecBuffer || uint64_t(pItem->bitmapSize) + kCachePduSlack > bufferlen)
        return 0;
    TSNewCacheBitmapOrder order{};
    order.shareDataHeader.shareID = pAsce->g_localASCEInfo.shareID;
    order.cacheIndex = wCacheIndex;
    order.pduId = dwPduId;
    order.cacheId = kTSUnifiedCacheId;
    order.bitmapWidth = pItem->bitmapWidth;
    order.bitmapHeight = pItem->bitmapHeight;
    order.bitmapBitsPerPixel = pItem->bitmapBitsPerPixel;
    order.bitmapSize = pItem->bitmapSize;
    order.compressedFlag = pItem->compressedFlag;
    TSDataPacket head{};
    head.packetNumber = kTSNewCacheBitmapOrder;
    head.packetSize = uint32_t(TSDataPacket::GetPDUSize() + order.GetTotalSize());
    TSMemArchive ar(pRecBuffer, bufferlen);
    head.SerializeTo(ar);
    order.SerializeTo(ar);
    ar.SerializeTo(pItem->bitmapData(), pItem->bitmapSize, 0);
    return ar.dwBufferSize;
}

int32_t TShPeekSpecialPDU(ASPeekPDUCallBack PeekPDUCallBack, intptr_t lParam, const uint8_t* lpData,
                          int32_t nDataLen)
{
    const bool bFinished = WalkPackets(lpData, nDataLen, [&](uint8_t type, const uint8_t* body, int32_t len) {
        return EnumPDU(PeekPDUCallBack, lParam, type, body, len) != -1;
    });
    return bFinished ? 0 : -1;
}

int32_t EnumPDU(ASPeekPDUCallBack PeekPDUCallBack, intptr_t lParam, uint8_t type, const uint8_t* lpBody,
                int32_t nBodyLen)
{
    if (!PeekPDUCallBack || !lpBody || nBodyLen <= 0)
        return 0;
    const uint64_t len = uint64_t(nBodyLen);
    intptr_t v[6] = {};
    switch (type) {
    case kTSAscePdu: {
        TSAscePDU pdu;
        if (len < TSAscePDU::GetPDUSize() || (pdu.SerializeFrom(lpBody), pdu.GetTotalSize() > len))
            return 0;
        const uint8_t* pName = lpBody + TSAscePDU::GetPDUSize();
        v[0] = pdu.shareDataHeader.shareID;
        v[1] = pdu.userIdentifyAndAction;
        v[2] = pdu.userNameLength;
        v[3] = reinterpret_cast<intptr_t>(pName);
        v[4] = pdu.capibilityLength;
        v[5] = reinterpret_cast<intptr_t>(pName + pdu.userNameLength);
        break;
    }
    case kTSUpdateLocalInfoPdu: {
        TSUpdateLocalInfoPDU pdu;
        if (len < TSUpdateLocalInfoPDU::GetPDUSize())
            return 0;
        pdu.SerializeFrom(lpBody);
        v[0] = pdu.shareDataHeader.shareID;
        v[1] = pdu.localInfo.sizeDesktop.width;
        v[2] = pdu.localInfo.sizeDesktop.height;
        break;
    }
    case kTSApplicationPdu: {
        TSApplicationPDU pdu;
        if (len < TSApplicationPDU::GetPDUSize() || (pdu.SerializeFrom(lpBody), pdu.action != 0) ||
            pdu.GetTotalSize() > len)
            return 0;
        v[0] = pdu.shareDataHeader.shareID;
        v[1] = pdu.extraInfoLength;
        v[2] = reinterpret_cast<intptr_t>(lpBody + TSApplicationPDU::GetPDUSize());
        break;
    }
    case kTSClearCachePdu: {
        TSClearCachePDU pdu;
        if (len < TSClearCachePDU::GetPDUSize())
            return 0;
        pdu.SerializeFrom(lpBody);
        v[0] = pdu.shareDataHeader.shareID;
        v[1] = pdu.action;
        break;
    }
    default:
        return 0;
    }
    return PeekPDUCallBack(type, v[0], v[1], v[2], v[3], v[4], v[5], lParam) ? 0 : -1;
}

}  // namespace appshare
