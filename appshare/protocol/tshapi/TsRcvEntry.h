// The receive entry: every block of received sharing data comes in here,
// with its option data when it has any. Blocks of the key-frame stream carry
// an option header (PDU identifier, option type, cache references) by which
// the blocks of one screen update are kept together, blocks whose cache
// items have not arrived are held back, missing items are asked for and the
// queue resumes when they come back. Blocks without an option header go
// straight to the packet splitter and the dispatcher.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"

#include <cstdint>

namespace appshare {

// Option types of the option header as the receive entry treats them.
constexpr uint16_t kTSOptionReferences = 0;
constexpr uint16_t kTSOptionDefinesCache = 1;
constexpr uint16_t kTSOptionKeyFrame = 2;
constexpr uint16_t kTSOptionCacheBack = 4;
constexpr uint16_t kTSOptionGroupStart = 5;
constexpr uint16_t kTSOptionCacheBackAlias = 0xFFFE;
// The type of a group-end marker in the queue.
constexpr uint16_t kTSGroupEndMarker = 0xFFFF;
// Bytes of the option header before the references: PDU identifier, option
// type, reference count.
constexpr int32_t kTSOptionHeadSize = 8;
constexpr int32_t kTSOptionReferenceSize = 6;
// A waiting entry stops holding its group back once aged past this.
constexpr uint32_t kTSShowOutPatience = 50;

// One queued block (its own copy) or a group-end marker.
class CTSharePendingPduList {
public:
    // Copies the block; when memory runs out the entry holds no data.
    CTSharePendingPduList(const uint8_t* lpData, uint32_t dwLength, uint32_t dwPduId, uint16_t wPduType);
    ~CTSharePendingPduList();
    CTSharePendingPduList(const CTSharePendingPduList&) = delete;
    CTSharePendingPduList& operator=(const CTSharePendingPduList&) = delete;

    // Identifier 0, type marker, no data, counts 0.
    void Initialize();

    uint32_t m_dwPduId;
    uint16_t m_wPduType;
    uint8_t* m_pData;
    uint32_t m_dwLength;
    // References still awaiting a cache-back.
    int32_t m_nCacheRequesting;
    // The last reference read from the option header.
    uint32_t m_dwReferenceCachePduId;
    uint16_t m_wReferenceCacheIndex;
    // How long the entry has waited, in weighted events.
    uint32_t m_nShowOutCounter;
};

// The owner hands every received block here; lpOptData/nOptLen is the
// option data (null/0 without). The result is informative only.
int32_t TShRcvConnectDataCallBack(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, const uint8_t* lpOptData,
                                  int32_t nOptLen);
// Whether every packet head of a block is valid (a type from 1 to 199, a
// size that holds the head and stays inside the block): the splitter stops
// at the first one that is not and drops the rest of the block. The first
// bad head is traced through the owner's table.
bool TShPacketsAreWhole(const uint8_t* lpData, int32_t nDataLen);
// Splits a block into packets and dispatches each, stopping at the first
// invalid head. Returns 0.
int32_t TShRcvConnectDataCallBackX(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
// Shows every complete group whose blocks no longer wait; 1 when it emptied
// the queue (after telling the owner through the console callback with share
// and console 0).
int32_t CheckShowOutGroup(LPTsAsce pAsce);
// 1 when the item is present or already awaited; else asks the owner for it
// and answers 0 (0 also for null arguments).
int32_t CheckRequestCacheExist(LPTsAsce pAsce, TShReceiveState* pshareCtrl, uint32_t cachepduid,
                               uint16_t cacheindex);
// Counts down the entries waiting for the item defined by pduid: the queue
// index of the first, -1 when none (0 for a null argument).
int32_t UpdateWaitingCacheRequesting(LPTsAsce pAsce, TShReceiveState* pshareCtrl, uint32_t pduid,
                                     uint16_t cacheindex);
// Ages the waiting entries from nIdxFrom to nIdxTo by nWeight.
void UpdateShowGroupCounter(TShReceiveState* pshareCtrl, int32_t nIdxFrom, int32_t nIdxTo, uint32_t nWeight);
// 1 when the remote unified cache's slot was filled by that PDU, else traced 0.
int32_t TShareCheckCacheExist(LPTsAsce pAsce, uint32_t dwCachePduId, uint16_t wCacheIndex);
// Writes a complete cache-bitmap packet (type 181) of the local unified
// cache's slot, defined by dwPduId; its length, or 0 when the slot is empty
// or the buffer has less than the bitmap size plus 64 bytes.
uint32_t TShareGetCachePduData(LPTsAsce pAsce, uint32_t dwPduId, uint16_t wCacheIndex, uint8_t* pRecBuffer,
                               uint32_t bufferlen);

// Called with a PDU type, six decoded values and the caller's word; 0 stops
// the walk. Values that are pointers are pointer-wide.
typedef int32_t (*ASPeekPDUCallBack)(uint8_t type, intptr_t v1, intptr_t v2, intptr_t v3, intptr_t v4, intptr_t v5,
                                     intptr_t v6, intptr_t lParam);
// Walks the packets of a block as the splitter does; -1 when the callback
// stopped the walk, else 0. A bad head is traced through the owner's table.
int32_t TShPeekSpecialPDU(ASPeekPDUCallBack PeekPDUCallBack, intptr_t lParam, const uint8_t* lpData,
                          int32_t nDataLen);
// Decodes types 1, 2, 5 (action 0) and 12 for the callback; -1 when it
// answered 0, else 0. Bodies too short for what they announce are skipped.
int32_t EnumPDU(ASPeekPDUCallBack PeekPDUCallBack, intptr_t lParam, uint8_t type, const uint8_t* lpBody,
                int32_t nBodyLen);

}  // namespace appshare
