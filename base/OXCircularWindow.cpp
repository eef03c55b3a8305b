// The circular window: a byte ring under the caller's lock.
#include "base/OXCircularWindow.h"

#include "base/OXTrace.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr char kUnit[] = "oxhwin";
// The two positions stored behind an owned ring.
constexpr int kPositionsSize = 2 * static_cast<int>(sizeof(int));

}  // namespace

COXCircularWindow::COXCircularWindow()
    : m_pLock(nullptr), m_pBuffer(nullptr), m_nBufferSize(0), m_bOwned(1), m_pnGetPos(nullptr), m_pnPutPos(nullptr)
{
}

COXCircularWindow::~COXCircularWindow()
{
    if (m_bOwned)
        delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_nBufferSize = 0;
}

int COXCircularWindow::IsUnbound() const
{
    OX_ASSERT(kUnit, !m_pBuffer);
    OX_ASSERT(kUnit, m_nBufferSize == 0);
    OX_ASSERT(kUnit, !m_pLock);
    OX_ASSERT(kUnit, !m_pnPutPos);
    OX_ASSERT(kUnit, !m_pnGetPos);
    return !m_pBuffer && m_nBufferSize == 0 && !m_pLock && !m_pnPutPos && !m_pnGetPos;
}

void COXCircularWindow::Unbind()
{
    m_pLock = nullptr;
    m_pBuffer = nullptr;
    m_nBufferSize = 0;
    m_bOwned = 1;
    m_pnGetPos = nullptr;
    m_pnPutPos = nullptr;
}

int COXCircularWindow::SetWindow(COXLockable& lock, int nWindowSize)
{
    // Rebinding a bound window would lose its ring.
    if (!IsUnbound())
        return 0;
    OX_ASSERT(kUnit, nWindowSize > 0);
    if (nWindowSize <= 0 || nWindowSize > INT_MAX - 3 - kPositionsSize)
        return 0;
    const int nSize = (nWindowSize + 3) & ~3;
    unsigned char* pBuffer = new (std::nothrow) unsigned char[static_cast<size_t>(nSize + kPositionsSize)]();
    if (!pBuffer) {
        OXAssert("m_pBuffer", kUnit, __LINE__);
        return 0;
    }
    m_pLock = &lock;
    m_pBuffer = pBuffer;
    m_nBufferSize = nSize;
    m_bOwned = 1;
    m_pnGetPos = new (pBuffer + nSize) int(0);
    m_pnPutPos = new (pBuffer + nSize + sizeof(int)) int(0);
    return 1;
}

int COXCircularWindow::SetWindow(COXLockable& lock, int& nGetPos, int& nPutPos, unsigned char* pBuffer,
                                 int nBufferSize, int bReset)
{
    if (!IsUnbound())
        return 0;
    OX_ASSERT(kUnit, nBufferSize > 0);
    OX_ASSERT(kUnit, pBuffer);
    if (nBufferSize <= 0 || !pBuffer)
        return 0;
    m_pLock = &lock;
    m_pBuffer = pBuffer;
    m_nBufferSize = nBufferSize;
    m_bOwned = 0;
    m_pnGetPos = &nGetPos;
    m_pnPutPos = &nPutPos;
    if (bReset) {
        *m_pnPutPos = 0;
        *m_pnGetPos = 0;
    }
    return 1;
}

void COXCircularWindow::ResetWindow()
{
    OX_ASSERT(kUnit, m_pLock);
    OX_ASSERT(kUnit, m_pnGetPos);
    OX_ASSERT(kUnit, m_pnPutPos);
    if (!m_pLock || !m_pnGetPos || !m_pnPutPos)
        return;
    COXLock guard(*m_pLock);
    *m_pnPutPos = 0;
    *m_pnGetPos = 0;
}

void COXCircularWindow::CloseWindow(int bReset)
{
    if (m_pBuffer) {
        OX_ASSERT(kUnit, m_pnPutPos);
        OX_ASSERT(kUnit, m_pLock);
        if (m_pLock) {
            COXLock guard(*m_pLock);
            if (bReset && m_pnPutPos && m_pnGetPos) {
                *m_pnPutPos = 0;
                *m_pnGetPos = 0;
            }
            if (m_bOwned)
                delete[] m_pBuffer;
        }
    }
    Unbind();
}

void COXCircularWindow::CheckPositions() const
{
    OX_ASSERT(kUnit, *m_pnGetPos >= 0 && *m_pnGetPos < m_nBufferSize);
    OX_ASSERT(kUnit, *m_pnPutPos >= 0 && *m_pnPutPos < m_nBufferSize);
}

int COXCircularWindow::Wrap(int64_t nValue) const
{
    const int64_t nRest = nValue % m_nBufferSize;
    return static_cast<int>(nRest < 0 ? nRest + m_nBufferSize : nRest);
}

int COXCircularWindow::GetAvailableReadSizeP() const
{
    const int nSize = Wrap(static_cast<int64_t>(*m_pnPutPos) - *m_pnGetPos);
    OX_ASSERT(kUnit, nSize >= 0 && nSize < m_nBufferSize);
    return nSize;
}

int COXCircularWindow::GetAvailableWriteSizeP() const
{
    const int nSize = Wrap(static_cast<int64_t>(*m_pnGetPos) - *m_pnPutPos - 1);
    OX_ASSERT(kUnit, nSize >= 0 && nSize < m_nBufferSize);
    return nSize;
}

int COXCircularWindow::GetAvailableReadSize()
{
    if (!IsBound())
        return 0;
    COXLock guard(*m_pLock);
    return GetAvailableReadSizeP();
}

int COXCircularWindow::GetAvailableWriteSize()
{
    if (!IsBound())
        return 0;
    COXLock guard(*m_pLock);
    return GetAvailableWriteSizeP();
}

int COXCircularWindow::Copy(int bWrite, int nOffset, unsigned char* pTo, const unsigned char* pFrom, int nBufLen,
                            int bMove)
{
    OX_ASSERT(kUnit, nBufLen >= 0);
    OX_ASSERT(kUnit, m_pLock);
    OX_ASSERT(kUnit, m_pnGetPos);
    OX_ASSERT(kUnit, m_pnPutPos);
    OX_ASSERT(kUnit, m_pBuffer != NULL);
    OX_ASSERT(kUnit, m_nBufferSize > 0);
    if (!IsBound() || nOffset < 0)
        return 0;

    COXLock guard(*m_pLock);
    CheckPositions();
    int nAvailable = bWrite ? GetAvailableWriteSizeP() : GetAvailableReadSizeP();
    if (nOffset >= nAvailable)
        return 0;
    nAvailable -= nOffset;
    const int n = nBufLen < nAvailable ? nBufLen : nAvailable;
    // A write with nothing to write, with room for it, is a caller's slip.
    if (bWrite && n <= 0)
        OXAssert("nBytesToBeWritten > 0", kUnit, __LINE__);
    if (n <= 0)
        return 0;

    int* pnPos = bWrite ? m_pnPutPos : m_pnGetPos;
    const int nStart = Wrap(static_cast<int64_t>(*pnPos) + nOffset);
    const int nFirst = n < m_nBufferSize - nStart ? n : m_nBufferSize - nStart;
    if (bWrite) {
        std::memcpy(m_pBuffer + nStart, pFrom, static_cast<size_t>(nFirst));
        std::memcpy(m_pBuffer, pFrom + nFirst, static_cast<size_t>(n - nFirst));
    } else if (pTo) {
        std::memcpy(pTo, m_pBuffer + nStart, static_cast<size_t>(nFirst));
        std::memcpy(pTo + nFirst, m_pBuffer, static_cast<size_t>(n - nFirst));
    }
    if (bMove)
        *pnPos = Wrap(static_cast<int64_t>(*pnPos) + n);
    CheckPositions();
    return n;
}

int COXCircularWindow::Write(const void* lpBuf, int nBufLen)
{
    OX_ASSERT(kUnit, lpBuf);
    if (!lpBuf)
        return 0;
    return Copy(1, 0, nullptr, static_cast<const unsigned char*>(lpBuf), nBufLen, 1);
}

int COXCircularWindow::WriteAt(int nOffset, const void* lpBuf, int nBufLen)
{
    OX_ASSERT(kUnit, lpBuf);
    if (!lpBuf)
        return 0;
    return Copy(1, nOffset, nullptr, static_cast<const unsigned char*>(lpBuf), nBufLen, 0);
}

int COXCircularWindow::Read(void* lpBuf, int nBufLen, int bPeek)
{
    return Copy(0, 0, static_cast<unsigned char*>(lpBuf), nullptr, nBufLen, !bPeek);
}

int COXCircularWindow::ReadAt(int nOffset, void* lpBuf, int nBufLen)
{
    return Copy(0, nOffset, static_cast<unsigned char*>(lpBuf), nullptr, nBufLen, 0);
}
