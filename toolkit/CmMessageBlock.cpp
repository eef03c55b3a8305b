// Data blocks, chained message blocks and the no-malloc cursor.
#include "toolkit/CmMessageBlock.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "toolkit/CmTrace.h"

// Some checks are evaluated in a form that cannot overflow but are traced
// under the expression callers know them by.
#define CM_MB_ASSERTE_AS(cond, text)                                                       \
    do {                                                                                   \
        if (!(cond))                                                                       \
            CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: " << text); \
    } while (0)

// Checks the rule all block code relies on: begin <= read <= write <= end. Bytes from read to
// write are readable, and bytes from write to end are free space. A message block is only such a
// window, over a data block that several windows may share or over wrapped caller memory, and
// m_pNext links windows into a chain. The argument is evaluated several times, so pass a plain
// pointer.
#define CM_MB_CHECK_WINDOW(p)                       \
    do {                                            \
        CM_ASSERTE(p->m_pBeginPtr <= p->m_pReadPtr); \
        CM_ASSERTE(p->m_pReadPtr <= p->m_pWritePtr); \
        CM_ASSERTE(p->m_pWritePtr <= p->m_pEndPtr);  \
    } while (0)

namespace {

// Flag bits a constructor never takes from its caller.
constexpr CCmMessageBlock::MFlag kCtorClearedFlags = CCmMessageBlock::FORCE_ALLOCATE | 0xFF00;

}  // namespace

// Header and payload share one malloc, with the payload directly behind the header, so a single
// free releases both. The caller receives the block with one reference already counted, and aDb
// must be null on entry because it is overwritten without a release.
CmResult CCmDataBlock::CreateInstance(CCmDataBlock*& aDb, DWORD aSize, const char* aData)
{
    CM_ASSERTE(!aDb);
    CM_ASSERTE_RETURN(aSize > 0, CM_ERROR_INVALID_ARG);

    void* pMem = std::malloc(sizeof(CCmDataBlock) + aSize);
    if (!pMem)
        return CM_ERROR_OUT_OF_MEMORY;
    char* pData = static_cast<char*>(pMem) + sizeof(CCmDataBlock);
    if (aData)
        std::memcpy(pData, aData, aSize);

    CCmDataBlock* pDb = new (pMem) CCmDataBlock(aSize, pData);
    pDb->AddReference();
    aDb = pDb;
    return CM_OK;
}

// The object was built by placement new in malloc memory, so it is torn down by an explicit
// destructor call and free; a plain delete would not match the allocation.
void CCmDataBlock::OnReferenceDestory()
{
    this->~CCmDataBlock();
    std::free(this);
}

// Wraps aData in place unless FORCE_ALLOCATE is set; otherwise it allocates aSize bytes and does
// not copy aData into them, which is left to the caller, as DuplicateTopLevel does.
CCmMessageBlock::CCmMessageBlock(DWORD aSize, const char* aData, MFlag aFlag, DWORD aAdvanceWritePtrSize)
    : m_pNext(nullptr), m_pReadPtr(nullptr), m_pWritePtr(nullptr), m_pBeginPtr(nullptr), m_pEndPtr(nullptr), m_Flag(0)
{
    if (aData && CM_BIT_DISABLED(aFlag, FORCE_ALLOCATE)) {
        // Wrapped caller memory is written through as well as read.
        SetWindow(const_cast<char*>(aData), aSize);
        CM_SET_BITS(aFlag, DONT_DELETE);
    } else {
        if (aData)
            CM_ASSERTE(CM_BIT_DISABLED(aFlag, CCmMessageBlock::DONT_DELETE));
        CM_CLR_BITS(aFlag, DONT_DELETE);
        // A failed allocation is not reported: all four pointers stay null, so length and space
        // are both 0. Callers detect it from the missing space or data block, as
        // CombineSingleBuffer and DuplicateTopLevel do.
        if (aSize != 0 && CM_SUCCEEDED(CCmDataBlock::CreateInstance(m_pDataBlock.ParaOut(), aSize, nullptr)))
            SetWindow(m_pDataBlock->GetBasePtr(), aSize);
    }

    // Wrapped data is not readable until the write pointer passes it. Wrapping 100 bytes with an
    // advance of 100 gives length 100 and space 0; an advance of 101 is refused and leaves length
    // 0.
    if (aAdvanceWritePtrSize != 0)
        AdvanceTopLevelWritePtr(aAdvanceWritePtrSize);

    m_Flag = aFlag & ~kCtorClearedFlags;
}

// Opens a window over the whole of an existing data block without copying bytes. DONT_DELETE is
// stripped because it belongs to wrapped caller memory; a null aDb gives an empty window.
CCmMessageBlock::CCmMessageBlock(CCmDataBlock* aDb, MFlag aFlag)
    : m_pNext(nullptr), m_pDataBlock(aDb), m_pReadPtr(nullptr), m_pWritePtr(nullptr), m_pBeginPtr(nullptr),
      m_pEndPtr(nullptr), m_Flag(0)
{
    CM_ASSERTE(CM_BIT_DISABLED(aFlag, CCmMessageBlock::DONT_DELETE));
    if (aDb)
        SetWindow(aDb->GetBasePtr(), aDb->GetLength());
    m_Flag = aFlag & ~(kCtorClearedFlags | DONT_DELETE);
}

CCmMessageBlock::~CCmMessageBlock() = default;

// Read and write both start at the beginning, so a new window has nothing readable and its full
// size as space.
void CCmMessageBlock::SetWindow(char* aBegin, DWORD aSize)
{
    m_pBeginPtr = m_pReadPtr = m_pWritePtr = aBegin;
    m_pEndPtr = aBegin + aSize;
}

const char* CCmMessageBlock::GetTopLevelReadPtr() const
{
    CM_ASSERTE(CM_BIT_DISABLED(m_Flag, READ_LOCKED));
    return m_pReadPtr;
}

char* CCmMessageBlock::GetTopLevelWritePtr() const
{
    CM_ASSERTE(CM_BIT_DISABLED(m_Flag, WRITE_LOCKED));
    return m_pWritePtr;
}

// All or nothing: with 10 readable bytes a step of 12 is refused and the pointer stays. The step
// is compared with the length, not added to the pointer first, so a huge step cannot form an
// address outside the window.
CmResult CCmMessageBlock::AdvanceTopLevelReadPtr(DWORD aStep)
{
    if (aStep > GetTopLevelLength()) {
        CM_MB_ASSERTE_AS(false, "m_pWritePtr >= m_pReadPtr + aStep");
        return CM_ERROR_NOT_AVAILABLE;
    }
    m_pReadPtr += aStep;
    return CM_OK;
}

CmResult CCmMessageBlock::AdvanceTopLevelWritePtr(DWORD aStep)
{
    if (aStep > GetTopLevelSpace()) {
        CM_MB_ASSERTE_AS(false, "m_pWritePtr + aStep <= m_pEndPtr");
        return CM_ERROR_NOT_AVAILABLE;
    }
    m_pWritePtr += aStep;
    return CM_OK;
}

// Counts from this block to the end of the chain; blocks linked in front of it are not seen.
DWORD CCmMessageBlock::GetChainedLength() const
{
    DWORD dwLen = 0;
    for (const CCmMessageBlock* p = this; p; p = p->m_pNext)
        dwLen += p->GetTopLevelLength();
    return dwLen;
}

DWORD CCmMessageBlock::GetChainedSpace() const
{
    DWORD dwSpace = 0;
    for (const CCmMessageBlock* p = this; p; p = p->m_pNext)
        dwSpace += p->GetTopLevelSpace();
    return dwSpace;
}

// Links aMb, with whatever chain hangs behind it, after the last block. The check on each step
// catches a block that is already in this chain, since linking it again would close a loop that
// the chain walks never leave. Ownership does not change: DestroyChained still deletes only blocks
// marked DUPLICATED.
void CCmMessageBlock::Append(CCmMessageBlock* aMb)
{
    CCmMessageBlock* pMbMove = this;
    for (;;) {
        CM_ASSERTE(aMb != pMbMove);
        if (!pMbMove->m_pNext)
            break;
        pMbMove = pMbMove->m_pNext;
    }
    pMbMove->m_pNext = aMb;
}

// With 3 and 5 readable bytes in two blocks, reading 6 takes 3 and 3 and leaves 2. Asking for 10
// delivers 8, sets aBytesRead to 8 and returns CM_ERROR_PARTIAL_DATA, and with aAdvance set those
// 8 bytes stay consumed. A null aDst skips the copy but still counts and advances.
CmResult CCmMessageBlock::Read(void* aDst, DWORD aCount, DWORD* aBytesRead, BOOL aAdvance)
{
    char* pDst = static_cast<char*>(aDst);
    DWORD dwNeed = aCount;
    for (CCmMessageBlock* p = this; p && dwNeed > 0; p = p->m_pNext) {
        DWORD dwTake = p->GetTopLevelLength();
        if (dwTake > dwNeed)
            dwTake = dwNeed;
        if (dwTake == 0)
            continue;
        if (pDst) {
            std::memcpy(pDst, p->m_pReadPtr, dwTake);
            pDst += dwTake;
        }
        if (aAdvance)
            p->m_pReadPtr += dwTake;
        dwNeed -= dwTake;
    }
    if (aBytesRead)
        *aBytesRead = aCount - dwNeed;
    return dwNeed == 0 ? CM_OK : CM_ERROR_PARTIAL_DATA;
}

// Fills the free space block by block from this one, so bytes put into an earlier block's space
// are read before data already held by a later block. Bytes that fitted stay written when the
// result is CM_ERROR_PARTIAL_DATA, and a null aSrc only moves the write pointers.
CmResult CCmMessageBlock::Write(const void* aSrc, DWORD aCount, DWORD* aBytesWritten)
{
    const char* pSrc = static_cast<const char*>(aSrc);
    DWORD dwNeed = aCount;
    for (CCmMessageBlock* p = this; p && dwNeed > 0; p = p->m_pNext) {
        DWORD dwPut = p->GetTopLevelSpace();
        if (dwPut > dwNeed)
            dwPut = dwNeed;
        if (dwPut == 0)
            continue;
        if (pSrc) {
            std::memcpy(p->m_pWritePtr, pSrc, dwPut);
            pSrc += dwPut;
        }
        p->m_pWritePtr += dwPut;
        dwNeed -= dwPut;
    }
    if (aBytesWritten)
        *aBytesWritten = aCount - dwNeed;
    return dwNeed == 0 ? CM_OK : CM_ERROR_PARTIAL_DATA;
}

CmResult CCmMessageBlock::AdvanceChainedReadPtr(DWORD aCount, DWORD* aBytesRead)
{
    return Read(nullptr, aCount, aBytesRead, TRUE);
}

// With spaces of 4 and 6, a count of 7 advances the blocks by 4 and 3, while 12 advances both
// fully, reports 10 and returns CM_ERROR_PARTIAL_DATA. Blocks advanced before a refusal are not
// rolled back.
CmResult CCmMessageBlock::AdvanceChainedWritePtr(DWORD aCount, DWORD* aBytesWritten)
{
    DWORD dwNeedWrite = aCount;
    for (CCmMessageBlock* pCurrent = this; pCurrent && dwNeedWrite > 0; pCurrent = pCurrent->m_pNext) {
        // Marking bytes as written is only meaningful in a block nobody has
        // started reading.
        if (pCurrent->m_pBeginPtr != pCurrent->m_pReadPtr) {
            CM_ASSERTE(pCurrent->m_pBeginPtr == pCurrent->m_pReadPtr);
            CM_ERROR_TRACE_THIS("CCmMessageBlock::AdvanceChainedWritePtr, can't advance. m_pBeginPtr="
                                << (const void*)pCurrent->m_pBeginPtr
                                << " m_pReadPtr=" << (const void*)pCurrent->m_pReadPtr);
            if (aBytesWritten)
                *aBytesWritten = aCount - dwNeedWrite;
            return CM_ERROR_PARTIAL_DATA;
        }
        DWORD dwSpace = pCurrent->GetTopLevelSpace();
        if (dwSpace >= dwNeedWrite) {
            pCurrent->m_pWritePtr += dwNeedWrite;
            if (aBytesWritten)
                *aBytesWritten = aCount;
            return CM_OK;
        }
        pCurrent->m_pWritePtr += dwSpace;
        dwNeedWrite -= dwSpace;
    }
    if (aBytesWritten)
        *aBytesWritten = aCount - dwNeedWrite;
    CM_ASSERTE(aCount > dwNeedWrite);
    return CM_ERROR_PARTIAL_DATA;
}

// Shared walk of Peek and Update. With blocks of 4 and 6 readable bytes, offset 5 and length 3,
// the first block is skipped, the offset becomes 1 and three bytes of the second are copied. It
// stops silently at the end of the chain, so callers check the range first. aToChain writes into
// the blocks although the method is const: the window pointers stay, the bytes behind them change.
void CCmMessageBlock::CopyReadable(char* aBuffer, DWORD aLen, DWORD aOffset, bool aToChain) const
{
    for (const CCmMessageBlock* p = this; p && aLen > 0; p = p->m_pNext) {
        DWORD dwBlockLen = p->GetTopLevelLength();
        if (aOffset >= dwBlockLen) {
            aOffset -= dwBlockLen;
            continue;
        }
        DWORD dwCopy = dwBlockLen - aOffset;
        if (dwCopy > aLen)
            dwCopy = aLen;
        if (aToChain)
            std::memcpy(p->m_pReadPtr + aOffset, aBuffer, dwCopy);
        else
            std::memcpy(aBuffer, p->m_pReadPtr + aOffset, dwCopy);
        aBuffer += dwCopy;
        aLen -= dwCopy;
        aOffset = 0;
    }
}

// Unlike Read, this delivers everything or nothing and moves no pointer, so it can be repeated.
CmResult CCmMessageBlock::Peek(void* pPeekBuffer, DWORD nPeekLen, DWORD nOffset) const
{
    if (nPeekLen == 0)
        return CM_OK;
    CM_ASSERTE_RETURN(pPeekBuffer, CM_ERROR_FAILURE);
    // Summed in 64 bits: a 32-bit sum could wrap and pass the check.
    if (static_cast<uint64_t>(nPeekLen) + nOffset > GetChainedLength()) {
        CM_MB_ASSERTE_AS(false, "nPeekLen + nOffset <= this->GetChainedLength()");
        return CM_ERROR_FAILURE;
    }
    CopyReadable(static_cast<char*>(pPeekBuffer), nPeekLen, nOffset, false);
    return CM_OK;
}

// Overwrites readable bytes in place and cannot lengthen the chain. Duplicates that share the data
// block see the change too.
CmResult CCmMessageBlock::Update(const void* pSrc, DWORD nSrcLen, DWORD nOffset)
{
    if (nSrcLen == 0)
        return CM_OK;
    CM_ASSERTE_RETURN(pSrc, CM_ERROR_FAILURE);
    if (static_cast<uint64_t>(nSrcLen) + nOffset > GetChainedLength()) {
        CM_MB_ASSERTE_AS(false, "nSrcLen + nOffset <= this->GetChainedLength()");
        return CM_ERROR_FAILURE;
    }
    // The const_cast only fits the shared signature; with aToChain true the buffer is read, never
    // written.
    CopyReadable(const_cast<char*>(static_cast<const char*>(pSrc)), nSrcLen, nOffset, true);
    return CM_OK;
}

// The entries point into the blocks and nothing is copied or consumed, so the chain must stay
// alive and unmoved while they are in use. Empty blocks take no entry, and blocks beyond aMax
// entries are left out, so the result may cover only the front of the chain.
DWORD CCmMessageBlock::FillIov(iovec aIov[], DWORD aMax) const
{
    DWORD dwFilled = 0;
    for (const CCmMessageBlock* p = this; p && dwFilled < aMax; p = p->m_pNext) {
        DWORD dwLen = p->GetTopLevelLength();
        if (dwLen == 0)
            continue;
        aIov[dwFilled].iov_base = p->m_pReadPtr;
        aIov[dwFilled].iov_len = dwLen;
        ++dwFilled;
    }
    return dwFilled;
}

CCmString CCmMessageBlock::FlattenChained() const
{
    CCmString strRet;
    strRet.reserve(GetChainedLength());
    for (const CCmMessageBlock* p = this; p; p = p->m_pNext)
        strRet.append(p->m_pReadPtr, p->GetTopLevelLength());
    return strRet;
}

// Discards the readable data of every block from here on and turns each whole window back into
// space; the memory is kept.
void CCmMessageBlock::RewindChained()
{
    for (CCmMessageBlock* i = this; i; i = i->m_pNext) {
        CM_MB_CHECK_WINDOW(i);
        i->m_pReadPtr = i->m_pWritePtr = i->m_pBeginPtr;
    }
}

// Duplicates this block alone, and the result has no successor. A block on a data block gets a
// second window over the same bytes, so a later change to those bytes shows in both.
CCmMessageBlock* CCmMessageBlock::DuplicateTopLevel() const
{
    CCmMessageBlock* pRet = nullptr;
    if (m_pDataBlock.Get()) {
        pRet = new (std::nothrow) CCmMessageBlock(m_pDataBlock.Get(), m_Flag);
        if (!pRet)
            return nullptr;
        // The constructor opened the window over the whole data block; the original's bounds are
        // put back in case they differ.
        pRet->m_pBeginPtr = m_pBeginPtr;
        pRet->m_pEndPtr = m_pEndPtr;
    } else {
        // Caller memory may go away once the call that delivered it returns,
        // so a duplicate takes its own copy of the whole region.
        DWORD dwSize = static_cast<DWORD>(m_pEndPtr - m_pBeginPtr);
        pRet = new (std::nothrow) CCmMessageBlock(dwSize, m_pBeginPtr, (m_Flag & ~DONT_DELETE) | FORCE_ALLOCATE);
        if (!pRet)
            return nullptr;
        // The constructor cannot report a failed allocation, so a non-zero size without a data
        // block is how it shows.
        if (dwSize != 0 && !pRet->m_pDataBlock.Get()) {
            delete pRet;
            return nullptr;
        }
        if (dwSize != 0)
            std::memcpy(pRet->m_pBeginPtr, m_pBeginPtr, dwSize);
    }
    // Positions are carried over as offsets, since the copied region has another base address.
    // Read at 2 and write at 7 give a duplicate with the same 5 readable bytes.
    pRet->m_pReadPtr = pRet->m_pBeginPtr + (m_pReadPtr - m_pBeginPtr);
    pRet->m_pWritePtr = pRet->m_pBeginPtr + (m_pWritePtr - m_pBeginPtr);
    // This mark is what allows DestroyChained and ReclaimGarbage to delete the block, so it
    // belongs only on blocks made with new.
    CM_SET_BITS(pRet->m_Flag, DUPLICATED);

    CM_MB_CHECK_WINDOW(pRet);
    return pRet;
}

CCmMessageBlock* CCmMessageBlock::DuplicateChained() const
{
    CCmMessageBlock* pHead = nullptr;
    CCmMessageBlock* pLast = nullptr;
    for (const CCmMessageBlock* p = this; p; p = p->m_pNext) {
        CCmMessageBlock* pDup = p->DuplicateTopLevel();
        if (!pDup) {
            // Each block linked so far came from DuplicateTopLevel and carries DUPLICATED, so the
            // partial chain can be freed this way; the original is untouched.
            if (pHead)
                pHead->DestroyChained();
            return nullptr;
        }
        if (pLast)
            pLast->m_pNext = pDup;
        else
            pHead = pDup;
        pLast = pDup;
    }
    return pHead;
}

// Cuts the chain after aStart readable bytes, keeps the front here and returns the rest. With
// blocks of 4 and 6, aStart 4 cuts between them, while aStart 7 leaves 3 bytes of the second in
// front and puts its last 3 in the tail. Null comes back when no block follows the cut and also
// when a duplicate cannot be allocated.
CCmMessageBlock* CCmMessageBlock::Disjoint(DWORD aStart)
{
    CM_ASSERTE(aStart <= GetChainedLength());

    CCmMessageBlock* pTail = nullptr;
    DWORD dwRemain = aStart;
    for (CCmMessageBlock* p = this; p; p = p->m_pNext) {
        DWORD dwLen = p->GetTopLevelLength();
        // The remainder is 0 here only for aStart 0, because a cut landing on the end of a block
        // leaves the loop below.
        if (dwLen == 0 && dwRemain == 0)
            continue;
        if (dwRemain == dwLen) {
            pTail = p->m_pNext;
            p->m_pNext = nullptr;
            break;
        }
        if (dwRemain < dwLen) {
            // The duplicate is made before p is changed, so a failed allocation here leaves the
            // chain whole. Both halves then view the same bytes between the same bounds, and only
            // their read and write pointers separate them.
            pTail = p->DuplicateTopLevel();
            if (!pTail)
                return nullptr;
            pTail->m_pNext = p->m_pNext;
            pTail->m_pReadPtr += dwRemain;
            p->m_pWritePtr = p->m_pReadPtr + dwRemain;
            p->m_pNext = nullptr;
            CM_MB_CHECK_WINDOW(pTail);
            CM_MB_CHECK_WINDOW(p);
            break;
        }
        dwRemain -= dwLen;
    }

    // The tail is handed away, so blocks that still belong to the split
    // chain's owner are replaced by duplicates the receiver can destroy.
    CCmMessageBlock* pPrevious = nullptr;
    for (CCmMessageBlock* pMove = pTail; pMove; pPrevious = pMove, pMove = pMove->m_pNext) {
        if (CM_BIT_ENABLED(pMove->m_Flag, DUPLICATED))
            continue;
        CM_WARNING_TRACE_THIS("CCmMessageBlock::Disjoint, there are not DUPLICATED blocks behind the disjointed block.");
        CCmMessageBlock* pDup = pMove->DuplicateTopLevel();
        if (!pDup) {
            // Free the duplicates made so far; the owner's blocks stay linked.
            while (pTail != pMove) {
                CCmMessageBlock* pNext = pTail->m_pNext;
                delete pTail;
                pTail = pNext;
            }
            return nullptr;
        }
        if (pPrevious) {
            CM_ASSERTE(pPrevious->m_pNext == pMove);
            pPrevious->m_pNext = pDup;
        } else {
            pTail = pDup;
        }
        pDup->m_pNext = pMove->m_pNext;
        pMove->m_pNext = nullptr;
        // The replaced block's link has just been cleared, so the walk must go on from the
        // duplicate or it would end here.
        pMove = pDup;
    }
    return pTail;
}

// Returns a new chain for the receiver to destroy and leaves this one unread. If the first block
// already holds all readable bytes, no bytes need joining and the chain is simply duplicated.
CCmMessageBlock* CCmMessageBlock::CombineSingleBuffer() const
{
    DWORD dwTotal = GetChainedLength();
    if (GetTopLevelLength() == dwTotal)
        return DuplicateChained();

    // The total is above 0 here, since it differs from the first block's length, so missing space
    // in mbAll can only mean a failed allocation.
    CCmMessageBlock mbAll(dwTotal);
    if (mbAll.GetTopLevelSpace() != dwTotal)
        return nullptr;
    for (const CCmMessageBlock* p = this; p; p = p->m_pNext)
        mbAll.Write(p->m_pReadPtr, p->GetTopLevelLength());
    // mbAll ends with this call; the duplicate holds on to the same data block, so the joined
    // bytes outlive it without a second copy.
    return mbAll.DuplicateTopLevel();
}

// Drops empty blocks from the front only and stops at the first one with readable bytes. This
// block itself may be deleted, so the caller must go on with the returned pointer, which is null
// when the whole chain was empty.
CCmMessageBlock* CCmMessageBlock::ReclaimGarbage()
{
    CCmMessageBlock* pMove = this;
    while (pMove && pMove->GetTopLevelLength() == 0) {
        CCmMessageBlock* pNext = pMove->m_pNext;
        if (CM_BIT_ENABLED(pMove->m_Flag, DUPLICATED))
            delete pMove;
        pMove = pNext;
    }
    return pMove;
}

// Deletes only blocks marked DUPLICATED, because others may live on a stack or belong to their
// creator; those are passed over with an assert. The next pointer is read before each delete, and
// this block may be gone on return.
void CCmMessageBlock::DestroyChained()
{
    CCmMessageBlock* pMbMove = this;
    while (pMbMove) {
        CCmMessageBlock* pNext = pMbMove->m_pNext;
        if (CM_BIT_ENABLED(pMbMove->m_Flag, DUPLICATED))
            delete pMbMove;
        else
            CM_ASSERTE(CM_BIT_ENABLED(pMbMove->m_Flag, DUPLICATED));
        pMbMove = pNext;
    }
}

// The buffer remains the caller's. Read and write have separate cursors, both starting at aStr and
// both bounded by the buffer's end, so reading is not limited to what was written. A null aStr
// leaves every pointer null, which Read and Write refuse.
CCmDataBlockNoMalloc::CCmDataBlockNoMalloc(char* aStr, DWORD aLen)
    : m_pBegin(aStr), m_pEnd(aStr ? aStr + aLen : nullptr), m_pCurrentRead(aStr), m_pCurrentWrite(aStr)
{
    CM_ASSERTE(m_pBegin);
}

namespace {

// Moves aPos forward over at most aCount bytes before aEnd, copying them.
CmResult CopyBounded(char*& aPos, const char* aEnd, char* aDst, const char* aSrc, DWORD aCount, DWORD* aDone)
{
    DWORD dwCopy = static_cast<DWORD>(aEnd - aPos);
    if (dwCopy > aCount)
        dwCopy = aCount;
    // A non-null aDst means reading from the cursor; otherwise aSrc is written to it. With 10
    // bytes left and a count of 16, 10 are copied, aDone is 10 and the result is
    // CM_ERROR_PARTIAL_DATA.
    std::memcpy(aDst ? aDst : aPos, aDst ? aPos : aSrc, dwCopy);
    aPos += dwCopy;
    if (aDone)
        *aDone = dwCopy;
    return dwCopy == aCount ? CM_OK : CM_ERROR_PARTIAL_DATA;
}

}  // namespace

CmResult CCmDataBlockNoMalloc::Read(void* aDst, DWORD aCount, DWORD* aBytesRead)
{
    // Null cannot mean "skip" here as it does in CCmMessageBlock::Read: CopyBounded would take it
    // for a write and copy from a null source.
    CM_ASSERTE_RETURN(aDst, CM_ERROR_INVALID_ARG);
    CM_ASSERTE_RETURN(m_pCurrentRead, CM_ERROR_NOT_INITIALIZED);
    CM_ASSERTE_RETURN(m_pCurrentRead <= m_pEnd, CM_ERROR_NOT_INITIALIZED);
    return CopyBounded(m_pCurrentRead, m_pEnd, static_cast<char*>(aDst), nullptr, aCount, aBytesRead);
}

CmResult CCmDataBlockNoMalloc::Write(const void* aSrc, DWORD aCount, DWORD* aBytesWritten)
{
    CM_ASSERTE_RETURN(aSrc, CM_ERROR_INVALID_ARG);
    CM_ASSERTE_RETURN(m_pCurrentWrite, CM_ERROR_NOT_INITIALIZED);
    CM_ASSERTE_RETURN(m_pCurrentWrite <= m_pEnd, CM_ERROR_NOT_INITIALIZED);
    return CopyBounded(m_pCurrentWrite, m_pEnd, nullptr, static_cast<const char*>(aSrc), aCount, aBytesWritten);
}
