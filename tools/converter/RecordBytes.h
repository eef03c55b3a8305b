// Fields of the recording files' little-endian record framing.
#pragma once

#include <cstdint>

#include "toolkit/CmLittleEndian.h"

namespace rvntool {

using ::ReadDword;
using ::ReadWord;

// Both recording files begin with a header the tool never interprets.
constexpr DWORD kRecordingHeaderSize = 72;

// Where the index file says a data record begins (the offset of its head in
// the data file) and the time it carries. The data reader finds its way past
// a damaged record through these.
struct CRecordPoint
{
    int64_t offset;
    DWORD timestamp;
};

// Where those points come from: handed out one at a time, from the first
// again after Rewind.
class IRecordPointSource
{
public:
    virtual ~IRecordPointSource() = default;
    virtual void Rewind() = 0;
    // The next point; false after the last.
    virtual bool Next(CRecordPoint& point) = 0;
};

// An index record's head (19 bytes): its length (the next record follows
// that many bytes on) and the point it names. False for a length shorter
// than the head, which cannot lead to a next record.
bool ReadIndexHead(const BYTE* head, DWORD& recordLength, CRecordPoint& point);
constexpr DWORD kIndexRecordHead = 19;

}  // namespace rvntool
