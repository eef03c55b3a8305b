// What every receiver does first: read the fixed part of its record when
// the body holds it, or say (when the record has a text for it) that it
// does not (through the engine's owner); then whether the body holds the
// whole record.
#pragma once

#include "appshare/protocol/tshapi/TsHooks.h"

#include <cstdint>

namespace appshare {

template <class Pdu>
bool TSReadFixed(const tagTsAsce* pAsce, const uint8_t* lpData, int32_t nDataLen, Pdu* pPdu,
                 const char* lpszInvalid = nullptr)
{
    if (nDataLen < 0 || uint32_t(nDataLen) < Pdu::GetPDUSize()) {
        if (lpszInvalid)
            TShDebugTrace(pAsce, "%s", lpszInvalid);
        return false;
    }
    pPdu->SerializeFrom(lpData);
    return true;
}

// Whether the body holds the whole record, its variable part included.
template <class Pdu>
bool TSWhole(const Pdu& pdu, int32_t nDataLen)
{
    return nDataLen >= 0 && pdu.GetTotalSize() <= uint64_t(nDataLen);
}

}  // namespace appshare
