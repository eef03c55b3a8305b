// The six packet functions over the media-streaming data PDU, and blocks of
// that PDU, for the QoS benchmarks and the by-hand link driver.
#pragma once

#include <vector>

#include "session/pdu/MmSessionDataPDU.h"
#include "toolkit/CmMessageBlock.h"

inline int BenchPeekTick(CCmMessageBlock& aData, DWORD& dwTick)
{
    return AppMediaStreamingData::PeekTimeStamp(aData, dwTick);
}
inline int BenchUpdateTick(CCmMessageBlock& aData, DWORD dwTick)
{
    return AppMediaStreamingData::SetTimeStamp(aData, dwTick);
}
inline int BenchPeekSeq(CCmMessageBlock& aData, WORD& wSeq) { return AppMediaStreamingData::PeekSeqID(aData, wSeq); }
inline int BenchUpdateSeq(CCmMessageBlock& aData, WORD wSeq) { return AppMediaStreamingData::SetSeqID(aData, wSeq); }
inline int BenchPeekFlag(CCmMessageBlock& aData, BYTE& byFlag)
{
    return AppMediaStreamingData::PeekProcessFlag(aData, byFlag);
}
inline int BenchUpdateFlag(CCmMessageBlock& aData, BYTE byFlag)
{
    return AppMediaStreamingData::SetProcessFlag(aData, byFlag);
}

// A media-streaming data PDU of dwPayload zero bytes with the given process flag.
inline CCmMessageBlock* MakeStreamingBlock(DWORD dwPayload, BYTE byFlag)
{
    const std::vector<BYTE> payload(dwPayload);
    const CMmSID zero;
    AppMediaStreamingData pdu(0, 201, zero, zero, zero, 4, dwPayload, payload.data(), byFlag, 0);
    CCmMessageBlock* pBlock = new CCmMessageBlock(pdu.GetLength());
    pdu.Encode(*pBlock);
    return pBlock;
}
