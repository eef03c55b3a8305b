// Audio RTP packing of the video engine: one frame of coded audio per packet,
// with the channel count and sample rate carried in a header extension.
#pragma once

#include <cstdint>
#include <memory>

#include "video/platform/MvxDef.h"

class CMvxRtpPacket;

typedef struct tagMvxPacketParam {
    int32_t nSampleRate;
    int32_t nChannels;
    uint32_t dwTimeStamp;
    uint32_t uPayloadType;
    uint32_t ssrc;
    uint32_t uSequenceNum;
    bool bFEC;
} CMvxPacketParam;

typedef struct AUDIOPACKEXT_ {
    int16_t channel;
    int16_t samplerate;
} AUDIOPACKEXT;

class IMvxAudioPack
{
public:
    virtual int DoPack(void* pinput, int nLen, CMvxPacketParam* pParam, void** pPacked, int& nOutLen) = 0;
    virtual int DoUnPack(void* pinput, int nLen, CMvxPacketParam* pOutParam, void** pUnPacked, int& nOutLen) = 0;

protected:
    ~IMvxAudioPack() = default;
};

class MVX_EXPORT CMvxAudioPack : public IMvxAudioPack
{
public:
    CMvxAudioPack();
    virtual ~CMvxAudioPack();
    CMvxAudioPack(const CMvxAudioPack&) = delete;
    CMvxAudioPack& operator=(const CMvxAudioPack&) = delete;

    // Returns 0, -201 when no packet can be made, and -2 from DoUnPack for a
    // buffer shorter than the RTP fixed header or a header longer than it.
    int DoPack(void* pinput, int nLen, CMvxPacketParam* pParam, void** pPacked, int& nOutLen) override;
    int DoUnPack(void* pinput, int nLen, CMvxPacketParam* pOutParam, void** pUnPacked, int& nOutLen) override;

    void UpdatePadding(CMvxPacketParam* pParam);

private:
    uint32_t m_uPackLen;
    std::unique_ptr<CMvxRtpPacket> m_pRtpPacket;
    std::unique_ptr<CMvxRtpPacket> m_pRtpUnPacket;
    uint32_t m_uSequence;
    AUDIOPACKEXT m_nExtension;
};
