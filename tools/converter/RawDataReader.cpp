// Streaming of a session's data file into a session handler, and the split
// files of the split-camera mode.
#include "tools/converter/RawDataReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tools/converter/RecordBytes.h"
#include "tools/converter/ToolLog.h"

namespace {

using rvntool::kRecordingHeaderSize;

constexpr size_t kDataRecordHead = 10;
// No recorded PDU comes near this; a longer record is damage, not data.
constexpr size_t kMaxRecordPayload = 64u << 20;
constexpr size_t kSplitNameMax = 4096;
// Looking for the next record after damage: the bytes read at a time, how
// many records after a candidate must read whole too, how far apart in time
// two records in a row may lie, and how far from the last good record's time
// the candidate may lie (a sane bound on a meeting).
constexpr size_t kScanBlock = 64 * 1024;
constexpr int kResyncChain = 2;
constexpr int64_t kResyncGapMs = 10 * 60 * 1000;
constexpr int64_t kResyncRangeMs = 7LL * 24 * 60 * 60 * 1000;
// Records of streams recorded side by side (the shared screen's video and
// audio, the senders of one VoIP file) come a little out of time order: only
// a time this far outside those of the records around it is damage.
constexpr int64_t kOutOfLineMs = 1000;

int64_t Distance(DWORD a, DWORD b)
{
    const int64_t d = static_cast<int64_t>(a) - static_cast<int64_t>(b);
    return d < 0 ? -d : d;
}

}  // namespace

void RawDataReader::CFreeDeleter::operator()(BYTE* p) const
{
    std::free(p);
}

RawDataReader::RawDataReader(const char* path)
    : m_strPath(path ? path : ""),
      m_llSize(-1),
      m_llPos(0),
      m_nMode(RVN_READER_NORMAL),
      m_nSplitCounter(1),
      m_bSplitNeedsHeader(true),
      m_bSplitFailed(false),
      m_nPayloadCapacity(0)
{
}

int RawDataReader::init()
{
    m_llSize = -1;
    m_fp.reset();
    std::string why;
    m_fp = rvntool::OpenInputFile(m_strPath, &why);
    m_readBuffer.Attach(m_fp.get());
    if (!m_fp) {
        RVN_LOCATION();
        // The run's failure keeps the cause; the line of its own follows.
        rvntool::NoteFailure("error file open " + m_strPath + ": " + why);
        rvntool::FailLine("error file open " + m_strPath);
        std::printf("%s: %s\n", m_strPath.c_str(), why.c_str());
        return 1;
    }
    if (fseeko(m_fp.get(), 0, SEEK_END) == 0)
        m_llSize = ftello(m_fp.get());
    fseeko(m_fp.get(), 0, SEEK_SET);
    m_llPos = 0;
    return m_llSize < 0 ? 1 : 0;
}

void RawDataReader::setMode(int mode, const char* prefix)
{
    m_nMode = mode;
    if (!prefix)
        return;
    m_strSplitName = std::string(prefix) + ".dat";
    if (m_strSplitName.size() >= kSplitNameMax) {
        rvntool::FailLine("split file name " + m_strSplitName + " is too long; no split file is written.");
        m_strSplitName.clear();
        m_bSplitFailed = true;
        return;
    }
    m_fpSplit = rvntool::OpenOutputFile(m_strSplitName);
    m_strSplitOpen = m_strSplitName;
    if (!m_fpSplit) {
        rvntool::OutputFailed("creating the split file", m_strSplitName, errno);
        m_bSplitFailed = true;
    }
}

namespace {

// Points handed in whole, in data order, each offset once.
class CPointList : public rvntool::IRecordPointSource
{
public:
    explicit CPointList(std::vector<rvntool::CRecordPoint> points) : m_points(std::move(points))
    {
        std::stable_sort(m_points.begin(), m_points.end(),
                         [](const rvntool::CRecordPoint& a, const rvntool::CRecordPoint& b) {
                             return a.offset < b.offset;
                         });
    }
    void Rewind() override { m_next = 0; }
    bool Next(rvntool::CRecordPoint& point) override
    {
        if (m_next >= m_points.size())
            return false;
        point = m_points[m_next++];
        return true;
    }

private:
    std::vector<rvntool::CRecordPoint> m_points;
    size_t m_next = 0;
};

}  // namespace

void RawDataReader::setRecordPoints(std::vector<rvntool::CRecordPoint> points)
{
    setRecordPoints(std::unique_ptr<rvntool::IRecordPointSource>(new CPointList(std::move(points))));
}

void RawDataReader::setRecordPoints(std::unique_ptr<rvntool::IRecordPointSource> points)
{
    m_pPoints = std::move(points);
    // A point at the file's very end names where the next record would have
    // gone: nothing of the recording is missing there.
    m_nPointsBeyond = 0;
    m_bToldBeyond = false;
    rvntool::CRecordPoint point;
    for (m_pPoints->Rewind(); m_pPoints->Next(point);) {
        if (m_llSize >= 0 && point.offset != m_llSize && point.offset + static_cast<int64_t>(kDataRecordHead) > m_llSize)
            ++m_nPointsBeyond;
    }
    rewindPoints();
}

void RawDataReader::reportPointsBeyond()
{
    // The data file was cut short (a recording that ended badly, a copy that
    // did not finish): what it holds converts, and the user hears of the
    // rest once.
    if (m_nPointsBeyond == 0 || m_bToldBeyond)
        return;
    m_bToldBeyond = true;
    rvntool::Warn("the index file places " + std::to_string(m_nPointsBeyond) + " records past the end of " +
                  m_strPath + " (" + std::to_string(m_llSize) +
                  " bytes): the data file is cut short; what it holds is converted.");
}

void RawDataReader::setRecordIndex(RawIndexReader& index)
{
    setRecordPoints(index.streamRecordPoints());
    index.releaseData();
}

void RawDataReader::rewindPoints()
{
    m_window.clear();
    m_llPointFloor = -1;
    m_llLastPoint = -1;
    m_behind = {-1, 0};
    m_bPointsEnd = !m_pPoints;
    if (m_pPoints)
        m_pPoints->Rewind();
}

void RawDataReader::dropPoints(int64_t pos)
{
    m_llPointFloor = std::max(m_llPointFloor, pos);
    while (!m_window.empty() && m_window.front().point.offset <= pos) {
        m_behind = m_window.front().point;
        m_window.pop_front();
    }
}

void RawDataReader::takePoints(int64_t upTo)
{
    while (!m_bPointsEnd && (m_window.empty() || m_window.back().point.offset <= upTo)) {
        rvntool::CRecordPoint point;
        if (!m_pPoints->Next(point)) {
            m_bPointsEnd = true;
            break;
        }
        // Points behind the reading, out of data order or named twice are
        // of no use; nor is one past the end of the file.
        if (point.offset <= m_llPointFloor && point.offset > m_behind.offset && point.offset >= kRecordingHeaderSize)
            m_behind = point;
        if (point.offset <= m_llPointFloor || point.offset <= m_llLastPoint || point.offset < kRecordingHeaderSize ||
            point.offset + static_cast<int64_t>(kDataRecordHead) > m_llSize)
            continue;
        m_llLastPoint = point.offset;
        m_window.push_back(CWindowPoint{point, 0});
    }
}

bool RawDataReader::pointHolds(CWindowPoint& w)
{
    if (w.state == 0) {
        BYTE head[kDataRecordHead];
        const bool holds = m_fp &&
                           pread(fileno(m_fp.get()), head, sizeof(head), w.point.offset) ==
                               static_cast<ssize_t>(sizeof(head)) &&
                           rvntool::ReadDword(head + 4) == w.point.timestamp;
        w.state = holds ? 1 : -1;
    }
    return w.state > 0;
}

int64_t RawDataReader::nextPoint(int64_t pos)
{
    dropPoints(pos);
    for (;;) {
        takePoints(pos);
        if (m_window.empty())
            return -1;
        if (pointHolds(m_window.front()))
            return m_window.front().point.offset;
        m_window.pop_front();
    }
}

bool RawDataReader::isDamaged(int64_t pos, int64_t end, std::string& why)
{
    if (end > m_llSize) {
        why = "runs past the end of the file";
        return true;
    }
    if (end - pos - static_cast<int64_t>(kDataRecordHead) > static_cast<int64_t>(kMaxRecordPayload)) {
        why = "more than a record can hold";
        return true;
    }
    dropPoints(pos);
    takePoints(end);
    for (CWindowPoint& w : m_window) {
        if (w.point.offset >= end)
            break;
        if (pointHolds(w)) {
            why = "runs over the record the index places at " + std::to_string(w.point.offset);
            return true;
        }
    }
    return false;
}

void RawDataReader::reportOnce(int64_t pos, const std::string& text)
{
    if (m_setReported.insert(pos).second)
        std::printf("%s\n", text.c_str());
}

bool RawDataReader::timeFits(DWORD timestamp) const
{
    return !m_bHaveLastGood || Distance(timestamp, m_dwLastGoodTime) <= kResyncRangeMs;
}

bool RawDataReader::wholeRecordAt(int64_t at, DWORD& length, DWORD& timestamp)
{
    CHead head;
    if (!headAt(at, head))
        return false;
    length = head.length;
    timestamp = head.time;
    // Records without payload are rare, and a run of zero bytes reads as a
    // row of them.
    return length != 0 && head.fits;
}

bool RawDataReader::recordLeads(int64_t pos, DWORD length, DWORD timestamp)
{
    int64_t at = pos + static_cast<int64_t>(kDataRecordHead) + length;
    DWORD before = timestamp;
    for (int i = 0; i < kResyncChain; ++i) {
        if (at == m_llSize)
            return true;
        DWORD nextLength = 0;
        DWORD nextTime = 0;
        if (!wholeRecordAt(at, nextLength, nextTime) || Distance(nextTime, before) > kResyncGapMs)
            return false;
        at += static_cast<int64_t>(kDataRecordHead) + nextLength;
        before = nextTime;
    }
    return true;
}

bool RawDataReader::headAt(int64_t at, CHead& head)
{
    BYTE bytes[kDataRecordHead];
    head.read = m_fp && at >= kRecordingHeaderSize && at + static_cast<int64_t>(sizeof(bytes)) <= m_llSize &&
                pread(fileno(m_fp.get()), bytes, sizeof(bytes), at) == static_cast<ssize_t>(sizeof(bytes));
    if (!head.read)
        return false;
    head.length = rvntool::ReadDword(bytes);
    head.time = rvntool::ReadDword(bytes + 4);
    head.fits = head.length <= kMaxRecordPayload &&
                at + static_cast<int64_t>(sizeof(bytes)) + static_cast<int64_t>(head.length) <= m_llSize;
    return true;
}

bool RawDataReader::endsAstray(const CHead& next, DWORD timestamp) const
{
    // A record whose length was damaged but still fits the file ends
    // somewhere inside the records after it, where the bytes read as a head
    // of no record: a length that does not fit and a time far from its own.
    // A head that is only itself damaged keeps a time near the record's.
    return next.read && !next.fits && Distance(next.time, timestamp) > kResyncGapMs;
}

bool RawDataReader::timeOutOfLine(int64_t end, const CHead& next, DWORD timestamp, DWORD& taken)
{
    // Recorded times do not go back by much: a record whose time lies more
    // than kOutOfLineMs outside those of the records on either side of it,
    // while those two are in order, has a damaged time (its framing read
    // whole). Left as it is, a time far
    // ahead would hold back every record after it, and one behind would be
    // dropped as late.
    // A time equal to the one before cannot be out of line (most records of
    // a frame share a time).
    if (m_bHaveLastGood && timestamp == m_dwLastGoodTime)
        return false;
    // A record without payload says little of the time (a run of zero bytes
    // reads as a row of them).
    if (!next.read || !next.fits || next.length == 0)
        return false;
    if (m_bHaveLastGood) {
        if (next.time < m_dwLastGoodTime || Distance(next.time, m_dwLastGoodTime) > kResyncGapMs ||
            (static_cast<int64_t>(timestamp) + kOutOfLineMs >= m_dwLastGoodTime &&
             static_cast<int64_t>(timestamp) <= static_cast<int64_t>(next.time) + kOutOfLineMs))
            return false;
        // The time of the record after it: a record that begins a frame
        // gets its frame's time, and a later time than its own never
        // moves a frame's time earlier.
        taken = next.time;
        return true;
    }
    // The first record: the two after it must agree with each other. Only
    // a time after theirs, or one far before them, is plainly wrong.
    DWORD afterLength = 0;
    DWORD after = 0;
    const int64_t beyond = end + static_cast<int64_t>(kDataRecordHead) + next.length;
    if (!wholeRecordAt(beyond, afterLength, after) || after < next.time || Distance(after, next.time) > kResyncGapMs)
        return false;
    if (static_cast<int64_t>(timestamp) <= static_cast<int64_t>(next.time) + kOutOfLineMs &&
        Distance(timestamp, next.time) <= kResyncGapMs)
        return false;
    taken = next.time;
    return true;
}

bool RawDataReader::swallowsRecords(int64_t pos, int64_t end)
{
    // Bytes that are no record after a whole one (garbage put in, the rest
    // of a record cut short) leave it as it is; the damage begins after it.
    const int64_t point = nextPoint(pos);
    const int64_t found = findRecord(pos + static_cast<int64_t>(kDataRecordHead), point < 0 ? m_llSize : point);
    return found >= 0 && found < end;
}

int64_t RawDataReader::findRecord(int64_t from, int64_t limit)
{
    if (!m_fp)
        return -1;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[kScanBlock + kDataRecordHead]);
    if (!block)
        return -1;
    // Blocks overlap by a head, so that every place is tried once whole.
    for (int64_t base = from; base + static_cast<int64_t>(kDataRecordHead) <= limit;
         base += static_cast<int64_t>(kScanBlock)) {
        const size_t want =
            static_cast<size_t>(std::min<int64_t>(limit - base, static_cast<int64_t>(kScanBlock + kDataRecordHead)));
        const ssize_t got = pread(fileno(m_fp.get()), block.get(), want, base);
        if (got < static_cast<ssize_t>(kDataRecordHead))
            return -1;
        for (size_t i = 0; i + kDataRecordHead <= static_cast<size_t>(got) && i < kScanBlock; ++i) {
            const DWORD length = rvntool::ReadDword(block.get() + i);
            const int64_t end = base + static_cast<int64_t>(i + kDataRecordHead) + length;
            // A record that reads whole ends before the next trusted start;
            // see recordLeads on empty ones.
            if (length == 0 || length > kMaxRecordPayload || end > limit)
                continue;
            const DWORD timestamp = rvntool::ReadDword(block.get() + i + 4);
            if (timeFits(timestamp) && recordLeads(base + static_cast<int64_t>(i), length, timestamp))
                return base + static_cast<int64_t>(i);
        }
    }
    return -1;
}

void RawDataReader::reportStretch(int64_t pos, int64_t resume, const std::string& what)
{
    // Records without payload right before the damage were a run of zero
    // bytes, part of the damaged stretch.
    if (m_llEmptyRun >= 0 && m_llEmptyRun < pos)
        pos = m_llEmptyRun;
    DWORD after = 0;
    const bool resumed = resume >= 0 && peekRecordTime(resume, after);
    std::string around;
    if (m_bHaveLastGood && resumed)
        around = "between the records of " + std::to_string(m_dwLastGoodTime) + " ms and " + std::to_string(after) +
                 " ms";
    else if (m_bHaveLastGood)
        around = "after the record of " + std::to_string(m_dwLastGoodTime) + " ms";
    else if (resumed)
        around = "before the record of " + std::to_string(after) + " ms";
    else
        around = "where no record reads whole";
    const int64_t end = resume >= 0 ? resume : m_llSize;
    std::string text = m_strPath + ": damaged data skipped from byte " + std::to_string(pos) + " to " +
                       (resume >= 0 ? "byte " + std::to_string(resume) : std::string("the end of the file")) + " (" +
                       std::to_string(end - pos) + " bytes), " + around + " (" + what + ")";
    if (resume < 0 && m_nPointsBeyond > 0 && !m_bToldBeyond) {
        m_bToldBeyond = true;
        text += "; the index file places " + std::to_string(m_nPointsBeyond) +
                " records past the end of the data file: it is cut short";
    }
    if (m_strFirstDamage.empty())
        m_strFirstDamage = text;
    rvntool::Warn(text + ".");
}

bool RawDataReader::peekRecordTime(int64_t pos, DWORD& timestamp)
{
    CHead head;
    if (!headAt(pos, head))
        return false;
    timestamp = head.time;
    return true;
}

bool RawDataReader::peekRecord(int64_t pos, DWORD& length, DWORD& timestamp, WORD& type, BYTE* bytes, size_t room,
                               size_t& got)
{
    BYTE head[kDataRecordHead];
    if (!wholeRecordAt(pos, length, timestamp) ||
        pread(fileno(m_fp.get()), head, sizeof(head), pos) != static_cast<ssize_t>(sizeof(head)))
        return false;
    type = rvntool::ReadWord(head + 8);
    const size_t want = std::min<size_t>(room, length);
    const ssize_t read = want > 0 ? pread(fileno(m_fp.get()), bytes, want, pos + static_cast<int64_t>(sizeof(head))) : 0;
    if (read < 0)
        return false;
    got = static_cast<size_t>(read);
    return true;
}

int64_t RawDataReader::getCurrPos() const
{
    return m_fp ? m_llPos : -1;
}

bool RawDataReader::pointBefore(rvntool::CRecordPoint& point) const
{
    if (m_behind.offset < 0)
        return false;
    point = m_behind;
    return true;
}

bool RawDataReader::pointAfter(rvntool::CRecordPoint& point) const
{
    if (m_window.empty())
        return false;
    point = m_window.front().point;
    return true;
}

int RawDataReader::readAll(ISessionHandler* handler)
{
    return read(handler, kRecordingHeaderSize, m_llSize - kRecordingHeaderSize);
}

namespace {

// The header a split file starts with (the tool never reads one).
const BYTE kZeroHeader[rvntool::kRecordingHeaderSize] = {};

}  // namespace

void RawDataReader::writeSplit(const void* data, size_t size)
{
    if (m_nMode != RVN_READER_SPLIT || !m_fpSplit || size == 0)
        return;
    if (m_bSplitNeedsHeader) {
        m_bSplitNeedsHeader = false;
        writeSplit(kZeroHeader, sizeof(kZeroHeader));
    }
    if (!rvntool::WriteOutput(m_fpSplit.get(), data, size, m_strSplitOpen))
        m_bSplitFailed = true;
}

bool RawDataReader::splitFailed()
{
    // A split file that got no record is still a data file: its header.
    if (m_fpSplit && m_bSplitNeedsHeader && !rvntool::OutputsFailed()) {
        m_bSplitNeedsHeader = false;
        if (!rvntool::WriteOutput(m_fpSplit.get(), kZeroHeader, sizeof(kZeroHeader), m_strSplitOpen))
            m_bSplitFailed = true;
    }
    // A full disk may only show when the buffer is written out.
    if (m_fpSplit && !rvntool::CloseOutput(m_fpSplit, m_strSplitOpen))
        m_bSplitFailed = true;
    return m_bSplitFailed || rvntool::OutputsFailed();
}

void RawDataReader::openNextSplit()
{
    m_bSplitNeedsHeader = true;
    if (m_fpSplit && !rvntool::CloseOutput(m_fpSplit, m_strSplitOpen))
        m_bSplitFailed = true;
    if (m_bSplitFailed)
        return;
    if (m_strSplitName.empty())
        return;
    char name[kSplitNameMax];
    const int written = std::snprintf(name, sizeof(name), "%s_%d_.dat", m_strSplitName.c_str(), m_nSplitCounter);
    ++m_nSplitCounter;
    if (written < 0 || static_cast<size_t>(written) >= sizeof(name)) {
        rvntool::FailLine("split file name of " + m_strSplitName +
                          " is too long; records are not copied until the next split.");
        m_bSplitFailed = true;
        return;
    }
    m_fpSplit = rvntool::OpenOutputFile(name);
    m_strSplitOpen = name;
    if (!m_fpSplit) {
        rvntool::OutputFailed("creating the split file", name, errno);
        m_bSplitFailed = true;
    }
}

bool RawDataReader::reservePayload(size_t size)
{
    if (size <= m_nPayloadCapacity)
        return true;
    BYTE* grown = static_cast<BYTE*>(std::realloc(m_pPayload.get(), size));
    if (!grown)
        return false;
    m_pPayload.release();
    m_pPayload.reset(grown);
    m_nPayloadCapacity = size;
    return true;
}

int RawDataReader::read(ISessionHandler* handler, int64_t offset, int64_t length)
{
    if (!m_fp || !handler)
        return 0;
    if (m_llSize <= offset)
        return 1;
    // A pass that starts over reads the index's points from the first again;
    // one that goes on where the last stopped (at the record it stopped at)
    // still holds every point after it.
    if (offset < m_llPointFloor)
        rewindPoints();
    if (offset < 0 || fseeko(m_fp.get(), offset, SEEK_SET) != 0) {
        rvntool::FailLine("cannot seek to " + std::to_string(offset) + " in " + m_strPath);
        return 0;
    }
    // The figure before every record.
    rvntool::CProgress progress(true);
    int64_t pos = offset;
    m_llPos = pos;
    m_llEmptyRun = -1;
    // A pass that starts over has no record before the damage it meets yet;
    // one that goes on where the last stopped keeps it.
    if (offset < m_llLastGoodPos)
        m_bHaveLastGood = false;
    while (pos - offset < length && pos < m_llSize) {
        if (m_bShowProgress)
            progress.Show(static_cast<double>(pos - offset), static_cast<double>(length));

        BYTE head[kDataRecordHead];
        const size_t gotHead = std::fread(head, 1, sizeof(head), m_fp.get());
        if (gotHead < sizeof(head)) {
            if (std::ferror(m_fp.get()))
                return readFailed(pos);
            if (m_setReported.count(pos) == 0)
                reportStretch(pos, -1, "a record head cut short: " + std::to_string(gotHead) + " of " +
                                           std::to_string(sizeof(head)) + " bytes");
            reportOnce(pos, "record head at " + std::to_string(pos) + " is cut short (" + std::to_string(gotHead) +
                                " of " + std::to_string(sizeof(head)) + " bytes); reading ends.");
            reportPointsBeyond();
            return 1;
        }
        const DWORD payloadLen = rvntool::ReadDword(head);
        const WORD type = rvntool::ReadWord(head + 8);

        std::string why;
        const int64_t end = pos + static_cast<int64_t>(sizeof(head)) + payloadLen;
        DWORD timestamp = rvntool::ReadDword(head + 4);
        CHead next;
        const bool damaged = isDamaged(pos, end, why);
        if (!damaged && headAt(end, next) && endsAstray(next, timestamp) && swallowsRecords(pos, end))
            why = "ends where no record follows";
        if (damaged || !why.empty()) {
            // Reading goes on at the first record that reads whole before the
            // next trusted start, else at that start.
            const int64_t point = nextPoint(pos);
            const int64_t found =
                findRecord(pos + static_cast<int64_t>(sizeof(head)), point < 0 ? m_llSize : point);
            const int64_t next = found >= 0 ? found : point;
            std::string text = "record at " + std::to_string(pos) + " claims " + std::to_string(payloadLen) +
                               " bytes, " + why + "; ";
            if (next < 0)
                text += "skipped, reading ends.";
            else if (next == point)
                text += "skipped to the next indexed record at " + std::to_string(next) + ".";
            else
                text += "skipped to the next record that reads whole at " + std::to_string(next) + ".";
            if (m_setReported.count(pos) == 0)
                reportStretch(pos, next, "the record at " + std::to_string(pos) + " claims " +
                                             std::to_string(payloadLen) + " bytes, " + why);
            reportOnce(pos, text);
            m_llEmptyRun = -1;
            if (next < 0) {
                reportPointsBeyond();
                return 1;
            }
            if (fseeko(m_fp.get(), next, SEEK_SET) != 0)
                return readFailed(next);
            pos = m_llPos = next;
            continue;
        }
        DWORD taken = 0;
        if (payloadLen > 0 && timeOutOfLine(end, next, timestamp, taken)) {
            if (m_setRetimed.insert(pos).second) {
                std::printf("record at %lld has the time %u, out of line with the records around it: read as %u.\n",
                            static_cast<long long>(pos), timestamp, taken);
                rvntool::NoteLoss(m_strPath, "record", "records",
                                  "time out of line with the records around (damaged); read with the time of the "
                                  "record after",
                                  taken);
            }
            timestamp = taken;
        }
        // The time of a record without payload says little: a run of zero
        // bytes reads as a row of them.
        if (payloadLen > 0) {
            m_bHaveLastGood = true;
            m_llLastGoodPos = pos;
            m_dwLastGoodTime = timestamp;
        }
        pos += static_cast<int64_t>(sizeof(head));
        m_llPos = pos;
        if (payloadLen == 0) {
            if (m_llEmptyRun < 0)
                m_llEmptyRun = pos - static_cast<int64_t>(sizeof(head));
            writeSplit(head, sizeof(head));
            continue;
        }
        m_llEmptyRun = -1;

        if (!reservePayload(payloadLen)) {
            std::perror("malloc failed!");
            rvntool::NoteFailure("no memory for a record of " + std::to_string(payloadLen) + " bytes");
            return 0;
        }
        BYTE* payload = m_pPayload.get();
        // The length was checked against the file's size: a short read is a
        // read error, or a file that changed under the reader.
        const size_t got = std::fread(payload, 1, payloadLen, m_fp.get());
        if (got < payloadLen)
            return readFailed(pos);
        pos += static_cast<int64_t>(got);
        m_llPos = pos;

        const DWORD used = handler->consume(type, timestamp, payload, payloadLen);
        // The record that shows the cut is the first of the next split file
        // (an open file that has nothing yet keeps it).
        if (m_nMode == RVN_READER_SPLIT && used == kSessionSplitHere && !(m_fpSplit && m_bSplitNeedsHeader))
            openNextSplit();
        writeSplit(head, sizeof(head));
        writeSplit(payload, got);
        // The first output that cannot be written ends the run: the rest
        // is not worth reading.
        if (used == kSessionStop || rvntool::OutputsFailed())
            return 1;
        if (used != got) {
            std::printf("session handler consumes only %d but actually there's %d bytes data.\n",
                        static_cast<int>(used), static_cast<int>(got));
        }
    }
    if (pos >= m_llSize)
        reportPointsBeyond();
    return 1;
}

int RawDataReader::readFailed(int64_t pos)
{
    rvntool::FailLine("reading " + m_strPath + " failed at " + std::to_string(pos) + ": " +
                      (std::ferror(m_fp.get()) ? std::strerror(errno) : "the file ended early"));
    return 0;
}
