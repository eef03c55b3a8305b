// Arbitrary bytes through the source channel's packet path (the congestion
// stamp, classification and statistics of OnPacketSmoothed) and, as NAL units
// of a layer, through the RTP packer. The first byte picks the road.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/engine/MvxRtpPacker.h"
#include "video/engine/MvxVideoSourceChannel.h"

namespace {

class CNullTransport : public IMvxTransportSink
{
public:
    int32_t SendData(MvxVideoType, uint32_t, unsigned char*, int, MvxFrameFlag) override { return 0; }
    int32_t SendRtpPacket(uint32_t, unsigned char*, int) override { return 0; }
    int32_t SendRtcpPacket(unsigned char*, int, bool) override { return 0; }
};

class CNullSink : public IMvxDataSink
{
public:
    int32_t OnOutputData(CMvxEncoderOutput&) override { return 0; }
};

void SmoothPacket(std::vector<unsigned char>& packet, uint32_t ts)
{
    CNullTransport transport;
    CMvxVideoSourceChannel channel(1, nullptr);
    channel.SetRtpTransportSink(&transport);
    CMvxEncoderOutput o{};
    o.pDataStream = packet.empty() ? nullptr : packet.data();
    o.nTotalLen = static_cast<int32_t>(packet.size());
    o.priority = ts & 0x0F;
    o.time_stamp = ts;
    channel.OnPacketSmoothed(o);
    o.time_stamp = ts + 1500;
    channel.OnPacketSmoothed(o);
    CMvxVideoSourceChannel::GetPacketType(o.pDataStream, o.nTotalLen);
}

// Header: unit count, protect level, FEC threshold, then two bytes per unit
// length; every length is cut to what the input still holds.
void PackLayer(const uint8_t* data, size_t size)
{
    if (size < 3)
        return;
    const int count = data[0] % 9;
    CMvxEncoderOutput o{};
    o.fec_protect_level = static_cast<int8_t>(data[1]) % 5;
    const int threshold = static_cast<int8_t>(data[2]) % 10;
    size_t pos = 3;
    std::vector<int32_t> lengths;
    for (int i = 0; i < count && pos + 2 <= size; ++i, pos += 2)
        lengths.push_back(static_cast<int32_t>(data[pos] << 8 | data[pos + 1]));
    std::vector<unsigned char> layer(data + pos, data + size);
    size_t left = layer.size();
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (static_cast<size_t>(lengths[i]) > left)
            lengths[i] = static_cast<int32_t>(left);
        left -= static_cast<size_t>(lengths[i]);
        o.nLen[i] = lengths[i];
    }
    o.nal_count = static_cast<int32_t>(lengths.size());
    o.pDataStream = layer.empty() ? nullptr : layer.data();
    o.nStartByteCount = 4;
    o.stream_id = data[0] >> 4;
    o.max_priority = 15;
    o.lastFlag = true;
    CNullSink sink;
    CMvxRtpPacker packer(7);
    packer.SetDataSink(&sink);
    packer.SetFecLevel(threshold);
    packer.OnOutputData(o);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1) {
        PackLayer(data + 1, size - 1);
        return 0;
    }
    // A copy of exactly the packet's length, so any read past it shows.
    std::vector<unsigned char> packet(data + 1, data + size);
    SmoothPacket(packet, 1000u + data[0]);
    return 0;
}
