// The playback channel: one received RTP audio stream, unpacked from
// redundant packets, held in the adaptive jitter buffer, decoded (or
// concealed) on demand and passed through the time-scale modifier, which
// drains an over-full buffer by playing a little faster.
#pragma once

#include "audio/engine/AudioJitterBuffer.h"
#include "audio/engine/TrvAeAudioChannel.h"

class CTrvAePlaybackChannel : public CTrvAeAudioChannel
{
public:
    static const DWORD kBlockSize = 12000;

    CTrvAePlaybackChannel(int iChannelID, const TRVWAVEFORMAT& format);
    ~CTrvAePlaybackChannel() override;

    int GetType() const override { return TRVAE_AUDIO_CHANNEL_PLAYBACK; }

    AeResult InputRtpData(const void* pData, unsigned int length);
    AeResult PrepareRawData(DWORD dwRequireLen);
    AeResult GetRawData(BYTE*& pData, unsigned int requiredLength, CTrvAeMediaBlock*& pMediaBlock);
    DWORD GetChannelDelay();
    AeResult ClearBufferedData();
    AeResult AlignSrcList() { return m_MBlist.AlignFirst(); }
    DWORD GetRawDataBufferLen() const { return m_MBlist.GetDataLen(); }
    AeResult DestroyAudioCodec() { return DestroyCodec(true); }
    void SetMediaProcess(BOOL bEnable, ITrvMediaProcess* pProcess);

    AeResult SetCodecByPayload(DWORD dwPayloadType);
    float PlaySpeedCal(unsigned int curBufferSize, unsigned int optBufferSize);
    DWORD GetAverageBufferSize() const { return m_dwAverageBufferSize; }
    CAudioJitterBuffer* GetJitterBuffer() { return m_pJitterBuffer; }

private:
    AeResult DoDecode(CTrvAERTPSample* pSample, CTrvAeMediaBlock*& pBlock);
    AeResult DoDecodePlc(CTrvAeMediaBlock*& pBlock, BOOL bCNG);
    AeResult DoZero(CTrvAeMediaBlock*& pBlock);
    // Rebuilds one block of a received packet as an RTP packet of its own
    // and stores it.
    void StoreBlock(const BYTE* pBlock, DWORD dwLen, uint32_t ssrc, uint16_t seq, uint32_t ts, uint8_t pt,
                    bool bPrimary);
    // Deciphers a block and stores the plain text; false when nothing came back.
    bool StoreDecrypted(const BYTE* pBlock, DWORD dwLen, uint32_t ssrc, uint16_t seq, uint32_t ts, uint8_t pt,
                        bool bPrimary);
    static CTrvAeMediaBlock* NewBlock();

    BOOL m_bEnableMediaProc = FALSE;
    ITrvMediaProcess* m_pTrvMediaProcess = nullptr;
    CAudioJitterBuffer* m_pJitterBuffer = nullptr;
    uint16_t m_wCurrentSeq = 0;
    tagTrvAEFecRecoveStruct m_Fec[1] = {};
    uint16_t m_wContinuePLC = 0;
    std::unique_ptr<tagTrvAERedStruct> m_receiveRedStruct;
    DWORD m_dwAverageBufferSize = 120;
    BYTE m_rebuild[RTP_Frame::kHeaderSize + TRVAE_RED_BLOCK_SIZE * 2] = {};
};
