// What every receiver does first: read the fixed part of its record when
// the body holds it, or say (when the record has a text for it) that it
// does not.
#pragma once

#include "appshare/protocol/tshapi/TsHooks.h"

#include <cstdint>

namespace appshare {

template <class Pdu>
bool TSReadFixed(const uint8_t* lpData, int32_t nDataLen, Pdu* pPdu, const char* lpszInvalid = nullptr)
{
    if (nDataLen < 0 || uint32_t(nDataLen) < Pdu::GetPDUSize()) {
        if (lpszInvalid)
            TShDebugTrace("%s", lpszInvalid);
        return false;
    }
    pPdu->SerializeFrom(lpData);
    return true;
}

}  // namespace appshare
