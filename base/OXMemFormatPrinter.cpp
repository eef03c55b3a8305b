// The growing format printer.
#include "base/OXMemFormatPrinter.h"

#include "base/OXTrace.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr char kUnit[] = "oxmemprt";
constexpr int kMinAllocDelta = 4096;
// Below this much free space a Printf grows the buffer before it formats.
constexpr int kLowRoom = 4095;

}  // namespace

COXMemFormatPrinter::COXMemFormatPrinter(int nFirstAllocation, int nAllocDelta)
    : m_lpszBuffer(nullptr),
      m_nBufferLength(0),
      m_nContentLength(0),
      m_nFirstAllocation(nFirstAllocation),
      m_nAllocDelta(nAllocDelta < kMinAllocDelta ? kMinAllocDelta : nAllocDelta)
{
    OX_ASSERT(kUnit, nFirstAllocation > 0);
    OX_ASSERT(kUnit, nAllocDelta > 0);
    if (m_nFirstAllocation <= 0)
        m_nFirstAllocation = m_nAllocDelta;
}

COXMemFormatPrinter::~COXMemFormatPrinter()
{
    delete[] m_lpszBuffer;
}

int COXMemFormatPrinter::Alloc()
{
    if (!m_lpszBuffer) {
        char* lpszNew = new (std::nothrow) char[static_cast<size_t>(m_nFirstAllocation) + 1];
        if (!lpszNew)
            return 0;
        lpszNew[0] = '\0';
        lpszNew[m_nFirstAllocation] = '\0';
        m_lpszBuffer = lpszNew;
        m_nBufferLength = m_nFirstAllocation;
        return 1;
    }
    if (m_nBufferLength > INT_MAX - 1 - m_nAllocDelta)
        return 0;
    const int nNewLength = m_nBufferLength + m_nAllocDelta;
    char* lpszNew = new (std::nothrow) char[static_cast<size_t>(nNewLength) + 1];
    if (!lpszNew)
        return 0;
    std::memcpy(lpszNew, m_lpszBuffer, static_cast<size_t>(m_nBufferLength));
    lpszNew[nNewLength] = '\0';
    delete[] m_lpszBuffer;
    m_lpszBuffer = lpszNew;
    m_nBufferLength = nNewLength;
    return 1;
}

int COXMemFormatPrinter::Printf(const char* lpszFormat, ...)
{
    if ((!m_lpszBuffer || m_nBufferLength - m_nContentLength <= kLowRoom) && !Alloc() && !m_lpszBuffer)
        return -1;
    for (;;) {
        const int nRoom = m_nBufferLength - m_nContentLength;
        va_list args;
        va_start(args, lpszFormat);
        const int nLength = std::vsnprintf(m_lpszBuffer + m_nContentLength, static_cast<size_t>(nRoom) + 1,
                                           lpszFormat, args);
        va_end(args);
        if (nLength >= 0 && nLength < nRoom) {
            m_nContentLength += nLength;
            return nLength;
        }
        // A format the formatter cannot render would never fit, however
        // large the buffer grows.
        if (nLength < 0 || !Alloc()) {
            m_lpszBuffer[m_nContentLength] = '\0';
            return -1;
        }
    }
}

void COXMemFormatPrinter::Reset()
{
    m_nContentLength = 0;
    if (m_lpszBuffer)
        m_lpszBuffer[0] = '\0';
}
