// The video converter: transcoder set-up, feeding, output pairs, flag files
// and the picture-size choice; and the transcoder's media cipher.
#include "tools/converter/video/VideoConverter.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/converter/CipherCheck.h"
#include "tools/converter/TextNumber.h"
#include "tools/converter/ToolLog.h"
#include "tools/converter/video/SpliceInfo.h"
#include "tools/converter/video/VideoEngine.h"
#include "tools/converter/video/VideoRecords.h"
#include "video/rtp/MvxAnnexB.h"
#include "video/rtp/MvxRtpPacket.h"

namespace {

constexpr DWORD kCameraJumpMs = 10000;
constexpr long kMaxStreamFile = 1073741824L;
// A full stream file waits this much longer for a key frame to start the
// next pair with (a stream without any is then cut at a frame).
constexpr long kMaxPastFullStream = 67108864L;
// Five seconds of the 90 kHz RTP clock.
constexpr int64_t kSplitRtpJump = 450000;
constexpr size_t kRtpHeader = 12;
constexpr DWORD kCipherWorkBuffer = 1024;
// The media cipher's block: an enciphered payload is whole blocks.
constexpr int kAesBlockBytes = 16;
constexpr int kIdrInterval = 60;
// Frames fed and not yet out that the converter remembers: the transcoder
// holds one or two, so this only bounds memory when frames never come out.
constexpr size_t kPendingFrameLimit = 4096;
// How far back a payload's frame is looked for among the pending ones (a
// late packet of a frame that a later frame has already followed).
constexpr size_t kLatePacketSearch = 64;
constexpr uint32_t kStampOrderWindowMs = 600000;
// How far a frame's arrival may lie off its RTP time before the times start
// over, and how many starts are remembered for the frames still pending.
constexpr int64_t kTimeBaseJumpMs = 2000;
constexpr size_t kTimeBaseLimit = 64;

const char* FlagName(int kind)
{
    switch (kind) {
    case VIDEO_KIND_CAMERA:
        return "S_V_C";
    case VIDEO_KIND_SVS:
        return "S_V_S";
    default:
        return "R_L";
    }
}

// Whether output stamp a comes before b. Stamps are milliseconds that wrap
// (an RTP clock's at 2^32 / 90): only a distance of up to ten minutes counts.
bool StampPrecedes(uint32_t a, uint32_t b)
{
    const uint32_t ahead = b - a;
    return ahead != 0 && ahead <= kStampOrderWindowMs;
}

// Whether data holds an RTP packet that reads (the packet takes a copy of
// the bytes).
bool RtpPacketReads(const BYTE* data, DWORD length)
{
    return length <= static_cast<DWORD>(INT32_MAX) && MvxRtpValidateRaw(data, static_cast<int>(length));
}

// Whether frame serial b was given after a; serials wrap.
bool SerialAfter(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(b - a) > 0;
}

// The splice run number as the output names use it: negative reads as 0.
int32_t OutputSpliceNum()
{
    const int32_t n = rvntool::SpliceNum();
    return n < 0 ? 0 : n;
}

}  // namespace

VideoEncrypt::VideoEncrypt() : m_bEncrypt(1) {}

int32_t VideoEncrypt::Encrypt(unsigned char* data, int length, unsigned char** out, int& outLength)
{
    return cipher(true, data, length, out, outLength);
}

int32_t VideoEncrypt::Decrypt(unsigned char* data, int length, unsigned char** out, int& outLength)
{
    if (data && length > 0 && out && !m_bEncrypt) {
        ++m_dwClearTaken;
        if (length % kAesBlockBytes == 0)
            ++m_dwClearInBlocks;
        *out = data;
        outLength = length;
        return 0;
    }
    return cipher(false, data, length, out, outLength);
}

int32_t VideoEncrypt::cipher(bool encrypt, unsigned char* data, int length, unsigned char** out, int& outLength)
{
    if (!data || length <= 0 || !out)
        return MVX_E_INVALIDARG;
    LPBYTE result = nullptr;
    DWORD resultLength = 0;
    const CmResult rv =
        encrypt ? m_pEncrypt_engine.MultiMediaDataEncrypt(data, static_cast<DWORD>(length), result, resultLength, 0)
                : m_pEncrypt_engine.MultiMediaDataDecrypt(data, static_cast<DWORD>(length), result, resultLength, 0);
    if (!encrypt) {
        ++m_dwDecrypted;
        if (rv != 0)
            ++m_dwDecryptFailed;
    }
    if (rv != 0)
        return MVX_E_FAIL;
    if (!encrypt && !rvntool::CiphersBack(m_pEncrypt_engine, data, static_cast<DWORD>(length), result, resultLength, 0))
        ++m_dwDecryptDamaged;
    *out = result;
    outLength = static_cast<int>(resultLength);
    return 0;
}

int32_t VideoEncrypt::FreeBlock(unsigned char*)
{
    return 0;
}

int32_t VideoEncrypt::InitForUDP(BYTE* randomNum, DWORD randomLength, DWORD confID, DWORD siteID, DWORD meetingKey,
                                 BYTE* iv, DWORD ivLength)
{
    if (!m_bEncrypt)
        return 0;
    if (!randomNum || randomLength == 0)
        return MVX_E_INVALIDARG;
    const bool withIV = ivLength != 0;
    if (m_pEncrypt_engine.InitialEx(randomNum, randomLength, confID, siteID, meetingKey, 0, kCipherWorkBuffer,
                                    withIV ? iv : nullptr, static_cast<int>(ivLength), withIV ? 2 : 1) != 0)
        return MVX_E_FAIL;
    return 0;
}

int32_t VideoEncrypt::InitForE2E(BYTE* key, DWORD keyLength, BOOL stream)
{
    if (!key || keyLength == 0)
        return MVX_E_INVALIDARG;
    if (m_pEncrypt_engine.InitialForE2E(key, keyLength, stream, kCipherWorkBuffer, nullptr, 0) != 0)
        return MVX_E_FAIL;
    return 0;
}

VideoConverter::VideoConverter(int kind, const char* prefix, int height, int width)
    : m_pEngine(nullptr),
      m_pTranscoder(nullptr),
      m_dwLastRtpTs(0),
      m_nOutCount(0),
      m_nKind(kind),
      m_nMode(-1),
      m_dwLastSsrc(0),
      m_nWidth(width),
      m_nHeight(height),
      m_nResizeMode(0),
      m_params(),
      m_dwMeetingKey(0),
      m_dwSiteID(0),
      m_dwConfID(0),
      m_wRandomNumLen(0),
      m_abyRandomNum(),
      m_abyIV(),
      m_dwIVLen(0),
      m_dwCurTs(0),
      m_szPrefix(prefix ? prefix : ""),
      m_dwJumpLimit(kCameraJumpMs),
      m_dwFirstTs(0),
      m_dwLastTs(0),
      m_bForceIdr(false),
      m_bFlagPending(true),
      m_bEngineStarted(false),
      m_dwLastLineTs(0),
      m_bPairHasLine(false),
      m_lMaxStreamFile(kMaxStreamFile)
{
    if (kind == VIDEO_KIND_SVS)
        std::printf("SVS output scale %dx%d\n", height, width);
}

VideoConverter::~VideoConverter()
{
    rename_file();
    closeFiles();
    releaseTranscoder();
    if (m_pEngine)
        m_pEngine->Release();
    if (m_bTraceSink)
        GetVideoEngineApi().pfnSetTraceSink(nullptr);
    if (m_bEngineStarted)
        GetVideoEngineApi().pfnUninit();
}

void VideoConverter::releaseTranscoder()
{
    // What the old transcoder still held is gone with it.
    for (const CFrameTime& frame : m_pendingFrames)
        frameLost(frame);
    m_pendingFrames.clear();
    m_outStamps.clear();
    m_bHaveLastFrame = false;
    if (!m_pTranscoder)
        return;
    m_pTranscoder->Uninit();
    m_pTranscoder->Release();
    m_pTranscoder = nullptr;
}

void VideoConverter::noteFrame(const BYTE* data, DWORD length, DWORD time, int picture)
{
    // The receiving channel makes one frame of the packets of one RTP time
    // stamp and stamps its output with that time in milliseconds; stream
    // data keeps the time it is fed with.
    uint32_t stamp = time;
    uint32_t rtp = 0;
    if (m_nKind != VIDEO_KIND_RL) {
        if (!data || length < kRtpHeader)
            return;
        rtp = CMvxRtpPacket::get_timestamp(data);
        stamp = rtp / 90;
    }
    if (std::find(m_outStamps.begin(), m_outStamps.end(), stamp) != m_outStamps.end())
        return;
    const size_t search = std::min(m_pendingFrames.size(), kLatePacketSearch);
    for (size_t i = 0; i < search; ++i) {
        CFrameTime& frame = m_pendingFrames[m_pendingFrames.size() - 1 - i];
        if (frame.stamp == stamp) {
            frame.picture = std::max(frame.picture, picture);
            return;
        }
    }
    // Camera frames take their times from their RTP times; the other kinds
    // carry the recording times of their first payloads.
    const uint32_t base = m_nKind == VIDEO_KIND_CAMERA ? noteTimeBase(rtp, time) : 0;
    m_pendingFrames.push_back(CFrameTime{stamp, rtp, base, time, picture, m_dwNextSerial++, m_dwPausedBefore});
    if (m_pendingFrames.size() > kPendingFrameLimit) {
        frameLost(m_pendingFrames.front());
        m_pendingFrames.pop_front();
    }
}

void VideoConverter::frameLost(const CFrameTime& frame)
{
    if (frame.picture == RVN_PICTURE_NONE)
        return;
    rvntool::NoteLoss(m_strSource, "frame", "frames",
                      "no picture could be decoded (of what arrived of them, or of a frame before that they "
                      "build on); left out",
                      rvntool::RecordedTime(timeOf(frame), frame.paused));
    if (!m_bDamaged || SerialAfter(m_dwDamagedSerial, frame.serial)) {
        m_bDamaged = true;
        m_dwDamagedSerial = frame.serial;
    }
}

void VideoConverter::markDamage()
{
    m_bDamaged = true;
    m_dwDamagedSerial = m_dwNextSerial;
}

void VideoConverter::noteFrameOut(const CFrameTime& frame, DWORD time)
{
    // A frame fed before the damage (out after it) stands on its own.
    if (!m_bDamaged || SerialAfter(frame.serial, m_dwDamagedSerial))
        return;
    if (frame.picture == RVN_PICTURE_KEY && SerialAfter(m_dwDamagedSerial, frame.serial)) {
        m_bDamaged = false;
        return;
    }
    rvntool::NoteLoss(m_strSource, "frame", "frames",
                      "after damage, before the next key frame; pictures partly concealed",
                      rvntool::RecordedTime(time, frame.paused));
}

void VideoConverter::noteDecipherFailures(uint32_t failuresBefore, uint32_t damagedBefore, bool unitEnds, DWORD time)
{
    const uint32_t failures = m_encrypt.decryptFailures() - failuresBefore;
    const uint32_t damaged = m_encrypt.decryptDamaged() - damagedBefore;
    if ((failures == 0 && damaged == 0) || m_nMode != OUTPUT_DATA)
        return;
    // A unit is deciphered when its last packet comes, or cut short when
    // its frame goes on, the oldest one held.
    time = rvntool::RecordedTime(time, m_dwPausedBefore);
    if (!m_pendingFrames.empty()) {
        const CFrameTime& frame = unitEnds ? m_pendingFrames.back() : m_pendingFrames.front();
        time = rvntool::RecordedTime(timeOf(frame), frame.paused);
        if (!m_bDamaged || SerialAfter(m_dwDamagedSerial, frame.serial)) {
            m_bDamaged = true;
            m_dwDamagedSerial = frame.serial;
        }
    }
    rvntool::NoteLoss(m_strSource, "video unit", "video units", "could not be deciphered; left out", time, failures);
    rvntool::NoteLoss(m_strSource, "video unit", "video units",
                      "damaged (deciphered, they do not cipher back to the recorded bytes); decoded as they came",
                      time, damaged);
}

bool VideoConverter::rtpReads(const BYTE* data, DWORD length, DWORD time)
{
    if (RtpPacketReads(data, length))
        return true;
    if (m_nMode == OUTPUT_DATA)
        rvntool::NoteLoss(m_strSource, "record", "records", "no RTP packet that reads; left out",
                          rvntool::RecordedTime(time, m_dwPausedBefore));
    return false;
}

void VideoConverter::noteSequence(const BYTE* rtp, DWORD time)
{
    const uint64_t before = m_gaps.Missing();
    m_gaps.Take(CMvxRtpPacket::get_ssrc(rtp), static_cast<WORD>(CMvxRtpPacket::get_sequence_number(rtp)),
                rvntool::RecordedTime(time, m_dwPausedBefore));
    if (m_gaps.Missing() == before)
        return;
    rvntool::SetLoss(m_strSource, "packet", "packets",
                     "missing from the stream (sequence numbers skipped)", m_gaps.Missing(),
                     m_gaps.First(), m_gaps.Last());
    // The frame of the packet after the gap, or the one before it, lacks
    // them; the frames after it build on that.
    if (m_gaps.Missing() > before && !m_pendingFrames.empty()) {
        m_bDamaged = true;
        m_dwDamagedSerial = m_pendingFrames.back().serial;
    }
}

void VideoConverter::flushTranscoder()
{
    if (!m_pTranscoder)
        return;
    const uint32_t failures = m_encrypt.decryptFailures();
    const uint32_t damaged = m_encrypt.decryptDamaged();
    m_pTranscoder->Flush();
    noteDecipherFailures(failures, damaged, false, m_dwCurTs);
    for (const CFrameTime& frame : m_pendingFrames)
        frameLost(frame);
    m_pendingFrames.clear();
}

uint32_t VideoConverter::noteTimeBase(uint32_t rtp, DWORD time)
{
    // A frame's first packet comes at its own time plus however late the
    // network let it be: the earliest arrival against the RTP clock is the
    // truest, and the base follows it down. An arrival far off the base
    // (both ways) is no delay but a new start of the times: a pause left
    // out, a sender that started over.
    if (!m_bNewTimeBase && !m_timeBases.empty()) {
        CTimeBase& b = m_timeBases.back();
        const int64_t predicted = b.time + static_cast<int32_t>(rtp - b.rtp) / 90;
        const int64_t late = static_cast<int64_t>(time) - predicted;
        if (late >= -kTimeBaseJumpMs && late <= kTimeBaseJumpMs) {
            if (late < 0)
                b.time += late;
            return b.id;
        }
    }
    m_bNewTimeBase = false;
    m_timeBases.push_back(CTimeBase{m_dwNextTimeBase++, rtp, static_cast<int64_t>(time)});
    if (m_timeBases.size() > kTimeBaseLimit)
        m_timeBases.pop_front();
    return m_timeBases.back().id;
}

DWORD VideoConverter::timeOf(const CFrameTime& frame) const
{
    if (m_nKind != VIDEO_KIND_CAMERA)
        return frame.time;
    for (const CTimeBase& b : m_timeBases) {
        if (b.id != frame.base)
            continue;
        const int64_t t = b.time + static_cast<int32_t>(frame.rtp - b.rtp) / 90;
        return t < 0 ? 0 : t > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(t);
    }
    return frame.time;
}

DWORD VideoConverter::frameTime(uint32_t stamp)
{
    for (size_t i = 0; i < m_pendingFrames.size(); ++i) {
        if (m_pendingFrames[i].stamp != stamp)
            continue;
        m_lastFrame = m_pendingFrames[i];
        m_lastFrame.time = timeOf(m_lastFrame);
        m_bHaveLastFrame = true;
        // Frames fed before it with an older stamp were lost in the
        // transcoder; one whose first packet came before those of an older
        // frame may still come out and keeps its entry.
        std::deque<CFrameTime>::iterator keep = m_pendingFrames.begin();
        for (size_t j = 0; j < i; ++j) {
            if (!StampPrecedes(m_pendingFrames[j].stamp, stamp))
                *keep++ = m_pendingFrames[j];
            else
                frameLost(m_pendingFrames[j]);
        }
        m_outStamps.push_back(stamp);
        if (m_outStamps.size() > kLatePacketSearch)
            m_outStamps.pop_front();
        m_pendingFrames.erase(keep, m_pendingFrames.begin() + static_cast<long>(i) + 1);
        return m_lastFrame.time;
    }
    if (m_bHaveLastFrame && m_lastFrame.stamp == stamp)
        return m_lastFrame.time;
    return m_dwCurTs;
}

void VideoConverter::closeFiles()
{
    // A full disk may only show when the buffers are written out. The index
    // takes its name before the stream does: a stream found under its
    // closed name always has its index beside it.
    if (m_fpOff && !rvntool::CloseOutput(m_fpOff, m_szOffName))
        m_bOutputFailed = true;
    if (m_fpAvc && !rvntool::CloseOutput(m_fpAvc, m_szAvcName))
        m_bOutputFailed = true;
}

void VideoConverter::outputError(const char* what, const std::string& name)
{
    // The first failure is the run's; later ones follow from it.
    rvntool::OutputFailed(what, name, errno);
    m_bOutputFailed = true;
}

int VideoConverter::init(tagEncrypt_key_info* keyInfo)
{
    if (!keyInfo)
        return 1;
    if (keyInfo->bEncryption == 0)
        m_encrypt.isEncrypt(0);
    if (keyInfo->dwRandomNumLen > sizeof(m_abyRandomNum)) {
        RVN_FAIL("m_keyInfo->dwRandomNumLen > ENCRYPT_RANDOM_NUM_LEN!");
        return 1;
    }
    m_dwMeetingKey = keyInfo->dwMeetingKey;
    m_dwSiteID = keyInfo->dwSiteID;
    m_dwConfID = keyInfo->dwConfID;
    m_wRandomNumLen = keyInfo->dwRandomNumLen;
    std::memcpy(m_abyRandomNum, keyInfo->pRandomNum, m_wRandomNumLen);
    if (keyInfo->dwIVLen > IV_LENGTH) {
        RVN_FAIL("m_keyInfo->dwIVLen > IV_LENGTH!");
        return 1;
    }
    m_dwIVLen = keyInfo->dwIVLen;
    std::memcpy(m_abyIV, keyInfo->iv, m_dwIVLen);

    // A converter set up again for a further pass keeps the engine it has.
    const CVideoEngineApi& api = GetVideoEngineApi();
    if (!m_bEngineStarted) {
        if (api.pfnInit(0) != 0) {
            RVN_FAIL("mvx::MvxInit(0) failed!");
            return 1;
        }
        m_bEngineStarted = true;
    }
    if (!m_pEngine && (api.pfnCreateEngine(&m_pEngine) != 0 || !m_pEngine)) {
        m_pEngine = nullptr;
        RVN_FAIL("mvx::MvxInit(0) failed!");
        return 1;
    }
    // The engine answers 0 once it traces into this converter.
    const int result = api.pfnSetTraceSink(this);
    if (result == 0)
        m_bTraceSink = true;
    return result;
}

int VideoConverter::init_params(int mode, int height, int width)
{
    releaseTranscoder();
    std::memset(&m_params, 0, sizeof(m_params));
    if (mode == SPILT_ROW_DATA) {
        // Splitting compares RTP headers only and never feeds a transcoder.
        m_nMode = mode;
        printParams(mode, height, width);
        return 0;
    }
    if (!m_pEngine || m_pEngine->CreateTranscoder(&m_pTranscoder) != 0 || !m_pTranscoder) {
        RVN_FAIL("CreateTranscoder failed!");
        if (m_pTranscoder)
            m_pTranscoder->Release();
        m_pTranscoder = nullptr;
        return 1;
    }
    if (m_pTranscoder->GetDefaultTransParams(&m_params) != 0) {
        RVN_FAIL("GetDefaultTransParams failed!");
        m_pTranscoder->Release();
        m_pTranscoder = nullptr;
        return 1;
    }
    m_params.in_format.video_type = MvxRTPStream;
    int32_t transcoderMode = MVX_TRANSCODER_MODE_EXTRACT;
    if (mode == OUTPUT_DATA) {
        if (m_nKind == VIDEO_KIND_RL) {
            m_params.in_format.video_type = MvxSVCStream;
            std::printf("run as  MvxSVCStream%s\n ", std::string(59, '-').c_str());
        }
        m_params.output_num = 1;
        MvxOutputParam& out = m_params.output_settings[0];
        out.type = MvxAVCStream;
        out.codec_type = videoCodecH264AVC;
        out.width = static_cast<uint32_t>(width);
        out.height = static_cast<uint32_t>(height);
        out.idr_interval = kIdrInterval;
        m_params.resize_mode = FIT_METHORD;
        transcoderMode = MVX_TRANSCODER_MODE_TRANSCODE;
    } else {
        m_params.output_num = 0;
    }
    m_pTranscoder->SetOption(TRASCODER_OPTION_MODE, &transcoderMode);

    m_encrypt.InitForUDP(m_abyRandomNum, m_wRandomNumLen, m_dwConfID, m_dwSiteID, m_dwMeetingKey, m_abyIV, m_dwIVLen);
    m_pTranscoder->SetOption(TRASCODER_OPTION_ENCRYPT, static_cast<IMvxEncryptSink*>(&m_encrypt));
    const int result = m_pTranscoder->Init(&m_params, this);

    m_nMode = mode;
    if (mode == OUTPUT_DATA) {
        m_nHeight = height;
        m_nWidth = width;
        m_nResizeMode = FIT_METHORD;
    }
    printParams(mode, height, width);
    switch (result) {
    case MVX_S_OK:
        break;
    case MVX_E_NODECODER:
        RVN_FAIL("video decoding does not start (decoder or bit-stream extractor module)");
        break;
    case MVX_E_NOENCODER:
        RVN_FAIL("video encoding does not start (encoder module)");
        break;
    default:
        RVN_FAIL("the transcoder does not start, result " + std::to_string(result));
        break;
    }
    return result;
}

void VideoConverter::printParams(int mode, int height, int width) const
{
    std::printf("VideoConverter inin parms as type[%d] height[%d] with[%d] resizemode[%d]\n", mode, height, width,
                m_nResizeMode);
}

int VideoConverter::inputData(DWORD time, BYTE* data, DWORD length, bool refresh)
{
    if (m_nKind == VIDEO_KIND_CAMERA && m_nMode == SPILT_ROW_DATA) {
        // A packet too short for an RTP header has no time stamp to compare.
        if (!data || length < kRtpHeader)
            return 0;
        const DWORD ts = CMvxRtpPacket::get_timestamp(data);
        const DWORD ssrc = CMvxRtpPacket::get_ssrc(data);
        if (m_dwLastRtpTs == 0)
            m_dwLastRtpTs = ts;
        if (m_dwLastSsrc == 0)
            m_dwLastSsrc = ssrc;
        const int64_t distance = static_cast<int32_t>(ts - m_dwLastRtpTs);
        const bool newSource = ssrc != m_dwLastSsrc;
        m_dwLastRtpTs = ts;
        m_dwLastSsrc = ssrc;
        return (distance > kSplitRtpJump || distance < -kSplitRtpJump || newSource) ? kVideoSplitHere : 0;
    }
    if (!m_pTranscoder)
        return 1;

    bool idr = false;
    if (m_nMode == OUTPUT_DATA) {
        if (m_dwCurTs > time) {
            m_dwCurTs = time;
        } else if (m_nKind == VIDEO_KIND_CAMERA && (time - m_dwCurTs >= m_dwJumpLimit || pairFull(data, length))) {
            switch_new_outfile(true);
            idr = true;
            std::printf("hopekeyframe at %d\n", static_cast<int>(time));
        }
    }
    if (m_bForceIdr) {
        m_bForceIdr = false;
        idr = true;
    }
    m_dwCurTs = time;
    if (!m_pTranscoder)
        return 1;

    int picture = RVN_PICTURE_NONE;
    bool unitEnds = true;
    if (m_nKind == VIDEO_KIND_RL) {
        picture = AnnexBPictureKind(data, length);
    } else {
        // The engine drops a packet whose header does not read, after it
        // took its source for a new stream.
        if (!rtpReads(data, length, time))
            return 0;
        const int header = CMvxRtpPacket::get_header_size(data);
        const bool payload = static_cast<DWORD>(header) < length;
        picture = payload ? RtpPictureKind(data + header, length - header) : RVN_PICTURE_NONE;
        unitEnds = payload && RtpEndsUnit(data + header, length - header);
    }
    if (m_nMode == OUTPUT_DATA) {
        noteFrame(data, length, time, picture);
        if (m_nKind != VIDEO_KIND_RL) {
            noteSequence(data, time);
            m_dwLastFedRtp = CMvxRtpPacket::get_timestamp(data);
            m_bFedRtp = true;
        }
    }
    MvxVideoFormat format = {};
    format.video_type = m_nKind == VIDEO_KIND_RL ? MvxSVCStream : MvxRTPStream;
    format.time_stamp = time;
    const uint32_t failures = m_encrypt.decryptFailures();
    const uint32_t damaged = m_encrypt.decryptDamaged();
    const int result = m_pTranscoder->InputData(format, data, length,
                                                idr ? MVX_FRAME_FLAG_IDR : MVX_FRAME_FLAG_NOSETTING, refresh);
    noteDecipherFailures(failures, damaged, unitEnds, time);
    return result;
}

bool VideoConverter::pairFull(const BYTE* data, DWORD length)
{
    const long size = get_file_size();
    if (size <= m_lMaxStreamFile || !RtpPacketReads(data, length))
        return false;
    // The new pair's transcoder must be able to decode its first frame: the
    // pair ends before a frame, a key frame when one comes soon enough. A
    // pair cut inside a frame or a GOP would lose the rest of that GOP.
    const DWORD rtp = CMvxRtpPacket::get_timestamp(data);
    if (m_bFedRtp && rtp == m_dwLastFedRtp)
        return false;
    const int header = CMvxRtpPacket::get_header_size(data);
    const bool key = static_cast<DWORD>(header) < length && RtpMayStartKeyFrame(data + header, length - header);
    return key || size > m_lMaxStreamFile + kMaxPastFullStream;
}

int VideoConverter::inputReference(BYTE* data, DWORD length)
{
    if (!m_pTranscoder || m_nMode != OUTPUT_DATA || m_nKind == VIDEO_KIND_RL)
        return 1;
    if (!RtpPacketReads(data, length))
        return 1;
    // Its number belongs to the stream: the packets after the pause follow
    // it.
    m_gaps.Take(CMvxRtpPacket::get_ssrc(data), static_cast<WORD>(CMvxRtpPacket::get_sequence_number(data)),
                rvntool::RecordedTime(m_dwCurTs, m_dwPausedBefore));
    MvxVideoFormat format = {};
    format.video_type = MvxRTPStream;
    format.time_stamp = m_dwCurTs;
    return m_pTranscoder->InputData(format, data, length, MVX_FRAME_FLAG_DECODE_ONLY, false);
}

int VideoConverter::switch_new_outfile(bool reinit)
{
    char number[32];
    std::snprintf(number, sizeof(number), "_%" PRId64, int64_t{1000} * OutputSpliceNum() + m_nOutCount);
    const std::string base = m_szPrefix + number;
    ++m_nOutCount;

    flush(m_nKind == VIDEO_KIND_CAMERA || m_nKind == VIDEO_KIND_SVS);

    int result = 0;
    if (reinit && (m_nKind == VIDEO_KIND_CAMERA || m_nKind == VIDEO_KIND_SVS)) {
        std::printf("SVS mode: output video to %dx%d\n", m_nHeight, m_nWidth);
        result = init_params(OUTPUT_DATA, m_nHeight, m_nWidth);
    }
    m_bForceIdr = true;
    if (m_nMode == OUTPUT_DATA) {
        m_dwFirstTs = 0xFFFFFFFF;
        m_dwLastTs = 0;
        m_bPairHasLine = false;
        m_dwHeldBytes = 0;
        m_lAvcBytes = 0;
        std::printf("new output %s\n", base.c_str());
        m_szAvcName = base + ".avc";
        m_szOffName = base + ".off";
        // Working names, renamed when the pair is closed: the pair is never
        // on disk under them.
        closeFiles();
        m_fpAvc = rvntool::OpenOutputFile(m_szAvcName, rvntool::COutputKind::Working);
        if (!m_fpAvc)
            outputError("creating", m_szAvcName);
        m_avcBuffer.Attach(m_fpAvc.get());
        if (m_fpAvc) {
            m_fpOff = rvntool::OpenOutputFile(m_szOffName, rvntool::COutputKind::Working);
            if (!m_fpOff)
                outputError("creating", m_szOffName);
        }
        if (!m_fpAvc || !m_fpOff) {
            // Half a pair is no pair; only what was created here goes.
            const bool created = m_fpAvc != nullptr;
            closeFiles();
            if (created)
                rvntool::RemoveOutput(m_szAvcName);
            m_szAvcName.clear();
            m_szOffName.clear();
            return -1;
        }
    }
    return result;
}

void VideoConverter::drain()
{
    flushTranscoder();
}

void VideoConverter::flush(bool withTranscoder)
{
    if (withTranscoder)
        flushTranscoder();
    rename_file();
    if (m_nMode == OUTPUT_DATA) {
        closeFiles();
        // The closed pair is gone from these names; nothing may delete by
        // them later.
        m_szAvcName.clear();
        m_szOffName.clear();
    }
}

bool VideoConverter::closedNameFits(DWORD first)
{
    char times[64];
    std::snprintf(times, sizeof(times), "_%" PRIu32 "_%" PRIu32, first, first);
    const std::string shortest = m_szPrefix + times + ".avc";
    const std::string why = rvntool::NameTooLong(shortest);
    if (why.empty())
        return true;
    rvntool::OutputRefused("the pair that begins at " + std::to_string(first) + " ms cannot take its name: its " +
                           why + " (the shortest its times allow); refused.");
    m_bOutputFailed = true;
    return false;
}

int VideoConverter::rename_file()
{
    if (m_nMode != OUTPUT_DATA)
        return -1;
    // A pair without a frame, or one whose writing failed, is no pair.
    if (m_dwLastTs < m_dwFirstTs || outputFailed()) {
        if (!m_szAvcName.empty())
            rvntool::RemoveOutput(m_szAvcName);
        if (!m_szOffName.empty())
            rvntool::RemoveOutput(m_szOffName);
        return -1;
    }
    if (!m_fpAvc || !m_fpOff)
        return -1;
    // Everything written reaches the file before it takes its closed name:
    // a write that fails now fails the pair.
    if (std::fflush(m_fpAvc.get()) != 0)
        outputError("writing", m_szAvcName);
    else if (std::fflush(m_fpOff.get()) != 0)
        outputError("writing", m_szOffName);
    if (outputFailed())
        return rename_file();
    char times[64];
    std::snprintf(times, sizeof(times), "_%" PRIu32 "_%" PRIu32, m_dwFirstTs, m_dwLastTs);
    const std::string closedAvc = m_szPrefix + times + ".avc";
    const std::string closedOff = m_szPrefix + times + ".off";
    // A name that cannot be taken (a link planted there) fails the run: the
    // pair is not left under its working name.
    if (!rvntool::MoveOutput(m_szAvcName, closedAvc)) {
        outputError(("renaming " + m_szAvcName + " to").c_str(), closedAvc);
        return rename_file();
    }
    if (!rvntool::MoveOutput(m_szOffName, closedOff)) {
        outputError(("renaming " + m_szOffName + " to").c_str(), closedOff);
        m_szAvcName = closedAvc;
        return rename_file();
    }
    m_szAvcName = closedAvc;
    m_szOffName = closedOff;
    return 0;
}

int VideoConverter::getScaleByStat(int& height, int& width, bool writeSizeFile)
{
    MvxTransStat stat = {};
    if (m_pTranscoder)
        m_pTranscoder->GetTransStat(&stat);
    std::printf("StatInfo[%d]\n", static_cast<int>(stat.info_num));
    if (stat.info_num == 0 || !stat.pFormatInfo)
        return 1;
    uint32_t best = 0;
    for (uint32_t i = 0; i < stat.info_num; ++i) {
        const MvxTransStat::FormatInfo& info = stat.pFormatInfo[i];
        std::printf("\tFormat[%dx%d] rate[%.2f] type[%u], total=%d\n", static_cast<int>(info.Format.height),
                    static_cast<int>(info.Format.width), static_cast<double>(info.Format.frame_rate),
                    static_cast<unsigned>(info.Format.video_type), static_cast<int>(info.frame_num));
        if (info.frame_num > stat.pFormatInfo[best].frame_num)
            best = i;
    }
    height = static_cast<int>(stat.pFormatInfo[best].Format.height);
    width = static_cast<int>(stat.pFormatInfo[best].Format.width);
    std::printf("Will use [HxW]=[%dx%d] to transcoding.\n ", height, width);

    const char* splice = std::getenv("SPLICE_NUM");
    if (writeSizeFile && (!splice || std::strcmp(splice, "1") == 0)) {
        const std::string name = rvntool::PrefixDir(m_szPrefix.c_str()) + "/camera_size.txt";
        // Created only when absent, so an earlier run's file is never touched.
        rvntool::CFilePtr fp = rvntool::OpenOutputFile(name, rvntool::COutputKind::OnlyWhenAbsent);
        if (fp) {
            if (!rvntool::PrintOutput(fp.get(), name, "%d,%d\n", width, height) || !rvntool::CloseOutput(fp, name))
                m_bOutputFailed = true;
        } else if (errno != EEXIST) {
            outputError("creating", name);
        }
    }
    return 0;
}

long VideoConverter::get_file_size()
{
    return m_fpAvc ? m_lAvcBytes : 0;
}

int VideoConverter::GenFlagFile(DWORD time)
{
    if (!m_bFlagPending)
        return 1;
    m_bFlagPending = false;
    char tail[64];
    std::snprintf(tail, sizeof(tail), "/%s-%" PRIu32, FlagName(m_nKind), time);
    // The other runs of a split conversion wait for it: there it stands from
    // the first frame on. A run of its own tells with it that its outputs
    // are there: it takes its name after all of them, at the run's end.
    const std::string name = rvntool::PrefixDir(m_szPrefix.c_str()) + tail;
    const bool split = rvntool::CSpliceRun::FromEnv().Splits();
    rvntool::CFilePtr fp = rvntool::OpenOutputFile(name, split ? rvntool::COutputKind::Final : rvntool::COutputKind::Flag);
    if (!fp || !rvntool::CloseOutput(fp, name))
        outputError("creating the flag file", name);
    return 1;
}

int32_t VideoConverter::OnOutputData(uint32_t, unsigned char* data, uint32_t size, uint32_t time_stamp, MvxFrameFlag)
{
    if (!data) {
        std::printf("end\n");
        return 0;
    }
    // Nothing more is written once an output failed.
    if (outputFailed())
        return 0;
    if (m_fpAvc) {
        if (!rvntool::WriteOutput(m_fpAvc.get(), data, size, m_szAvcName)) {
            m_bOutputFailed = true;
            return 0;
        }
        m_lAvcBytes += static_cast<long>(size);
    }
    // The encoder hands a key frame's parameter sets over on their own: they
    // go into the stream at once and into the index with the frame.
    if (!MvxAnnexBHoldsPicture(data, size)) {
        m_dwHeldBytes += size;
        return 0;
    }
    size += m_dwHeldBytes;
    m_dwHeldBytes = 0;
    const DWORD ts = frameTime(time_stamp);
    if (m_dwFirstTs == 0xFFFFFFFF && !closedNameFits(ts))
        return 0;
    GenFlagFile(ts);
    if (ts < m_dwFirstTs)
        m_dwFirstTs = ts;
    DWORD frameTs = ts;
    if (m_nKind == VIDEO_KIND_CAMERA && frameTs >= m_dwFirstTs)
        frameTs -= m_dwFirstTs;
    if (m_fpOff) {
        // Frames stay in the order the transcoder returns them; an index that
        // steps back is marked so that no reader takes it for damage.
        if (m_bPairHasLine && frameTs < m_dwLastLineTs)
            std::printf("frame at %" PRIu32 " follows frame at %" PRIu32 ": out of time order\n", frameTs,
                        m_dwLastLineTs);
        if (!rvntool::PrintOutput(m_fpOff.get(), m_szOffName, "%" PRIu32 "\t\t%" PRIu32 "\t%" PRIu32 "\n", frameTs,
                                  time_stamp, size))
            m_bOutputFailed = true;
        m_dwLastLineTs = frameTs;
        m_bPairHasLine = true;
    }
    ++m_dwFramesOut;
    if (m_bHaveLastFrame && m_lastFrame.stamp == time_stamp)
        noteFrameOut(m_lastFrame, ts);
    // A pair's name spans all its frames, also one that came out of order.
    if (ts > m_dwLastTs)
        m_dwLastTs = ts;
    return 0;
}

int32_t VideoConverter::OnOutputStatInfo(MvxTransStat* pStat)
{
    if (!pStat)
        return 0;
    std::printf("StatInfo[%d]\n", static_cast<int>(pStat->info_num));
    for (uint32_t i = 0; pStat->pFormatInfo && i < pStat->info_num; ++i) {
        const MvxTransStat::FormatInfo& info = pStat->pFormatInfo[i];
        std::printf("\tFormat[%dx%d] rate[%.2f] type[%d], total=%d\n", static_cast<int>(info.Format.height),
                    static_cast<int>(info.Format.width), static_cast<double>(info.Format.frame_rate),
                    static_cast<int>(info.Format.video_type), static_cast<int>(info.frame_num));
    }
    return 0;
}

// The engine's trace lines are not the user's: they are discarded.
int32_t VideoConverter::Trace(uint32_t, const char*, int32_t)
{
    return 0;
}
