#include "audio/object/TrvAeAudioChannel.h"

#include <sys/time.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "audio/aqe/SpeedM.h"
#include "audio/engine/SafeMemLib.h"
#include "audio/engine/TrvAeTrace.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"

namespace {

const DWORD kCapDataEventType = 20061;
const DWORD kCapEndEventType = 20062;
const uint8_t kNoPayloadType = 255;
const int kMaxSilencePackets = 4;

// One captured block on its way to the encoding thread; holds one reference.
class CRChannelCapDataEvent : public ICmEvent
{
public:
    CRChannelCapDataEvent(CTrvAeRecordChannel* pChannel, CTrvAeMediaBlock* pBlock)
        : ICmEvent(kCapDataEventType), m_pRchannel(pChannel), m_pMediaBlock(pBlock)
    {
        if (m_pMediaBlock)
            m_pMediaBlock->AddRef();
    }
    ~CRChannelCapDataEvent() override
    {
        if (m_pMediaBlock)
            m_pMediaBlock->Release();
    }
    CmResult OnEventFire() override
    {
        if (!m_pRchannel) {
            TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, "CRChannelCapDataEvent::OnEventFire error:  m_pRchannel = 0");
            return -1;
        }
        return m_pRchannel->BufferAndEncode(m_pMediaBlock);
    }

private:
    CTrvAeRecordChannel* m_pRchannel;
    CTrvAeMediaBlock* m_pMediaBlock;
};

// Sent last before the thread ends: every block posted before it is encoded.
class CRChannelCapEndEvent : public ICmEvent
{
public:
    explicit CRChannelCapEndEvent(CTrvAeRecordChannel* pChannel) : ICmEvent(kCapEndEventType), m_pRchannel(pChannel) {}
    CmResult OnEventFire() override
    {
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CRChannelCapEndEvent::OnEventFire");
        return 0;
    }

private:
    CTrvAeRecordChannel* m_pRchannel;
};

uint32_t MonotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace

// ---- channel base ----

CTrvAeAudioChannel::CTrvAeAudioChannel(int iChannelID, const TRVWAVEFORMAT& format)
    : m_iChannelID(iChannelID), m_waveFormat(format)
{
    std::memset(m_CodecType.codecName, 0, sizeof(m_CodecType.codecName));
    m_pSpeedTSM = CreateISpeedMInst(static_cast<int>(format.nSamplesPerSec));
}

CTrvAeAudioChannel::~CTrvAeAudioChannel()
{
    DestroyCodec(false);
    if (m_pSpeedTSM)
        DeleteISpeedMInst(m_pSpeedTSM);
    m_pSpeedTSM = nullptr;
}

AeResult CTrvAeAudioChannel::DestroyCodec(bool bClearRow)
{
    AeResult rv = TRVAE_SUCCESS;
    if (m_pAudioCodec)
        rv = DestroyTrvAECodecInstance(m_pAudioCodec);
    m_pAudioCodec = nullptr;
    if (bClearRow)
        m_CodecType = tagTrvAECodecInst();
    return rv;
}

AeResult CTrvAeAudioChannel::Start()
{
    m_lState = AUDIO_CHANNEL_START;
    return TRVAE_SUCCESS;
}

AeResult CTrvAeAudioChannel::Stop()
{
    m_lState = AUDIO_CHANNEL_STOP;
    return TRVAE_SUCCESS;
}

AeResult CTrvAeAudioChannel::Pause()
{
    if (m_lState != AUDIO_CHANNEL_START) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, "CTrvAeAudioChannel::Pause(),channel Status = "
                                              << m_lState.load() << ", can't paused this=" << (const void*)this);
        return TRVAE_ERROR_CHANNEL_STATE;
    }
    m_lState = AUDIO_CHANNEL_PAUSE;
    return TRVAE_SUCCESS;
}

AeResult CTrvAeAudioChannel::UnPause()
{
    if (m_lState != AUDIO_CHANNEL_PAUSE) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, "CTrvAeAudioChannel::UnPause(),channel Status = "
                                              << m_lState.load() << ", can't Unpaused this=" << (const void*)this);
        return TRVAE_ERROR_CHANNEL_STATE;
    }
    m_lState = AUDIO_CHANNEL_START;
    return TRVAE_SUCCESS;
}

AeResult CTrvAeAudioChannel::SetMediaType(const TRVWAVEFORMAT& format)
{
    if (m_lState == AUDIO_CHANNEL_START)
        return TRVAE_ERROR_CHANNEL_STARTED;
    m_waveFormat = format;
    return TRVAE_SUCCESS;
}

bool CTrvAeAudioChannel::IsSameCodecInst(const tagTrvAECodecInst& codec) const
{
    return codec.pltype == m_CodecType.pltype && codec.pacsize == m_CodecType.pacsize;
}

AeResult CTrvAeAudioChannel::SetCodecInst(const tagTrvAECodecInst& codec)
{
    const int type = GetType();
    if (type != TRVAE_AUDIO_CHANNEL_PLAYBACK && type != TRVAE_AUDIO_CHANNEL_RECORD)
        return TRVAE_ERROR_CHANNEL_KIND;
    AeResult rv = DestroyCodec(false);
    if (rv != TRVAE_SUCCESS) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, CM_SOURCE_FILE_NAME << ":" << __LINE__
                                           << " Assert failed: (rv == TRVAE_SUCCESS)");
        return rv;
    }
    AssignCodecInst(codec, m_CodecType);
    rv = CreateTrvAECodecInstance(&m_pAudioCodec, codec);
    if (rv != TRVAE_SUCCESS || !m_pAudioCodec) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, CM_SOURCE_FILE_NAME << ":" << __LINE__
                                           << " Assert failed: (rv == TRVAE_SUCCESS) && m_pAudioCodec");
        return rv;
    }
    if (codec.plfreq != 0)
        m_ulFrameInterval = codec.pacsize * 1000 / codec.plfreq;
    if (type == TRVAE_AUDIO_CHANNEL_PLAYBACK) {
        tagTrvAEDecodePara para{};
        para.ulOutputChannelNumber = 1;
        para.ulOutputBitsPerSample = m_waveFormat.wBitsPerSample;
        para.ulOutputSampleRate = m_waveFormat.nSamplesPerSec;
        rv = m_pAudioCodec->InitializeDecode(para);
        if (m_pSpeedTSM)
            m_pSpeedTSM->ResetTSM(static_cast<int>(m_waveFormat.nSamplesPerSec));
    } else {
        tagTrvAEEncodePara para{};
        para.ulInputChannelNumber = 1;
        para.ulInputBitsPerSample = 16;
        para.ulInputSampleRate = m_waveFormat.nSamplesPerSec;
        switch (codec.pltype) {
        case TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_ISAC_SWB:
            para.ulmaxInternalSampleRate = 32000;
            break;
        case TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_ISAC_WB:
        case TRVAE_AUDIO_PAYLOAD_TYPE_OPUS:
            para.ulmaxInternalSampleRate = 16000;
            break;
        default:
            para.ulmaxInternalSampleRate = static_cast<uint32_t>(codec.plfreq);
        }
        para.ulEncodeBitrate = static_cast<uint32_t>(codec.rate);
        para.ulEncodeComplex = 2;
        para.ulEncodeFrameInterval = codec.plfreq ? static_cast<uint32_t>(codec.pacsize * 1000 / codec.plfreq) : 0;
        para.ulMaxLostRate = 20;
        para.bVadEnabled = true;
        para.ulVadLevel = 2;
        para.bFECEnabled = true;
        para.opusMode = TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_VOICE;
        para.opusBandwidthMode = TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_WIDEBAND;
        para.nOpusUseVBR = 1;
        rv = m_pAudioCodec->InitializeEncode(para);
    }
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "SetCodecInst,channelId = " << m_iChannelID << ", codec Type = "
                                                                 << m_CodecType.codecName << " this=" << (const void*)this);
    return rv;
}

// ---- record channel ----

CTrvAeRecordChannel::CTrvAeRecordChannel(int iChannelID, const TRVWAVEFORMAT& format, DWORD dwSSRC)
    : CTrvAeAudioChannel(iChannelID, format)
{
    std::memset(static_cast<void*>(&m_redStructure), 0, sizeof(TrvAERedStruct));
    ResetRTPParam();
    if (dwSSRC != 0)
        m_dwRTPSSRC = dwSSRC;
    else
        m_dwRTPSSRC = (MonotonicMs() & 0xFFFFu) | (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)) << 16);
    CreateEncodethread();
}

CTrvAeRecordChannel::~CTrvAeRecordChannel()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeRecordChannel::~CTrvAeRecordChannel, begin m_pThread:"
                                         << (const void*)m_pThread << " this=" << (const void*)this);
    DestroyEncodeThread();
    {
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
        m_pTranport = nullptr;
        DestroyCodec(false);
    }
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeRecordChannel::~CTrvAeRecordChannel, end m_pThread:"
                                         << (const void*)m_pThread << " this=" << (const void*)this);
}

AeResult CTrvAeRecordChannel::Start()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
    ResetRTPParam();
    if (!m_pAudioCodec) {
        uint32_t ulNum = 0;
        TrvAEGetSupportedCodecNum(ulNum);
        for (uint32_t i = 0; i < ulNum; ++i) {
            tagTrvAECodecInst row;
            if (EnumerateTrvAECodec(row, i) == 0 && row.pltype == TRVAE_AUDIO_PAYLOAD_TYPE_OPUS) {
                const AeResult rv = SetSendCodec(row);
                if (rv != TRVAE_SUCCESS) {
                    TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, "CTrvAeRecordChannel::Start(),set default code error = "
                                                          << rv << " this=" << (const void*)this);
                    return rv;
                }
                break;
            }
        }
    }
    m_iStartPacket = 0;
    return CTrvAeAudioChannel::Start();
}

AeResult CTrvAeRecordChannel::SetSendCodec(const tagTrvAECodecInst& codec)
{
    // The same row with a live encoder changes nothing; a row whose encoder
    // could not be made is tried again.
    if (IsSameCodecInst(codec) && m_pAudioCodec)
        return TRVAE_SUCCESS;
    if (m_lState == AUDIO_CHANNEL_START)
        return TRVAE_ERROR_CHANNEL_STARTED;
    if (codec.plfreq <= 0 || codec.pacsize <= 0)
        return TRVAE_ERROR_OUT_OF_RANGE;
    const uint32_t ms = static_cast<uint32_t>(codec.pacsize) * 1000u / static_cast<uint32_t>(codec.plfreq);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
    m_dwPacketInterval = ms;
    m_dwFrameSize = ms * m_waveFormat.nSamplesPerSec / 1000u * m_waveFormat.nBlockAlign;
    return SetCodecInst(codec);
}

void CTrvAeRecordChannel::SetEncryptor(ITrvAe_Encryptor* pEncryptor)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
    CTrvAeAudioChannel::SetEncryptor(pEncryptor);
}

AeResult CTrvAeRecordChannel::GetSendCodec(tagTrvAECodecInst& codec)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
    codec = m_CodecType;
    return TRVAE_SUCCESS;
}

void CTrvAeRecordChannel::SetTranport(ITrvAeTransport* pTransport)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
    m_pTranport = pTransport;
}

AeResult CTrvAeRecordChannel::SetVadStatus(BOOL bEnabled, int level)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeRecordChannel::SetVadStatus, old:" << m_bVadEnabled << "/" << m_nVadLevel
                                                                            << ", new:" << bEnabled << "/" << level
                                                                            << " this=" << (const void*)this);
    if (bEnabled == m_bVadEnabled)
        return TRVAE_SUCCESS;
    m_bVadEnabled = bEnabled;
    m_nVadLevel = level;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
    if (!m_pAudioCodec)
        return TRVAE_SUCCESS;
    tagTrvAESetCodecPara para{};
    para.parametersType = TRVAE_AUDIO_SET_PARAMETERS_ENCODE_VAD_ENABLE;
    para.SetCodecPara.vadPara.bVadEnabled = bEnabled != 0;
    para.SetCodecPara.vadPara.ulVadLevel = static_cast<uint32_t>(level);
    return m_pAudioCodec->SetParameter(para);
}

AeResult CTrvAeRecordChannel::GetVadStatus(BOOL& bEnabled, int& level) const
{
    bEnabled = m_bVadEnabled;
    level = m_nVadLevel;
    return TRVAE_SUCCESS;
}

AeResult CTrvAeRecordChannel::SetSenderNetWorkSatus(const TRVAE_QOS_NETWORK_PARAM* pParam)
{
    if (!pParam)
        return TRVAE_SUCCESS;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
    if (!m_pAudioCodec)
        return TRVAE_SUCCESS;
    tagTrvAESetCodecPara para{};
    para.parametersType = TRVAE_AUDIO_SET_PARAMETERS_ENCODE_BITRATE;
    para.SetCodecPara.bitRatePara.ulBitrate = static_cast<uint32_t>(pParam->bandwidth);
    m_pAudioCodec->SetParameter(para);
    para.parametersType = TRVAE_AUDIO_SET_PARAMETERS_ENCODE_LOSSRATE;
    para.SetCodecPara.lostRatePara.ulLostRate = static_cast<uint32_t>(pParam->packetLossrate);
    m_pAudioCodec->SetParameter(para);
    para.parametersType = TRVAE_AUDIO_SET_PARAMETERS_ENCODE_MAX_INTERNAL_SAMPLERATE;
    para.SetCodecPara.sampleRatePara.ulSampleRate = static_cast<uint32_t>(pParam->encodeSampleRate);
    m_pAudioCodec->SetParameter(para);
    return TRVAE_SUCCESS;
}

AeResult CTrvAeRecordChannel::EnableDropSeconds(int nMilSec, int bEnable)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
    m_bEnableDrop = bEnable;
    if (bEnable == 1) {
        m_nDropMillionSeconds = nMilSec;
        const uint32_t interval = m_dwPacketInterval ? m_dwPacketInterval : 30u;
        m_nDropPacketCount = static_cast<int32_t>(static_cast<uint32_t>(nMilSec) / interval);
        m_iStartPacket = 0;
    } else {
        m_nDropMillionSeconds = 0;
        m_nDropPacketCount = 0;
    }
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeRecordChannel::EnableDropSeconds, enable:"
                                         << bEnable << ", ms:" << m_nDropMillionSeconds << ", count:" << m_nDropPacketCount
                                         << " this=" << (const void*)this);
    return TRVAE_SUCCESS;
}

AeResult CTrvAeRecordChannel::GetDropSeconds(int& nMilSec, BOOL& bEnable) const
{
    nMilSec = m_nDropMillionSeconds;
    bEnable = m_bEnableDrop;
    return TRVAE_SUCCESS;
}

AeResult CTrvAeRecordChannel::EnableRedFeature(BOOL bEnabled)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
    m_bRedFeatureEnabled = bEnabled;
    m_bFirstSpeechFrame = TRUE;
    std::memset(static_cast<void*>(&m_redStructure), 0, sizeof(TrvAERedStruct));
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeRecordChannel::EnableRedFeature, enable:" << bEnabled
                                                                                     << " this=" << (const void*)this);
    return TRVAE_SUCCESS;
}

AeResult CTrvAeRecordChannel::SetExternalMediaProcess(BOOL bEnabled, ITrvMediaProcess* pProcess)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
    m_bEnableExternalMediaProcess = bEnabled;
    m_pExternalMediaProcess = pProcess;
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeRecordChannel::SetExternalMediaProcess, enable:"
                                         << bEnabled << ", process:" << (const void*)pProcess
                                         << " this=" << (const void*)this);
    return TRVAE_SUCCESS;
}

int CTrvAeRecordChannel::OnCaptureData(int /*nChannelID*/, CTrvAeMediaBlock* pDataBlock)
{
    if (m_lState != AUDIO_CHANNEL_START)
        return TRVAE_SUCCESS;
    if (!pDataBlock || pDataBlock->GetLeftLength() == 0) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, CM_SOURCE_FILE_NAME << ":" << __LINE__
                                          << " Assert failed: pMediaBlock->GetLeftLength()>0");
        return TRVAE_ERROR_OUT_OF_RANGE;
    }
    {
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
        if (m_bEnableExternalMediaProcess == 1 && m_pExternalMediaProcess)
            m_pExternalMediaProcess->Process(m_iChannelID,
                                             reinterpret_cast<char*>(const_cast<BYTE*>(pDataBlock->GetReadPtr())),
                                             static_cast<int>(pDataBlock->GetLeftLength()), *pDataBlock->GetWaveFormat());
    }
    if (!m_pThread)
        return TRVAE_ERROR_OUT_OF_RANGE;
    CRChannelCapDataEvent* pEvent = new (std::nothrow) CRChannelCapDataEvent(this, pDataBlock);
    if (!pEvent) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, "CTrvAeRecordChannel::OnCaptureData, new CRChannelCapDataEvent failed this="
                                          << (const void*)this);
        return TRVAE_ERROR_MISSING;
    }
    ICmEventQueue* pQueue = m_pThread->GetEventQueue();
    if (!pQueue) {
        delete pEvent;
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, "CTrvAeRecordChannel::OnCaptureData, GetEventQueue() failed this="
                                          << (const void*)this);
        return TRVAE_ERROR_MISSING;
    }
    if (pQueue->PostEvent(pEvent, ICmEventQueue::EPRIORITY_NORMAL) != 0)
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, "CTrvAeRecordChannel::OnCaptureData, PostEvent() failed this="
                                          << (const void*)this);
    return TRVAE_SUCCESS;
}

AeResult CTrvAeRecordChannel::BufferAndEncode(CTrvAeMediaBlock* pBlock)
{
    // Held while the blocks are encoded: the setters change the codec, the
    // frame size, the cipher and the drop counters between frames only.
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
    if (pBlock) {
        pBlock->AddRef();
        m_MBlist.PushBack(pBlock);
        pBlock->Release();
    }
    // One frame per block: what is left waits for the next block.
    m_dwEncodeLen = 0;
    if (m_dwFrameSize == 0 || m_MBlist.GetDataLen() < m_dwFrameSize)
        return TRVAE_SUCCESS;
    const BYTE* pFrame = nullptr;
    CTrvAeMediaBlock* pFrameBlock = nullptr;
    m_MBlist.GetDataPtr(pFrame, m_dwFrameSize, pFrameBlock);
    if (!pFrame) {
        if (pFrameBlock)
            pFrameBlock->Release();
        return TRVAE_SUCCESS;
    }
    const AeResult rv = EncodeOneFrame(pFrame);
    pFrameBlock->Release();
    return rv;
}

AeResult CTrvAeRecordChannel::EncodeOneFrame(const BYTE* pFrame)
{
    // The packet over pBuf (header room, then the payload): payload type 127
    // with redundancy, the marker on a spurt's first packet, then the
    // transport; the frame is deleted.
    const auto send = [this](BYTE* pBuf, DWORD dwPayloadLen) {
        RTP_Frame* pPacket = nullptr;
        DWORD dwPacketLen = 0;
        BuildRtpHead(pBuf, dwPayloadLen, pPacket, dwPacketLen);
        if (!pPacket)
            return;
        if (m_bRedFeatureEnabled)
            pPacket->set_payload_type(TRVAE_RED_PAYLOAD_TYPE);
        if (m_bSpeechSessionStartFlag) {
            pPacket->set_marker(true);
            m_bSpeechSessionStartFlag = FALSE;
        }
        if (m_pTranport)
            m_pTranport->SendPacket(m_iChannelID, pPacket->get_buffer(), static_cast<int>(dwPacketLen));
        delete pPacket;
    };
    m_dwEncodeLen = 0;
    // The frame is encoded behind the header's room and its cipher block
    // replaces it there; a cipher's frame and block may take the whole
    // kEncodeBufSize, a plain frame the packet payload less the header.
    m_pEncoded = m_pEncodeBuf + RTP_Frame::kHeaderSize;
    const DWORD dwCapacity = m_pEncryptor ? kEncodeBufSize : kEncodeBufSize - RTP_Frame::kHeaderSize;
    const AeResult rvEncode = DoEnccode(pFrame, m_dwFrameSize, m_pEncoded, dwCapacity, m_dwEncodeLen);

    if (m_bEnableDrop && m_iStartPacket < m_nDropPacketCount) {
        ++m_iStartPacket;
        if (m_iStartPacket % 50 == 0)
            TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeRecordChannel::BufferAndEncode, drop, m_bEnableDrop:"
                                                 << m_bEnableDrop << ", m_nDropPacketCount:" << m_nDropPacketCount
                                                 << ", m_iStartPacket:" << m_iStartPacket);
        return TRVAE_SUCCESS;
    }
    IncreaseTimeStamp();
    if (rvEncode != TRVAE_SUCCESS) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, CM_SOURCE_FILE_NAME << ":" << __LINE__
                                          << " Assert failed: rv == TRVAE_SUCCESS");
        return rvEncode;
    }

    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
    if (m_dwEncodeLen == 0) {
        if (!m_bFirstSpeechFrame) {
            std::memset(static_cast<void*>(&m_redStructure), 0, sizeof(TrvAERedStruct));
            m_bFirstSpeechFrame = TRUE;
            m_redBuffer.dataLen = 0;
            m_redBuffer.plType = kNoPayloadType;
        }
        if (++m_dwSendSilenceCount > static_cast<uint32_t>(kMaxSilencePackets))
            return TRVAE_SUCCESS;
        send(m_pEncodeBuf, 0);
        return TRVAE_SUCCESS;
    }

    m_dwSendSilenceCount = 0;
    // The frame is enciphered once: sent alone, or as a block of a redundant
    // packet (now and as the next packet's redundant block), so that a
    // receiver deciphers every block on its own.
    if (m_pEncryptor) {
        if (!EncipherInPlace(m_pEncoded, m_dwEncodeLen, kEncodeBufSize))
            return TRVAE_SUCCESS;
    }
    if (!m_bRedFeatureEnabled) {
        if (m_bFirstSpeechFrame) {
            m_bFirstSpeechFrame = FALSE;
            m_bSpeechSessionStartFlag = TRUE;
        }
        send(m_pEncodeBuf, m_dwEncodeLen);
        return TRVAE_SUCCESS;
    }

    // A talk spurt's first frame turns the flags before its size is judged.
    const bool bFirstFrame = m_bFirstSpeechFrame != FALSE;
    if (bFirstFrame) {
        m_bFirstSpeechFrame = FALSE;
        m_bSpeechSessionStartFlag = TRUE;
    }
    if (m_dwEncodeLen > TRVAE_RED_BLOCK_SIZE) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, "CTrvAeRecordChannel::BufferAndEncode, m_dwEncodeLen is too big, m_dwEncodeLen:"
                                              << m_dwEncodeLen << " this=" << (const void*)this);
        return TRVAE_ERROR_BUFFER_TOO_SMALL;
    }
    TrvAERedStruct& red = m_redStructure;
    std::memcpy(red.fragmentatonData[0], m_pEncoded, m_dwEncodeLen);
    red.fragmentationDataLength[0] = static_cast<uint16_t>(m_dwEncodeLen);
    red.fragmentationTimeDiff[0] = 0;
    red.fragmentationPlType[0] = static_cast<uint8_t>(m_CodecType.pltype);
    red.fragmentationBePrimary[0] = true;
    red.fragmentationDataLength[1] = 0;
    red.fragmentationTimeDiff[1] = 0;
    if (!bFirstFrame && m_redBuffer.dataLen >= 1 && m_redBuffer.dataLen <= TRVAE_RED_MAX_REDUNDANT_LEN) {
        // A longer frame does not fit the header's length field: it goes without a copy.
        std::memcpy(red.fragmentatonData[1], m_redBuffer.dataBuffer, m_redBuffer.dataLen);
        red.fragmentationDataLength[1] = static_cast<uint16_t>(m_redBuffer.dataLen);
        red.fragmentationTimeDiff[1] = static_cast<uint16_t>(m_dwRTPTimeStamp - m_redBuffer.currentTimestamp);
        red.fragmentationPlType[1] = m_redBuffer.plType;
        red.fragmentationBePrimary[1] = false;
    }
    m_redBuffer.dataLen = 0;
    SaveRedFrame();

    BYTE* pStream = nullptr;
    DWORD dwStreamLen = 0;
    BuildRedStream(red, m_bSpeechSessionStartFlag, pStream, dwStreamLen);
    if (!pStream || dwStreamLen < static_cast<DWORD>(RTP_Frame::kHeaderSize)) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, "CTrvAeRecordChannel::BufferAndEncode, new pStreaming failed,fragmentationDataLength[0]:"
                       << red.fragmentationDataLength[0] << ", fragmentationDataLength[1]:"
                       << red.fragmentationDataLength[1] << " this=" << (const void*)this);
        delete[] pStream;
        return TRVAE_SUCCESS;
    }
    send(pStream, dwStreamLen - RTP_Frame::kHeaderSize);
    delete[] pStream;
    return TRVAE_SUCCESS;
}

AeResult CTrvAeRecordChannel::BuildRedStream(const TrvAERedStruct& redStruct, BOOL bSpeechStart, BYTE*& pStreaming,
                                             DWORD& dwStreamingLen)
{
    return ::BuildRedStream(redStruct, bSpeechStart, pStreaming, dwStreamingLen);
}

void CTrvAeRecordChannel::SaveRedFrame()
{
    if (!m_pAudioCodec)
        return;
    uint32_t ulLen = 0;
    DWORD dwLen = 0;
    if (m_pAudioCodec->GetRedPayload(m_redBuffer.dataBuffer, TRVAE_RED_BLOCK_SIZE, ulLen) == 0 &&
        ulLen <= TRVAE_RED_BLOCK_SIZE && (dwLen = ulLen, !m_pEncryptor ||
                                          EncipherInPlace(m_redBuffer.dataBuffer, dwLen, TRVAE_RED_BLOCK_SIZE))) {
        m_redBuffer.dataLen = dwLen;
    } else {
        std::memcpy(m_redBuffer.dataBuffer, m_pEncoded, m_dwEncodeLen);
        m_redBuffer.dataLen = m_dwEncodeLen;
    }
    m_redBuffer.plType = static_cast<uint8_t>(m_CodecType.pltype);
    m_redBuffer.currentTimestamp = m_dwRTPTimeStamp;
}

bool CTrvAeRecordChannel::EncipherInPlace(BYTE* pBuf, DWORD& dwLen, DWORD dwCapacity)
{
    unsigned char* pCipher = nullptr;
    int nCipherLen = 0;
    m_pEncryptor->Encrypt(pBuf, static_cast<int>(dwLen), &pCipher, nCipherLen);
    const bool bFits = pCipher && nCipherLen > 0 && static_cast<DWORD>(nCipherLen) <= dwCapacity;
    if (bFits) {
        std::memcpy(pBuf, pCipher, static_cast<size_t>(nCipherLen));
        dwLen = static_cast<DWORD>(nCipherLen);
    } else {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, "CTrvAeRecordChannel::EncipherInPlace, Encrypt gave no usable block, len:"
                       << nCipherLen << " this=" << (const void*)this);
    }
    if (pCipher)
        m_pEncryptor->FreeBlock(pCipher);
    return bFits;
}

void CTrvAeRecordChannel::BuildRtpHead(const BYTE* pBuf, DWORD dwPayloadLen, RTP_Frame*& pFrame, DWORD& dwPacketLen)
{
    pFrame = nullptr;
    dwPacketLen = RTP_Frame::kHeaderSize + dwPayloadLen;
    std::unique_ptr<RTP_Frame> frame(new (std::nothrow) RTP_Frame(pBuf, static_cast<int>(dwPacketLen)));
    if (!frame || !frame->get_buffer())
        return;
    // Padding, extension, CSRC count and marker start at 0.
    std::memset(frame->get_buffer(), 0, RTP_Frame::kHeaderSize);
    frame->set_version(2);
    frame->set_payload_type(static_cast<uint32_t>(m_CodecType.pltype));
    frame->set_sequence_number(m_wRTPSequence);
    frame->set_timestamp(m_dwRTPTimeStamp);
    frame->set_sync_source(m_dwRTPSSRC);
    const uint32_t now = GetClientCurrentTime();
    if (TrvAeTraceLevel() >= 20 && m_CodecType.pacsize > 0) {
        const uint32_t pac = static_cast<uint32_t>(m_CodecType.pacsize);
        const int64_t byTs = static_cast<int64_t>((m_dwRTPTimeStamp - m_dwResetTC) / pac * m_dwPacketInterval);
        const uint16_t wNewSeq = static_cast<uint16_t>(m_wRTPSequence + 1);
        CM_INFO_TRACE("BuildRTP, m_dwRTPSSRC:" << m_dwRTPSSRC << ", seq:" << wNewSeq
                                               << ", step:" << static_cast<uint16_t>(wNewSeq - m_wRTPSequence)
                                               << ", ts:" << m_dwRTPTimeStamp << ", since last by ts:"
                                               << (m_dwRTPTimeStamp - m_dwLastSendOutTS) / pac * m_dwPacketInterval
                                               << ", by clock:" << (now - m_dwLastBuildRTPTC)
                                               << ", drift:" << (byTs - static_cast<int64_t>(now - m_dwResetTC))
                                               << ", len:" << dwPayloadLen);
    }
    ++m_wRTPSequence;
    m_dwLastBuildRTPTC = now;
    m_dwLastSendOutTS = m_dwRTPTimeStamp;
    pFrame = frame.release();
}

AeResult CTrvAeRecordChannel::DoEnccode(const BYTE* pSrc, DWORD dwSrcLen, BYTE* pDst, DWORD dwDstLen,
                                        DWORD& dwEncodedLen)
{
    if (!pSrc || dwSrcLen == 0) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, CM_SOURCE_FILE_NAME << ":" << __LINE__
                                          << " Assert failed: (pSrc && dwSrcLen!=0)");
        return TRVAE_ERROR_MISSING;
    }
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_CodecMutex);
    if (m_pAudioCodec) {
        uint32_t ulLen = 0;
        TRVAE_AUDIO_CODEC_ENCODED_TYPE type = TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME;
        const int32_t rv =
            m_pAudioCodec->EncodeFrame(const_cast<BYTE*>(pSrc), dwSrcLen, pDst, dwDstLen, ulLen, type);
        dwEncodedLen = ulLen <= dwDstLen ? ulLen : 0;
        return rv;
    }
    if (dwDstLen < dwSrcLen) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, CM_SOURCE_FILE_NAME << ":" << __LINE__
                                          << " Assert failed: BufferLen>= dwSrcLen");
        return TRVAE_ERROR_BLOCK_LIMIT;
    }
    std::memcpy(pDst, pSrc, dwSrcLen);
    dwEncodedLen = dwSrcLen;
    return TRVAE_SUCCESS;
}

uint32_t CTrvAeRecordChannel::GetClientCurrentTime()
{
    timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) {
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "gettimeofday error = " << errno);
        return 0;
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u);
}

void CTrvAeRecordChannel::ResetRTPParam()
{
    const uint32_t now = GetClientCurrentTime();
    m_dwLastIncreaseTC = now;
    m_dwLastBuildRTPTC = now;
    m_wRTPSequence = static_cast<uint16_t>(now & 0xFF0u);
    m_dwRTPTimeStamp = now;
    m_dwLastSendOutTS = now;
    m_dwResetTC = now;
    m_dwIntervalCount = 0;
}

void CTrvAeRecordChannel::IncreaseTimeStamp()
{
    m_dwLastIncreaseTC = GetClientCurrentTime();
    ++m_dwIntervalCount;
    m_dwRTPTimeStamp = m_dwResetTC + static_cast<uint32_t>(m_CodecType.pacsize) * m_dwIntervalCount;
}

AeResult CTrvAeRecordChannel::CreateEncodethread()
{
    if (m_pThread)
        return TRVAE_SUCCESS;
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    ACmThread* pThread = nullptr;
    if (!pManager ||
        pManager->CreateUserTaskThread(pThread, CCmThreadManager::TF_JOINABLE, TRUE, CCmThreadManager::TT_UNKNOWN) != 0 ||
        !pThread) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, "CTrvAeRecordChannel::CreateEncodethread, no encoding thread, manager:"
                       << (const void*)pManager << " this=" << (const void*)this);
        return TRVAE_ERROR_MISSING;
    }
    m_pThread = pThread;
    return TRVAE_SUCCESS;
}

AeResult CTrvAeRecordChannel::DestroyEncodeThread()
{
    AeResult rv = TRVAE_SUCCESS;
    if (!m_pThread)
        return rv;
    if (ICmEventQueue* pQueue = m_pThread->GetEventQueue()) {
        rv = pQueue->SendEvent(new (std::nothrow) CRChannelCapEndEvent(this));
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeRecordChannel::DestroyEncodeThread, call SendEvent,  end rv:" << rv);
    }
    rv = m_pThread->Stop(nullptr);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeRecordChannel::DestroyEncodeThread, call stop, rv:" << rv);
    rv = m_pThread->Join();
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeRecordChannel::DestroyEncodeThread, call Join, rv:" << rv);
    if (rv != 0)
        rv = m_pThread->Terminate();
    else
        rv = m_pThread->Destory(0);
    m_pThread = nullptr;
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeRecordChannel::DestroyEncodeThread, rv:" << rv);
    return rv;
}
