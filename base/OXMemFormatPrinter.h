// printf-style formatting into a buffer that grows as needed, for building
// long texts piece by piece.
#pragma once

#include "base/OXDef.h"

class OX_EXPORT COXMemFormatPrinter {
public:
    // The first allocation holds nFirstAllocation characters; each later
    // one grows the buffer by nAllocDelta, at least 4096.
    COXMemFormatPrinter(int nFirstAllocation, int nAllocDelta);
    virtual ~COXMemFormatPrinter();

    // Appends the formatted text and returns its length; negative when it
    // could not be stored (the content is then unchanged).
    int Printf(const char* lpszFormat, ...) __attribute__((format(printf, 2, 3)));
    // Empties the text; the buffer is kept.
    void Reset();
    // Null before the first Printf.
    const char* GetBuffer() const { return m_lpszBuffer; }
    int GetBufferLength() const { return m_nBufferLength; }
    int GetContentLength() const { return m_nContentLength; }
    // One growth step; 0 when memory runs out (the old buffer stays).
    int Alloc();

private:
    COXMemFormatPrinter(const COXMemFormatPrinter&) = delete;
    COXMemFormatPrinter& operator=(const COXMemFormatPrinter&) = delete;

    char* m_lpszBuffer;
    int m_nBufferLength;
    int m_nContentLength;
    int m_nFirstAllocation;
    int m_nAllocDelta;
};
