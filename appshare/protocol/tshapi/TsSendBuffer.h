// The four send buffers of an engine (main, priority 0, priority 1 and the
// extended buffer of the key-frame stream) and the begin, send, end
// discipline of the packets written into them. A buffer always holds whole
// packets, then at most one packet under construction. A packet that runs
// out of room is taken back whole: no short packet ever stays in a buffer.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"

#include <cstdint>

namespace appshare {

// Owner access. Each answers 1 and changes nothing (getters: zero or null
// outputs) while a packet is under construction in that buffer, else 0.
int32_t TShareSetCommBuffer(LPTsAsce pAsce, uint8_t* lpDataBuffer, uint32_t dataBufferSize);
int32_t TShareSetCommBufferP0(LPTsAsce pAsce, uint8_t* lpDataBuffer, uint32_t dataBufferSize);
int32_t TShareSetCommBufferP1(LPTsAsce pAsce, uint8_t* lpDataBuffer, uint32_t dataBufferSize);
int32_t TShareGetCommBuffer(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataBufferSize);
int32_t TShareGetCommBufferP0(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataBufferSize);
int32_t TShareGetCommBufferP1(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataBufferSize);
int32_t TShareGetBufferData(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataSize);
int32_t TShareGetBufferDataP0(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataSize);
int32_t TShareGetBufferDataP1(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataSize);
int32_t TShareGetCommBufferEx(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataBufferSize,
                              uint32_t* lpLastSendSize);
int32_t TShareGetBufferDataEx(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataSize);
int32_t TShareClearBuffer(LPTsAsce pAsce, uint32_t reserved);
int32_t TShareClearBufferP0(LPTsAsce pAsce, uint32_t reserved);
int32_t TShareClearBufferP1(LPTsAsce pAsce, uint32_t reserved);
int32_t TShareClearBufferEx(LPTsAsce pAsce, uint32_t reserved);

// Opens a packet of the type: 0, or 1 (asserting) when one is already open
// or fewer than 6 bytes are free (the extended buffer refuses the latter
// without an assertion).
int32_t TShBeginSendData(LPTsAsce pAsce, uint8_t packetNumber);
int32_t TShBeginSendDataP0(LPTsAsce pAsce, uint8_t packetNumber);
int32_t TShBeginSendDataP1(LPTsAsce pAsce, uint8_t packetNumber);
int32_t TShBeginSendDataEx(LPTsAsce pAsce, uint8_t packetNumber);
// Appends bytes to the open packet (bytes already encoded at the free end
// are only counted): 0, or 1 when no packet is open, or when they do not
// fit, which takes the open packet back out of the buffer.
int32_t TShSendData(LPTsAsce pAsce, const void* lpData, uint32_t numOfBytes);
int32_t TShSendDataP0(LPTsAsce pAsce, const void* lpData, uint32_t numOfBytes);
int32_t TShSendDataP1(LPTsAsce pAsce, const void* lpData, uint32_t numOfBytes);
int32_t TShSendDataEx(LPTsAsce pAsce, const void* lpData, uint32_t numOfBytes);
int32_t TShSendDataInt16Ex(LPTsAsce pAsce, uint16_t nData);
int32_t TShSendDataInt32Ex(LPTsAsce pAsce, uint32_t nData);
// Closes the open packet, writing its size; 0. Without an open packet (as
// after one was taken back) it asserts and changes nothing.
int32_t TShEndSendData(LPTsAsce pAsce);
int32_t TShEndSendDataP0(LPTsAsce pAsce);
int32_t TShEndSendDataP1(LPTsAsce pAsce);
int32_t TShEndSendDataEx(LPTsAsce pAsce);
// The free end and the free size while a packet is open (null and 0
// otherwise; the extended buffer answers either way).
uint8_t* TShGetFreeSendBuffer(LPTsAsce pAsce);
uint8_t* TShGetFreeSendBufferP0(LPTsAsce pAsce);
uint8_t* TShGetFreeSendBufferP1(LPTsAsce pAsce);
uint8_t* TShGetFreeSendBufferEx(LPTsAsce pAsce);
uint32_t TShGetFreeSendBufferSize(LPTsAsce pAsce);
uint32_t TShGetFreeSendBufferSizeP0(LPTsAsce pAsce);
uint32_t TShGetFreeSendBufferSizeP1(LPTsAsce pAsce);
uint32_t TShGetFreeSendBufferSizeEx(LPTsAsce pAsce);
int32_t TShEndSendDiscardableData(int32_t fDiscardable);

}  // namespace appshare
