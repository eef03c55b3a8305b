// Fuzzes the parity packet readers and the session's FEC receive path: the
// input is a sequence of datagrams (media and parity mixed) fed to a session
// that stores parity packets and rebuilds media packets from them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/rtp/MvxRtpSession.h"
#include "video/rtp/RtpFecPacket.h"

namespace {

class NullSink : public IMvxRTPSessionSink
{
public:
    void OnRTPReceivedIndication(CMvxRtpPacket& packet) override
    {
        // Touch every delivered byte so that a bad length shows under ASan.
        const unsigned char* p = packet.get_payload_ptr();
        for (int i = 0; i < packet.get_payload_size(); ++i)
            m_sum += p[i];
    }
    unsigned int m_sum = 0;
};

// Every accessor of both parity classes on exact-size copies of one datagram.
void ReadFields(std::vector<unsigned char>& datagram)
{
    int len = static_cast<int>(datagram.size());
    CRTPFECPacket xorPacket(datagram.data(), len);
    if (xorPacket.validate()) {
        volatile unsigned int sink = xorPacket.get_fec_sequence_number_base() + xorPacket.get_fec_recover_length() +
                                     xorPacket.get_fec_extension_flag() + xorPacket.get_fec_recover_payload_type() +
                                     xorPacket.get_fec_mask() + xorPacket.get_fec_recover_timestamp();
        (void)sink;
    }
    CRTPRSPacket rsPacket(datagram.data(), len);
    if (rsPacket.validate()) {
        volatile unsigned int sink = rsPacket.get_rs_sequence_number_base() + rsPacket.get_rs_recover_length() +
                                     rsPacket.get_rs_index() + rsPacket.get_rs_count() + rsPacket.get_rs_mask();
        (void)sink;
    }
}

} // namespace

// Input: one byte of options (bit 0: XOR instead of Reed-Solomon), then
// datagrams, each a 2-byte big-endian length and its bytes. Datagrams arrive
// 100 ms apart, so long inputs also reach the expiry of stored packets.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    NullSink sink;
    IMvxRTPSession* session = nullptr;
    CreateMvxRTPSession(&session, &sink, 0x1234, 2);
    if (!session)
        return 0;
    session->SetFecType((data[0] & 1) ? RTP_FEC_XOR : RTP_FEC_RS);

    size_t pos = 1;
    uint32_t timeMs = 1000;
    while (pos + 2 <= size) {
        size_t len = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
        pos += 2;
        if (len > size - pos)
            len = size - pos;
        std::vector<unsigned char> datagram(data + pos, data + pos + len);
        pos += len;
        ReadFields(datagram);
        session->InputReceivedData(datagram.data(), static_cast<int>(datagram.size()), timeMs);
        timeMs += 100;
    }
    DestroyMvxRTPSession(session);
    return 0;
}
