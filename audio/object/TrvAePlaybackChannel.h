// The playback channel: one received RTP audio stream, unpacked from
// redundant packets, held in the adaptive jitter buffer, decoded (or
// concealed) on demand and passed through the time-scale modifier, which
// drains an over-full buffer by playing a little faster.
#pragma once

#include "audio/engine/AudioJitterBuffer.h"
#include "audio/object/TrvAeAudioChannel.h"

#include <vector>

class CTrvAePlaybackChannel : public CTrvAeAudioChannel
{
public:
    static const DWORD kBlockSize = 12000;

    CTrvAePlaybackChannel(int iChannelID, const TRVWAVEFORMAT& format);
    ~CTrvAePlaybackChannel() override;

    int GetType() const override { return TRVAE_AUDIO_CHANNEL_PLAYBACK; }

    AeResult InputRtpData(const void* pData, unsigned int length);
    // A packet that arrived at arrivalMs of the engine's pull clock: the
    // channel plays on the time line from then on (ReceivedRTPPacketAt).
    AeResult InputRtpDataAt(const void* pData, unsigned int length, uint32_t arrivalMs);
    AeResult PrepareRawData(DWORD dwRequireLen);
    AeResult GetRawData(BYTE*& pData, unsigned int requiredLength, CTrvAeMediaBlock*& pMediaBlock);
    DWORD GetChannelDelay();
    AeResult ClearBufferedData();
    AeResult AlignSrcList() { return m_MBlist.AlignFirst(); }
    DWORD GetRawDataBufferLen() const { return m_MBlist.GetDataLen(); }
    AeResult DestroyAudioCodec() { return DestroyCodec(true); }
    void SetMediaProcess(BOOL bEnable, ITrvMediaProcess* pProcess);

    AeResult SetCodecByPayload(DWORD dwPayloadType);
    // Splits a redundant payload (the bytes after the RTP header) into
    // redStruct; 10004 for missing input, 10028 for one the engine cannot take.
    AeResult PharseRedStreaming(const BYTE* pStreaming, int streamingLen, tagTrvAERedStruct* redStruct);
    float PlaySpeedCal(unsigned int curBufferSize, unsigned int optBufferSize);
    CAudioJitterBuffer* GetJitterBuffer() { return m_pJitterBuffer; }

private:
    friend struct CTrvAePlaybackChannelTestPeer;

    DWORD GetAverageBufferSize() const { return m_dwAverageBufferSize; }

    // Time-line playout: fills the channel's PCM up to dwRequireLen bytes
    // past the start of the pull, each packet at its play time.
    AeResult PrepareTimed(DWORD dwRequireLen);
    void CompactTimed();
    void AppendTimed(const short* pSamples, size_t n);
    void AppendTimedSilence(size_t n);
    // Samples of the pull clock's ms at the channel's rate.
    int64_t TimedSamples(int64_t ms) const;

    AeResult DoDecode(CTrvAERTPSample* pSample, CTrvAeMediaBlock*& pBlock);
    AeResult DecodePayload(const BYTE* pPayload, uint32_t ulLen, CTrvAeMediaBlock*& pBlock);
    // 10 ms of silence through a G.711 decoder; no block for other codecs.
    void DecodeSilence(CTrvAeMediaBlock*& pBlock);
    AeResult DoDecodePlc(CTrvAeMediaBlock*& pBlock, BOOL bCNG);
    AeResult DoZero(CTrvAeMediaBlock*& pBlock);
    // Rebuilds one block of a received packet as an RTP packet of its own
    // and stores it: behind a new header of the given fields, or behind the
    // received header pHeader of nHeader bytes as it stands.
    void StoreBlock(const BYTE* pBlock, DWORD dwLen, uint32_t ssrc, uint16_t seq, uint32_t ts, uint8_t pt,
                    bool bPrimary, const BYTE* pHeader = nullptr, int nHeader = 0);
    // Deciphers a block and stores the plain text; false when nothing came back.
    bool StoreDecrypted(const BYTE* pBlock, DWORD dwLen, uint32_t ssrc, uint16_t seq, uint32_t ts, uint8_t pt,
                        bool bPrimary, const BYTE* pHeader = nullptr, int nHeader = 0);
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
    // Time-line playout: PCM made ahead of the pulls (from m_nTimedRead on),
    // and whether its end is the end of a decoded packet (a lost packet
    // after it is concealed rather than left silent).
    std::vector<short> m_timedPcm;
    size_t m_nTimedRead = 0;
    bool m_bTimedAfterPacket = false;
};
