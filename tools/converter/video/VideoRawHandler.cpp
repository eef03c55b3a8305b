// The camera-video and split-camera modes: the passes over the data file and
// the per-record filter in front of the video converter.
#include "tools/converter/video/VideoRawHandler.h"

#include <cstdio>
#include <cstring>

#include "tools/converter/ToolLog.h"
#include "tools/converter/video/SpliceInfo.h"
#include "tools/converter/video/VideoRecords.h"

namespace {

constexpr size_t kRtpFixedHeader = 12;
// Of the record after one whose RTP header is in question: the camera
// record's head and the packet's fixed header.
constexpr size_t kPeekBytes = 64;

}  // namespace

VideoRawHandler::VideoRawHandler(const char* index, const char* data, const char* prefix, int /*flag*/, int mode)
    : m_pIndexReader(new RawIndexReader(index, RVN_SESSION_CAMERA)),
      m_pDataReader(new RawDataReader(data)),
      m_szPrefix(prefix ? prefix : ""),
      m_keyDesc(),
      m_nMode(mode)
{
    if (mode == RVN_READER_SPLIT)
        m_pDataReader->setMode(RVN_READER_SPLIT, m_szPrefix.c_str());
}

VideoRawHandler::~VideoRawHandler() = default;

int VideoRawHandler::init()
{
    if (m_pIndexReader->init() != 0)
        return 1;
    const tagEncrypt_key_info* key = ReadKey(*m_pIndexReader, "get key from index file failed!");
    if (!key)
        return RVN_EXIT_NO_KEY;
    std::printf("NEED Encrypt?[%d]\n", key->bEncryption);
    m_keyDesc = *key;
    if (m_pDataReader->init() != 0)
        return 1;
    m_pDataReader->setRecordIndex(*m_pIndexReader);
    return 0;
}

int VideoRawHandler::start()
{
    SVCSessionHandler session(&m_keyDesc, m_szPrefix.c_str());
    if (m_nMode == SPILT_ROW_DATA) {
        const int rv = runPass(session, SPILT_ROW_DATA, "init SPILT_ROW_DATA SVCSession hanler failed");
        if (rv == 0 && session.fed() == 0)
            rvntool::Warn(m_pDataReader->path() + " holds no camera packet: " + m_szPrefix +
                          ".dat is a data file without records.");
        // The reader reported each split file it could not create or write.
        return rv == 0 && m_pDataReader->splitFailed() ? RVN_EXIT_OUTPUT : rv;
    }
    int rv = runPass(session, OUTPUT_STAT_INFO, "init SVCSession hanler failed");
    rv = rv != 0 ? rv : runPass(session, OUTPUT_DATA, "init SVC handler failed for output data");
    // Every frame then lands at 0 ms, one on another: the times of the
    // recording are gone, and the pair says nothing of when its frames were.
    if (rv == 0 && session.allTimesZero())
        rvntool::Warn("every record of " + m_pDataReader->path() +
                      " carries the time 0 ms: the frames have no times of their own, and the pairs are named and "
                      "indexed at 0 ms.");
    return rv;
}

int VideoRawHandler::runPass(SVCSessionHandler& session, int mode, const char* initFailure)
{
    const int rv = session.init(mode, m_pDataReader.get());
    if (rv == 1) {
        rvntool::FailLine(initFailure);
        return RVN_EXIT_SETUP;
    }
    if (rv != 0)
        return rv;
    if (!m_pDataReader->readAll(&session)) {
        RVN_FAIL("read video raw data failed.");
        return 1;
    }
    session.finish();
    return session.result();
}

SVCSessionHandler::SVCSessionHandler(const tagEncrypt_key_info* keyDesc, const char* prefix)
    : m_nMode(-1),
      m_bSpliceGaveUp(false),
      m_keyDesc(),
      m_szPrefix(prefix ? prefix : ""),
      m_dwLastAccepted(0),
      m_nHeight(0),
      m_nWidth(0),
      m_dwPausedTime(0),
      m_pReader(nullptr),
      m_nFailure(0),
      m_dwFed(0),
      m_dwPaused(0)
{
    if (keyDesc)
        m_keyDesc = *keyDesc;
}

SVCSessionHandler::~SVCSessionHandler() = default;

int SVCSessionHandler::init(int mode, RawDataReader* reader)
{
    // What the statistics pass saw, for why it found no picture size.
    const DWORD statFed = m_dwFed;
    const DWORD statPaused = m_dwPaused;
    m_dwPaused = 0;
    m_nMode = mode;
    m_pReader = reader;
    m_splice = rvntool::CSpliceRun::FromEnv();
    m_dwPausedTime = 0;
    m_pauseTime.load_pause_ts(m_szPrefix.c_str());
    m_dwLastAccepted = 0;
    m_rtpLine.Reset();
    m_nFailure = 0;
    m_dwFed = 0;
    if (!m_pConverter)
        m_pConverter.reset(new VideoConverter(VIDEO_KIND_CAMERA, m_szPrefix.c_str(), 0, 0));
    if (reader)
        m_pConverter->setSource(reader->path());
    // Splitting only compares RTP headers; it needs no video engine.
    if (mode != SPILT_ROW_DATA && m_pConverter->init(&m_keyDesc) != 0)
        return 1;

    if (mode == OUTPUT_STAT_INFO || mode == SPILT_ROW_DATA) {
        if (m_pConverter->init_params(mode, 0, 0) != 0)
            return 1;
        std::printf("SVCSession Handler will run as OUTPUT_STAT_INFO mode\n");
        return 0;
    }
    // The statistics pass has tried the key on the payloads; with the wrong
    // key it may still see the sizes of the parameter sets, which travel in
    // clear.
    if (KeyDeciphersNothing(*m_pConverter))
        return RVN_EXIT_NO_KEY;
    if (m_pConverter->getScaleByStat(m_nHeight, m_nWidth, true) != 0)
        return NoPictureSizeFailure(reader ? reader->path() : std::string(), "camera", statFed, statPaused,
                                    m_pConverter.get());
    if (m_pConverter->init_params(OUTPUT_DATA, m_nHeight, m_nWidth) != 0)
        return 1;
    if (m_pConverter->switch_new_outfile(true) != 0)
        return m_pConverter->outputFailed() ? RVN_EXIT_OUTPUT : 1;
    std::printf("SVCSession Handler will run as OUTPUT_DATA mode\n");
    return 0;
}

void SVCSessionHandler::finish()
{
    // The transcoder still holds the last frame (and the statistics pass its
    // size): it goes into the last pair before that pair is closed.
    if (m_pConverter)
        m_pConverter->flush(true);
}

int SVCSessionHandler::result() const
{
    return OutputPassResult(m_nFailure, m_nMode == OUTPUT_DATA ? m_pConverter.get() : nullptr, m_dwFed);
}

void SVCSessionHandler::update_paused_time(DWORD time)
{
    m_dwPausedTime = m_pauseTime.get_pause_time(time);
}

DWORD SVCSessionHandler::consume(WORD /*type*/, DWORD time, BYTE* data, DWORD length)
{
    ++m_dwRecordsSeen;
    m_bTimeSeen = m_bTimeSeen || time != 0;
    if (!data || length < 1 || (data[0] != 'P' && data[0] != 'G')) {
        std::printf("error pdu type[%d] with len=%d. Skipped!\n", data && length ? data[0] : 0,
                    static_cast<int>(length));
        noteLoss(time, "no camera packet (first byte neither P nor G); left out");
        return 0;
    }
    const bool paused = m_pauseTime.is_skipped(time);
    // Paused records are left out of the output, but the frames after the
    // pause may refer to them: the output pass decodes them as references.
    if (paused && m_nMode != OUTPUT_DATA) {
        ++m_dwPaused;
        return 0;
    }
    const DWORD pausedBefore = m_dwPausedTime;
    update_paused_time(time);
    if (m_pConverter && m_dwPausedTime != pausedBefore)
        m_pConverter->newTimeBase();
    const DWORD t = m_dwPausedTime > time ? time : time - m_dwPausedTime;
    if (m_pConverter)
        m_pConverter->setPausedBefore(time - t);
    if (m_nMode == OUTPUT_DATA && check_skip(t))
        return paused ? 0 : length;

    CCameraRecord record;
    const int parsed = ParseCameraRecord(data, length, record);
    if (parsed == RVN_RECORD_LONG_LENGTH) {
        std::printf("camera record with len=%d is shorter than its RTP length: the rest of the record is taken.\n",
                    static_cast<int>(length));
        noteLoss(time, "RTP length past the end of the record (damaged); the rest of the record taken as the packet");
    } else if (parsed != RVN_RECORD_OK) {
        std::printf("camera record with len=%d is shorter than its RTP length. Skipped!\n",
                    static_cast<int>(length));
        noteLoss(time, "too short for a camera record; left out");
        return 0;
    }
    // The RTP packet for the split comparison, which must leave the record
    // as it is: the split files copy it.
    BYTE splitHead[kRtpFixedHeader];
    BYTE* rtp = record.pRtp;
    if (mendRtpHeader(time, record, splitHead))
        rtp = m_nMode == SPILT_ROW_DATA ? splitHead : record.pRtp;
    if (paused) {
        if (m_pConverter)
            m_pConverter->inputReference(rtp, record.dwRtpLength);
        return 0;
    }
    if (record.byForm == 'G')
        std::printf("Q4 video data,len:%d\n", static_cast<int>(record.dwRtpLength));
    int result = 0;
    if (t < m_dwLastAccepted)
        noteLoss(time, "older than a record before; left out");
    if (t >= m_dwLastAccepted && m_pConverter) {
        m_dwLastAccepted = t;
        result = m_pConverter->inputData(t, rtp, m_nMode == SPILT_ROW_DATA && rtp == splitHead
                                                         ? static_cast<DWORD>(sizeof(splitHead))
                                                         : record.dwRtpLength,
                                         false);
        ++m_dwFed;
        // A pair that cannot be written ends the conversion.
        if (m_pConverter->outputFailed()) {
            m_nFailure = RVN_EXIT_OUTPUT;
            return kSessionStop;
        }
    }
    if (result == kVideoSplitHere)
        return kSessionSplitHere;
    return record.dwHeader + record.dwRtpLength;
}

bool SVCSessionHandler::mendRtpHeader(DWORD time, CCameraRecord& record, BYTE* splitHead)
{
    CRtpFields fields;
    if (!ReadRtpFields(record.pRtp, record.dwRtpLength, fields))
        return false;
    CRtpFields mended;
    bool mend = false;
    if (m_rtpLine.HasLast() && !m_rtpLine.Follows(fields)) {
        // The camera record after this one, as the file holds it.
        BYTE next[kPeekBytes];
        DWORD nextLength = 0;
        DWORD nextTime = 0;
        WORD nextType = 0;
        size_t got = 0;
        CRtpFields after;
        if (m_pReader &&
            m_pReader->peekRecord(m_pReader->getCurrPos(), nextLength, nextTime, nextType, next, sizeof(next), got) &&
            got > 0) {
            const DWORD at = CameraRtpOffset(next[0]);
            mend = at > 0 && got >= at && ReadRtpFields(next + at, static_cast<DWORD>(got - at), after) &&
                   RtpMendBetween(m_rtpLine.Last(), fields, after, mended);
        }
    }
    if (!mend) {
        m_rtpLine.Take(fields);
        return false;
    }
    std::printf("RTP header of the camera record at %u (source %u, number %u, time %u) is out of line with the "
                "packets around it: read as source %u, number %u, time %u.\n",
                time, fields.ssrc, fields.seq, fields.ts, mended.ssrc, mended.seq, mended.ts);
    m_rtpLine.Take(mended);
    if (m_nMode == SPILT_ROW_DATA) {
        std::memcpy(splitHead, record.pRtp, kRtpFixedHeader);
        WriteRtpFields(splitHead, mended);
        rvntool::NoteLoss(m_pReader ? m_pReader->path() : std::string(), "record", "records",
                          "RTP header out of line with the packets around (damaged); split by the header they "
                          "give it (the split files hold the records as they are)",
                          time);
    } else {
        WriteRtpFields(record.pRtp, mended);
        noteLoss(time, "RTP header out of line with the packets around (damaged); mended from them");
    }
    return true;
}

void SVCSessionHandler::noteLoss(DWORD time, const char* why)
{
    // The statistics pass reads the same records; a paused record is left
    // out whole anyway.
    if (m_nMode == OUTPUT_DATA && m_pReader && !m_pauseTime.is_skipped(time))
        rvntool::NoteLoss(m_pReader->path(), "record", "records", why, time);
}

bool SVCSessionHandler::check_skip(DWORD t)
{
    // A run that has written no frame yet has the frames it holds for late
    // packets come out now: the first of them writes this run's flag, which
    // the other runs wait for as this one waits for theirs.
    return rvntool::SpliceCheckSkip(m_pReader, m_splice, m_szPrefix, "S_V_C", t, m_vecSplitTs, m_bSpliceGaveUp,
                                    [this] {
                                        if (m_pConverter && m_pConverter->getFrameCount() == 0)
                                            m_pConverter->drain();
                                    });
}

int SVCSessionHandler::load_split_ts()
{
    return rvntool::ListFlagTimes(rvntool::PrefixDir(m_szPrefix.c_str()), "S_V_C", m_vecSplitTs) ? 1 : 0;
}
