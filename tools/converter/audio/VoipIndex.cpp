// The walk of a VoIP index file into the block the converter is handed.
#include "tools/converter/audio/VoipIndex.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/LittleEndian.h"
#include "tools/converter/FilePtr.h"
#include "tools/converter/RecordBytes.h"
#include "tools/converter/ToolLog.h"

namespace rvntool {

namespace {

// Index record types the converter reads beyond their head.
constexpr BYTE kKeyRecord = 19;
constexpr BYTE kUserRecord = 20;
constexpr BYTE kKeyIVRecord = 21;
constexpr size_t kTypeAt = 18;
// A key description or a user record fills a few hundred bytes; the
// converter reads no further into a longer one than this.
constexpr DWORD kInfoRecordMax = 64 * 1024;

// Thins one index file's records into the digest's block as they stream by. Info copies a record
// whole, Point keeps, holds back or drops a bare head, and End must be called once after the last
// record, or a point still held back is lost. The digest is held by reference and has to outlive
// the walk.
class CWalk
{
public:
    CWalk(DWORD untilMs, CVoipIndexDigest& digest) : m_dwUntil(untilMs), m_digest(digest) {}

    void Info(const BYTE* record, DWORD length)
    {
        // A key description stands at a data record and counts as a point.
        if (record[kTypeAt] != kUserRecord)
            Passed(record);
        Emit(record, length);
    }

    void Point(const BYTE* head)
    {
        const DWORD time = ReadDword(head + 10);
        // The converter leaves out points of negative time.
        if (static_cast<int32_t>(time) < 0)
            return;
        // Times kept never go back, which also keeps the unsigned subtraction below from wrapping.
        // With untilMs 60000, a point kept at 60500 is the last: later ones are dropped here.
        if (m_bAny && (time < m_dwLastKept || m_dwLastKept > m_dwUntil))
            return;
        // Points at 0, 400, 900, 1000 and 1500 ms keep 0, hold 400, replace it with 900, then keep
        // 1000, which discards 900. 1500 is held and End keeps it.
        if (m_bAny && time - m_dwLastKept < kVoipIndexPointSpacingMs) {
            // Copied, since head points into the caller's buffer, which the next record
            // overwrites.
            std::memcpy(m_pending, head, kIndexRecordHead);
            m_bPending = true;
            return;
        }
        Keep(head);
    }

    void End()
    {
        if (m_bPending)
            Keep(m_pending);
    }

private:
    void Passed(const BYTE* head)
    {
        const DWORD time = ReadDword(head + 10);
        // Such a record leaves the spacing untouched, though Info still emits it.
        if (static_cast<int32_t>(time) < 0 || (m_bAny && time < m_dwLastKept))
            return;
        m_bAny = true;
        m_dwLastKept = time;
        m_bPending = false;
    }

    void Keep(const BYTE* head)
    {
        Passed(head);
        BYTE point[kIndexRecordHead];
        std::memcpy(point, head, kIndexRecordHead);
        // Only the head is emitted, so the length field must say so, or a reader stepping by it
        // would miss the next record.
        LeWrite32(point, kIndexRecordHead);
        Emit(point, kIndexRecordHead);
        ++m_digest.keptPoints;
    }

    void Emit(const BYTE* record, DWORD length)
    {
        m_digest.block.insert(m_digest.block.end(), record, record + length);
    }

    DWORD m_dwUntil;
    CVoipIndexDigest& m_digest;
    bool m_bAny = false;
    DWORD m_dwLastKept = 0;
    bool m_bPending = false;
    BYTE m_pending[kIndexRecordHead] = {};
};

}  // namespace

int ReadVoipIndex(const std::string& path, DWORD untilMs, bool withKeys, CVoipIndexDigest& digest)
{
    digest = CVoipIndexDigest();
    CFileBuffer buffer;  // before fp: it outlives the file
    std::string why;
    CFilePtr fp = OpenInputFile(path, &why);
    struct stat info;
    if (!fp || fstat(fileno(fp.get()), &info) != 0) {
        FailLine("error file input[" + path + "]: " + (fp ? std::strerror(errno) : why) + ".");
        return 1;
    }
    buffer.Attach(fp.get());
    const int64_t size = info.st_size;
    CWalk walk(untilMs, digest);
    std::vector<BYTE> record(kInfoRecordMax);
    int64_t pos = kRecordingHeaderSize;
    if (size > pos && fseeko(fp.get(), pos, SEEK_SET) != 0) {
        FailLine("reading " + path + " failed: " + std::strerror(errno) + ".");
        return 1;
    }
    while (pos + static_cast<int64_t>(kIndexRecordHead) <= size) {
        if (std::fread(record.data(), 1, kIndexRecordHead, fp.get()) != kIndexRecordHead)
            break;
        const DWORD length = ReadDword(record.data());
        // The lower bound also keeps the loop advancing and the subtraction from kept below from
        // wrapping.
        if (length < kIndexRecordHead || pos + static_cast<int64_t>(length) > size)
            break;
        const BYTE type = record[kTypeAt];
        const bool info = type == kUserRecord || (withKeys && (type == kKeyRecord || type == kKeyIVRecord));
        // The cap equals the size of the record buffer. An information record of 70000 bytes keeps
        // 65536 and the seek skips 4464, while a point's body is skipped whole.
        const DWORD kept = info ? std::min(length, kInfoRecordMax) : kIndexRecordHead;
        if (std::fread(record.data() + kIndexRecordHead, 1, kept - kIndexRecordHead, fp.get()) !=
                kept - kIndexRecordHead ||
            (length > kept && fseeko(fp.get(), static_cast<off_t>(length - kept), SEEK_CUR) != 0))
            break;
        ++digest.records;
        // Taken before thinning and from any record type, so a record left out of the block can
        // still supply it.
        if (digest.firstOffset < 0 && ReadDword(record.data() + 4) >= kRecordingHeaderSize) {
            digest.firstOffset = ReadDword(record.data() + 4);
            digest.firstTime = ReadDword(record.data() + 10);
        }
        if (info) {
            LeWrite32(record.data(), kept);
            walk.Info(record.data(), kept);
        } else {
            walk.Point(record.data());
        }
        // Advances by the length in the file, not by kept, to match where the seek left the
        // stream.
        pos += length;
    }
    // A short read ends the loop too; only a stream error makes it a failure, and then digest
    // holds what was walked so far.
    if (std::ferror(fp.get())) {
        FailLine("reading " + path + " failed at " + std::to_string(pos) + ": " + std::strerror(errno) + ".");
        return 1;
    }
    walk.End();
    return 0;
}

}  // namespace rvntool
