// Senders of the PDUs that run a connection: the join, the desktop size and
// monitors, hosted applications and windows, the pointer, capabilities, the
// input events, clear cache, and the creators that build a packet into
// caller memory. The senders named TSAPI_New... write the key-frame stream
// (extended buffer), follow each PDU with its special option record, enter
// it in the key-frame list and flush. Every sender answers 0 unless said
// otherwise; a packet that does not fit is left out whole.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"

#include <cstdint>

namespace appshare {

// Writes a capability PDU (type 16) with the local share identifier and the
// capability bytes (none for a null list) into the priority-1 buffer,
// without flushing. Returns 0; a packet the buffer has no room for is not
// left in it.
int32_t TSAPI_CapibilityNegotiate(LPTsAsce pAsce, uint16_t capibilityLength, const uint8_t* capibility);

// Type 1 into the priority-0 buffer.
uint32_t TSAPI_AsceJoin(LPTsAsce pAsce, uint8_t userIdentifyAndAction, uint8_t userNameLength,
                        const uint8_t* userName, uint16_t capibilityLength, const uint8_t* capibility);
// Type 2 into the main buffer between two flushes (the size kept in
// g_localInfo and the control object's screen); the New form into the
// extended buffer as kind 14.
uint32_t TSAPI_UpdateLocalInfo(LPTsAsce pAsce, const TSLocalInfo* pLocalInfo);
uint32_t TSAPI_NewUpdateLocalInfo(LPTsAsce pAsce, const TSLocalInfo* pLocalInfo);
// Type 3 with uMonitorsCount monitors from pMonitorsInfo; without the array
// the count goes out as 0. Main buffer between flushes, or kind 15.
uint32_t TSAPI_UpdateLocalInfoEx(LPTsAsce pAsce, const TSLocalInfoEx* pLocalInfoEx,
                                 const TSMonitorInfo* pMonitorsInfo);
uint32_t TSAPI_NewUpdateLocalInfoEx(LPTsAsce pAsce, const TSLocalInfoEx* pLocalInfoEx,
                                    const TSMonitorInfo* pMonitorsInfo);
// Type 5 into the priority-1 buffer: action 0 with extra information, or 1.
uint32_t TSAPI_HostApplication(LPTsAsce pAsce, uint16_t applicationID, uint8_t extraInfoLength,
                               const uint8_t* extraInfo);
uint32_t TSAPI_UnhostApplication(LPTsAsce pAsce, uint16_t applicationID);
// Type 10 into the main buffer, then a flush.
uint32_t TSAPI_UpdateWindow(LPTsAsce pAsce, uint16_t applicationID, uint32_t windowID, uint8_t windowFlag,
                            TSRect16 windowRect);
// Type 20: main buffer and flush, or kind 13.
uint32_t TSAPI_PointerMove(LPTsAsce pAsce, TSPoint16 pointerPosition);
uint32_t TSAPI_NewPointerMove(LPTsAsce pAsce, TSPoint16 pointerPosition);
// Types 25 to 27: sent only when the pointer differs from the last one sent
// (monochrome and colour shapes go through their caches first); the New
// forms always, as kind 12.
uint32_t TSAPI_ChangeToSystemPointer(LPTsAsce pAsce);
uint32_t TSAPI_NewChangeToSystemPointer(LPTsAsce pAsce);
uint32_t TSAPI_ChangeToMonoPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                   const uint8_t* andBitmask, const uint8_t* xorBitmask);
uint32_t TSAPI_NewChangeToMonoPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                      const uint8_t* andBitmask, const uint8_t* xorBitmask);
uint32_t TSAPI_ChangeToColorPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                    const uint8_t* andBitmask, const uint8_t* xorBitmask);
uint32_t TSAPI_NewChangeToColorPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                       const uint8_t* andBitmask, const uint8_t* xorBitmask);
// Type 185: the whole shape, AND mask then clrbits-deep colour mask.
uint32_t TSAPI_ChangeToColorBitsPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                        uint16_t clrbits, const uint8_t* andBitmask, const uint8_t* xorBitmask);
uint32_t TSAPI_NewChangeToColorBitsPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                           uint16_t clrbits, const uint8_t* andBitmask, const uint8_t* xorBitmask);

// Input events (types 110 to 112) into the main buffer.
uint32_t TSAPI_PointDeviceEvent(LPTsAsce pAsce, uint8_t pointDeviceFlags, int16_t pointX, int16_t pointY);
uint32_t TSAPI_CodePointEvent(LPTsAsce pAsce, uint8_t keyboardFlags, uint16_t codePoint);
uint32_t TSAPI_VirtualKeyEvent(LPTsAsce pAsce, uint8_t keyboardFlags, uint16_t virtualKey, uint16_t uniChar);

// Clear cache: action bit 0x20 resets the unified caches of both sides and
// the control object, bit 0x40 the control object alone (nothing sent);
// any other action goes out as type 12 between two flushes, and 0 then
// empties every cache of both sides and the key-frame list.
uint32_t TSAPI_ClearCache(LPTsAsce pAsce, uint8_t action);

// Creators: one whole packet into pPDU, which holds at least its size (5
// bytes of head, the record, the variable part), its size also through
// pPDUSize. The size, or 0 (nothing written, *pPDUSize 0) when pPDU or a
// variable part with a length is missing.
uint32_t TSAPI_CreateUserJoinPDU(uint32_t shareID, uint8_t userIdentifyAndAction, uint8_t userNameLength,
                                 const uint8_t* userName, uint8_t* pPDU, uint32_t* pPDUSize);
uint32_t TSAPI_CreateUpdateLocalPDU(uint32_t shareID, int16_t desktopWidth, int16_t desktopHeight, uint8_t* pPDU,
                                    uint32_t* pPDUSize);
uint32_t TSAPI_CreateClearCachePDU(uint32_t shareID, uint8_t action, uint8_t* pPDU, uint32_t* pPDUSize);
uint32_t TSAPI_CreateCapibilityNegotiatePDU(uint32_t shareID, uint16_t capibilityLength, const uint8_t* capibility,
                                            uint8_t* pPDU, uint32_t* pPDUSize);

}  // namespace appshare
