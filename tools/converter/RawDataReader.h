// Reader of a recorded session's data file (.dat): its records in file order
// into a session handler, with the progress on standard error, and in the
// split-camera mode a copy of every record into a sequence of split files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/converter/DataHandler.h"
#include "tools/converter/FilePtr.h"

// Reader modes.
enum
{
    RVN_READER_NORMAL = -1,
    RVN_READER_SPLIT = 2,
};

// A data record is a 10-byte little-endian head (payload length, timestamp,
// 16-bit type) and the payload. Split files carry the same framing: 72 zero
// bytes, then the copied records.
class RawDataReader
{
public:
    explicit RawDataReader(const char* path);

    // Opens the file and takes its size: 0, or 1 when it cannot be opened.
    int init();
    // Mode 2 creates the first split file "<prefix>.dat" at once.
    void setMode(int mode, const char* prefix);
    // Feeds the records in [offset, offset + length) of the file to handler:
    // 1, or 0 when memory runs out. A damaged record ends the reading with a
    // message; what was read before it stays delivered.
    int read(ISessionHandler* handler, int64_t offset, int64_t length);
    int readAll(ISessionHandler* handler);
    // -1 when the file could not be opened.
    int64_t getDataSize() const { return m_llSize; }
    // The file offset after the record just read; -1 without a file.
    int64_t getCurrPos() const;

private:
    void writeSplit(const void* data, size_t size);
    void openNextSplit();
    bool reservePayload(size_t size);

    struct CFreeDeleter
    {
        void operator()(BYTE* p) const;
    };

    std::string m_strPath;
    rvntool::CFilePtr m_fp;
    int64_t m_llSize;
    int m_nMode;
    std::string m_strSplitName;
    rvntool::CFilePtr m_fpSplit;
    int m_nSplitCounter;
    bool m_bSplitNeedsHeader;
    bool m_bSplitWriteFailed;
    // One payload buffer for the whole run, grown to the largest record.
    std::unique_ptr<BYTE, CFreeDeleter> m_pPayload;
    size_t m_nPayloadCapacity;
};
