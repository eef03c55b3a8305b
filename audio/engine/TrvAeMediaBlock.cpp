// PCM media blocks, their reference counting and the buffer pool.
#include "audio/engine/TrvAeMediaBlock.h"

#include <new>

#include "audio/engine/TrvAeTrace.h"

namespace {

const DWORD kPoolBufferSize = 12000;
const DWORD kPoolInitialBuffers = 100;
const DWORD kPoolGrowth = 10;

// Set once the shared pool has been destroyed at unload: blocks that live
// longer than the pool take and give back heap buffers instead.
bool s_bSharedPoolGone = false;

}  // namespace

CTrvMemPool CTrvAeMediaBlock::m_MemPool(kPoolBufferSize, kPoolInitialBuffers);

uint32_t CMyReference::AddRef()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    return ++m_uRef;
}

uint32_t CMyReference::Release()
{
    uint32_t uRef;
    {
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
        uRef = --m_uRef;
        // A release from inside the destruction must not delete a second time.
        if (uRef == 0)
            m_uRef = 1;
    }
    if (uRef == 0) {
        delete this;
        return 0;
    }
    return uRef;
}

CTrvMemPool::CTrvMemPool(DWORD dwMemSize, DWORD dwMaxBlockSize)
    : m_dwMemSize(dwMemSize), m_dwMaxBlockSize(dwMaxBlockSize)
{
    CreateMemPool();
}

CTrvMemPool::~CTrvMemPool()
{
    DestroyMemPool();
    if (this == &CTrvAeMediaBlock::m_MemPool)
        s_bSharedPoolGone = true;
}

BYTE* CTrvMemPool::Alloc(DWORD dwSize)
{
    if (dwSize > m_dwMemSize)
        return new (std::nothrow) BYTE[dwSize];

    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    if (m_MemPool.empty())
        AddMemPoolItem(kPoolGrowth);
    CM_ASSERTE_RETURN(!m_MemPool.empty(), nullptr);
    BYTE* pRet = m_MemPool.back();
    CM_ASSERTE_RETURN(pRet, nullptr);
    m_MemPool.pop_back();
    return pRet;
}

AeResult CTrvMemPool::Free(BYTE* pPointer, DWORD dwSize)
{
    CM_ASSERTE_RETURN(pPointer, TRVAE_ERROR_MISSING);
    if (dwSize > m_dwMemSize) {
        delete[] pPointer;
        return TRVAE_SUCCESS;
    }
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    m_MemPool.push_back(pPointer);
    return TRVAE_SUCCESS;
}

// The caller holds the pool lock.
AeResult CTrvMemPool::AddMemPoolItem(DWORD dwItemNumber)
{
    CM_ASSERTE_RETURN(dwItemNumber, TRVAE_ERROR_OUT_OF_RANGE);
    m_dwMaxBlockSize += dwItemNumber;
    // Without memory the pool grows by fewer items, maybe none, and Alloc
    // answers null.
    for (DWORD i = 0; i < dwItemNumber; ++i) {
        BYTE* p = new (std::nothrow) BYTE[m_dwMemSize];
        if (!p)
            break;
        try {
            m_MemPool.push_back(p);
        } catch (const std::bad_alloc&) {
            delete[] p;
            break;
        }
    }
    return TRVAE_SUCCESS;
}

AeResult CTrvMemPool::CreateMemPool()
{
    CM_ASSERTE_RETURN(m_dwMemSize && m_dwMaxBlockSize, TRVAE_ERROR_OUT_OF_RANGE);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    m_MemPool.reserve(m_dwMaxBlockSize);
    for (DWORD i = 0; i < m_dwMaxBlockSize; ++i) {
        BYTE* p = new (std::nothrow) BYTE[m_dwMemSize];
        CM_ASSERTE_RETURN(p, TRVAE_ERROR_MISSING);
        m_MemPool.push_back(p);
    }
    return TRVAE_SUCCESS;
}

AeResult CTrvMemPool::DestroyMemPool()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    for (BYTE* p : m_MemPool)
        delete[] p;
    m_MemPool.clear();
    return TRVAE_SUCCESS;
}

DWORD CTrvMemPool::GetMaxBlockSize()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    return m_dwMaxBlockSize;
}

size_t CTrvMemPool::GetFreeCount()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    return m_MemPool.size();
}

CTrvAeMediaBlock::CTrvAeMediaBlock(DWORD aSize) : m_dwTimeStamp(0), m_waveFormat(), m_property()
{
    BYTE* p = s_bSharedPoolGone ? new (std::nothrow) BYTE[aSize > kPoolBufferSize ? aSize : kPoolBufferSize]
                                : m_MemPool.Alloc(aSize);
    m_pBeginPtr = m_pReadPtr = m_pWritePtr = m_pEndPtr = p;
    CM_ASSERTE_RETURN_VOID(m_pBeginPtr);
    m_pEndPtr = p + (aSize <= kPoolBufferSize ? kPoolBufferSize : aSize);
}

CTrvAeMediaBlock::~CTrvAeMediaBlock()
{
    const DWORD dwBlockSize = m_pBeginPtr < m_pEndPtr ? static_cast<DWORD>(m_pEndPtr - m_pBeginPtr) : 0;
    CM_ASSERTE_RETURN_VOID(dwBlockSize);
    if (s_bSharedPoolGone)
        delete[] m_pBeginPtr;
    else
        m_MemPool.Free(m_pBeginPtr, dwBlockSize);
}

AeResult CTrvAeMediaBlock::AdvanceReadPtr(DWORD aStep)
{
    TRVAE_ASSERTE_RETURN_NAMED(static_cast<size_t>(m_pWritePtr - m_pReadPtr) >= aStep,
                               "m_pWritePtr >= m_pReadPtr + aStep", TRVAE_ERROR_BLOCK_LIMIT);
    m_pReadPtr += aStep;
    return TRVAE_SUCCESS;
}

AeResult CTrvAeMediaBlock::BackwardReadPtr(DWORD aStep)
{
    TRVAE_ASSERTE_RETURN_NAMED(static_cast<size_t>(m_pReadPtr - m_pBeginPtr) >= aStep,
                               "m_pReadPtr - aStep >= m_pBeginPtr", TRVAE_ERROR_BLOCK_LIMIT);
    m_pReadPtr -= aStep;
    return TRVAE_SUCCESS;
}

AeResult CTrvAeMediaBlock::AdvanceWritePtr(DWORD aStep)
{
    TRVAE_ASSERTE_RETURN_NAMED(static_cast<size_t>(m_pEndPtr - m_pWritePtr) >= aStep,
                               "m_pEndPtr >= m_pWritePtr + aStep", TRVAE_ERROR_BLOCK_LIMIT);
    m_pWritePtr += aStep;
    return TRVAE_SUCCESS;
}

AeResult CTrvAeMediaBlock::BackwardWritePtr(DWORD aStep)
{
    TRVAE_ASSERTE_RETURN_NAMED(static_cast<size_t>(m_pWritePtr - m_pReadPtr) >= aStep,
                               "m_pWritePtr - aStep >= m_pReadPtr", TRVAE_ERROR_BLOCK_LIMIT);
    m_pWritePtr -= aStep;
    return TRVAE_SUCCESS;
}

DWORD CTrvAeMediaBlock::GetLeftLength() const
{
    CM_ASSERTE_RETURN(m_pWritePtr >= m_pReadPtr, 0);
    return static_cast<DWORD>(m_pWritePtr - m_pReadPtr);
}

DWORD CTrvAeMediaBlock::GetWriteSpace() const
{
    CM_ASSERTE_RETURN(m_pEndPtr >= m_pWritePtr, 0);
    return static_cast<DWORD>(m_pEndPtr - m_pWritePtr);
}
