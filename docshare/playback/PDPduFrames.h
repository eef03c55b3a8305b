// The receive framing over a buffer of concatenated PDUs: each PDU is read
// through the class of its type, and the next one starts behind the PDUSize
// of a current-form header (when that lies inside the buffer) or behind what
// an early-form reader took. Where neither can be told the walk stops.
#pragma once

#include "docshare/playback/PDNetworkPDU.h"

#include <cstdint>
#include <memory>

struct tagPDPduFrame {
    // The PDU read: its class, or a plain header for a type without one;
    // null when not even the header could be read.
    std::unique_ptr<CPDNetworkPDU> pPdu;
    // PD_PDU_* result of reading it.
    int nResult = PD_PDU_OK;
    // Its bytes in the buffer.
    uint32_t nStart = 0;
    uint32_t nEnd = 0;
    // Whether its type has a class here.
    bool bKnownType = false;
};

class CPDPduFrames {
public:
    // The buffer stays the caller's and must outlive the walk.
    CPDPduFrames(const uint8_t* pData, uint32_t nSize);
    // The next PDU; false at the end of the buffer or once the walk stopped.
    bool Next(tagPDPduFrame& frame);
    // Whether the walk stopped before the end of the buffer.
    bool Stopped() const { return m_bStopped; }
    uint32_t Position() const { return m_nPos; }

private:
    CPDMemArchive m_ar;
    uint32_t m_nSize;
    uint32_t m_nPos = 0;
    bool m_bStopped = false;
};
