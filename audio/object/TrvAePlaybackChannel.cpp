/*
 * Turns received RTP packets into PCM of the length the caller asks for. On the way in,
 * InputRtpData drops malformed packets, splits redundant ones, deciphers payloads where a cipher
 * is set and stores the result in the jitter buffer. On the way out, PrepareRawData decodes or
 * conceals frames until enough sound is held, and GetRawData then hands out one block of it, so
 * the two are called in that order. The jitter buffer's mode picks one of two paths: on the time
 * line, samples are placed by play time in m_timedPcm; otherwise they pass through the time-scale
 * modifier, whose speed follows the amount buffered. The codec follows the payload type of the
 * packet being decoded.
 */
#include "audio/object/TrvAePlaybackChannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/aqe/SpeedM.h"
#include "audio/engine/TrvAeTrace.h"

namespace {
// Frames one pull may take from the jitter buffer before it gives up: a
// modifier that takes nothing must not hold the pulling thread.
const int kMaxFramesPerPull = 64;
// Samples already read that the time-line buffer keeps at most.
const size_t kTimedCompactSamples = 4096;
}  // namespace

// A failed allocation of the jitter buffer leaves the channel usable but mute: the pointer stays
// null, and the methods that can be reached in that state test it before use.
CTrvAePlaybackChannel::CTrvAePlaybackChannel(int iChannelID, const TRVWAVEFORMAT& format)
    : CTrvAeAudioChannel(iChannelID, format), m_receiveRedStruct(new tagTrvAERedStruct())
{
    std::memset(static_cast<void*>(m_receiveRedStruct.get()), 0, sizeof(tagTrvAERedStruct));
    m_pJitterBuffer = new (std::nothrow) CAudioJitterBuffer();
    if (!m_pJitterBuffer)
        CM_ERROR_TRACE("CTrvAePlaybackChannel, new Jitterbuffer failed,channelId = " << iChannelID
                                                                                   << " this=" << (const void*)this);
}

CTrvAePlaybackChannel::~CTrvAePlaybackChannel()
{
    delete m_pJitterBuffer;
    m_pJitterBuffer = nullptr;
    // The look-ahead copy that DoDecodePlc asks the jitter buffer for is array memory owned by
    // this channel.
    delete[] m_Fec[0].pData;
}

// The block comes back with one reference held for the caller, who gives it up with Release. Null
// means that no memory was to be had.
CTrvAeMediaBlock* CTrvAePlaybackChannel::NewBlock()
{
    CTrvAeMediaBlock* pBlock = new (std::nothrow) CTrvAeMediaBlock(kBlockSize);
    if (pBlock)
        pBlock->AddRef();
    return pBlock;
}

void CTrvAePlaybackChannel::SetMediaProcess(BOOL bEnable, ITrvMediaProcess* pProcess)
{
    // Any value other than 1 stores the flag alone, in any state, and keeps the earlier processor
    // pointer.
    if (bEnable != 1) {
        m_bEnableMediaProc = bEnable;
        return;
    }
    // The processor can't be exchanged while the channel is started. InputRtpData starts the
    // channel by itself, so the processor has to be set before the first packet arrives; a refusal
    // shows in the trace alone.
    if (m_lState == AUDIO_CHANNEL_START) {
        CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: GetState() != AUDIO_CHANNEL_START");
        return;
    }
    m_bEnableMediaProc = bEnable;
    m_pTrvMediaProcess = pProcess;
}

// Puts a whole packet together in m_rebuild, a scratch buffer that the next call overwrites. With
// pHeader the received header is reused and ssrc, seq, ts and pt are not read; without it a plain
// 12-byte header is made from those four values. Empty blocks and blocks too large for the buffer
// are dropped silently.
void CTrvAePlaybackChannel::StoreBlock(const BYTE* pBlock, DWORD dwLen, uint32_t ssrc, uint16_t seq, uint32_t ts,
                                       uint8_t pt, bool bPrimary, const BYTE* pHeader, int nHeader)
{
    if (pHeader) {
        // The received header keeps its marker (a talk spurt's start for the
        // jitter buffer), CSRCs and extension; the plain text has no padding.
        if (!m_pJitterBuffer || dwLen == 0 || nHeader <= 0 || dwLen > sizeof(m_rebuild) - static_cast<size_t>(nHeader))
            return;
        std::memcpy(m_rebuild, pHeader, static_cast<size_t>(nHeader));
        // 0x20 is the padding bit of the first RTP byte, so 0xB0 becomes 0x90. Left set, it would
        // make a reader take the last plain-text byte for a padding count and cut off sound.
        m_rebuild[0] = static_cast<BYTE>(m_rebuild[0] & ~0x20);
        std::memcpy(m_rebuild + nHeader, pBlock, dwLen);
        m_pJitterBuffer->InputPacket(m_rebuild, static_cast<uint32_t>(nHeader) + dwLen, true, bPrimary);
        return;
    }
    if (!m_pJitterBuffer || dwLen == 0 || dwLen > sizeof(m_rebuild) - RTP_Frame::kHeaderSize)
        return;
    // A block out of a redundant packet has no RTP header of its own. Starting from zero bytes
    // means that the fields not set below, such as marker, extension and CSRC count, are not
    // filled with remains of the previous packet.
    std::memset(m_rebuild, 0, RTP_Frame::kHeaderSize);
    std::memcpy(m_rebuild + RTP_Frame::kHeaderSize, pBlock, dwLen);
    RTP_Frame frame(m_rebuild, RTP_Frame::kHeaderSize, static_cast<int>(dwLen));
    frame.set_sync_source(ssrc);
    frame.set_version(2);
    frame.set_sequence_number(seq);
    frame.set_timestamp(ts);
    frame.set_payload_type(pt);
    m_pJitterBuffer->InputPacket(frame.get_buffer(), static_cast<uint32_t>(frame.get_header_size() + frame.get_payload_size()),
                                 true, bPrimary);
}

// Needs m_pEncryptor to be set; both callers in InputRtpData test it. The result tells whether any
// plain text came out, not whether the jitter buffer took it.
bool CTrvAePlaybackChannel::StoreDecrypted(const BYTE* pBlock, DWORD dwLen, uint32_t ssrc, uint16_t seq, uint32_t ts,
                                           uint8_t pt, bool bPrimary, const BYTE* pHeader, int nHeader)
{
    unsigned char* pPlain = nullptr;
    int nPlainLen = 0;
    m_pEncryptor->Decrypt(const_cast<unsigned char*>(pBlock), static_cast<int>(dwLen), &pPlain, nPlainLen);
    const bool bGot = pPlain && nPlainLen > 0;
    if (bGot)
        StoreBlock(pPlain, static_cast<DWORD>(nPlainLen), ssrc, seq, ts, pt, bPrimary, pHeader, nHeader);
    // The plain text belongs to the cipher and goes back to it even when its length was zero or
    // negative. This has to follow StoreBlock, which reads from it.
    if (pPlain)
        m_pEncryptor->FreeBlock(pPlain);
    return bGot;
}

AeResult CTrvAePlaybackChannel::PharseRedStreaming(const BYTE* pStreaming, int streamingLen,
                                                   tagTrvAERedStruct* redStruct)
{
    // The leading :: selects the free function; the bare name would find this member instead.
    return ::PharseRedStreaming(pStreaming, streamingLen, redStruct, this);
}

// Success is returned for dropped packets too, so the caller can't tell from the result whether
// anything was stored.
AeResult CTrvAePlaybackChannel::InputRtpData(const void* pData, unsigned int length)
{
    const BYTE* pPacket = static_cast<const BYTE*>(pData);
    // A length that does not fit an int becomes 0, and the header test below then drops the
    // packet, since a header of any size is longer than 0 bytes.
    const int nLen = length > 0x7FFFFFFFu ? 0 : static_cast<int>(length);
    // A packet shorter than its own header is dropped unread.
    const int nHeader = RTP_Frame::get_header_size(pPacket, nLen);
    if (!pPacket || nHeader == 0 || nHeader > nLen)
        return TRVAE_SUCCESS;
    // An arriving packet starts the channel from any other state, a pause included.
    if (m_lState != AUDIO_CHANNEL_START)
        Start();

    const uint8_t pt = static_cast<uint8_t>(RTP_Frame::get_payload_type(pPacket, nLen));
    const uint32_t ssrc = RTP_Frame::get_ssrc(pPacket, nLen);
    const uint16_t seq = RTP_Frame::get_sequence_number(pPacket, nLen);
    const uint32_t ts = RTP_Frame::get_timestamp(pPacket, nLen);
    const BYTE* pPayload = pPacket + nHeader;
    const DWORD dwPayloadLen = static_cast<DWORD>(nLen - nHeader);

    if (pt != TRVAE_RED_PAYLOAD_TYPE) {
        if (!m_pJitterBuffer)
            return TRVAE_SUCCESS;
        // Deciphering changes the payload and its length, so that packet is rebuilt behind its own
        // header. A clear packet, or one without payload, goes in as it came.
        if (m_pEncryptor && dwPayloadLen > 0)
            StoreDecrypted(pPayload, dwPayloadLen, ssrc, seq, ts, pt, true, pPacket, nHeader);
        else
            m_pJitterBuffer->InputPacket(pPacket, length, true, true);
        return TRVAE_SUCCESS;
    }

    tagTrvAERedStruct& red = *m_receiveRedStruct;
    // The block headers are parsed before any deciphering, so they travel in the clear and each
    // block is enciphered separately.
    if (PharseRedStreaming(pPayload, static_cast<int>(dwPayloadLen), &red) != TRVAE_SUCCESS)
        return TRVAE_SUCCESS;
    for (int i = 0; i < 2; ++i) {
        const DWORD dwBlockLen = red.fragmentationDataLength[i];
        if (dwBlockLen == 0)
            continue;
        // A redundant block whose bytes the packet did not hold is not stored.
        if (i == 1 && dwPayloadLen < 5u + dwBlockLen + red.fragmentationDataLength[0])
            continue;
        const bool bPrimary = i == 0;
        // Index 0 is the packet's own frame, index 1 the frame one packet earlier. With sequence
        // 100, timestamp 16000 and a time difference of 160, the redundant block is stored as
        // sequence 99, timestamp 15840. The cast makes the predecessor of 0 come out as 65535.
        const uint16_t blockSeq = bPrimary ? seq : static_cast<uint16_t>(seq - 1);
        const uint32_t blockTs = bPrimary ? ts : ts - red.fragmentationTimeDiff[1];
        if (m_pEncryptor)
            StoreDecrypted(red.fragmentatonData[i], dwBlockLen, ssrc, blockSeq, blockTs, red.fragmentationPlType[i],
                           bPrimary);
        else
            StoreBlock(red.fragmentatonData[i], dwBlockLen, ssrc, blockSeq, blockTs, red.fragmentationPlType[i],
                       bPrimary);
    }
    return TRVAE_SUCCESS;
}

AeResult CTrvAePlaybackChannel::InputRtpDataAt(const void* pData, unsigned int length, uint32_t arrivalMs)
{
    // Set first, because storing the packet happens inside InputRtpData, which carries no time of
    // its own.
    if (m_pJitterBuffer)
        m_pJitterBuffer->SetArrivalTime(arrivalMs);
    return InputRtpData(pData, length);
}

// At 16000 Hz, 10 ms give 160 samples. The 64-bit product leaves room for full clock values, and a
// negative time gives a negative count.
int64_t CTrvAePlaybackChannel::TimedSamples(int64_t ms) const
{
    return ms * static_cast<int64_t>(m_waveFormat.nSamplesPerSec) / 1000;
}

void CTrvAePlaybackChannel::CompactTimed()
{
    // What was read goes once all of it is, or once it is more than a few
    // frames: the buffer keeps its size however the pulls and frames fall.
    if (m_nTimedRead > 0 && (m_nTimedRead == m_timedPcm.size() || m_nTimedRead >= kTimedCompactSamples)) {
        m_timedPcm.erase(m_timedPcm.begin(), m_timedPcm.begin() + static_cast<std::ptrdiff_t>(m_nTimedRead));
        m_nTimedRead = 0;
    }
}

// pSamples must not point into m_timedPcm, because compacting and inserting both move its
// contents.
void CTrvAePlaybackChannel::AppendTimed(const short* pSamples, size_t n)
{
    CompactTimed();
    m_timedPcm.insert(m_timedPcm.end(), pSamples, pSamples + n);
}

void CTrvAePlaybackChannel::AppendTimedSilence(size_t n)
{
    CompactTimed();
    m_timedPcm.insert(m_timedPcm.end(), n, 0);
    // Silence ends the run of played sound: a gap that follows it is filled with more silence and
    // not concealed.
    m_bTimedAfterPacket = false;
}

// Fills m_timedPcm until one pull's worth of samples is unread. A turn of the loop handles one of
// three cases: no packet waiting, a head packet due later than the end of what is made, or one due
// now or already late. Needs a jitter buffer, which PrepareRawData has tested.
AeResult CTrvAePlaybackChannel::PrepareTimed(DWORD dwRequireLen)
{
    // The pull covers the 10 ms of the clock before its present value; what
    // was made ahead in earlier pulls stands first.
    const int64_t nPullStart = TimedSamples(static_cast<int64_t>(m_pJitterBuffer->GetCurrentMs()) - 10);
    const size_t nWanted = dwRequireLen / 2;
    for (int n = 0; n < kMaxFramesPerPull; ++n) {
        const size_t nHeld = m_timedPcm.size() - m_nTimedRead;
        if (nHeld >= nWanted)
            break;
        // Peeking leaves the packet in the buffer, so it can wait there while the gap before it is
        // filled over several turns or pulls.
        const CTrvAERTPSample* pHead = m_pJitterBuffer->PeekTimed();
        if (!pHead) {
            CTrvAeMediaBlock* pBlock = nullptr;
            // The codec's remaining sound is drawn out once: the flag is cleared after it, and the
            // next turn without a packet pads with silence and ends the loop.
            if (m_bTimedAfterPacket)
                DecodeSilence(pBlock);
            if (pBlock) {
                AppendTimed(reinterpret_cast<const short*>(pBlock->GetReadPtr()), pBlock->GetLeftLength() / 2);
                pBlock->Release();
                m_bTimedAfterPacket = false;
                continue;
            }
            AppendTimedSilence(nWanted - nHeld);
            break;
        }
        // Samples from the end of what is made to the head's play time,
        // counted on the clock's 32-bit circle.
        const int64_t nPlayAt =
            nPullStart + TimedSamples(static_cast<int32_t>(pHead->GetEstimatedPlaybackTime() -
                                                           (m_pJitterBuffer->GetCurrentMs() - 10)));
        const int64_t nGap = nPlayAt - (nPullStart + static_cast<int64_t>(nHeld));
        if (nGap > 0) {
            // Plain silence stops at the end of this pull. A packet that arrives before the next
            // pull can then still take its place in the remaining gap.
            const size_t nFill = static_cast<size_t>(std::min<int64_t>(nGap, static_cast<int64_t>(nWanted - nHeld)));
            // A packet missing right after one that played is concealed
            // where the codec can; a pause between talk spurts stays silent.
            const uint16_t usMissing = static_cast<uint16_t>(pHead->GetRTPSequence() - m_pJitterBuffer->GetLastPlayedSeq() - 1);
            const int64_t nFrame = TimedSamples(m_pJitterBuffer->GetFrameInterval());
            CTrvAeMediaBlock* pBlock = nullptr;
            bool bConcealed = false;
            // The gap must also fit the number of missing packets, with half a frame of tolerance.
            // One missing 20 ms frame at 8000 Hz allows up to 160 + 80 = 240 samples; a longer gap
            // counts as a pause.
            if (m_bTimedAfterPacket && usMissing > 0 && usMissing <= 3 && nGap <= nFrame * usMissing + nFrame / 2) {
                DoDecodePlc(pBlock, FALSE);
                bConcealed = pBlock && pBlock->GetLeftLength() > 0;
            }
            // A decoder's resampler still holds the end of the last packet:
            // silence through it brings that end out in its place.
            if (!bConcealed && m_bTimedAfterPacket) {
                // Concealment may have returned an empty block. It is released here because
                // DecodeSilence overwrites the pointer.
                if (pBlock)
                    pBlock->Release();
                DecodeSilence(pBlock);
            }
            const size_t nMade = pBlock ? pBlock->GetLeftLength() / 2 : 0;
            if (nMade > 0) {
                // Cut to the gap so that the head packet keeps its play time. What goes beyond
                // this pull stays unread for the next one.
                const size_t nTake = std::min(nMade, static_cast<size_t>(nGap));
                AppendTimed(reinterpret_cast<const short*>(pBlock->GetReadPtr()), nTake);
                // Concealment used in full keeps the run alive, so a second missing frame can be
                // concealed on the next turn. After the codec's tail was drawn out the flag falls,
                // and the rest of the gap becomes silence.
                m_bTimedAfterPacket = bConcealed && nTake == nMade;
            } else {
                AppendTimedSilence(nFill);
            }
            if (pBlock)
                pBlock->Release();
            continue;
        }
        CTrvAERTPSample* pSample = m_pJitterBuffer->TakeTimed();
        CTrvAeMediaBlock* pBlock = nullptr;
        DoDecode(pSample, pBlock);
        delete pSample;
        // A packet that gave no sound has left the jitter buffer, and the time it would have
        // filled shows up as a gap before the next head.
        if (!pBlock)
            continue;
        // A packet due before the end of what is made overlaps it: its
        // overlapping start goes, so that what follows keeps its time.
        const size_t nMade = pBlock->GetLeftLength() / 2;
        // nGap is zero or negative here. With a gap of -40 and 160 decoded samples, the first 40
        // are skipped and 120 appended; a packet that lies wholly in the past adds nothing.
        const size_t nSkip = static_cast<size_t>(std::min<int64_t>(-nGap, static_cast<int64_t>(nMade)));
        AppendTimed(reinterpret_cast<const short*>(pBlock->GetReadPtr()) + nSkip, nMade - nSkip);
        m_bTimedAfterPacket = nMade > nSkip;
        pBlock->Release();
    }
    return TRVAE_SUCCESS;
}

// Off the time line, frames are fed to the time-scale modifier until it holds dwRequireLen bytes
// of output. The frame limit can end the loop earlier, and GetRawData then may have no block to
// give.
AeResult CTrvAePlaybackChannel::PrepareRawData(DWORD dwRequireLen)
{
    if (m_pJitterBuffer && m_pJitterBuffer->OnTimeline())
        return PrepareTimed(dwRequireLen);
    if (!m_pJitterBuffer || !m_pSpeedTSM)
        return TRVAE_SUCCESS;
    for (int n = 0; n < kMaxFramesPerPull &&
                    static_cast<DWORD>(m_pSpeedTSM->GetOutDataLen_Byte()) < dwRequireLen;
         ++n) {
        // The jitter buffer sets this when it has no packet to give, telling which substitute to
        // make for the missing frame.
        TRVAE_AJB_GET_FRAME_TYPE type = TRVAE_AJB_GET_FRAME_TYPE_ZERO;
        CTrvAERTPSample* pSample = m_pJitterBuffer->GetOutputPacket(type);
        CTrvAeMediaBlock* pBlock = nullptr;
        if (pSample) {
            type = TRVAE_AJB_GET_FRAME_TYPE_NORMAL;
            DoDecode(pSample, pBlock);
            delete pSample;
        } else if (type == TRVAE_AJB_GET_FRAME_TYPE_PLC) {
            DoDecodePlc(pBlock, FALSE);
        } else if (type == TRVAE_AJB_GET_FRAME_TYPE_CNG) {
            DoDecodePlc(pBlock, TRUE);
        } else {
            DoZero(pBlock);
        }
        // Silence and comfort noise are marked as non-speech for the modifier; concealed frames
        // count as speech.
        const int speech = (type == TRVAE_AJB_GET_FRAME_TYPE_ZERO || type == TRVAE_AJB_GET_FRAME_TYPE_CNG) ? 0 : 1;
        // Sound waiting in both stages counts: 5 packets of 20 ms and 30 ms in the modifier make
        // 130. The speed is worked out even when no block was made, so that the running average
        // moves with every frame.
        const unsigned int cur = static_cast<unsigned int>(m_pJitterBuffer->Size() * m_ulFrameInterval +
                                                           m_pSpeedTSM->GetOutDataLen());
        const float speed = PlaySpeedCal(cur, m_pJitterBuffer->GetOptBufferSize());
        if (pBlock) {
            if (pBlock->GetLeftLength() >= 2)
                m_pSpeedTSM->Process(reinterpret_cast<short*>(const_cast<BYTE*>(pBlock->GetReadPtr())),
                                     static_cast<int>(pBlock->GetLeftLength() / 2), speed, speech);
            pBlock->Release();
        }
    }
    return TRVAE_SUCCESS;
}

// On delivery pData points into pMediaBlock, and the caller holds the block's one reference, so
// pData is valid until that is released. Both stay null when there is nothing to give, although
// the result is still success.
AeResult CTrvAePlaybackChannel::GetRawData(BYTE*& pData, unsigned int requiredLength, CTrvAeMediaBlock*& pMediaBlock)
{
    pData = nullptr;
    pMediaBlock = nullptr;
    const bool bTimed = m_pJitterBuffer && m_pJitterBuffer->OnTimeline();
    if ((!m_pSpeedTSM && !bTimed) || requiredLength == 0 || requiredLength > kBlockSize)
        return TRVAE_SUCCESS;
    CTrvAeMediaBlock* pBlock = NewBlock();
    if (!pBlock || !pBlock->GetWritePtr()) {
        if (pBlock)
            pBlock->Release();
        return TRVAE_SUCCESS;
    }
    if (bTimed) {
        const size_t nWanted = requiredLength / 2;
        // The time-line path delivers the full length even when too little is held and fills the
        // rest with zeros. The modifier path below gives no block at all unless the count matches
        // exactly.
        const size_t nHeld = std::min(nWanted, m_timedPcm.size() - m_nTimedRead);
        std::memcpy(pBlock->GetWritePtr(), m_timedPcm.data() + m_nTimedRead, nHeld * 2);
        std::memset(pBlock->GetWritePtr() + nHeld * 2, 0, (nWanted - nHeld) * 2);
        // Reading moves the cursor alone; the samples themselves go at a later append, in
        // CompactTimed.
        m_nTimedRead += nHeld;
        pBlock->AdvanceWritePtr(requiredLength);
    } else {
        // 320 bytes are 160 samples, which at 16000 Hz make 10 ms. A rate of zero would divide by
        // zero, so 10 ms is assumed then.
        const int ms = m_waveFormat.nSamplesPerSec ? static_cast<int>(static_cast<uint64_t>(requiredLength / 2) *
                                                                      1000u / m_waveFormat.nSamplesPerSec)
                                                   : 10;
        const int samples = m_pSpeedTSM->GetData(reinterpret_cast<short*>(pBlock->GetWritePtr()), ms);
        if (samples < 0 || static_cast<unsigned int>(samples) * 2u != requiredLength) {
            pBlock->Release();
            return TRVAE_SUCCESS;
        }
        pBlock->AdvanceWritePtr(requiredLength);
    }
    pData = const_cast<BYTE*>(pBlock->GetReadPtr());
    pMediaBlock = pBlock;
    // The processor works in place on the finished block, after timing and speed are settled, so
    // its changes reach the caller and not the buffered samples.
    if (m_bEnableMediaProc && m_pTrvMediaProcess)
        m_pTrvMediaProcess->Process(m_iChannelID, reinterpret_cast<char*>(pData), static_cast<int>(requiredLength),
                                    m_waveFormat);
    return TRVAE_SUCCESS;
}

DWORD CTrvAePlaybackChannel::GetChannelDelay()
{
    return m_pJitterBuffer ? static_cast<DWORD>(m_pJitterBuffer->GetEstimationDelay()) : 0;
}

AeResult CTrvAePlaybackChannel::ClearBufferedData()
{
    if (m_pJitterBuffer) {
        m_pJitterBuffer->Empty();
        m_pJitterBuffer->Reset();
    }
    m_timedPcm.clear();
    m_nTimedRead = 0;
    // Without this, the first gap after clearing could be concealed from sound that belongs to the
    // discarded stream.
    m_bTimedAfterPacket = false;
    m_MBlist.CleanList();
    return TRVAE_SUCCESS;
}

// Takes the first row of the supported codecs with this payload type. An unknown type leaves the
// present codec in place and still returns success.
AeResult CTrvAePlaybackChannel::SetCodecByPayload(DWORD dwPayloadType)
{
    if (static_cast<int32_t>(dwPayloadType) == m_CodecType.pltype)
        return TRVAE_SUCCESS;
    uint32_t ulNum = 0;
    TrvAEGetSupportedCodecNum(ulNum);
    for (uint32_t i = 0; i < ulNum; ++i) {
        tagTrvAECodecInst row;
        if (EnumerateTrvAECodec(row, i) == 0 && row.pltype == static_cast<int32_t>(dwPayloadType))
            return SetCodecInst(row);
    }
    return TRVAE_SUCCESS;
}

// The sample stays the caller's to delete. pBlock is null when there was nothing to decode, no
// codec or no memory, so callers test the block and not the result.
AeResult CTrvAePlaybackChannel::DoDecode(CTrvAERTPSample* pSample, CTrvAeMediaBlock*& pBlock)
{
    pBlock = nullptr;
    if (!pSample)
        return TRVAE_SUCCESS;
    if (!pSample->GetDataPtr() || pSample->GetDataLen() == 0) {
        CM_ERROR_TRACE("CTrvAePlaybackChannel::DeDecode, data invalid this=" << (const void*)this);
        if (m_pIC)
            m_pIC->SetErrorMessage(TRVAE_ERROR_OUT_OF_RANGE, "data invalid", m_iChannelID);
        return TRVAE_ERROR_OUT_OF_RANGE;
    }
    // A real packet ends the run of concealed frames and sets the sequence number from which
    // DoDecodePlc counts on.
    m_wContinuePLC = 0;
    m_wCurrentSeq = pSample->GetRTPSequence();
    const uint8_t pt = pSample->GetPayloadType();
    // Comfort noise packets come in the middle of another codec's stream. Switching on them would
    // replace the speech codec, which the next speech packet needs again.
    if (pt != m_CodecType.pltype && pt != TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_CNG_RFC3389)
        SetCodecByPayload(pt);
    if (!m_pAudioCodec)
        return TRVAE_SUCCESS;
    const BYTE* pPayload = pSample->GetDataPtr();
    uint32_t ulLen = pSample->GetDataLen();
    // Samples may be stored with or without their RTP header, and the codec must see the payload
    // alone.
    if (pSample->GetRTPHeadFlag()) {
        const int nHeader = RTP_Frame::get_header_size(pPayload, static_cast<int>(ulLen));
        // A stored packet with no payload behind its header decodes to nothing.
        if (nHeader == 0 || static_cast<uint32_t>(nHeader) >= ulLen)
            return TRVAE_SUCCESS;
        pPayload += nHeader;
        ulLen -= static_cast<uint32_t>(nHeader);
    }
    return DecodePayload(pPayload, ulLen, pBlock);
}

// Needs m_pAudioCodec, which both callers test.
AeResult CTrvAePlaybackChannel::DecodePayload(const BYTE* pPayload, uint32_t ulLen, CTrvAeMediaBlock*& pBlock)
{
    pBlock = NewBlock();
    if (!pBlock)
        return TRVAE_ERROR_MISSING;
    uint32_t ulDecoded = 0;
    uint32_t ulRate = 0;
    m_pAudioCodec->DecodeFrame(const_cast<BYTE*>(pPayload), ulLen, pBlock->GetWritePtr(), pBlock->GetWriteSpace(),
                               ulDecoded, ulRate, false, nullptr, 0);
    // A decoded length beyond the block's space is not believed: the block is returned empty,
    // which callers see from its left length.
    if (ulDecoded <= pBlock->GetWriteSpace())
        pBlock->AdvanceWritePtr(ulDecoded);
    return TRVAE_SUCCESS;
}

void CTrvAePlaybackChannel::DecodeSilence(CTrvAeMediaBlock*& pBlock)
{
    pBlock = nullptr;
    // 10 ms of the silence code of an 8 kHz G.711 stream.
    BYTE silence[80];
    if (!m_pAudioCodec || (m_CodecType.pltype != TRVAE_AUDIO_PAYLOAD_TYPE_G711_ULAW &&
                           m_CodecType.pltype != TRVAE_AUDIO_PAYLOAD_TYPE_G711_ALAW))
        return;
    // The two laws code the zero level differently, 0xFF in mu-law and 0xD5 in A-law. Zero bytes
    // would decode to a loud level in both.
    std::memset(silence, m_CodecType.pltype == TRVAE_AUDIO_PAYLOAD_TYPE_G711_ULAW ? 0xFF : 0xD5, sizeof(silence));
    DecodePayload(silence, sizeof(silence), pBlock);
}

// Makes the frame that stands in for one packet: comfort noise with bCNG, concealment otherwise.
// The sequence number moves on in both cases, while the count of successive concealed frames grows
// for concealment alone.
AeResult CTrvAePlaybackChannel::DoDecodePlc(CTrvAeMediaBlock*& pBlock, BOOL bCNG)
{
    pBlock = nullptr;
    ++m_wCurrentSeq;
    if (!bCNG)
        ++m_wContinuePLC;
    const int32_t pt = m_CodecType.pltype;
    // Comfort noise is asked of the Opus and iLBC decoders; other codecs get 10 ms of zeros.
    if (bCNG && pt != TRVAE_AUDIO_PAYLOAD_TYPE_OPUS && pt != TRVAE_AUDIO_PAYLOAD_TYPE_ILBC)
        return DoZero(pBlock);
    tagTrvAEFecRecoveStruct* pFec = nullptr;
    uint32_t ulFecNum = 0;
    if (!bCNG && pt == TRVAE_AUDIO_PAYLOAD_TYPE_OPUS) {
        if (!m_pJitterBuffer)
            return TRVAE_SUCCESS;
        // An Opus packet can carry a low-rate copy of the frame before it. After packet 41,
        // m_wCurrentSeq is now 42, the missing one, so packet 43 is the one looked up. The cast
        // lets 65535 be followed by 0.
        m_pJitterBuffer->GetPacketDataCopy(static_cast<uint16_t>(m_wCurrentSeq + 1), m_Fec, 1);
        pFec = m_Fec;
        ulFecNum = 1;
    }
    if (m_pAudioCodec) {
        pBlock = NewBlock();
        if (pBlock) {
            uint32_t ulDecoded = 0;
            uint32_t ulRate = 0;
            m_pAudioCodec->DecodeFrame(nullptr, 0, pBlock->GetWritePtr(), pBlock->GetWriteSpace(), ulDecoded, ulRate,
                                       true, pFec, ulFecNum);
            if (ulDecoded <= pBlock->GetWriteSpace())
                pBlock->AdvanceWritePtr(ulDecoded);
        }
    }
    // The copy serves this one frame. Setting the pointer to null keeps the destructor or the next
    // concealment from freeing it again; for other codecs there is normally nothing to free.
    delete[] m_Fec[0].pData;
    m_Fec[0].pData = nullptr;
    m_Fec[0].ulDataLen = 0;
    return TRVAE_SUCCESS;
}

AeResult CTrvAePlaybackChannel::DoZero(CTrvAeMediaBlock*& pBlock)
{
    pBlock = NewBlock();
    if (!pBlock)
        return TRVAE_ERROR_MISSING;
    // 10 ms of 16-bit samples: 16000 Hz give 160 samples or 320 bytes. If that exceeds the block's
    // space, the block is returned empty.
    const DWORD dwLen = m_waveFormat.nSamplesPerSec * 10u / 1000u * 2u;
    if (dwLen > pBlock->GetWriteSpace())
        return TRVAE_SUCCESS;
    std::memset(pBlock->GetWritePtr(), 0, dwLen);
    pBlock->AdvanceWritePtr(dwLen);
    return TRVAE_SUCCESS;
}

// Returns the factor by which playback is sped up to shrink a delay that has grown too long; it
// never slows playback down. With the modifier disabled the average is left untouched as well.
float CTrvAePlaybackChannel::PlaySpeedCal(unsigned int curBufferSize, unsigned int optBufferSize)
{
    if (!m_bTSMEnabled)
        return 1.0f;
    // One sixteenth of the new value enters the average, so a short burst hardly changes the
    // speed: an average of 160 and a new value of 320 give 150 + 20 = 170.
    m_dwAverageBufferSize = static_cast<DWORD>(m_dwAverageBufferSize * 0.9375 + curBufferSize * 0.0625);
    // An optimum of 60 gives a threshold of 170; an optimum of 20 would give 90 and is raised to
    // 120.
    unsigned int threshold = 2u * optBufferSize + 50u;
    if (threshold < 120u)
        threshold = 120u;
    float speed = 1.0f;
    if (m_dwAverageBufferSize > threshold) {
        speed = static_cast<float>(m_dwAverageBufferSize - threshold) / static_cast<float>(threshold) + 1.0f;
        // Rounds to the nearest tenth, so the excess must reach about 5% of the threshold to
        // matter. At a threshold of 170, an average of 175 gives 1.03 and stays at 1.0, 180 gives
        // 1.06 and becomes 1.1, and 200 gives 1.2, which the cap cuts to 1.1.
        speed = std::trunc((speed + 0.05f) * 10.0f) / 10.0f;
        if (speed > 1.1f)
            speed = 1.1f;
    }
    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO, "CTrvAePlaybackChannel::PlaySpeedCal, playSpeed: "
                                                   << speed << ",optBufferSize: " << optBufferSize << ",ThresholdUp: "
                                                   << threshold << ",AverageBufferSize: " << m_dwAverageBufferSize
                                                   << ",size in jitter buffer: "
                                                   << (m_pJitterBuffer ? m_pJitterBuffer->Size() * m_ulFrameInterval : 0)
                                                   << ",size in TSM buffer: "
                                                   << (m_pSpeedTSM ? m_pSpeedTSM->GetOutDataLen() : 0)
                                                   << ",curBufferSize: " << curBufferSize << " this=" << (const void*)this);
    return speed;
}
