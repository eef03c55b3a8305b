// Reader of a recorded session's data file (.dat): its records in file order
// into a session handler, with the progress on standard error, and in the
// split-camera mode a copy of every record into a sequence of split files.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/converter/DataHandler.h"
#include "tools/converter/FilePtr.h"
#include "tools/converter/RawIndexReader.h"
#include "tools/converter/RecordBytes.h"

// Reader modes.
enum
{
    RVN_READER_NORMAL = -1,
    RVN_READER_SPLIT = 2,
};

// A data record is a 10-byte little-endian head (payload length, timestamp,
// 16-bit type) and the payload. Split files carry the same framing: 72 zero
// bytes, then the copied records. A record whose handler asks for a cut
// (kSessionSplitHere) begins the next split file.
//
// A record whose length cannot be right, because it runs past the end of the
// file or over a record start the index names, is damaged: it is neither
// delivered nor copied, and reading goes on at the first place after it where
// a record reads whole and leads on to records that read whole (lengths that
// fit the file, times close to each other and to the records before the
// damage), or at the next record start the index names, whichever comes
// first; without either reading ends there. Each damaged stretch is reported
// once however many passes read the file: a line on standard output, and a
// warning (standard error at the end of the run) naming the bytes skipped
// and the times of the records on either side.
//
// Recorded times do not go back by much: a record that reads whole but whose
// time lies more than a second outside the times of the records before and
// after it, while those two are in order, has a damaged time and is
// delivered with the time of the record after it (summed up in one warning
// of the run).
class RawDataReader
{
public:
    explicit RawDataReader(const char* path);

    // Opens the file and takes its size: 0, or 1 when it cannot be opened or
    // is not a regular file.
    int init();
    // Mode 2 creates the first split file "<prefix>.dat" at once.
    void setMode(int mode, const char* prefix);
    // The record starts the index file names (RawIndexReader); each is
    // trusted only once the data file shows a record head with the same time
    // there. The reader holds only those just ahead of its reading, so a
    // source that reads them from the index file as they are asked for keeps
    // its memory the same however long the recording.
    void setRecordPoints(std::vector<rvntool::CRecordPoint> points);
    void setRecordPoints(std::unique_ptr<rvntool::IRecordPointSource> points);
    // The points of the index file read from the file as they are needed;
    // the index reader lets go of its copy of the file, which nothing needs
    // any more once the key is read.
    void setRecordIndex(RawIndexReader& index);
    // Feeds the records in [offset, offset + length) of the file to handler:
    // 1, or 0 when the file cannot be read or memory runs out. Damaged
    // records are skipped as described above; a handler answering
    // kSessionStop ends the reading (with 1: the handler reports why).
    int read(ISessionHandler* handler, int64_t offset, int64_t length);
    int readAll(ISessionHandler* handler);
    // The time field of the record head at pos, read without moving the
    // reader; false when no whole head stands there.
    bool peekRecordTime(int64_t pos, DWORD& timestamp);
    // A record that reads whole at pos (a length above 0 that fits the
    // file), read without moving the reader: its payload length, time and
    // type, and up to room bytes of its payload into bytes (got of them).
    // The record after it stands at pos + 10 + length; the one after the
    // record being consumed at getCurrPos().
    bool peekRecord(int64_t pos, DWORD& length, DWORD& timestamp, WORD& type, BYTE* bytes, size_t room,
                    size_t& got);
    // The data file's name as given.
    const std::string& path() const { return m_strPath; }
    // -1 when the file could not be opened.
    int64_t getDataSize() const { return m_llSize; }
    // The file offset after the record just read; -1 without a file.
    int64_t getCurrPos() const;
    // While a handler consumes a record: the last index point at or before
    // the record's start and the first after it (false when the index names
    // none). Only what the index claims; nothing is checked against the
    // data.
    bool pointBefore(rvntool::CRecordPoint& point) const;
    bool pointAfter(rvntool::CRecordPoint& point) const;
    // Whether read() shows its progress (on by default). A mode that reads
    // many short ranges and shows its own progress turns it off.
    void setShowProgress(bool show) { m_bShowProgress = show; }
    // Whether a damaged stretch was met, and the warning of the first.
    bool damaged() const { return !m_setReported.empty(); }
    const std::string& firstDamage() const { return m_strFirstDamage; }
    // Whether a split file could not be created or written; the open one is
    // closed first, so that a full disk shows.
    bool splitFailed();

private:
    void writeSplit(const void* data, size_t size);
    void openNextSplit();
    bool reservePayload(size_t size);
    // Whether a record from pos to end (exclusive) is damaged; why names the
    // reason for the report.
    bool isDamaged(int64_t pos, int64_t end, std::string& why);
    // A record start of the index, and what reading the data file showed of
    // it: 0 not looked at, 1 holds, -1 does not.
    struct CWindowPoint
    {
        rvntool::CRecordPoint point;
        signed char state;
    };
    // The first trusted record start after pos; -1 when there is none.
    int64_t nextPoint(int64_t pos);
    // The first place in (from, limit) where a record reads whole and leads
    // on to records that do (recordLeads); -1 when there is none.
    int64_t findRecord(int64_t from, int64_t limit);
    // Whether the record head at pos, of the given length and time, is
    // followed by kResyncChain records whose heads read, whose lengths are
    // not 0 and fit the file and whose times lie close to the one before, or
    // by the file's end.
    bool recordLeads(int64_t pos, DWORD length, DWORD timestamp);
    // Whether a time may follow the last good record across damage.
    bool timeFits(DWORD timestamp) const;
    // Whether a record head stands at at whose length is not 0 and fits the
    // file; its length and time.
    bool wholeRecordAt(int64_t at, DWORD& length, DWORD& timestamp);
    // A record head as the file holds it: whether 10 bytes were there, its
    // length and time, and whether the length fits the file.
    struct CHead
    {
        bool read = false;
        bool fits = false;
        DWORD length = 0;
        DWORD time = 0;
    };
    bool headAt(int64_t at, CHead& head);
    // Whether a record of the given time, followed by next, has a damaged
    // length that ends it amid other records.
    bool endsAstray(const CHead& next, DWORD timestamp) const;
    // Whether a record that reads whole lies inside the record from pos to
    // end: its length was damaged and took in the records after it.
    bool swallowsRecords(int64_t pos, int64_t end);
    // Whether the time of a record that reads whole, ends at end and is
    // followed by next is out of line with the records before and after it;
    // the time to take instead.
    bool timeOutOfLine(int64_t end, const CHead& next, DWORD timestamp, DWORD& taken);
    // The warning for the damaged stretch from pos to resume (-1: the end of
    // the file); what says what was found there.
    void reportStretch(int64_t pos, int64_t resume, const std::string& what);
    // The warning for index points past the end of the data file, once,
    // unless a stretch at the end already told it.
    void reportPointsBeyond();
    // Whether the data file shows a record head of the index's time there
    // (checked once).
    bool pointHolds(CWindowPoint& w);
    // The points from the first again.
    void rewindPoints();
    // Lets go of the points at or before pos; the reading has passed them.
    void dropPoints(int64_t pos);
    // Takes points into the window until one lies beyond upTo.
    void takePoints(int64_t upTo);
    void reportOnce(int64_t pos, const std::string& text);
    // Reports a read that failed at pos: 0.
    int readFailed(int64_t pos);

    struct CFreeDeleter
    {
        void operator()(BYTE* p) const;
    };

    std::string m_strPath;
    rvntool::CFileBuffer m_readBuffer;  // before m_fp: it outlives the file
    rvntool::CFilePtr m_fp;
    int64_t m_llSize;
    // The file offset after the record just read, kept as the reader moves so
    // that asking for it costs no call into the file.
    int64_t m_llPos;
    int m_nMode;
    std::string m_strSplitName;
    std::string m_strSplitOpen;  // the split file being written
    rvntool::CFilePtr m_fpSplit;
    int m_nSplitCounter;
    bool m_bSplitNeedsHeader;
    bool m_bSplitFailed;
    // The index's record starts, and those of them after the reading's
    // position up to just beyond the record being read.
    std::unique_ptr<rvntool::IRecordPointSource> m_pPoints;
    std::deque<CWindowPoint> m_window;
    int64_t m_llPointFloor = -1;
    int64_t m_llLastPoint = -1;
    // The last point let go of: the reading has passed it.
    rvntool::CRecordPoint m_behind = {-1, 0};
    bool m_bPointsEnd = true;
    // Damaged records already reported, and records whose time was taken
    // from their neighbours (counted once however many passes read them).
    std::set<int64_t> m_setReported;
    std::set<int64_t> m_setRetimed;
    std::string m_strFirstDamage;
    // The last record that read whole, which a damaged stretch follows.
    bool m_bHaveLastGood = false;
    int64_t m_llLastGoodPos = -1;
    DWORD m_dwLastGoodTime = 0;
    // Where the records without payload just read began (-1: the last
    // record read had a payload).
    int64_t m_llEmptyRun = -1;
    // Index points past the end of the data file, and whether they were told.
    size_t m_nPointsBeyond = 0;
    bool m_bToldBeyond = false;
    // One payload buffer for the whole run, grown to the largest record.
    std::unique_ptr<BYTE, CFreeDeleter> m_pPayload;
    size_t m_nPayloadCapacity;
    bool m_bShowProgress = true;
};
