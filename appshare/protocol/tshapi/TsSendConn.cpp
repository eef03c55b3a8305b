// Senders of the connection PDUs: each encodes its fixed part, then appends
// the variable part; a part that does not fit takes the packet back out.
#include "appshare/protocol/tshapi/TsSendConn.h"

#include "appshare/protocol/tshapi/TsConnPdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"

namespace appshare {

int32_t TSAPI_CapibilityNegotiate(LPTsAsce pAsce, uint16_t capibilityLength, const uint8_t* capibility)
{
    if (TShBeginSendDataP1(pAsce, kTSCapibilityPdu))
        return 1;
    TSCapibilityPDU pdu{};
    pdu.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
    pdu.capibilityLength = capibility ? capibilityLength : 0;
    uint8_t head[TSCapibilityPDU::GetPDUSize()];
    TSMemArchive ar(head, sizeof(head));
    pdu.SerializeTo(ar);
    if (TShSendDataP1(pAsce, head, ar.dwBufferSize) ||
        (pdu.capibilityLength && TShSendDataP1(pAsce, capibility, pdu.capibilityLength)))
        return 1;
    return TShEndSendDataP1(pAsce);
}

}  // namespace appshare
