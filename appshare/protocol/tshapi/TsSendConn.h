// Senders of the connection PDUs.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"

#include <cstdint>

namespace appshare {

// Writes a capability PDU (type 16) with the local share identifier and the
// capability bytes into the priority-1 buffer, without flushing. 0, or 1
// when the buffer has no room for the whole packet (nothing is left of it).
int32_t TSAPI_CapibilityNegotiate(LPTsAsce pAsce, uint16_t capibilityLength, const uint8_t* capibility);

}  // namespace appshare
