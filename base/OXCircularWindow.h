// A byte ring whose read and write positions and lock the caller may place
// in memory shared with another process, making a one-way byte channel.
#pragma once

#include "base/OXDef.h"
#include "base/OXLock.h"

// A ring of size S holds at most S - 1 bytes: empty when the put position
// equals the get position, full when it is one byte behind. Positions that
// another party left out of range are reported and taken modulo the ring's
// size, so every copy stays inside the ring.
class OX_EXPORT COXCircularWindow {
public:
    COXCircularWindow();
    virtual ~COXCircularWindow();

    // Unbinds; with bReset both positions go back to 0 first. Frees an owned
    // ring; the caller's storage is left as it is.
    virtual void CloseWindow(int bReset);
    virtual int GetAvailableReadSize();
    virtual int GetAvailableWriteSize();
    // Copies up to nBufLen bytes, as many as are free, and moves the put
    // position past them; returns the count.
    virtual int Write(const void* lpBuf, int nBufLen);
    // Copies up to nBufLen readable bytes and, unless bPeek, moves the get
    // position past them. A null buffer copies nothing but still moves, so
    // it discards. Returns the count.
    virtual int Read(void* lpBuf, int nBufLen, int bPeek);
    // As Write, into the free space nOffset bytes after the put position,
    // without moving it: the bytes become readable once the put position
    // is moved past them.
    virtual int WriteAt(int nOffset, const void* lpBuf, int nBufLen);
    // As Read with peek, from nOffset bytes after the get position.
    virtual int ReadAt(int nOffset, void* lpBuf, int nBufLen);

    // A ring of its own of nWindowSize rounded up to a multiple of 4, with
    // the positions stored behind it. 0 when memory runs out or the window
    // is bound already.
    int SetWindow(COXLockable& lock, int nWindowSize);
    // The caller's ring and positions; bReset sets both positions to 0.
    // 0 when the size is not positive or the window is bound already.
    int SetWindow(COXLockable& lock, int& nGetPos, int& nPutPos, unsigned char* pBuffer, int nBufferSize,
                  int bReset);
    void ResetWindow();
    int GetWindowSize() const { return m_nBufferSize; }

private:
    COXCircularWindow(const COXCircularWindow&) = delete;
    COXCircularWindow& operator=(const COXCircularWindow&) = delete;

    int IsUnbound() const;
    void Unbind();
    int IsBound() const { return m_pLock && m_pnGetPos && m_pnPutPos && m_pBuffer && m_nBufferSize > 0; }
    void CheckPositions() const;
    // nValue modulo the ring's size, from 0 to the size - 1 also for a
    // negative value.
    int Wrap(int64_t nValue) const;
    // The counts for the current positions; the caller holds the lock.
    int GetAvailableReadSizeP() const;
    int GetAvailableWriteSizeP() const;
    // The one shape of the four copies: bWrite copies pFrom into the free
    // space, otherwise the readable bytes go to pTo (null: nowhere).
    int Copy(int bWrite, int nOffset, unsigned char* pTo, const unsigned char* pFrom, int nBufLen, int bMove);

    COXLockable* m_pLock;
    unsigned char* m_pBuffer;
    int m_nBufferSize;
    int m_bOwned;
    int* m_pnGetPos;
    int* m_pnPutPos;
};
