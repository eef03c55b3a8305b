// Receiving the connection PDUs (join, desktop size and monitors, hosted
// applications, windows, clear cache, capabilities, the pointer) and the
// input events. These handlers also decide when a peer becomes known: the
// first desktop size, a join that asks for it, or a clear cache of action 0
// or 8 makes the PDU's share identifier the remote one.
#include "appshare/protocol/tshapi/TsConnPdu.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsInputPdu.h"
#include "appshare/protocol/tshapi/TsRcvOrder.h"
#include "appshare/protocol/tshapi/TsRcvRead.h"
#include "appshare/protocol/tshapi/TsSendConn.h"

#include <cstring>
#include <vector>

namespace appshare {

namespace {

// Join actions.
constexpr uint8_t kJoinAsk = 2;
constexpr uint8_t kJoinAnswered = 4;
constexpr uint8_t kJoinAdopt = 16;
constexpr uint8_t kJoinAnswer = 14;
// g_userIdentify: this side takes no joins.
constexpr uint8_t kIgnoreJoins = 32;
// Monitors a type-3 PDU may describe.
constexpr uint32_t kMaxMonitors = 16;

tagTShASCEInfo& Remote(LPTsAsce pAsce)
{
    return pAsce->g_remoteASCEInfo;
}

bool PeerKnown(LPTsAsce pAsce)
{
    return Remote(pAsce).shareID != 0;
}

// The first desktop description makes its sender the peer and empties the
// caches (the owner's clear-cache callback with action 0).
void AdoptOnDesktop(LPTsAsce pAsce, uint32_t shareID)
{
    if (PeerKnown(pAsce))
        return;
    Remote(pAsce).shareID = shareID;
    if (pAsce->g_pfnRegCallBack.pfnClearCache)
        pAsce->g_pfnRegCallBack.pfnClearCache(pAsce, 0);
}

uint8_t* Body(const uint8_t* lpData, uint32_t offset)
{
    return const_cast<uint8_t*>(lpData) + offset;
}

// Types 26 and 27: a shape of the peer's pointer cache.
template <class Lookup, class Call>
void ReceiveCachedPointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint8_t kind, uint8_t xorBits,
                          Lookup lookup, Call call)
{
    TSMonoPointerPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !PeerKnown(pAsce))
        return;
    tagTSPointerCacheStruct* shape = lookup(&Remote(pAsce), pdu.cacheIndex);
    if (!shape)
        return;
    // The masks the callback reads must be in the shape; a shape short of
    // them is dropped and changes nothing.
    const uint64_t andSize = TSRowBytes(shape->width, 1) * shape->height;
    if (andSize + TSRowBytes(shape->width, xorBits) * shape->height > shape->pointerDataSize)
        return;
    Remote(pAsce).lastUpdatedPointer = kind;
    Remote(pAsce).lastUpdatedPointerIndex = pdu.cacheIndex;
    call(pdu.shareDataHeader.shareID, shape, shape->pointerData(), shape->pointerData() + andSize);
}

}  // namespace

void TShRcvAsceJoin(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSAscePDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !TSWhole(pdu, nDataLen))
        return;
    const uint32_t shareID = pdu.shareDataHeader.shareID;
    if (shareID == pAsce->g_localASCEInfo.shareID || (pAsce->g_userIdentify & kIgnoreJoins))
        return;
    uint8_t* name = Body(lpData, TSAscePDU::GetPDUSize());
    if (pAsce->g_pfnRegCallBack.pfnAsceJoin)
        pAsce->g_pfnRegCallBack.pfnAsceJoin(pAsce, shareID, pdu.userIdentifyAndAction, pdu.userNameLength, name,
                                            pdu.capibilityLength, name + pdu.userNameLength);
    const uint8_t action = pdu.userIdentifyAndAction;
    if (!(action & kJoinAsk))
        return;
    if ((action & kJoinAdopt) && !(action & kJoinAnswered)) {
        const uint8_t nameLength = uint8_t(strnlen(pAsce->g_userName, kTSUserNameSize - 1));
        TSAPI_AsceJoin(pAsce, kJoinAnswer, nameLength, reinterpret_cast<const uint8_t*>(pAsce->g_userName), 0,
                       nullptr);
    }
    if (!PeerKnown(pAsce) && (action & kJoinAdopt))
        Remote(pAsce).shareID = shareID;
}

void TShRcvUpdateLocalInfo(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSUpdateLocalInfoPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu, "TS_UPDATELOCALINFO_PDU Invalid Pdu"))
        return;
    TShDebugTrace(pAsce, "TS_UPDATELOCALINFO_PDU local info {%d, %d} and clear cache action=0!",
                  int(pdu.localInfo.sizeDesktop.width), int(pdu.localInfo.sizeDesktop.height));
    AdoptOnDesktop(pAsce, pdu.shareDataHeader.shareID);
    if (PeerKnown(pAsce) && pAsce->g_pfnRegCallBack.pfnUpdateLocalInfo)
        pAsce->g_pfnRegCallBack.pfnUpdateLocalInfo(pAsce, pdu.shareDataHeader.shareID, &pdu.localInfo);
}

void TShRcvUpdateLocalInfoEx(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    const auto pfn = pAsce->g_pfnRegCallBack.pfnUpdateLocalInfoEx;
    if (!pfn)
        return;
    TSUpdateLocalInfoExPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !TSWhole(pdu, nDataLen)) {
        TShDebugTrace(pAsce, "TS_UPDATELOCALINFOEX_PDU Invalid Pdu");
        return;
    }
    AdoptOnDesktop(pAsce, pdu.shareDataHeader.shareID);
    if (!PeerKnown(pAsce))
        return;
    std::vector<TSMonitorInfo> monitors;
    if (pdu.localInfoEx.uMonitorsCount > kMaxMonitors) {
        TShDebugTrace(pAsce, " -> TS_UPDATELOCALINFOEX_PDU monitors count ERROR! count=[%d] reset to 0!",
                      int(pdu.localInfoEx.uMonitorsCount));
        pdu.localInfoEx.uMonitorsCount = 0;
    }
    monitors.resize(pdu.localInfoEx.uMonitorsCount);
    const uint8_t* p = lpData + TSUpdateLocalInfoExPDU::GetPDUSize();
    for (TSMonitorInfo& m : monitors) {
        m.SerializeFrom(p);
        p += TSMonitorInfo::GetSize();
    }
    pfn(pAsce, pdu.shareDataHeader.shareID, &pdu.localInfoEx, monitors.empty() ? nullptr : monitors.data());
}

void TShRcvApplication(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSApplicationPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !PeerKnown(pAsce))
        return;
    const uint32_t shareID = pdu.shareDataHeader.shareID;
    if (pdu.action == 0) {
        if (TSWhole(pdu, nDataLen) && pAsce->g_pfnRegCallBack.pfnHostApplication)
            pAsce->g_pfnRegCallBack.pfnHostApplication(pAsce, shareID, pdu.applicationID, pdu.extraInfoLength,
                                                       Body(lpData, TSApplicationPDU::GetPDUSize()));
    } else if (pAsce->g_pfnRegCallBack.pfnUnhostApplication) {
        pAsce->g_pfnRegCallBack.pfnUnhostApplication(pAsce, shareID, pdu.applicationID);
    }
}

void TShRcvUpdateWindow(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSUpdateWindowPDU pdu;
    if (TSReadFixed(pAsce, lpData, nDataLen, &pdu) && PeerKnown(pAsce) && pAsce->g_pfnRegCallBack.pfnUpdateWindow)
        pAsce->g_pfnRegCallBack.pfnUpdateWindow(pAsce, pdu.shareDataHeader.shareID, pdu.applicationID, pdu.windowID,
                                                pdu.windowFlag, pdu.windowRect);
}

void TShRcvClearCache(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSClearCachePDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu))
        return;
    TShDebugTrace(pAsce, "TS_CLEARCACHE_PDU -----> action=%d", int(pdu.action));
    if (pdu.action == 0 || pdu.action == 8)
        Remote(pAsce).shareID = pdu.shareDataHeader.shareID;
    if (pAsce->g_pfnRegCallBack.pfnClearCache)
        pAsce->g_pfnRegCallBack.pfnClearCache(pAsce, pdu.action);
}

void TShRcvCapibility(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    const auto pfn = pAsce->g_pfnRegCallBack.pfnCapibilityNegotiate;
    TSCapibilityPDU pdu;
    if (pfn && TSReadFixed(pAsce, lpData, nDataLen, &pdu) && TSWhole(pdu, nDataLen))
        pfn(pAsce, pdu.shareDataHeader.shareID, pdu.capibilityLength, Body(lpData, TSCapibilityPDU::GetPDUSize()));
}

void TShRcvPointerMove(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSPointerMovePDU pdu;
    if (TSReadFixed(pAsce, lpData, nDataLen, &pdu, "TS_POINTERMOVE_PDU Invalid Pdu ") &&
        pAsce->g_pfnRegCallBack.pfnPointerMove)
        pAsce->g_pfnRegCallBack.pfnPointerMove(pAsce, pdu.shareDataHeader.shareID, pdu.PointerPosition);
}

void TShRcvSystemPointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSSystemPointerPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !PeerKnown(pAsce))
        return;
    Remote(pAsce).lastUpdatedPointer = kTSPointerSystem;
    if (pAsce->g_pfnRegCallBack.pfnChangeToSystemPointer)
        pAsce->g_pfnRegCallBack.pfnChangeToSystemPointer(pAsce, pdu.shareID);
}

void TShRcvMonoPointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveCachedPointer(pAsce, lpData, nDataLen, kTSPointerMono, 1, TShGetMonoPointerCacheItem,
                         [&](uint32_t shareID, tagTSPointerCacheStruct* s, uint8_t* andMask, uint8_t* xorMask) {
                             if (pAsce->g_pfnRegCallBack.pfnChangeToMonoPointer)
                                 pAsce->g_pfnRegCallBack.pfnChangeToMonoPointer(pAsce, shareID, s->hotSpot, s->width,
                                                                                s->height, andMask, xorMask);
                         });
}

void TShRcvColorPointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveCachedPointer(pAsce, lpData, nDataLen, kTSPointerColor, 24, TShGetColorPointerCacheItem,
                         [&](uint32_t shareID, tagTSPointerCacheStruct* s, uint8_t* andMask, uint8_t* xorMask) {
                             if (pAsce->g_pfnRegCallBack.pfnChangeToColorPointer)
                                 pAsce->g_pfnRegCallBack.pfnChangeToColorPointer(
                                     pAsce, shareID, s->hotSpot, s->width, s->height, 24, andMask, xorMask);
                         });
}

// Input events: bodies shorter than their record are dropped.
int32_t TShRcvPointDeviceEvent(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSPointingDeviceEvent pdu;
    if (TSReadFixed(pAsce, lpData, nDataLen, &pdu) && pAsce->g_pfnRegCallBack.pfnPointDeviceEvent)
        pAsce->g_pfnRegCallBack.pfnPointDeviceEvent(pAsce, pdu.shareDataHeader.shareID, 0, pdu.pointDeviceFlags,
                                                    pdu.pointDeviceX, pdu.pointDeviceY);
    return 0;
}

int32_t TShRcvCodePointEvent(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSCodePointEvent pdu;
    if (TSReadFixed(pAsce, lpData, nDataLen, &pdu) && pAsce->g_pfnRegCallBack.pfnCodePointEvent)
        pAsce->g_pfnRegCallBack.pfnCodePointEvent(pAsce, pdu.shareDataHeader.shareID, 0, pdu.keyboardFlags,
                                                  pdu.codePoint);
    return 0;
}

int32_t TShRcvVirtualKeyEvent(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSVirtualKeyEvent pdu;
    if (TSReadFixed(pAsce, lpData, nDataLen, &pdu) && pAsce->g_pfnRegCallBack.pfnVirtualKeyEvent)
        pAsce->g_pfnRegCallBack.pfnVirtualKeyEvent(pAsce, pdu.shareDataHeader.shareID, 0, pdu.keyboardFlags,
                                                   pdu.virtualKey, pdu.uniChar);
    return 0;
}

}  // namespace appshare
