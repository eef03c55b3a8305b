// Media samples and their pool.
#include "video/platform/MvxSample.h"

#include <new>

// Hands out reference-counted buffers and takes them back into a free list, so that their memory
// is reused. GetSample pops a sample or makes one, gives it one reference and resizes it; the
// Release that brings the count to 0 passes it to the allocator's ReleaseSample. A sample's lock
// guards its count, and the pool's lock guards the list.
CMvxSample::CMvxSample(CMvxSampleAllocator* pAllocator)
    : m_pDataPointer(nullptr),
      m_dwDataLength(0),
      m_uRef(0),
      m_pNext(nullptr),
      m_pAllocator(pAllocator)
{
}

CMvxSample::~CMvxSample() = default;

int32_t CMvxSample::AddRef()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lock);
    return ++m_uRef;
}

int32_t CMvxSample::Release()
{
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_lock);
        if (--m_uRef != 0)
            return m_uRef;
        // Settled before the hand-over: once ReleaseSample has run, another thread may own the
        // sample, so nothing of it is touched afterwards.
        m_dwDataLength = 0;
        m_uRef = 1;
    }
    // The sample's lock is dropped first so that it and the pool's are never
    // held together.
    m_pAllocator->ReleaseSample(this);
    return 0;
}

bool CMvxSample::Resize(DWORD dwSize)
{
    if (!m_pMem) {
        m_pMem.reset(new (std::nothrow) CMvxHeapMem(0));
        if (!m_pMem)
            return false;
    }
    // Cleared first, so a failed reallocation leaves a sample with no data.
    m_dwDataLength = 0;
    if (!m_pMem->Reallocate(dwSize))
        return false;
    m_dwDataLength = dwSize;
    // Takes back a start moved by SetPointer and follows the block if reallocation moved it.
    m_pDataPointer = static_cast<unsigned char*>(m_pMem->GetPointer());
    return true;
}

bool CMvxSample::SetPointer(unsigned char* pBuffer)
{
    if (!pBuffer || !m_pMem)
        return false;
    unsigned char* pStart = static_cast<unsigned char*>(m_pMem->GetPointer());
    if (!pStart || pBuffer < pStart || pBuffer > pStart + m_pMem->GetSize())
        return false;
    m_pDataPointer = pBuffer;
    return true;
}

bool CMvxSample::SetSize(DWORD dwSize)
{
    if (!m_pMem) {
        if (dwSize != 0)
            return false;
        m_dwDataLength = 0;
        return true;
    }
    if (dwSize > m_pMem->GetSize())
        return false;
    m_dwDataLength = dwSize;
    return true;
}

CMvxSampleAllocator::~CMvxSampleAllocator()
{
    Free();
}

CMvxSample* CMvxSampleAllocator::GetSample(DWORD dwSize)
{
    CMvxSample* pSample;
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_lck);
        pSample = m_lFree.RemoveHead();
    }
    if (!pSample) {
        pSample = new (std::nothrow) CMvxSample(this);
        if (!pSample)
            return nullptr;
    }
    {
        CMvxMutexGuardT<CMvxMutex> guard(pSample->m_lock);
        pSample->m_uRef = 1;
    }
    if (!pSample->Resize(dwSize)) {
        // Goes to the free list, not to delete, so a later GetSample can try it again.
        pSample->Release();
        return nullptr;
    }
    return pSample;
}

void CMvxSampleAllocator::ReleaseSample(CMvxSample* pSample)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lck);
    m_lFree.Add(pSample);
}

void CMvxSampleAllocator::Free()
{
    for (;;) {
        CMvxSample* pSample;
        {
            // Held for the removal alone, so no sample is destroyed under the pool's lock.
            CMvxMutexGuardT<CMvxMutex> guard(m_lck);
            pSample = m_lFree.RemoveHead();
        }
        if (!pSample)
            break;
        delete pSample;
    }
}

int32_t CMvxSampleAllocator::GetFreeCount()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lck);
    return m_lFree.GetCount();
}
