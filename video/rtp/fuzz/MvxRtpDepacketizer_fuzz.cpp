// Feeds a receiving RTP session a sequence of arbitrary datagrams and forced
// hand-overs. Input: records of one control byte and a 1-byte length, then
// that many datagram bytes. Control bits: 0-3 advance the input clock (in
// 400 ms steps, so entries expire), bit 4 forces the hand-over of the
// datagram's timestamp after it, bit 5 switches the session to XOR FEC.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/rtp/MvxRtpSession.h"

namespace {

class TouchingSink : public IMvxRTPSessionSink
{
public:
    void OnRTPReceivedIndication(CMvxRtpPacket& packet) override
    {
        const unsigned char* p = packet.get_payload_ptr();
        for (int i = 0; i < packet.get_payload_size(); ++i)
            m_sum += p[i];
    }
    unsigned int m_sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TouchingSink sink;
    IMvxRTPSession* session = nullptr;
    CreateMvxRTPSession(&session, &sink, 0x12345678, 2);
    uint32_t timeMs = 1;
    size_t pos = 0;
    bool first = true;
    while (pos + 2 <= size) {
        uint8_t control = data[pos];
        size_t len = data[pos + 1];
        pos += 2;
        if (len > size - pos)
            len = size - pos;
        if (first && (control & 0x20))
            session->SetFecType(RTP_FEC_XOR);
        first = false;
        // Exactly the datagram's bytes, so an over-read shows.
        std::vector<unsigned char> datagram(data + pos, data + pos + len);
        pos += len;
        timeMs += (control & 0x0F) * 400;
        session->InputReceivedData(datagram.empty() ? nullptr : datagram.data(), static_cast<int>(datagram.size()),
                                   timeMs);
        if ((control & 0x10) && datagram.size() >= 8)
            session->ForceHandover(CMvxRtpPacket::get_timestamp(datagram.data()));
    }
    DestroyMvxRTPSession(session);
    return 0;
}
