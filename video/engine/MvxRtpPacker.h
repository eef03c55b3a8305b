// RTP packing of encoded SVC/AVC layers for the source channel: every NAL unit
// becomes single-NAL or FU-A packets carrying the engine's header-extension
// elements, followed by the Reed-Solomon parity packets the FEC tables ask for.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "video/codec/MvxEncoder.h"
#include "video/rtp/MvxRtpPacket.h"

class IMvxRTPSession;

// Buffers of the packet array; a media packet is at most 1034 bytes.
#define MVX_PACKER_PACKET_BUFFER_SIZE 1300
// Packets the array holds before the first layer that needs more.
#define MVX_PACKER_INITIAL_PACKETS 128

class IMvxRtpPacker
{
public:
    virtual int32_t pack(CMvxEncoderOutput& output) = 0;
    virtual void SetSSRC(uint32_t ssrc) = 0;
    virtual void SetDataSink(IMvxDataSink* pSink) = 0;
    virtual void SetFecLevel(int fec_level) = 0;
    virtual ~IMvxRtpPacker() = default;
};

class CMvxRtpPacker : public IMvxRtpPacker, public IMvxDataSink
{
public:
    explicit CMvxRtpPacker(uint32_t ssrc);
    ~CMvxRtpPacker() override;

    CMvxRtpPacker(const CMvxRtpPacker&) = delete;
    CMvxRtpPacker& operator=(const CMvxRtpPacker&) = delete;

    // Packs one encoded layer and hands the packet array to the data sink,
    // which must be done with it when it returns: the next layer reuses it.
    // MVX_E_INVALIDARG, nothing sent, for a NAL count outside 0-128.
    int32_t OnOutputData(CMvxEncoderOutput& output) override;

    // Appends the packets of the single NAL unit output describes to the
    // current layer; a unit that cannot be packed is left out (traced).
    int32_t pack(CMvxEncoderOutput& output) override;
    // Takes effect when the session is created: a running session keeps its SSRC.
    void SetSSRC(uint32_t ssrc) override { m_ulSsrc = ssrc; }
    void SetDataSink(IMvxDataSink* pSink) override { m_pDataSink = pSink; }
    // FEC strength row 0-7 of the FEC tables; negative: no parity packets.
    void SetFecLevel(int fec_level) override { m_nFecThreshold = fec_level; }

    void SetPayloadType(uint32_t media, uint32_t fec);
    void SetP2Pmode(bool flag) { m_bP2PmodeFlag = flag; }
    void SetCodecType(uint32_t type) { m_ulCodecType = type; }

private:
    friend struct CMvxRtpPackerTestPeer;

    // Packets the array holds now (it only grows).
    int GetBufferLength() const { return m_nRtpBufferLen; }

    // Builds the array (or a larger one keeping the packets of this layer);
    // false when it cannot be had.
    bool GrowPacketArray(int total);

    IMvxDataSink* m_pDataSink;
    IMvxRTPSession* m_pRtpSession;
    std::unique_ptr<std::vector<CMvxRtpPacket>> m_pRtpPacket;
    uint32_t m_ulSsrc;
    uint8_t m_ucPayloadType;
    int32_t m_nRtpBufferLen;
    int32_t m_nPackedRtpCount;
    int32_t m_nFecThreshold;
    uint32_t m_dwPayloadType;
    uint32_t m_dwFecPayloadType;
    bool m_bP2PmodeFlag;
    uint32_t m_ulCodecType;
};
