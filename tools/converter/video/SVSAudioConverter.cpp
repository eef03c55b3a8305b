// Reordering, decryption, G.722 decoding and step-keeping of the shared
// screen's audio.
#include "tools/converter/video/SVSAudioConverter.h"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "tools/converter/CipherCheck.h"
#include "tools/converter/ToolLog.h"
#include "video/codec/MvxG722.h"
#include "video/rtp/MvxRtpPacket.h"

namespace {

constexpr int kWindowPackets = 100;
constexpr DWORD kBytesPerMs = 32;
constexpr DWORD kStepSlack = 6400;       // 200 ms of samples
constexpr DWORD kMaxSilence = 32000;     // one second of samples
constexpr DWORD kStepOffAfterMs = 2999;  // a longer gap ends step-keeping
constexpr DWORD kCipherWorkBuffer = 1048576;
constexpr DWORD kRtpHeader = 12;

// Zero samples shared by every converter of the process.
const BYTE g_silence[kMaxSilence] = {};

WORD SequenceOf(const BYTE* rtp, DWORD length)
{
    return rtp && length >= 4 ? CMvxRtpPacket::get_sequence_number(rtp) : 0;
}

// Whether sequence number a comes before b: serial-number arithmetic, so
// that 65535 comes before 0 after the numbers wrap.
bool SequenceBefore(WORD a, WORD b)
{
    return static_cast<int16_t>(static_cast<WORD>(a - b)) < 0;
}

}  // namespace

SVSAudioConverter::SVSAudioConverter()
    : m_nPackCount(0),
      m_pCodec(new CG722Codec()),
      m_dwFileStart(0),
      m_dwWritten(0),
      m_dwLastAdjust(0),
      m_bFill(true),
      m_bDropNext(false)
{
    m_pCodec->Initialize();
}

SVSAudioConverter::~SVSAudioConverter()
{
    m_pCodec->Uninitialize();
}

int SVSAudioConverter::init(const tagEncrypt_key_info* keyInfo)
{
    if (!keyInfo || keyInfo->bEncryption == 0)
        return 0;
    m_pCipher.reset(new CNewMultMediaEncrypt());
    const bool withIV = keyInfo->dwIVLen != 0;
    const DWORD ivLength = keyInfo->dwIVLen > ENCRYPT_INFO_IV_LEN ? ENCRYPT_INFO_IV_LEN : keyInfo->dwIVLen;
    const WORD randomLength =
        keyInfo->dwRandomNumLen > ENCRYPT_RANDOM_NUM_LEN ? WORD{ENCRYPT_RANDOM_NUM_LEN} : keyInfo->dwRandomNumLen;
    const CmResult rv = m_pCipher->InitialEx(const_cast<BYTE*>(keyInfo->pRandomNum), randomLength, keyInfo->dwConfID,
                                             keyInfo->dwSiteID, keyInfo->dwMeetingKey, 0, kCipherWorkBuffer,
                                             withIV ? const_cast<BYTE*>(keyInfo->iv) : nullptr,
                                             withIV ? static_cast<int>(ivLength) : 0, withIV ? 2 : 1);
    if (rv != 0) {
        std::printf("OnInitIndexSVSAudio done but got an error key for encrypt.\n");
        return 1;
    }
    std::printf("Successfully get key from index file!\n");
    return 0;
}

void SVSAudioConverter::new_outputs(const char* prefix)
{
    m_szPrefix = prefix ? prefix : "";
}

int SVSAudioConverter::inputData(DWORD time, const BYTE* rtp, DWORD length)
{
    if (!m_fpPcm) {
        m_bFill = true;
        m_bDropNext = false;
        m_dwWritten = 0;
        m_dwFileStart = m_dwLastAdjust = time;
        char tail[32];
        std::snprintf(tail, sizeof(tail), "_%" PRId32 ".pcm", static_cast<int32_t>(m_dwFileStart));
        m_strPcmName = m_szPrefix + tail;
        m_fpPcm = rvntool::OpenOutputFile(m_strPcmName);
        if (!m_fpPcm) {
            const int error = errno;
            std::printf("open output file %s failed\n", m_strPcmName.c_str());
            rvntool::OutputFailed("creating", m_strPcmName, error);
            m_bOutputFailed = true;
            return -1;
        }
    }
    if (rtp && length >= kRtpHeader) {
        const uint64_t missing = m_gaps.Missing();
        m_gaps.Take(CMvxRtpPacket::get_ssrc(rtp), SequenceOf(rtp, length), recorded(time));
        if (m_gaps.Missing() != missing)
            rvntool::SetLoss(m_strSource, "audio packet", "audio packets",
                             "missing from the stream (sequence numbers skipped)", m_gaps.Missing(), m_gaps.First(),
                             m_gaps.Last());
    }
    if (!add_pack(time, rtp, length))
        std::printf("WRONG %d\n", SequenceOf(rtp, length));
    if (m_nPackCount <= kWindowPackets)
        return 0;
    rtp_window_s oldest;
    if (pop_pack(oldest))
        decodePack(oldest);
    return 0;
}

int SVSAudioConverter::add_pack(DWORD time, const BYTE* rtp, DWORD length)
{
    if (!rtp || length == 0)
        return 0;
    // A packet that finds no memory for its copy (or its place in the
    // window) is lost; the caller names it and the run goes on.
    try {
        return insertPack(time, rtp, length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int SVSAudioConverter::insertPack(DWORD time, const BYTE* rtp, DWORD length)
{
    rtp_window_s element;
    element.packet.assign(rtp, rtp + length);
    element.wSeq = SequenceOf(rtp, length);
    element.dwTime = time;

    // From the newest end back to the first packet not after the new one.
    auto it = m_window.end();
    while (it != m_window.begin()) {
        auto prev = std::prev(it);
        if (prev->wSeq == element.wSeq) {
            std::printf("duplicated %d\n", element.wSeq);
            noteLoss(time, "came a second time (sequence number); the second left out");
            return 1;
        }
        if (SequenceBefore(prev->wSeq, element.wSeq))
            break;
        it = prev;
    }
    m_window.insert(it, std::move(element));
    ++m_nPackCount;
    return 1;
}

int SVSAudioConverter::pop_pack(rtp_window_s& out)
{
    if (m_window.empty())
        return 0;
    out = std::move(m_window.front());
    m_window.pop_front();
    --m_nPackCount;
    return 1;
}

void SVSAudioConverter::noteLoss(DWORD time, const char* why) const
{
    // What it leaves out the audio after it makes up for by keeping step.
    rvntool::NoteLoss(m_strSource, "audio packet", "audio packets", why, recorded(time));
}

DWORD SVSAudioConverter::recorded(DWORD time) const
{
    // Packets held over a pause are told with the pause time after them.
    return rvntool::RecordedTime(time, m_dwPausedBefore);
}

void SVSAudioConverter::writePcm(const void* data, DWORD size)
{
    if (m_fpPcm && size > 0 && !rvntool::WriteOutput(m_fpPcm.get(), data, size, m_strPcmName))
        m_bOutputFailed = true;
    m_dwWritten += size;
}

int SVSAudioConverter::decodePack(rtp_window_s& element)
{
    const DWORD length = static_cast<DWORD>(element.packet.size());
    CMvxRtpPacket packet(element.packet.data(), static_cast<int>(length));
    if (length < kRtpHeader || !packet.validate()) {
        const bool header = length >= kRtpHeader;
        std::printf("invalidate\t%d\t%d\n", header ? static_cast<int>(packet.get_timestamp()) : 0,
                    header ? static_cast<int>(packet.get_sequence_number()) : 0);
        noteLoss(element.dwTime, "no RTP packet that reads; left out");
        return 0;
    }
    BYTE* payload = packet.get_payload_ptr();
    const int payloadSize = packet.get_payload_size();
    if (payloadSize <= 0) {
        // No frame to decode (the decoder refuses it), yet a packet that
        // came: it takes a pending drop, or the file keeps step at its time.
        void* none = nullptr;
        int noneLength = 0;
        const int result = m_pCodec->DecodeFrame(payload, 0, &none, noneLength);
        if (m_bDropNext)
            m_bDropNext = false;
        else
            adjust(element.dwTime);
        return result;
    }
    DWORD size = static_cast<DWORD>(payloadSize);
    if (m_pCipher) {
        LPBYTE plain = nullptr;
        DWORD plainSize = 0;
        if (m_pCipher->MultiMediaDataDecrypt(payload, size, plain, plainSize, 0) != 0) {
            noteLoss(element.dwTime, "could not be deciphered; left out");
            return 0;
        }
        // The sender's cipher pads with zero bytes: a payload that does not
        // cipher back to itself was changed on the way, and so was one that
        // deciphers to another length than the one before it from as many
        // bytes (its padding count was hit, which ciphers back when it reads
        // 0). Its samples are noise where it changed; one of another length
        // would also put every later sample out of step.
        const bool lengthChanged = m_dwLastPlain != 0 && size == m_dwLastCipher && plainSize != m_dwLastPlain;
        const bool whole = rvntool::CiphersBack(*m_pCipher, payload, size, plain, plainSize, 0) && !lengthChanged;
        if (!whole && m_dwLastPlain != 0 && plainSize != m_dwLastPlain) {
            noteLoss(element.dwTime, "damaged (deciphered to another length); left out");
            return 0;
        }
        if (!whole) {
            noteLoss(element.dwTime, "damaged (deciphered, they do not cipher back to the recorded bytes); decoded "
                                     "as they came");
        } else {
            m_dwLastPlain = plainSize;
            m_dwLastCipher = size;
        }
        payload = plain;
        size = plainSize;
    }
    void* pcm = nullptr;
    int pcmLength = 0;
    const int result = m_pCodec->DecodeFrame(payload, static_cast<int>(size), &pcm, pcmLength);
    // Without samples (the decoder found no memory) the gap is left to
    // step-keeping, like a lost packet.
    if (result != 0 || !pcm || pcmLength <= 0)
        return result;
    if (m_bDropNext) {
        m_bDropNext = false;
        return result;
    }
    writePcm(pcm, static_cast<DWORD>(pcmLength));
    adjust(element.dwTime);
    return result;
}

int SVSAudioConverter::adjust(DWORD time)
{
    if (time <= m_dwFileStart)
        return -1;
    if (m_dwLastAdjust <= time && time - m_dwLastAdjust > kStepOffAfterMs)
        m_bFill = false;
    if (!m_bFill)
        return 0;
    m_dwLastAdjust = time;
    const DWORD expected = (time - m_dwFileStart) * kBytesPerMs;
    if (m_dwWritten >= expected) {
        if (uint64_t{m_dwWritten} >= uint64_t{expected} + kStepSlack)
            m_bDropNext = true;
        return 0;
    }
    const DWORD behind = expected - m_dwWritten;
    if (behind > kStepSlack) {
        const DWORD silence = behind - kStepSlack < kMaxSilence ? behind - kStepSlack : kMaxSilence;
        writePcm(g_silence, silence);
    }
    return 0;
}

void SVSAudioConverter::flush()
{
    rtp_window_s element;
    while (pop_pack(element))
        decodePack(element);
    // A full disk may only show when the buffer is written out.
    if (m_fpPcm && !rvntool::CloseOutput(m_fpPcm, m_strPcmName))
        m_bOutputFailed = true;
    m_window.clear();
    m_nPackCount = 0;
    m_dwWritten = 0;
}
