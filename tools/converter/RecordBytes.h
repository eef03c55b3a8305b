// Fields of the recording files' little-endian record framing.
#pragma once

#include <cstdint>

#include "toolkit/CmDef.h"

namespace rvntool {

inline WORD ReadWord(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

inline DWORD ReadDword(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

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

}  // namespace rvntool
