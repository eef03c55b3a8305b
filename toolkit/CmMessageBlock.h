// Reference-counted data blocks and the chained message blocks that every
// send, receive and PDU codec works on, plus a plain cursor over caller memory.
#pragma once

#include <sys/uio.h>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"

// The object and its bytes are one allocation: the object first, the bytes
// directly behind it.
class CM_OS_EXPORT CCmDataBlock : public CCmReferenceControlT<CCmMutexThread>
{
public:
    // aDb receives one reference for the caller; with aData the aSize bytes
    // are copied in, otherwise they are left uninitialised.
    static CmResult CreateInstance(CCmDataBlock*& aDb, DWORD aSize, const char* aData = nullptr);

    char* GetBasePtr() const { return m_pData; }
    DWORD GetLength() const { return m_dwSize; }
    // The region never grows, so its capacity is its size.
    DWORD GetCapacity() const { return m_dwSize; }

protected:
    void OnReferenceDestory() override;

private:
    CCmDataBlock(DWORD aSize, char* aData) : m_dwSize(aSize), m_pData(aData) {}
    ~CCmDataBlock() override = default;

    DWORD m_dwSize;
    char* m_pData;
};

class CM_OS_EXPORT CCmMessageBlock
{
public:
    typedef DWORD MFlag;
    enum
    {
        DONT_DELETE = 0x1,
        FORCE_ALLOCATE = 0x2,
        READ_LOCKED = 0x100,
        WRITE_LOCKED = 0x200,
        DUPLICATED = 0x20000,
    };

    // With aData (and no FORCE_ALLOCATE) the block wraps the caller's memory,
    // which must outlive it; otherwise it allocates aSize bytes. The first
    // aAdvanceWritePtrSize bytes count as already written.
    explicit CCmMessageBlock(DWORD aSize, const char* aData = nullptr, MFlag aFlag = 0, DWORD aAdvanceWritePtrSize = 0);
    explicit CCmMessageBlock(CCmDataBlock* aDb, MFlag aFlag = 0);
    ~CCmMessageBlock();

    CCmMessageBlock(const CCmMessageBlock&) = delete;
    CCmMessageBlock& operator=(const CCmMessageBlock&) = delete;

    // The first block only.
    const char* GetTopLevelReadPtr() const;
    char* GetTopLevelWritePtr() const;
    DWORD GetTopLevelLength() const { return static_cast<DWORD>(m_pWritePtr - m_pReadPtr); }
    DWORD GetTopLevelSpace() const { return static_cast<DWORD>(m_pEndPtr - m_pWritePtr); }
    CmResult AdvanceTopLevelReadPtr(DWORD aStep);
    CmResult AdvanceTopLevelWritePtr(DWORD aStep);
    CCmMessageBlock* GetNext() const { return m_pNext; }

    // From this block to the end of the chain.
    DWORD GetChainedLength() const;
    DWORD GetChainedSpace() const;
    void Append(CCmMessageBlock* aMb);
    CmResult Read(void* aDst, DWORD aCount, DWORD* aBytesRead = nullptr, BOOL aAdvance = TRUE);
    CmResult Write(const void* aSrc, DWORD aCount, DWORD* aBytesWritten = nullptr);
    CmResult AdvanceChainedReadPtr(DWORD aCount, DWORD* aBytesRead = nullptr);
    CmResult AdvanceChainedWritePtr(DWORD aCount, DWORD* aBytesWritten = nullptr);
    CmResult Peek(void* pPeekBuffer, DWORD nPeekLen, DWORD nOffset = 0) const;
    CmResult Update(const void* pSrc, DWORD nSrcLen, DWORD nOffset = 0);
    DWORD FillIov(iovec aIov[], DWORD aMax) const;
    CCmString FlattenChained() const;
    void RewindChained();

    // The results of these are DUPLICATED heap blocks; free them with
    // DestroyChained().
    CCmMessageBlock* DuplicateTopLevel() const;
    CCmMessageBlock* DuplicateChained() const;
    CCmMessageBlock* Disjoint(DWORD aStart);
    CCmMessageBlock* CombineSingleBuffer() const;

    CCmMessageBlock* ReclaimGarbage();
    void DestroyChained();

    void LockReading() { CM_SET_BITS(m_Flag, READ_LOCKED); }
    void LockWriting() { CM_SET_BITS(m_Flag, WRITE_LOCKED); }

private:
    void SetWindow(char* aBegin, DWORD aSize);
    void CheckInvariant() const;
    // Copies between a caller buffer and the readable bytes at aOffset.
    void CopyReadable(char* aBuffer, DWORD aLen, DWORD aOffset, bool aToChain) const;

    CCmMessageBlock* m_pNext;
    CCmComAutoPtr<CCmDataBlock> m_pDataBlock;
    char* m_pReadPtr;
    char* m_pWritePtr;
    char* m_pBeginPtr;
    char* m_pEndPtr;
    MFlag m_Flag;
};

// A read and a write position over caller memory, each bounded by its end.
class CM_OS_EXPORT CCmDataBlockNoMalloc
{
public:
    CCmDataBlockNoMalloc(char* aStr, DWORD aLen);

    CmResult Read(void* aDst, DWORD aCount, DWORD* aBytesRead = nullptr);
    CmResult Write(const void* aSrc, DWORD aCount, DWORD* aBytesWritten = nullptr);

private:
    char* m_pBegin;
    char* m_pEnd;
    char* m_pCurrentRead;
    char* m_pCurrentWrite;
};
