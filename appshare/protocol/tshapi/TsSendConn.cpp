// Senders of the connection PDUs, the input events, clear cache and the
// packet creators.
#include "appshare/protocol/tshapi/TsSendConn.h"

#include "appshare/protocol/tshapi/TsConnPdu.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsInputPdu.h"
#include "appshare/protocol/tshapi/TsKeyFrameList.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsSendCache.h"
#include "appshare/protocol/tshapi/TsSendPdu.h"

#include <cstring>
#include <vector>

namespace appshare {

namespace {

// The key-frame stream's tail of a PDU just written: its record (refcnt 0)
// and, when the record went out too, its entry in the key-frame list.
void KeyFrameTail(LPTsAsce pAsce, uint16_t kind)
{
    const uint32_t pduId = TShPGetUniqueGlobalPduID();
    const uint8_t refcnt[2] = {0, 0};
    if (!TShSendSpecialOption(pAsce, pduId, kind, refcnt, sizeof(refcnt)))
        TShPSet2KeyFrame(pAsce, pduId, kind, 0, 0, 0);
}

// A key-frame PDU with its tail; the buffers are flushed whatever fitted.
template <class Pdu>
void SendNew(LPTsAsce pAsce, uint8_t type, const Pdu& pdu, uint16_t kind, std::initializer_list<TShPart> tail = {})
{
    if (TShSendPdu(pAsce, TShBuf::Ex, type, pdu, tail) == 0)
        KeyFrameTail(pAsce, kind);
    HandleFlushTShareBuffer(pAsce);
}

// The monitors of a type-3 PDU: none without an array (the count then
// goes out as 0); a count the buffer could never hold is refused.
bool MonitorsPart(LPTsAsce pAsce, TSUpdateLocalInfoExPDU* pPdu, const TSMonitorInfo* pMonitorsInfo, TShBuf buf,
                  std::vector<uint8_t>* pBytes)
{
    if (!pMonitorsInfo)
        pPdu->localInfoEx.uMonitorsCount = 0;
    const uint64_t bytes = uint64_t(pPdu->localInfoEx.uMonitorsCount) * TSMonitorInfo::GetSize();
    if (bytes > TShBufferCapacity(pAsce, buf))
        return false;
    *pBytes = TShEncodeList(pMonitorsInfo, pPdu->localInfoEx.uMonitorsCount);
    return true;
}

template <class Order>
void SendPointerIndex(LPTsAsce pAsce, uint8_t type, TShBuf buf, int32_t index)
{
    Order pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.cacheIndex = uint8_t(index);
    if (buf == TShBuf::Ex)
        SendNew(pAsce, type, pdu, kTSKindPointer);
    else if (TShSendPdu(pAsce, buf, type, pdu) == 0) {
        pAsce->g_localASCEInfo.lastUpdatedPointer = type == kTSMonoPointerPdu ? kTSPointerMono : kTSPointerColor;
        pAsce->g_localASCEInfo.lastUpdatedPointerIndex = uint8_t(index);
    }
}

// A cached pointer shape (types 26 and 27): sent unless it is the one shown.
uint32_t ChangeToCachedPointer(LPTsAsce pAsce, uint8_t type, uint8_t kind, int32_t index)
{
    const tagTShASCEInfo& local = pAsce->g_localASCEInfo;
    if (index != kTShNotSent && !(local.lastUpdatedPointer == kind && local.lastUpdatedPointerIndex == index))
        SendPointerIndex<TSMonoPointerPDU>(pAsce, type, TShBuf::Main, index);
    HandleFlushTShareBuffer(pAsce);
    return 0;
}

TSChangeColorBitsPointerPDU ColorBitsPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                             uint16_t clrbits)
{
    TSChangeColorBitsPointerPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.hotSpot = hotSpot;
    pdu.width = width;
    pdu.height = height;
    pdu.clrbits = clrbits;
    return pdu;
}

// Writes a creator's packet: head, record, variable part. The caller's
// memory holds the packet; a missing destination or part writes nothing.
template <class Pdu>
uint32_t Create(uint8_t type, const Pdu& pdu, const uint8_t* lpTail, uint32_t tailSize, uint8_t* pPDU,
                uint32_t* pPDUSize)
{
    const uint32_t size = kTSPacketHeadSize + Pdu::GetPDUSize() + tailSize;
    if (pPDUSize)
        *pPDUSize = 0;
    if (!pPDU || (tailSize && !lpTail))
        return 0;
    uint8_t* p = TSWriteDWORD(TSWriteBYTE(pPDU, type), size);
    TSMemArchive ar(p, Pdu::GetPDUSize());
    pdu.SerializeTo(ar);
    if (tailSize)
        std::memcpy(p + Pdu::GetPDUSize(), lpTail, tailSize);
    if (pPDUSize)
        *pPDUSize = size;
    return size;
}

}  // namespace

int32_t TSAPI_CapibilityNegotiate(LPTsAsce pAsce, uint16_t capibilityLength, const uint8_t* capibility)
{
    TSCapibilityPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    // A length without its bytes goes as no capability.
    pdu.capibilityLength = capibility ? capibilityLength : 0;
    TShSendPdu(pAsce, TShBuf::P1, kTSCapibilityPdu, pdu, {{capibility, pdu.capibilityLength}});
    return 0;
}

uint32_t TSAPI_AsceJoin(LPTsAsce pAsce, uint8_t userIdentifyAndAction, uint8_t userNameLength,
                        const uint8_t* userName, uint16_t capibilityLength, const uint8_t* capibility)
{
    TSAscePDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.userIdentifyAndAction = userIdentifyAndAction;
    pdu.userNameLength = userName ? userNameLength : 0;
    pdu.capibilityLength = capibility ? capibilityLength : 0;
    TShSendPdu(pAsce, TShBuf::P0, kTSAscePdu, pdu,
               {{userName, pdu.userNameLength}, {capibility, pdu.capibilityLength}});
    return 0;
}

uint32_t TSAPI_UpdateLocalInfo(LPTsAsce pAsce, const TSLocalInfo* pLocalInfo)
{
    if (!pLocalInfo)
        return 0;
    pAsce->g_localInfo = *pLocalInfo;
    g_GlobalCtrl.InitScreenSize(pLocalInfo->sizeDesktop.width, pLocalInfo->sizeDesktop.height);
    HandleFlushTShareBuffer(pAsce);
    TSUpdateLocalInfoPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.localInfo = *pLocalInfo;
    TShSendPdu(pAsce, TShBuf::Main, kTSUpdateLocalInfoPdu, pdu);
    HandleFlushTShareBuffer(pAsce);
    return 0;
}

uint32_t TSAPI_NewUpdateLocalInfo(LPTsAsce pAsce, const TSLocalInfo* pLocalInfo)
{
    if (!pLocalInfo)
        return 0;
    pAsce->g_localInfo = *pLocalInfo;
    HandleFlushTShareBuffer(pAsce);
    TSUpdateLocalInfoPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.localInfo = *pLocalInfo;
    SendNew(pAsce, kTSUpdateLocalInfoPdu, pdu, kTSKindDesktop);
    return 0;
}

uint32_t TSAPI_UpdateLocalInfoEx(LPTsAsce pAsce, const TSLocalInfoEx* pLocalInfoEx, const TSMonitorInfo* pMonitorsInfo)
{
    if (!pLocalInfoEx)
        return 0;
    HandleFlushTShareBuffer(pAsce);
    TSUpdateLocalInfoExPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.localInfoEx = *pLocalInfoEx;
    std::vector<uint8_t> monitors;
    if (MonitorsPart(pAsce, &pdu, pMonitorsInfo, TShBuf::Main, &monitors))
        TShSendPdu(pAsce, TShBuf::Main, kTSUpdateLocalInfoExPdu, pdu, {{monitors.data(), monitors.size()}});
    HandleFlushTShareBuffer(pAsce);
    return 0;
}

uint32_t TSAPI_NewUpdateLocalInfoEx(LPTsAsce pAsce, const TSLocalInfoEx* pLocalInfoEx,
                                    const TSMonitorInfo* pMonitorsInfo)
{
    if (!pLocalInfoEx)
        return 0;
    HandleFlushTShareBuffer(pAsce);
    TSUpdateLocalInfoExPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.localInfoEx = *pLocalInfoEx;
    std::vector<uint8_t> monitors;
    if (MonitorsPart(pAsce, &pdu, pMonitorsInfo, TShBuf::Ex, &monitors))
        SendNew(pAsce, kTSUpdateLocalInfoExPdu, pdu, kTSKindMonitors, {{monitors.data(), monitors.size()}});
    else
        HandleFlushTShareBuffer(pAsce);
    return 0;
}

uint32_t TSAPI_HostApplication(LPTsAsce pAsce, uint16_t applicationID, uint8_t extraInfoLength,
                               const uint8_t* extraInfo)
{
    TSApplicationPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.action = 0;
    pdu.applicationID = applicationID;
    pdu.extraInfoLength = extraInfo ? extraInfoLength : 0;
    TShSendPdu(pAsce, TShBuf::P1, kTSApplicationPdu, pdu, {{extraInfo, pdu.extraInfoLength}});
    return 0;
}

uint32_t TSAPI_UnhostApplication(LPTsAsce pAsce, uint16_t applicationID)
{
    TSApplicationPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.action = 1;
    pdu.applicationID = applicationID;
    TShSendPdu(pAsce, TShBuf::P1, kTSApplicationPdu, pdu);
    return 0;
}

uint32_t TSAPI_UpdateWindow(LPTsAsce pAsce, uint16_t applicationID, uint32_t windowID, uint8_t windowFlag,
                            TSRect16 windowRect)
{
    TSUpdateWindowPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.applicationID = applicationID;
    pdu.windowID = windowID;
    pdu.windowFlag = windowFlag;
    pdu.windowRect = windowRect;
    TShSendPdu(pAsce, TShBuf::Main, kTSUpdateWindowPdu, pdu);
    HandleFlushTShareBuffer(pAsce);
    return 0;
}

uint32_t TSAPI_PointerMove(LPTsAsce pAsce, TSPoint16 pointerPosition)
{
    TSPointerMovePDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.PointerPosition = pointerPosition;
    TShSendPdu(pAsce, TShBuf::Main, kTSPointerMovePdu, pdu);
    HandleFlushTShareBuffer(pAsce);
    return 0;
}

uint32_t TSAPI_NewPointerMove(LPTsAsce pAsce, TSPoint16 pointerPosition)
{
    TSPointerMovePDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.PointerPosition = pointerPosition;
    SendNew(pAsce, kTSPointerMovePdu, pdu, kTSKindPointerMove);
    return 0;
}

uint32_t TSAPI_ChangeToSystemPointer(LPTsAsce pAsce)
{
    if (pAsce->g_localASCEInfo.lastUpdatedPointer != kTSPointerSystem &&
        TShSendPdu(pAsce, TShBuf::Main, kTSSystemPointerPdu, TShLocalHeader(pAsce)) == 0) {
        pAsce->g_localASCEInfo.lastUpdatedPointer = kTSPointerSystem;
        pAsce->g_localASCEInfo.lastUpdatedPointerIndex = 0;
    }
    HandleFlushTShareBuffer(pAsce);
    return 0;
}

uint32_t TSAPI_NewChangeToSystemPointer(LPTsAsce pAsce)
{
    SendNew(pAsce, kTSSystemPointerPdu, TShLocalHeader(pAsce), kTSKindPointer);
    return 0;
}

uint32_t TSAPI_ChangeToMonoPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                   const uint8_t* andBitmask, const uint8_t* xorBitmask)
{
    return ChangeToCachedPointer(pAsce, kTSMonoPointerPdu, kTSPointerMono,
                                 TSAPI_UpdateMonoPointer(pAsce, hotSpot, width, height, andBitmask, xorBitmask));
}

uint32_t TSAPI_NewChangeToMonoPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                      const uint8_t* andBitmask, const uint8_t* xorBitmask)
{
    const int32_t index = TSAPI_NewUpdateMonoPointer(pAsce, hotSpot, width, height, andBitmask, xorBitmask);
    if (index != kTShNotSent)
        SendPointerIndex<TSMonoPointerPDU>(pAsce, kTSMonoPointerPdu, TShBuf::Ex, index);
    else
        HandleFlushTShareBuffer(pAsce);
    return 0;
}

uint32_t TSAPI_ChangeToColorPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                    const uint8_t* andBitmask, const uint8_t* xorBitmask)
{
    return ChangeToCachedPointer(pAsce, kTSColorPointerPdu, kTSPointerColor,
                                 TSAPI_UpdateColorPointer(pAsce, hotSpot, width, height, andBitmask, xorBitmask));
}

uint32_t TSAPI_NewChangeToColorPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                       const uint8_t* andBitmask, const uint8_t* xorBitmask)
{
    const int32_t index = TSAPI_NewUpdateColorPointer(pAsce, hotSpot, width, height, andBitmask, xorBitmask);
    if (index != kTShNotSent)
        SendPointerIndex<TSColorPointerPDU>(pAsce, kTSColorPointerPdu, TShBuf::Ex, index);
    else
        HandleFlushTShareBuffer(pAsce);
    return 0;
}

uint32_t TSAPI_ChangeToColorBitsPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                        uint16_t clrbits, const uint8_t* andBitmask, const uint8_t* xorBitmask)
{
    const TSChangeColorBitsPointerPDU pdu = ColorBitsPointer(pAsce, hotSpot, width, height, clrbits);
    if ((andBitmask || !pdu.GetAndSize()) && (xorBitmask || !pdu.GetXorSize()) &&
        TShSendPdu(pAsce, TShBuf::Main, kTSChangeColorBitsPointerPdu, pdu,
                   {{andBitmask, pdu.GetAndSize()}, {xorBitmask, pdu.GetXorSize()}}) == 0)
        pAsce->g_localASCEInfo.lastUpdatedPointer = kTSPointerColor;
    HandleFlushTShareBuffer(pAsce);
    return 0;
}

uint32_t TSAPI_NewChangeToColorBitsPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                           uint16_t clrbits, const uint8_t* andBitmask, const uint8_t* xorBitmask)
{
    const TSChangeColorBitsPointerPDU pdu = ColorBitsPointer(pAsce, hotSpot, width, height, clrbits);
    if ((andBitmask || !pdu.GetAndSize()) && (xorBitmask || !pdu.GetXorSize()))
        SendNew(pAsce, kTSChangeColorBitsPointerPdu, pdu, kTSKindPointer,
                {{andBitmask, pdu.GetAndSize()}, {xorBitmask, pdu.GetXorSize()}});
    else
        HandleFlushTShareBuffer(pAsce);
    return 0;
}

uint32_t TSAPI_PointDeviceEvent(LPTsAsce pAsce, uint8_t pointDeviceFlags, int16_t pointX, int16_t pointY)
{
    TSPointingDeviceEvent pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.pointDeviceFlags = pointDeviceFlags;
    pdu.pointDeviceX = pointX;
    pdu.pointDeviceY = pointY;
    TShSendPdu(pAsce, TShBuf::Main, kTSPointingDeviceEvent, pdu);
    return 0;
}

uint32_t TSAPI_CodePointEvent(LPTsAsce pAsce, uint8_t keyboardFlags, uint16_t codePoint)
{
    TSCodePointEvent pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.keyboardFlags = keyboardFlags;
    pdu.codePoint = codePoint;
    TShSendPdu(pAsce, TShBuf::Main, kTSCodePointEvent, pdu);
    return 0;
}

uint32_t TSAPI_VirtualKeyEvent(LPTsAsce pAsce, uint8_t keyboardFlags, uint16_t virtualKey, uint16_t uniChar)
{
    TSVirtualKeyEvent pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.keyboardFlags = keyboardFlags;
    pdu.virtualKey = virtualKey;
    pdu.uniChar = uniChar;
    TShSendPdu(pAsce, TShBuf::Main, kTSVirtualKeyEvent, pdu);
    return 0;
}

uint32_t TSAPI_ClearCache(LPTsAsce pAsce, uint8_t action)
{
    // The control object's reset includes the receive ordering, which each
    // engine keeps for itself.
    if (action & 0x20) {
        CacheClearAll(&pAsce->g_localASCEInfo.unifiedCache);
        CacheClearAll(&pAsce->g_remoteASCEInfo.unifiedCache);
        g_GlobalCtrl.Initialize();
        pAsce->g_rcvState.Initialize();
        return 0;
    }
    if (action & 0x40) {
        g_GlobalCtrl.Initialize();
        pAsce->g_rcvState.Initialize();
        return 0;
    }
    HandleFlushTShareBuffer(pAsce);
    TSClearCachePDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.action = action;
    TShSendPdu(pAsce, TShBuf::Main, kTSClearCachePdu, pdu);
    HandleFlushTShareBuffer(pAsce);
    if (action == 0) {
        TShareClearLocalCache(pAsce);
        TShPClearKeyframeAll(pAsce);
        TShDebugTrace(pAsce, " key frame and local cache have been cleared, must refresh whole screen ! ");
    }
    return 0;
}

uint32_t TSAPI_CreateUserJoinPDU(uint32_t shareID, uint8_t userIdentifyAndAction, uint8_t userNameLength,
                                 const uint8_t* userName, uint8_t* pPDU, uint32_t* pPDUSize)
{
    TSAscePDU pdu{};
    pdu.shareDataHeader.shareID = shareID;
    pdu.userIdentifyAndAction = userIdentifyAndAction;
    pdu.userNameLength = userNameLength;
    return Create(kTSAscePdu, pdu, userName, userNameLength, pPDU, pPDUSize);
}

uint32_t TSAPI_CreateUpdateLocalPDU(uint32_t shareID, int16_t desktopWidth, int16_t desktopHeight, uint8_t* pPDU,
                                    uint32_t* pPDUSize)
{
    TSUpdateLocalInfoPDU pdu{};
    pdu.shareDataHeader.shareID = shareID;
    pdu.localInfo.sizeDesktop.width = desktopWidth;
    pdu.localInfo.sizeDesktop.height = desktopHeight;
    return Create(kTSUpdateLocalInfoPdu, pdu, nullptr, 0, pPDU, pPDUSize);
}

uint32_t TSAPI_CreateClearCachePDU(uint32_t shareID, uint8_t action, uint8_t* pPDU, uint32_t* pPDUSize)
{
    TSClearCachePDU pdu{};
    pdu.shareDataHeader.shareID = shareID;
    pdu.action = action;
    return Create(kTSClearCachePdu, pdu, nullptr, 0, pPDU, pPDUSize);
}

uint32_t TSAPI_CreateCapibilityNegotiatePDU(uint32_t shareID, uint16_t capibilityLength, const uint8_t* capibility,
                                            uint8_t* pPDU, uint32_t* pPDUSize)
{
    TSCapibilityPDU pdu{};
    pdu.shareDataHeader.shareID = shareID;
    pdu.capibilityLength = capibilityLength;
    return Create(kTSCapibilityPdu, pdu, capibility, capibilityLength, pPDU, pPDUSize);
}

}  // namespace appshare
