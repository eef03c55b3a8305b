// Audio RTP packing: a 12-byte RTP header, an extension of profile 1 holding
// the channel count and sample rate (big-endian 16 bits each), then the code.
#include "video/codec/MvxAudioPacker.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "common/BigEndian.h"
#include "video/platform/MvxTrace.h"
#include "video/rtp/MvxRtpPacket.h"

namespace {

// Wraps coded audio in RTP packets and takes it out again, with a separate reusable packet for
// each direction. DoPack remakes its packet only when the payload outgrows it or the audio format
// changes; otherwise it overwrites the payload and the header fields that vary. DoUnPack parses
// into its own packet and fills the caller's parameter record. Both hand out pointers into memory
// the object owns, so a caller must use or copy the result before the next call in the same
// direction.
const unsigned short kAudioExtProfile = 1;
// 12 bytes of fixed header, 4 for the extension's profile and length, and 4 of extension data.
const int kAudioHeaderSize = 20;
const int kUnpackBufferSize = 1300;

}  // namespace

CMvxAudioPack::CMvxAudioPack() : m_uPackLen(0), m_uSequence(0), m_nExtension{2, 16000}
{
    MVX_INFO_TRACE("CMvxAudioPack::CMvxAudioPack new instance");
}

CMvxAudioPack::~CMvxAudioPack()
{
    MVX_INFO_TRACE("CMvxAudioPack::~CMvxAudioPack delete instance");
}

void CMvxAudioPack::UpdatePadding(CMvxPacketParam* pParam)
{
    m_nExtension.channel = (int16_t)pParam->nChannels;
    m_nExtension.samplerate = (int16_t)pParam->nSampleRate;
}

int CMvxAudioPack::DoPack(void* pinput, int nLen, CMvxPacketParam* pParam, void** pPacked, int& nOutLen)
{
    if (nLen < 0)
        nLen = 0;
    // m_uPackLen is the largest payload the present packet can take. After a block of 320 bytes
    // one of 160 reuses the packet, while one of 640 makes a new one.
    if ((uint32_t)nLen > m_uPackLen || pParam->nChannels != m_nExtension.channel ||
        pParam->nSampleRate != m_nExtension.samplerate) {
        // The packet is remade whole or not at all: a packet that could not
        // be had leaves none behind, so a later call cannot copy into an
        // older, smaller one.
        m_pRtpPacket.reset();
        m_uPackLen = 0;
        // Keeps the sum of payload and header size from overflowing int.
        if (nLen > INT32_MAX - kAudioHeaderSize)
            return -201;
        try {
            m_pRtpPacket.reset(new CMvxRtpPacket(nLen + kAudioHeaderSize));
        } catch (const std::bad_alloc&) {
            return -201;
        }
        if (!m_pRtpPacket->get_buffer()) {
            m_pRtpPacket.reset();
            return -201;
        }
        m_uPackLen = (uint32_t)nLen;
        memset(m_pRtpPacket->get_buffer(), 0, nLen + kAudioHeaderSize);
        m_pRtpPacket->set_version(2);
        m_pRtpPacket->set_pad_flag(false);
        // Must come before the extension is written, which reads m_nExtension. Two channels at
        // 16000 give the bytes 00 02 3E 80.
        UpdatePadding(pParam);
        unsigned char ext[4];
        BeWrite16(ext, (uint16_t)m_nExtension.channel);
        BeWrite16(ext + 2, (uint16_t)m_nExtension.samplerate);
        m_pRtpPacket->set_extension(kAudioExtProfile, ext, sizeof(ext));
    }
    // Reached without a packet when the first block is empty and its format equals the
    // constructor's 2 channels at 16000, since nothing above then asks for one.
    if (!m_pRtpPacket)
        return -201;
    memcpy(m_pRtpPacket->get_payload_ptr(), pinput, nLen);
    // An FEC packet repeats the number of the packet before it. The first ordinary packet gets 1,
    // and the cut to 16 bits below takes 65535 on to 0.
    if (!pParam->bFEC)
        m_uSequence++;
    m_pRtpPacket->set_sequence_number((unsigned short)m_uSequence);
    m_pRtpPacket->set_sync_source(pParam->ssrc);
    m_pRtpPacket->set_timestamp(pParam->dwTimeStamp);
    m_pRtpPacket->set_payload_type(pParam->uPayloadType);
    // A reused packet may have room for more than nLen, so the payload size is set on each call
    // before the packet size is read.
    m_pRtpPacket->set_payload_size(nLen);
    *pPacked = m_pRtpPacket->get_buffer();
    nOutLen = m_pRtpPacket->get_packet_size();
    return 0;
}

int CMvxAudioPack::DoUnPack(void* pinput, int nLen, CMvxPacketParam* pOutParam, void** pUnPacked, int& nOutLen)
{
    const unsigned char* in = static_cast<const unsigned char*>(pinput);
    bool bRead = false;
    try {
        if (!m_pRtpUnPacket)
            m_pRtpUnPacket.reset(new CMvxRtpPacket(kUnpackBufferSize));
        if (!m_pRtpUnPacket->get_buffer()) {
            m_pRtpUnPacket.reset();
            return -201;
        }
        bRead = m_pRtpUnPacket->from_buffer(in, nLen);
    } catch (const std::bad_alloc&) {
        // The packet keeps its old buffer; the next packet that fits it
        // unpacks as usual.
        return -201;
    }
    if (!bRead || m_pRtpUnPacket->get_payload_size() < 0)
        return -2;

    pOutParam->dwTimeStamp = m_pRtpUnPacket->get_timestamp();
    // Read from the caller's buffer, which is why it waits until from_buffer has accepted that
    // buffer.
    pOutParam->ssrc = CMvxRtpPacket::get_ssrc(in);
    pOutParam->uPayloadType = m_pRtpUnPacket->get_payload_type();
    pOutParam->uSequenceNum = m_pRtpUnPacket->get_sequence_number();
    unsigned char ext[4];
    int extLen = sizeof(ext);
    // If the extension is missing or not 4 bytes long, nChannels and nSampleRate keep what the
    // caller put there, so set them beforehand.
    if (m_pRtpUnPacket->get_extension(kAudioExtProfile, ext, &extLen) && extLen == (int)sizeof(ext)) {
        pOutParam->nChannels = (int16_t)BeRead16(ext);
        pOutParam->nSampleRate = (int16_t)BeRead16(ext + 2);
    }
    *pUnPacked = m_pRtpUnPacket->get_payload_ptr();
    nOutLen = m_pRtpUnPacket->get_payload_size();
    return 0;
}
