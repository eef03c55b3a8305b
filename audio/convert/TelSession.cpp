// The telephone half of the index manager: WAV headers read for format and
// data range, pairing the files with their time spans, and the plan of which
// byte ranges cover a time range.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "audio/convert/AudioConvert.h"
#include "audio/convert/IndexManager.h"

namespace {

constexpr DWORD kRiffHeaderLen = 12;
constexpr DWORD kChunkHeaderLen = 8;
constexpr DWORD kFormatRecordLen = 24;
// DecodeWAVFile needs more than this, so at least 36 bytes: the 12-byte RIFF header and one
// 24-byte format record.
constexpr DWORD kMinWavHeaderLen = 35;

// Needs 24 readable bytes at p, which the caller checks. Fields are read one by one, so the
// structure's padding does not matter.
void ReadFormatRecord(const BYTE* p, WaveChunkFormat& f)
{
    std::memcpy(f.subChunkID, p, 4);
    f.subChunkSize = ReadDword(p + 4);
    f.wFormatTag = ReadWord(p + 8);
    f.wChannels = ReadWord(p + 10);
    f.dwSamplesPerSec = ReadDword(p + 12);
    f.dwAvgBytesPerSec = ReadDword(p + 16);
    f.wBlockAlign = ReadWord(p + 20);
    f.wBitsPerSample = ReadWord(p + 22);
}

// Whole frames in len bytes; a format without a frame size has none.
DWORD FramesIn(DWORD len, DWORD frameSize)
{
    return frameSize == 0 ? 0 : len / frameSize;
}

// The bytes of whole frames from offset (counted from the file's start) that
// are no more than wanted and lie inside the file's audio data.
DWORD WholeFramesBefore(const TelSessionFileInfo& file, DWORD offset, DWORD wanted, DWORD frameSize)
{
    // Added in 64 bits because offset plus length can pass 32 bits. With data ending at 1044,
    // offset 364 and frames of 320 bytes, 680 bytes are left and 640 are returned.
    const uint64_t dataEnd = static_cast<uint64_t>(file.dwOffSet) + file.dwWaveLen;
    const uint64_t left = dataEnd > offset ? dataEnd - offset : 0;
    const DWORD len = static_cast<DWORD>(std::min<uint64_t>(left, wanted));
    return FramesIn(len, frameSize) * frameSize;
}

// The last millisecond that len bytes of frames starting at start cover; start
// itself when they cover none.
DWORD LastMsOf(DWORD start, DWORD len, DWORD frameSize, DWORD frequence)
{
    const DWORD frames = FramesIn(len, frameSize);
    // Two frames of 20 ms from 1000 cover 1000 to 1039, hence the minus one.
    return frames == 0 ? start : start + frequence * frames - 1;
}

}  // namespace

int CheckChunkType(const BYTE* chunkName)
{
    // Only three letters are compared, so the fourth byte of the format chunk's name has no
    // influence.
    if (std::memcmp(chunkName, "fmt", 3) == 0)
        return 0;
    if (std::memcmp(chunkName, "data", 4) == 0)
        return 1;
    return 2;
}

// Sort key for the file table. CreateTelFileInfo sorts files by this and sessions by start time,
// then pairs them by position.
DWORD GetCompareFileValue(TelSessionFileInfo info)
{
    return info.dwFileID;
}

DWORD GetCompareSessionValue(SessionInfo info)
{
    return info.dwStartTime;
}

BOOL CIndexManager::SetTelSessionFileInfoMaxCount(int count)
{
    // INT_MAX is turned away because the table gets count + 1 entries and the sum would overflow.
    if (m_telSessionFileInfoMaxCount >= count || count == INT_MAX)
        return 1;
    // Entries already decoded are carried over so that the count stays true;
    // without memory for the larger table the one there is stays.
    std::unique_ptr<TelSessionFileInfo[]> grown(new (std::nothrow)
                                                    TelSessionFileInfo[static_cast<size_t>(count) + 1]());
    if (!grown)
        return 1;
    for (int i = 0; i < m_telSessionFileInfoCount; ++i)
        grown[i] = m_telSessionFileInfo[i];
    m_telSessionFileInfo = std::move(grown);
    m_telSessionFileInfoMaxCount = count + 1;
    return 1;
}

BOOL CIndexManager::DecodeWAVFile(DWORD fileHeadLen, const BYTE* fileHead, int fileID)
{
    // The time spans no longer match once a file is added, so the next CreateTelFileInfo has to
    // pair again. This happens even when the header is then refused.
    m_telSessionInfoCreated = 0;
    if (fileHeadLen <= kMinWavHeaderLen || !fileHead) {
        OX_TRACE(0, "the Tel Index is too small for decode");
        return 0;
    }
    if (m_telSessionFileInfoCount >= m_telSessionFileInfoMaxCount) {
        OX_TRACE(0, "telephone file table is full (%d files), file %d refused", m_telSessionFileInfoMaxCount, fileID);
        return 0;
    }
    // The next free entry is filled in place but counted only at the end, so a refused file stays
    // outside the table and its entry is used again.
    TelSessionFileInfo& entry = m_telSessionFileInfo[static_cast<size_t>(m_telSessionFileInfoCount)];
    // 64 bits wide, so that a chunk size near 4 GiB moves the position past the header instead of
    // wrapping back into it.
    uint64_t pos = kRiffHeaderLen;
    bool found = false;
    // A chunk header, or a format record, cut by the end of the header uses
    // the header up.
    while (!found && pos + kChunkHeaderLen <= fileHeadLen) {
        const BYTE* chunk = fileHead + pos;
        const DWORD size = ReadDword(chunk + 4);
        OX_TRACE(1, "WAV chunk name: %c%c%c%c, size: %d", chunk[0], chunk[1], chunk[2], chunk[3], size);
        switch (CheckChunkType(chunk)) {
        case 0:
            if (pos + kFormatRecordLen > fileHeadLen) {
                pos = fileHeadLen;
                break;
            }
            ReadFormatRecord(chunk, entry.WaveChunkFormat);
            OX_TRACE(1, "WAVE codec: %d, bitPerSample: %d, samplePerSec: %d", entry.WaveChunkFormat.wFormatTag,
                     entry.WaveChunkFormat.wBitsPerSample, entry.WaveChunkFormat.dwSamplesPerSec);
            // Steps by the declared size, so longer format chunks are passed over whole. A 16-byte
            // one at 12 leads to 12 + 16 + 8 = 36; a data chunk there has its audio at 44.
            pos += static_cast<uint64_t>(size) + kChunkHeaderLen;
            break;
        case 1:
            pos += kChunkHeaderLen;
            OX_TRACE(1, "WAVE data offset: %d, length: %d", static_cast<int>(pos), size);
            entry.dwWaveLen = size;
            found = true;
            break;
        default:
            pos += static_cast<uint64_t>(size) + kChunkHeaderLen;
            break;
        }
    }
    if (!found)
        return 0;
    // The offset is kept in 16 bits: a data chunk further in cannot be
    // represented and is refused rather than read from the wrong place.
    if (pos > 0xFFFF) {
        OX_TRACE(0, "WAVE data offset %u of file %d is out of range", static_cast<DWORD>(pos), fileID);
        return 0;
    }
    entry.dwFileID = static_cast<DWORD>(fileID);
    entry.dwOffSet = static_cast<WORD>(pos);
    ++m_telSessionFileInfoCount;
    return 1;
}

BOOL CIndexManager::GetWAVInfo(const TelSessionFileInfo& fileInfo, DWORD& frameSize, DWORD& frequence,
                               DWORD& codec)
{
    const WaveChunkFormat& f = fileInfo.WaveChunkFormat;
    codec = f.wFormatTag;
    // Bits per second over 8000 gives bytes per millisecond: 8000 Hz, one channel and 16 bits make
    // 16, and so 320 bytes for a 20 ms frame. A rate below one byte per millisecond gives a frame
    // size of 0, which FramesIn counts as no frames.
    const DWORD bytesPerMs = f.dwSamplesPerSec * f.wChannels * f.wBitsPerSample / 8000;
    frequence = codec == 20 ? 30 : 20;
    frameSize = frequence * bytesPerMs;
    return 1;
}

BOOL CIndexManager::GetWAVInfo(DWORD& frameSize, DWORD& frequence, DWORD& codec)
{
    if (m_telSessionFileInfoCount <= 0)
        return 0;
    return GetWAVInfo(m_telSessionFileInfo[0], frameSize, frequence, codec);
}

// Removes the first session of at most 999 ms and closes the gap, keeping the order: 5000 to 5999
// goes, 5000 to 6000 stays. Returns 0 when there is none, which ends the caller's loop.
BOOL CIndexManager::RemoveAnInvalidSessionInfo(int& count, PSessionInfo sessionInfo)
{
    if (!sessionInfo)
        return 0;
    for (int i = 0; i < count; ++i) {
        if (sessionInfo[i].dwEndTime - sessionInfo[i].dwStartTime <= 999) {
            for (int j = i; j + 1 < count; ++j)
                sessionInfo[j] = sessionInfo[j + 1];
            --count;
            return 1;
        }
    }
    return 0;
}

BOOL CIndexManager::CreateTelFileInfo(int& count, PSessionInfo sessionInfo, int meeting_endTime)
{
    if (m_telSessionInfoCreated)
        return 1;
    OX_TRACE(1, "begin to create tel session info");
    const int n = m_telSessionFileInfoCount;
    if (n <= 0) {
        OX_TRACE(1, "can not create tel session info , file info count = 0 ");
        return 0;
    }
    if (count <= 0 || !sessionInfo) {
        OX_TRACE(1, "can not create tel session info , session info(start/end) count = 0 ");
        return 0;
    }
    if (count != n) {
        OX_TRACE(0, "The session file info is not equal");
        // The call does the work: short sessions go one at a time until the counts match or none
        // is left. The caller's array and count are changed.
        while (n < count && RemoveAnInvalidSessionInfo(count, sessionInfo)) {
        }
    }
    TelSessionFileInfo* table = m_telSessionFileInfo.get();
    // Pairing by position relies on file IDs rising in the order the sessions took place.
    sort_index(table, n, GetCompareFileValue);
    sort_index(sessionInfo, count, GetCompareSessionValue);
    for (int i = 0; i < n; ++i) {
        TelSessionFileInfo& entry = table[i];
        if (i < count) {
            entry.dwStartTime = sessionInfo[i].dwStartTime;
            entry.dwEndTime = sessionInfo[i].dwEndTime;
        } else {
            // A file without a session follows 1 ms after the previous one. The entry before it
            // exists, since count is at least 1 here.
            entry.dwStartTime = table[i - 1].dwEndTime + 1;
            entry.dwEndTime = entry.dwStartTime + 1;
        }
        DWORD frameSize = 0, frequence = 0, codec = 0;
        GetWAVInfo(entry, frameSize, frequence, codec);
        // The audio's length, not the session's end, decides the end time: 32000 bytes in 320-byte
        // frames are 100 frames, so a start of 1000 gives 3000.
        entry.dwEndTime = entry.dwStartTime + frequence * FramesIn(entry.dwWaveLen, frameSize);
        // The earlier file gives way on overlap. If it runs from 1000 to 3000 and this one starts
        // at 2001, it ends at 2000 and keeps 1000 * 320 / 20 = 16000 bytes.
        if (i > 0 && table[i - 1].dwEndTime > entry.dwStartTime) {
            TelSessionFileInfo& prev = table[i - 1];
            OX_TRACE_EX(0, 2, "telephone WAV[%d] problem file startTime %d, endTime %d, fileID %d, WaveLength %d",
                        i - 1, prev.dwStartTime, prev.dwEndTime, prev.dwFileID, prev.dwWaveLen);
            prev.dwEndTime = entry.dwStartTime - 1;
            // Signed because two files with the same start give -1, which must become length 0 and
            // not a huge one.
            const int32_t d = static_cast<int32_t>(prev.dwEndTime - prev.dwStartTime);
            const DWORD len = d > 0 ? static_cast<DWORD>(d) * frameSize / frequence : 0;
            if (len < prev.dwWaveLen)
                prev.dwWaveLen = len;
        }
        // Both conditions are needed: a file with a shorter declared length keeps its computed end
        // even beyond the meeting's.
        if (entry.dwEndTime >= static_cast<DWORD>(meeting_endTime) && entry.dwWaveLen > 0x5FFFFFFF)
            entry.dwEndTime = static_cast<DWORD>(meeting_endTime);
    }
    m_telSessionInfoCreated = 1;
    return 1;
}

// Picks the file where the request starts (a) and the one where it ends (z), moves the times out
// of gaps, then turns them into byte ranges of whole frames. Equal file IDs mean a single range,
// and dwOffset2 and dwLen2 are then not written. Expects the table as CreateTelFileInfo leaves it,
// with file ID 0 standing for no file.
BOOL CIndexManager::GetTelOffset(DWORD dwStartTimeStamp, DWORD dwEndTimeStamp, DWORD& dwRealStartTime,
                                 DWORD& dwRealEndTime, DWORD& dwFileId1, DWORD& dwOffset1, DWORD& dwLen1,
                                 DWORD& dwFileId2, DWORD& dwOffset2, DWORD& dwLen2)
{
    const int n = m_telSessionFileInfoCount;
    if (n <= 0) {
        OX_TRACE(0, "ERROR, tel session info is not created");
        return 0;
    }
    const DWORD S = dwStartTimeStamp;
    const DWORD E = dwEndTimeStamp;
    if (S >= E) {
        OX_TRACE(0, "ERROR, Tel session request data start time >= end time ");
        return 0;
    }
    const TelSessionFileInfo* t = m_telSessionFileInfo.get();
    dwRealStartTime = S;
    dwRealEndTime = E;
    dwFileId1 = dwFileId2 = 0;
    int a = -1;
    int z = -1;
    for (int i = 0; i < n; ++i) {
        // The first file that has not ended before S. For files at 1000 to 2000 and 5000 to 6000,
        // S = 3000 lies in the gap and the real start becomes 5000.
        if (a == -1 && t[i].dwEndTime >= S) {
            dwFileId1 = t[i].dwFileID;
            if (t[i].dwStartTime >= S)
                dwRealStartTime = t[i].dwStartTime;
            a = i;
        }
        // An end in a gap falls back to the file before: with the same two files, E = 4000 gives a
        // real end of 2000. An end before the first file gives 0, which the comparison of real
        // times below refuses.
        if (z == -1 && t[i].dwEndTime >= E) {
            if (t[i].dwStartTime < E) {
                dwFileId2 = t[i].dwFileID;
                dwRealEndTime = E;
                z = i;
            } else if (i == 0) {
                dwRealEndTime = 0;
                dwFileId2 = t[0].dwFileID;
                z = 0;
            } else {
                dwRealEndTime = t[i - 1].dwEndTime;
                dwFileId2 = t[i - 1].dwFileID;
                z = i - 1;
            }
        }
    }
    if (dwFileId1 == 0 && dwFileId2 == 0) {
        OX_TRACE(0, "no voice data in time %d to %d", S, E);
        return 0;
    }
    // An end beyond every file leaves the second ID at 0; raising it to the first selects the
    // single-range branch, which reads that file to its end.
    if (dwFileId1 != 0 && dwFileId2 < dwFileId1)
        dwFileId2 = dwFileId1;
    // Every range below is relative to the start file.
    if (a < 0)
        return 0;
    if (dwRealEndTime < dwRealStartTime) {
        OX_TRACE(0, "TEL session Real Start time > Real end Time");
        dwOffset1 = t[a].dwOffSet;
        return 0;
    }
    DWORD frameSize = 0, frequence = 0, codec = 0;
    // The first file's format measures all of them, so the files must share one frame size and
    // duration.
    GetWAVInfo(t[0], frameSize, frequence, codec);
    // Dividing first rounds down to the start of a frame: 50 ms into the file with 20 ms frames is
    // frame 2, so 2 * 320 + 44 = 684. The difference cannot be negative, as the real start was
    // moved up to the file's start.
    dwOffset1 = (dwRealStartTime - t[a].dwStartTime) / frequence * frameSize + t[a].dwOffSet;
    if (dwFileId1 != dwFileId2) {
        if (z < 0)
            return 0;
        // The first file to the end of its audio data, the second from its start.
        dwLen1 = WholeFramesBefore(t[a], dwOffset1, ~0u, frameSize);
        dwOffset2 = t[z].dwOffSet;
        // The added one takes in the frame that holds the end time: 50 ms into the file needs 50 /
        // 20 + 1 = 3 frames, 960 bytes.
        dwLen2 = WholeFramesBefore(t[z], dwOffset2, ((dwRealEndTime - t[z].dwStartTime) / frequence + 1) * frameSize,
                                   frameSize);
        // Reported from the bytes actually granted, so it can lie after the requested end: those 3
        // frames from 2000 end at 2059.
        dwRealEndTime = LastMsOf(t[z].dwStartTime, dwLen2, frameSize, frequence);
    } else {
        // A request past the file's end takes the file up to its end.
        const DWORD wanted =
            dwRealEndTime > t[a].dwEndTime ? ~0u : ((dwRealEndTime - dwRealStartTime) / frequence + 1) * frameSize;
        dwLen1 = WholeFramesBefore(t[a], dwOffset1, wanted, frameSize);
        dwRealEndTime = LastMsOf(dwRealStartTime, dwLen1, frameSize, frequence);
    }
    return 1;
}

// 0 covers both an unknown file and spans not yet created. It cannot be a real offset, since audio
// data starts at byte 20 at the earliest.
int CIndexManager::GetTelSessionOffset(DWORD fileID)
{
    if (!m_telSessionInfoCreated)
        return 0;
    for (int i = 0; i < m_telSessionFileInfoCount; ++i) {
        if (m_telSessionFileInfo[i].dwFileID == fileID)
            return m_telSessionFileInfo[i].dwOffSet;
    }
    return 0;
}

const TelSessionFileInfo* CIndexManager::GetTelSessionFileInfo()
{
    // Does not wait for the pairing, so the time spans may not be set yet.
    return m_telSessionFileInfoCount > 0 ? m_telSessionFileInfo.get() : nullptr;
}

BOOL CIndexManager::GetTelSessionFileInfoCount(int& count)
{
    // count is left untouched on this path, so the result has to be checked before it is used.
    if (!m_telSessionInfoCreated)
        return 0;
    count = m_telSessionFileInfoCount;
    return 1;
}

const TelSessionFileInfo* CIndexManager::GetTelSession(int& count)
{
    if (!m_telSessionInfoCreated) {
        count = 0;
        return nullptr;
    }
    count = m_telSessionFileInfoCount;
    // The manager keeps ownership; the pointer is good until SetTelSessionFileInfoMaxCount
    // replaces the table.
    return m_telSessionFileInfo.get();
}
