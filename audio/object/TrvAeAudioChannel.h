// The base of every channel of the audio engine (state, identity, codec row
// and instance, time-scale modifier, format, payload cipher) and the record
// channel, which encodes processed microphone blocks on its own thread into
// RTP packets, optionally redundant (RFC 2198) and enciphered, for the
// caller's transport.
#pragma once

#include <atomic>

#include "audio/codecs/TrvAeCodec.h"
#include "audio/engine/RtpFrame.h"
#include "audio/engine/TrvAeMediaBlockList.h"
#include "audio/engine/TrvAeReceivers.h"
#include "audio/engine/TrvAeRedStream.h"
#include "audio/engine/TrvAeSetIC.h"
#include "toolkit/CmMutex.h"

class ISpeedM;
class ACmThread;

enum CHANNEL_STATE : int32_t
{
    AUDIO_CHANNEL_STOP = 0,
    AUDIO_CHANNEL_START = 1,
    AUDIO_CHANNEL_PAUSE = 2
};

class CTrvAeAudioChannel : public CSetIC
{
public:
    CTrvAeAudioChannel(int iChannelID, const TRVWAVEFORMAT& format);
    ~CTrvAeAudioChannel() override;
    CTrvAeAudioChannel(const CTrvAeAudioChannel&) = delete;
    CTrvAeAudioChannel& operator=(const CTrvAeAudioChannel&) = delete;

    virtual AeResult Start();
    virtual AeResult Stop();
    virtual AeResult Pause();
    virtual AeResult UnPause();
    virtual CHANNEL_STATE GetState() const { return m_lState; }
    virtual void SetEncryptor(ITrvAe_Encryptor* pEncryptor) { m_pEncryptor = pEncryptor; }
    virtual const tagTrvAECodecInst* GetCodecType() const { return &m_CodecType; }
    virtual void SetState(CHANNEL_STATE state) { m_lState = state; }
    virtual AeResult SetCodecInst(const tagTrvAECodecInst& codec);
    virtual AeResult SetMediaType(const TRVWAVEFORMAT& format);
    virtual int GetType() const { return TRVAE_AUDIO_CHANNEL_BASE; }
    virtual bool IsSameCodecInst(const tagTrvAECodecInst& codec) const;
    virtual void AssignCodecInst(const tagTrvAECodecInst& src, tagTrvAECodecInst& dst) const { dst = src; }

protected:
    // Destroys the codec instance and empties the codec row.
    AeResult DestroyCodec(bool bClearRow);

    ITrvAe_Encryptor* m_pEncryptor = nullptr;
    // Read by the capture path of a record channel as well.
    std::atomic<CHANNEL_STATE> m_lState{AUDIO_CHANNEL_STOP};
    int m_iChannelID;
    int32_t m_ulFrameInterval = 20;
    tagTrvAECodecInst m_CodecType;
    ITrvAeCodec* m_pAudioCodec = nullptr;
    ISpeedM* m_pSpeedTSM = nullptr;
    bool m_bTSMEnabled = true;
    TRVWAVEFORMAT m_waveFormat;
    CTrvAeMediaBlockList m_MBlist;
};

class CTrvAeRecordChannel : public CTrvAeAudioChannel, public ICaptureReceiver
{
public:
    static const DWORD kEncodeBufSize = 5120;

    CTrvAeRecordChannel(int iChannelID, const TRVWAVEFORMAT& format, DWORD dwSSRC);
    ~CTrvAeRecordChannel() override;

    AeResult Start() override;
    int GetType() const override { return TRVAE_AUDIO_CHANNEL_RECORD; }
    int OnCaptureData(int nChannelID, CTrvAeMediaBlock* pDataBlock) override;
    void SetEncryptor(ITrvAe_Encryptor* pEncryptor) override;

    AeResult SetSendCodec(const tagTrvAECodecInst& codec);
    AeResult GetSendCodec(tagTrvAECodecInst& codec);
    void SetTranport(ITrvAeTransport* pTransport);
    AeResult SetVadStatus(BOOL bEnabled, int level);
    AeResult GetVadStatus(BOOL& bEnabled, int& level) const;
    AeResult SetSenderNetWorkSatus(const TRVAE_QOS_NETWORK_PARAM* pParam);
    AeResult EnableDropSeconds(int nMilSec, int bEnable);
    AeResult GetDropSeconds(int& nMilSec, BOOL& bEnable) const;
    AeResult EnableRedFeature(BOOL bEnabled);
    AeResult SetExternalMediaProcess(BOOL bEnabled, ITrvMediaProcess* pProcess);

    // Runs on the encoding thread: buffers the block, then encodes and sends
    // the next whole frame when one is buffered.
    AeResult BufferAndEncode(CTrvAeMediaBlock* pBlock);

private:
    friend struct CTrvAeRecordChannelTestPeer;

    DWORD GetSSRC() const { return m_dwRTPSSRC; }
    bool HasEncodeThread() const { return m_pThread != nullptr; }

    AeResult EncodeOneFrame(const BYTE* pFrame);
    AeResult DoEnccode(const BYTE* pSrc, DWORD dwSrcLen, BYTE* pDst, DWORD dwDstLen, DWORD& dwEncodedLen);
    // The packet of the dwPayloadLen payload bytes that stand behind 12 bytes
    // of header room at pBuf: a new frame over a copy of the 12 + payload
    // bytes with its header written, and the packet's length; a null frame
    // (no sequence number used) when no memory can be had.
    void BuildRtpHead(const BYTE* pBuf, DWORD dwPayloadLen, RTP_Frame*& pFrame, DWORD& dwPacketLen);
    // Replaces the bytes with their cipher text; false when the cipher gave
    // nothing or more than the capacity.
    bool EncipherInPlace(BYTE* pBuf, DWORD& dwLen, DWORD dwCapacity);
    void IncreaseTimeStamp();
    void ResetRTPParam();
    void SaveRedFrame();
    // The redundant packet of redStruct behind 12 bytes of header room
    // (array new, the caller's to delete[]).
    AeResult BuildRedStream(const TrvAERedStruct& redStruct, BOOL bSpeechStart, BYTE*& pStreaming, DWORD& dwStreamingLen);
    static uint32_t GetClientCurrentTime();
    AeResult CreateEncodethread();
    AeResult DestroyEncodeThread();

    ACmThread* m_pThread = nullptr;
    ITrvAeTransport* m_pTranport = nullptr;
    CCmMutexThreadRecursive m_CodecMutex;
    DWORD m_dwFrameSize = 20;
    // The header's room, then up to kEncodeBufSize bytes of encoding.
    BYTE m_pEncodeBuf[RTP_Frame::kHeaderSize + kEncodeBufSize] = {};
    // Where the current frame's encoding starts in m_pEncodeBuf.
    BYTE* m_pEncoded = m_pEncodeBuf + RTP_Frame::kHeaderSize;
    DWORD m_dwEncodeLen = 0;
    uint16_t m_wRTPSequence = 0;
    uint32_t m_dwRTPTimeStamp = 0;
    uint32_t m_dwRTPSSRC = 0;
    uint32_t m_dwLastIncreaseTC = 0;
    uint32_t m_dwSendSilenceCount = 0;
    uint32_t m_dwLastBuildRTPTC = 0;
    uint32_t m_dwPacketInterval = 20;
    uint32_t m_dwLastSendOutTS = 0;
    uint32_t m_dwResetTC = 0;
    uint32_t m_dwIntervalCount = 0;
    int32_t m_iStartPacket = 0;
    BOOL m_bEnableDrop = FALSE;
    int32_t m_nDropMillionSeconds = 0;
    int32_t m_nDropPacketCount = 0;
    BOOL m_bRedFeatureEnabled = FALSE;
    BOOL m_bFirstSpeechFrame = FALSE;
    BOOL m_bSpeechSessionStartFlag = TRUE;
    TrvAERedStruct m_redStructure{};
    RedBuffer m_redBuffer{};
    BOOL m_bVadEnabled = TRUE;
    int32_t m_nVadLevel = 0;
    BOOL m_bEnableExternalMediaProcess = FALSE;
    ITrvMediaProcess* m_pExternalMediaProcess = nullptr;
};
