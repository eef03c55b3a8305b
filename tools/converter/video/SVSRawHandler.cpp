// The shared-screen mode: side files, sharing actions, switch times, filler
// video and the split of media records between the video and audio
// converters.
#include "tools/converter/video/SVSRawHandler.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "tools/converter/TextNumber.h"
#include "tools/converter/ToolLog.h"
#include "tools/converter/video/SpliceInfo.h"
#include "tools/converter/video/VideoRecords.h"

namespace {

// Converts a shared-screen recording into video and audio files. SVSRawHandler takes the key from
// the index and lets the data reader hand the records to SVSSessionHandler::consume, which splits
// them by this bit of the record type. Sharing actions end and begin segments, switch outputs and
// renew the paused time; media records are mended, moved to the time line without pauses and fed
// to the video or audio converter. The session's members carry this state from record to record,
// so records must come in order, after init; finish must run before result, since flushing may
// still fail.
constexpr WORD kMediaRecordBit = 0x40;
constexpr DWORD kFillerLeadMs = 500;
constexpr int kSideLineMax = 1024;  // 1023 characters and the terminator
// How far ahead the next packet of a stream is looked for (the other
// stream's packets lie between), and what of a media record is read for it.
constexpr int kStreamLookAhead = 32;
constexpr size_t kMediaHeadBytes = kSvsMediaHeader + 12;

bool VideoPayloadType(int type)
{
    return type == kSvsPayloadH264 || type == kSvsPayloadH264Alt;
}

rvntool::CFilePtr OpenSideFile(const char* prefix, const char* name)
{
    const std::string path = rvntool::PrefixDir(prefix) + "/" + name;
    return rvntool::OpenInputFile(path);
}

const char* ActionName(int32_t action)
{
    switch (action) {
    case SVS_ACTION_START:
        return "start";
    case SVS_ACTION_STOP:
        return "stop";
    case SVS_ACTION_PAUSE:
        return "pause";
    default:
        return "unknown";
    }
}

// time less the paused time; time itself when the paused time is larger.
DWORD Shifted(DWORD time, DWORD paused)
{
    return paused > time ? time : time - paused;
}

}  // namespace

// Only the first line counts. Without a positive number there the duration stays as it was;
// consumeMedia reads a duration of 0 as no limit.
int CDuration::load_duration(const char* prefix)
{
    rvntool::CFilePtr fp = OpenSideFile(prefix, "mp4duration.txt");
    if (!fp)
        return 0;
    char line[kSideLineMax];
    if (std::fgets(line, sizeof(line), fp.get())) {
        const int32_t value = rvntool::ReadInt32(line);
        if (value > 0)
            m_dwDuration = static_cast<DWORD>(value);
    }
    return 1;
}

int LoadTimeList(const char* prefix, std::vector<int32_t>& times)
{
    times.clear();
    rvntool::CFilePtr fp = OpenSideFile(prefix, "time_list.txt");
    if (!fp)
        return 0;
    char line[kSideLineMax];
    while (std::fgets(line, sizeof(line), fp.get())) {
        const int32_t value = rvntool::ReadInt32(line);
        if (value < 1)
            break;
        times.push_back(value);
    }
    return 1;
}

SVSRawHandler::SVSRawHandler(const char* index, const char* data, const char* prefix, int height, int width)
    : m_keyDesc(),
      m_pIndexReader(new RawIndexReader(index, RVN_SESSION_SVS)),
      m_pDataReader(new RawDataReader(data)),
      m_nHeight(height),
      m_nWidth(width),
      m_szPrefix(prefix ? prefix : "")
{
}

SVSRawHandler::~SVSRawHandler() = default;

// The index comes first because it holds the key, and it then serves the data reader as its record
// index. A missing key has an exit code of its own, apart from the plain 1 of a reader that fails.
int SVSRawHandler::init()
{
    if (m_pIndexReader->init() != 0)
        return 1;
    const tagEncrypt_key_info* key = ReadKey(*m_pIndexReader, "get key from index file failed.");
    if (!key)
        return RVN_EXIT_NO_KEY;
    m_keyDesc = *key;
    if (m_pDataReader->init() != 0)
        return 1;
    m_pDataReader->setRecordIndex(*m_pIndexReader);
    return 0;
}

int SVSRawHandler::start()
{
    SVSSessionHandler session(&m_keyDesc, m_szPrefix.c_str(), m_nHeight, m_nWidth);
    const int rv = session.init(0, m_pDataReader.get());
    // Only the plain failure gets a line here; other codes, such as RVN_EXIT_OUTPUT, go to the
    // caller as they are.
    if (rv == 1) {
        rvntool::FailLine("init SVS raw handler failed!");
        return 1;
    }
    if (rv != 0)
        return rv;
    std::printf("starting transcoding...\n");
    if (!m_pDataReader->readAll(&session)) {
        RVN_FAIL("read video raw data failed.\n");
        return 1;
    }
    // Drains the converters first, so that result also sees a write that fails only at the end.
    session.finish();
    const int result = session.result();
    if (result == 0)
        std::printf("Succesfully finished SVS conversion.\n");
    return result;
}

SVSSessionHandler::SVSSessionHandler(const tagEncrypt_key_info* keyDesc, const char* prefix, int height, int width)
    : m_nChannel(0),
      m_nCount(0),
      m_nHeight(height),
      m_nWidth(width),
      m_szPrefix(prefix ? prefix : ""),
      m_keyDesc(),
      m_nPrevAction(-1),
      m_nAction(-1),
      m_nMode(-1),
      m_bStarted(false),
      m_bVideoWritten(false),
      m_bAudioSeen(false),
      m_bSegmentVideo(false),
      m_nAppShareIdx(-1),
      m_dwPausedTime(0),
      m_dwSegStart(0),
      m_dwActionFlags(0),
      m_dwLastAudioTs(0),
      m_pReader(nullptr),
      m_generator("sample"),
      m_nFailure(0),
      m_dwFed(0)
{
    // Without a key the description stays zeroed, and its bEncryption of 0 makes the audio
    // converter set up no cipher.
    if (keyDesc)
        m_keyDesc = *keyDesc;
    m_generator.SetOutputPrefix(m_szPrefix.c_str());
}

SVSSessionHandler::~SVSSessionHandler() = default;

// The side files are found through the prefix and read before any record. The converters are made
// once: a second call reads the lists again but keeps the converters. Returns 0, RVN_EXIT_OUTPUT
// when the first pair cannot be written, or 1.
int SVSSessionHandler::init(int mode, RawDataReader* reader)
{
    m_pReader = reader;
    m_nMode = mode;
    m_splice = rvntool::CSpliceRun::FromEnv();
    m_pauseTime.load_pause_ts(m_szPrefix.c_str());
    m_duration.load_duration(m_szPrefix.c_str());
    load_appshare_ts();
    if (!m_pConverter) {
        m_pConverter.reset(new VideoConverter(VIDEO_KIND_SVS, m_szPrefix.c_str(), m_nHeight, m_nWidth));
        if (reader)
            m_pConverter->setSource(reader->path());
        if (m_pConverter->init(&m_keyDesc) != 0) {
            RVN_FAIL("VideoConverter init failed.");
            return 1;
        }
        // Opens a pair before any action has come, so video ahead of the first start has somewhere
        // to go.
        if (m_pConverter->switch_new_outfile(true) != 0) {
            RVN_FAIL("VideoConverter switch_new_outfile failed.");
            return m_pConverter->outputFailed() ? RVN_EXIT_OUTPUT : 1;
        }
    }
    if (!m_pAudio) {
        m_pAudio.reset(new SVSAudioConverter());
        if (reader)
            m_pAudio->setSource(reader->path());
        // Audio before the first start action goes to files of the prefix.
        m_pAudio->new_outputs(m_szPrefix.c_str());
        if (m_pAudio->init(&m_keyDesc) != 0) {
            RVN_FAIL("VideoConverter init failed.");
            return 1;
        }
    }
    return 0;
}

void SVSSessionHandler::finish()
{
    // A recording may end without a stop action; the last audio time then stands for the end of
    // the segment. After a stop m_bStarted is false and the check does nothing.
    if (m_dwLastAudioTs != 0)
        check_svs_generator(m_dwLastAudioTs);
    // The transcoder's last frame still belongs to the last pair.
    if (m_pConverter)
        m_pConverter->flush(true);
    // Comes after the flush, so the scale is asked for once the converter has taken its last
    // frame.
    if (m_nMode == 0)
        recordScaleInfo();
    if (m_pAudio)
        m_pAudio->flush();
}

// m_bVideoWritten speaks of the current pair only and starts again with each one. With reinit the
// transcoder is renewed too.
void SVSSessionHandler::changePair(bool reinit)
{
    m_bVideoWritten = false;
    if (m_pConverter)
        m_pConverter->switch_new_outfile(reinit);
}

DWORD SVSSessionHandler::consume(WORD type, DWORD time, BYTE* data, DWORD length)
{
    // Counted ahead of the empty check, so that result can tell a file without records from one
    // whose records brought nothing.
    ++m_dwRecords;
    if (!data || length == 0)
        return 0;
    if (type & kMediaRecordBit)
        ++m_dwMediaRecords;
    const DWORD used = (type & kMediaRecordBit) ? consumeMedia(time, data, length)
                                                : consumeApplication(time, data, length);
    // An output that cannot be written ends the conversion.
    if (outputFailed()) {
        m_nFailure = RVN_EXIT_OUTPUT;
        return kSessionStop;
    }
    return used;
}

// Asked after each record with data, to stop early, and again in result for what finish wrote.
bool SVSSessionHandler::outputFailed() const
{
    return m_bFillerFailed || (m_pConverter && m_pConverter->outputFailed()) ||
           (m_pAudio && m_pAudio->outputFailed());
}

// The first cause that fits decides: a failure already noted, an output that failed, a key that
// deciphers nothing, damage that left no media, a file without media. Only then does
// OutputPassResult judge the pass by the packets fed.
int SVSSessionHandler::result() const
{
    if (m_nFailure == 0 && outputFailed())
        return RVN_EXIT_OUTPUT;
    if (m_nFailure == 0 && m_pConverter && KeyDeciphersNothing(*m_pConverter))
        return RVN_EXIT_NO_KEY;
    // A recording whose media all lay in damaged data converts to nothing,
    // which is no success.
    if (m_nFailure == 0 && m_dwFed == 0 && m_dwAudioFed == 0 && m_pReader && m_pReader->damaged()) {
        RVN_LOCATION();
        rvntool::FailLine("nothing was converted: no media record reads whole, " + m_pReader->firstDamage() + ".");
        return RVN_EXIT_NO_PICTURE;
    }
    // Nor is a recording without media, which writes nothing at all.
    if (m_nFailure == 0 && m_dwFed == 0 && m_dwAudioFed == 0 && m_pReader) {
        const std::string file = m_pReader->path();
        if (m_dwMediaRecords == 0) {
            RVN_LOCATION();
            const int64_t size = m_pReader->getDataSize();
            // The reason goes from the barest file up: no bytes, no more than a header, bytes but
            // no readable record, and last, records that are all sharing actions.
            rvntool::FailLine("nothing was converted: " + file +
                              (size == 0                                 ? " is empty."
                               : m_dwRecords == 0 && size <= rvntool::kRecordingHeaderSize
                                   ? " holds no record (" + std::to_string(size) + " bytes, the file header at most)."
                               : m_dwRecords == 0 ? " holds no record that reads."
                                                  : " holds no video or audio record (" +
                                                        std::to_string(m_dwRecords) + " records of sharing actions)."));
            return RVN_EXIT_NO_PICTURE;
        }
        // Media was there but none was fed. This only warns; the code still comes from
        // OutputPassResult.
        rvntool::Warn(file + ": none of its " + std::to_string(m_dwMediaRecords) +
                      " video and audio records was converted (they lie past mp4duration.txt's duration, or in "
                      "another run's share of a split conversion): nothing written.");
    }
    return OutputPassResult(m_nFailure, m_pConverter.get(), m_dwFed);
}

// A stop or pause ends the running segment, and a start ends it as well before it begins the next.
// Other kinds of record change nothing, and the whole length is returned in every case.
DWORD SVSSessionHandler::consumeApplication(DWORD time, const BYTE* data, DWORD length)
{
    CSvsAppRecord record;
    if (ParseSvsAppRecord(data, length, record) != RVN_RECORD_OK) {
        std::printf("application record with len=%d is too short. Skipped!\n", static_cast<int>(length));
        return length;
    }
    if (record.byKind == 'Y' || record.byKind == 'R')
        return length;
    if (record.byKind != kSvsAppAction) {
        std::printf("apppdu %d at %d\n", record.byKind, static_cast<int>(time));
        return length;
    }
    m_nPrevAction = m_nAction;
    m_nAction = record.nAction;
    // Uses the paused time from before this action, as the segment that ends here was timed with
    // it. For a start at 20000 whose new paused time is 5000, the old segment ends at 20000 - 0
    // and the new one begins at 15000.
    const DWORD s = Shifted(time, m_dwPausedTime);
    if (record.nAction == SVS_ACTION_STOP || record.nAction == SVS_ACTION_PAUSE) {
        // Must run while m_bStarted is still true, or the segment would get no filler.
        check_svs_generator(s);
        m_bStarted = false;
        // A pair without video is kept for the next segment instead of leaving an empty one
        // behind.
        if (m_bVideoWritten)
            changePair(false);
    } else if (record.nAction == SVS_ACTION_START) {
        // Comes before the flags and the segment start are replaced, since the filler of the old
        // segment needs the old ones.
        check_svs_generator(s);
        m_bStarted = true;
        m_dwActionFlags = record.dwFlags;
        // The new paused time must be known before the segment start is worked out, and that start
        // before next_ts looks for the switch time after it.
        update_paused_time(time);
        m_dwSegStart = Shifted(time, m_dwPausedTime);
        next_ts(m_dwSegStart);
        // A pair that got no video yet also gets a fresh transcoder.
        changePair(!m_bVideoWritten);
    }
    std::printf("Action[%s] at %d:%" PRIu32 "\n", ActionName(record.nAction), static_cast<int>(time),
                record.dwFlags);
    // Audio changes files at a start only; after a stop, packets still go to the open file.
    if (record.nAction == SVS_ACTION_START)
        next_audio();
    return length;
}

// The order matters: mending may change the payload type, the shifted time t decides on switches
// and on the duration limit, and only then does the type choose the converter.
DWORD SVSSessionHandler::consumeMedia(DWORD time, BYTE* data, DWORD length)
{
    CSvsMediaRecord record;
    const int parsed = ParseSvsMediaRecord(data, length, record);
    if (parsed == RVN_RECORD_OTHER) {
        std::printf("error pdu type[%d] with len=%d. Skipped!\n", data[0], static_cast<int>(length));
        return 1;
    }
    if (parsed != RVN_RECORD_OK) {
        std::printf("media record with len=%d is shorter than its RTP length. Skipped!\n", static_cast<int>(length));
        return 0;
    }
    mendMedia(time, record);
    const DWORD t = Shifted(time, m_dwPausedTime);
    // What was really taken off the time, so that losses can be told in recording time. With 5000
    // paused and a record at 3000, Shifted leaves 3000 and the converters get 0.
    if (m_pConverter)
        m_pConverter->setPausedBefore(time - t);
    if (m_pAudio)
        m_pAudio->setPausedBefore(time - t);
    // At most one switch is handled per media record; if t is past two switch times, the second
    // waits for the next record.
    if (m_nAppShareIdx >= 0 && static_cast<size_t>(m_nAppShareIdx) < m_vecAppShareTs.size() &&
        static_cast<DWORD>(m_vecAppShareTs[static_cast<size_t>(m_nAppShareIdx)]) <= t) {
        const DWORD switchAt = static_cast<DWORD>(m_vecAppShareTs[static_cast<size_t>(m_nAppShareIdx)]);
        changePair(false);
        // Filler for the ending part stops 1 ms before the switch. It reads m_dwSegStart, so this
        // must come before the new start is set.
        check_svs_generator(switchAt - 1);
        m_dwSegStart = t;
        ++m_nAppShareIdx;
    }
    const DWORD limit = m_duration.get_duration();
    // The limit is inclusive: a packet exactly at the duration is still converted.
    if (limit != 0 && t > limit)
        return 0;
    if (record.nPayloadType == kSvsPayloadH264 || record.nPayloadType == kSvsPayloadH264Alt) {
        // Only video is shared out between the runs of a split conversion; audio does not pass
        // this check.
        if (check_skip(t))
            return length;
        // Two flags with different lives: the first is cleared when the pair changes, the second
        // when check_svs_generator closes the segment.
        m_bVideoWritten = true;
        m_bSegmentVideo = true;
        if (m_pConverter) {
            m_pConverter->inputData(t, record.pRtp, record.dwRtpLength, true);
            ++m_dwFed;
        }
        return kSvsMediaHeader + record.dwRtpLength;
    }
    if (record.nPayloadType == kSvsPayloadG722) {
        m_bAudioSeen = true;
        // Kept for finish, which takes 0 as no audio at all.
        m_dwLastAudioTs = t;
        ++m_dwAudioFed;
        if (m_pAudio)
            m_pAudio->inputData(t, record.pRtp, record.dwRtpLength);
        return kSvsMediaHeader + record.dwRtpLength;
    }
    return kSvsMediaHeader;
}

// Compares the packet with the last one taken of its stream and, if it does not simply follow,
// with the next one in the file. Packets too short for a fixed RTP header are left alone and do
// not become the stream's last.
void SVSSessionHandler::mendMedia(DWORD time, CSvsMediaRecord& record)
{
    CRtpFields fields;
    if (!ReadRtpFields(record.pRtp, record.dwRtpLength, fields))
        return;
    const bool known = VideoPayloadType(record.nPayloadType) || record.nPayloadType == kSvsPayloadG722;
    CRtpFields mended;
    CRtpFields next;
    bool mend = false;
    bool video = VideoPayloadType(record.nPayloadType);
    // A packet of no known type may be one of either stream's whose type
    // byte was damaged.
    for (int i = 0; i < (known ? 1 : 2) && !mend; ++i) {
        // A packet of unknown type is tried as video first, then as audio; the first stream it
        // fits wins.
        if (!known)
            video = i == 0;
        const CRtpLine& line = video ? m_videoLine : m_audioLine;
        // The cheap checks come first, so the file is read ahead only for a packet that does not
        // simply follow.
        mend = line.HasLast() && !line.Follows(fields) && nextOfStream(video, next) &&
               RtpMendBetween(line.Last(), fields, next, mended);
    }
    if (!mend) {
        // A packet left as it is becomes the one to compare with; one of unknown type would belong
        // to neither line, so both stay as they were.
        if (known)
            (video ? m_videoLine : m_audioLine).Take(fields);
        return;
    }
    std::printf("RTP header of the %s record at %u (type %u, source %u, number %u, time %u) is out of line with the "
                "packets around it: read as type %u, source %u, number %u, time %u.\n",
                video ? "video" : "audio", time, fields.payloadType, fields.ssrc, fields.seq, fields.ts,
                mended.payloadType, mended.ssrc, mended.seq, mended.ts);
    // Written into the record's own bytes, because the converters read the header from there. The
    // parsed type is renewed with it, as consumeMedia chooses the converter by it.
    WriteRtpFields(record.pRtp, mended);
    record.nPayloadType = mended.payloadType;
    (video ? m_videoLine : m_audioLine).Take(mended);
    if (m_pReader)
        rvntool::NoteLoss(m_pReader->path(), "record", "records",
                          "RTP header out of line with the packets around (damaged); mended from them", time);
}

// Looks through up to 32 records from the reader's current position for one whose payload type
// belongs to the stream. False when there is no reader, a record cannot be peeked or none fits;
// out is then untouched.
bool SVSSessionHandler::nextOfStream(bool video, CRtpFields& out) const
{
    if (!m_pReader)
        return false;
    int64_t at = m_pReader->getCurrPos();
    for (int i = 0; i < kStreamLookAhead; ++i) {
        BYTE head[kMediaHeadBytes];
        DWORD length = 0;
        DWORD time = 0;
        WORD type = 0;
        size_t got = 0;
        if (!m_pReader->peekRecord(at, length, time, type, head, sizeof(head), got))
            return false;
        // Each record has 10 bytes ahead of its data: one at 1000 with 90 bytes is followed by one
        // at 1100.
        at += 10 + static_cast<int64_t>(length);
        // Sharing actions and media records too short for an RTP header are passed over, but count
        // towards the 32.
        if (!(type & kMediaRecordBit) || got < sizeof(head) || head[0] != kSvsMediaMark)
            continue;
        CRtpFields fields;
        ReadRtpFields(head + kSvsMediaHeader, 12, fields);
        if (video ? VideoPayloadType(fields.payloadType) : fields.payloadType == kSvsPayloadG722) {
            out = fields;
            return true;
        }
    }
    return false;
}

// Closes a segment that ends at end: if it was started, had audio, got no video and its flags
// allow it, the generator fills it with a sample. The video flag is cleared even on an early
// return, so that it never carries over to the next segment.
void SVSSessionHandler::check_svs_generator(DWORD end)
{
    const bool hadVideo = m_bSegmentVideo;
    m_bSegmentVideo = false;
    if (!m_bStarted || !m_bAudioSeen || (m_dwActionFlags & kSvsFlagNoFiller))
        return;
    m_bAudioSeen = false;
    if (hadVideo)
        return;
    // Leaves out the first 500 ms when the segment is longer than that: 10000 to 18000 is filled
    // from 10500, while 10000 to 10400 is filled from 10000.
    DWORD begin = m_dwSegStart;
    if (end > begin && end - begin > kFillerLeadMs)
        begin += kFillerLeadMs;
    // The generator reported a pair it could not write; without a sample it
    // writes none, as it should.
    if (m_generator.IsLoaded() && begin <= end && !m_generator.Generate(begin, end))
        m_bFillerFailed = true;
}

// Whether this run of a split conversion leaves the picture at t to another. The slice decides
// where it can; otherwise the flag times do, and run n stops at its own time: with n = 1 and times
// 60000 and 120000, a picture at 119999 is converted and one at 120000 skipped.
bool SVSSessionHandler::check_skip(DWORD t)
{
    bool skip = false;
    if (rvntool::SpliceDecidedBySlice(m_pReader, m_splice, skip))
        return skip;
    const int32_t n = m_splice.n;
    const int32_t total = m_splice.total;
    load_split_ts();
    // A list that does not hold one time for each run cannot be matched to them, so nothing is
    // skipped.
    if (m_vecSplitTs.size() != static_cast<size_t>(total))
        return false;
    return m_vecSplitTs[static_cast<size_t>(n)] <= t;
}

int SVSSessionHandler::load_split_ts()
{
    // Loaded once; while the list is empty, the next call looks again.
    if (!m_vecSplitTs.empty())
        return 1;
    return rvntool::ListFlagTimes(rvntool::PrefixDir(m_szPrefix.c_str()), "S_V_S", m_vecSplitTs) ? 1 : 0;
}

int SVSSessionHandler::load_appshare_ts()
{
    return LoadTimeList(m_szPrefix.c_str(), m_vecAppShareTs);
}

// Picks the first listed time not before t: with 5000 and 12000, a start at 8000 waits for 12000.
// Past the last one the index stays -1, and consumeMedia switches no more.
void SVSSessionHandler::next_ts(DWORD t)
{
    m_nAppShareIdx = -1;
    for (size_t i = 0; i < m_vecAppShareTs.size(); ++i) {
        if (static_cast<DWORD>(m_vecAppShareTs[i]) >= t) {
            m_nAppShareIdx = static_cast<int>(i);
            return;
        }
    }
}

void SVSSessionHandler::next_audio()
{
    if (!m_pAudio)
        return;
    // The flush decodes the packets still waiting into the old file and closes it. The next packet
    // then opens a new file named after its own time, so the same prefix does not clash.
    m_pAudio->flush();
    m_pAudio->new_outputs(m_szPrefix.c_str());
}

void SVSSessionHandler::update_paused_time(DWORD time)
{
    // Looked up by the recorded time, not the shifted one.
    m_dwPausedTime = m_pauseTime.get_pause_time(time);
}

void SVSSessionHandler::recordScaleInfo()
{
    int height = 0;
    int width = 0;
    // Without a known scale only a diagnostic is left; the result of the conversion does not
    // change.
    if (!m_pConverter || m_pConverter->getScaleByStat(height, width, false) != 0) {
        RVN_DIAG("get Scalefailed");
        return;
    }
    // The map owns one entry per channel, and a later call replaces it.
    m_mapChannel[static_cast<DWORD>(m_nChannel)].reset(
        new channel_info_s(static_cast<DWORD>(m_nChannel), height, width));
    std::printf("%d channel[%d] video %s scale[%dx%d]\n", m_nCount, m_nChannel, m_szPrefix.c_str(), height, width);
}
