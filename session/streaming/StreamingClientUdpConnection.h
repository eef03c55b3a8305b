// The 9-byte announce of the RTSP session on a data or RTCP connection:
// type 100, the conference id and the RTSP session id, big-endian.
#pragma once

#include "session/pdu/MmAppPduIo.h"
#include "session/pdu/MmStreamDataPacket.h"

class CStreamingClientUdpConnection : public IStreamDataPacket
{
public:
    static constexpr BYTE kAnnounceType = 100;
    static constexpr DWORD kLength = 9;

    // Without a block when the encoding failed.
    CStreamingClientUdpConnection(DWORD dwConfID, DWORD dwSessionID) : m_dwConfID(dwConfID), m_dwSessionID(dwSessionID)
    {
        BuildBlock<CMmPduWriter>(kAnnounceType, kLength, [this](CMmPduWriter& w) { w(m_dwConfID, m_dwSessionID); });
        m_type = 0;
    }

private:
    DWORD m_dwConfID;
    DWORD m_dwSessionID;
};
