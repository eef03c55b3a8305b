// Video samples and their best-fit pool with idle expiry.
#include "video/platform/MvxVideoSample.h"

#include <new>

#include "video/platform/MvxTickClock.h"
#include "video/platform/MvxTrace.h"

namespace {

// Milliseconds between two trims of the pool, and below it the idle time a pooled sample may
// reach. Trims happen when samples come back, so with both at 10000 a sample pooled at time 1
// survives a trim at 10000 (idle 9999) and goes in the next one at 20000 (idle 19999).
const uint32_t kDefaultReduceInterval = 10000;
const uint32_t kDefaultExpiredInterval = 10000;

} // namespace

// A new sample has no buffer and a count of 0; CMvxVideoSampleAllocator::GetSample sets the count
// to 1 and then calls Reset to get the memory.
CMvxVideoSample::CMvxVideoSample(size_t ulAlignment, CMvxVideoSampleAllocator* pAllocator)
    : CMvxHeapMem(ulAlignment),
      m_pDataPointer(nullptr),
      m_ulDataLength(0),
      m_format(),
      m_uRef(0),
      m_pNext(nullptr),
      m_pAllocator(pAllocator),
      m_dwFreeTimestamp(0)
{
}

uint32_t CMvxVideoSample::AddRef()
{
    uint32_t count;
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_lock);
        count = ++m_uRef;
    }
    return count;
}

uint32_t CMvxVideoSample::Release()
{
    // The result is kept in a local because another thread may change m_uRef as soon as the lock
    // is dropped.
    uint32_t count;
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_lock);
        count = --m_uRef;
        if (count == 0)
            m_uRef = 1;
    }
    if (count != 0)
        return count;
    // The sample's lock is dropped first so that it and the pool's are never
    // held together.
    m_pAllocator->ReleaseSample(this);
    // A literal 0, since the sample is in the pool by now and another thread may already have
    // taken it out; no member may be touched after ReleaseSample.
    return 0;
}

uint32_t CMvxVideoSample::QueryInterface(const KBIID& iid, void** ppvObject)
{
    if (!ppvObject)
        return static_cast<uint32_t>(MVX_E_POINTER);
    if (KbIsEqualIID(iid, MVXIID_IMvxVideoSample) || KbIsEqualIID(iid, KBIID_IKbUnknown))
        return GetInterface(static_cast<IMvxVideoSample*>(this), ppvObject);
    *ppvObject = nullptr;
    return static_cast<uint32_t>(MVX_E_NOINTERFACE);
}

uint32_t CMvxVideoSample::GetSize(uint32_t* pulSize)
{
    // The base class call below is qualified because this class's own GetSize hides it.
    if (!pulSize)
        return static_cast<uint32_t>(MVX_E_INVALIDARG);
    *pulSize = static_cast<uint32_t>(CMvxHeapMem::GetSize());
    return MVX_S_OK;
}

uint32_t CMvxVideoSample::GetPointer(unsigned char** ppBuffer)
{
    if (!ppBuffer)
        return static_cast<uint32_t>(MVX_E_INVALIDARG);
    *ppBuffer = static_cast<unsigned char*>(CMvxHeapMem::GetPointer());
    return MVX_S_OK;
}

uint32_t CMvxVideoSample::GetDataPointer(unsigned char** ppBuffer)
{
    if (!ppBuffer)
        return static_cast<uint32_t>(MVX_E_INVALIDARG);
    *ppBuffer = m_pDataPointer;
    return MVX_S_OK;
}

uint32_t CMvxVideoSample::GetDataLength(uint32_t* pulDataLength)
{
    if (!pulDataLength)
        return static_cast<uint32_t>(MVX_E_INVALIDARG);
    *pulDataLength = m_ulDataLength;
    return MVX_S_OK;
}

uint32_t CMvxVideoSample::GetVideoFormat(MvxVideoFormat* pFormat)
{
    if (!pFormat)
        return static_cast<uint32_t>(MVX_E_INVALIDARG);
    *pFormat = m_format;
    return MVX_S_OK;
}

uint32_t CMvxVideoSample::SetDataPointer(unsigned char* pBuffer)
{
    unsigned char* pStart = static_cast<unsigned char*>(CMvxHeapMem::GetPointer());
    // A sample without a buffer refuses every pointer. The end itself is allowed, which lets an
    // empty window sit behind the last byte.
    if (!pBuffer || !pStart || pBuffer < pStart || pBuffer > pStart + CMvxHeapMem::GetSize())
        return static_cast<uint32_t>(MVX_E_INVALIDARG);
    m_pDataPointer = pBuffer;
    return MVX_S_OK;
}

uint32_t CMvxVideoSample::SetDataLength(uint32_t ulDataLength)
{
    // The limit is the whole buffer, wherever the data pointer stands, so a caller that moves the
    // start forward by 12 bytes also shortens the length by 12 itself.
    if (ulDataLength > CMvxHeapMem::GetSize())
        return static_cast<uint32_t>(MVX_E_FAIL);
    m_ulDataLength = ulDataLength;
    return MVX_S_OK;
}

uint32_t CMvxVideoSample::SetVideoFormat(MvxVideoFormat* pFormat)
{
    if (!pFormat)
        return static_cast<uint32_t>(MVX_E_INVALIDARG);
    m_format = *pFormat;
    return MVX_S_OK;
}

bool CMvxVideoSample::Reset(uint32_t ulSize)
{
    // The window is cleared before reallocating, so a failure cannot leave it pointing into a
    // block that is gone.
    m_pDataPointer = nullptr;
    m_ulDataLength = 0;
    if (!Reallocate(ulSize))
        return false;
    // Read again after Reallocate, because the block may have moved.
    m_pDataPointer = static_cast<unsigned char*>(CMvxHeapMem::GetPointer());
    m_ulDataLength = ulSize;
    return true;
}

CMvxVideoSampleAllocator::CMvxVideoSampleAllocator(uint32_t ulAlignment, DWORD dwReduceInterval,
                                                   DWORD dwExpiredInterval)
    : m_ulAlignment(ulAlignment),
      m_dwExpiredInterval(dwExpiredInterval),
      m_dwReduceInterval(dwReduceInterval),
      m_dwLastReduceTimestamp(0),
      m_pfnClock(mvx_tick_clock_ms)
{
    // Runs after the initialisers because SetClock tests both intervals; it starts the first
    // reduce interval at the current time instead of at 0.
    SetClock(nullptr);
}

void CMvxVideoSampleAllocator::SetClock(MvxSampleClock pfnClock)
{
    m_pfnClock = pfnClock ? pfnClock : mvx_tick_clock_ms;
    if (m_dwReduceInterval != 0 && m_dwExpiredInterval != 0)
        m_dwLastReduceTimestamp = GetTimestamp();
}

CMvxVideoSampleAllocator::~CMvxVideoSampleAllocator()
{
    // Destroys pooled samples alone. Those still handed out keep a plain pointer to this allocator
    // and use it in their last Release.
    Free();
}

uint32_t CMvxVideoSampleAllocator::QueryInterface(const KBIID& iid, void** ppvObject)
{
    if (ppvObject && KbIsEqualIID(iid, MVXIID_IMvxVideoSampleAllocator))
        return GetInterface(static_cast<IMvxVideoSampleAllocator*>(this), ppvObject);
    return CKbUnknown::QueryInterface(iid, ppvObject);
}

uint32_t CMvxVideoSampleAllocator::GetSample(uint32_t ulBufferSize, IMvxVideoSample** ppSample)
{
    MVX_ASSERTE_RETURN(ppSample, static_cast<uint32_t>(MVX_E_INVALIDARG));
    // The reference that the other GetSample set up passes to the caller, so none is added here.
    // On failure *ppSample is left untouched.
    CMvxVideoSample* pSample = GetSample(ulBufferSize);
    if (!pSample)
        return static_cast<uint32_t>(MVX_E_OUTOFMEMORY);
    *ppSample = pSample;
    return MVX_S_OK;
}

// Takes a pooled sample or creates one, then sizes it with Reset. The pool's lock is held just for
// the search, so memory is allocated without blocking other threads' releases. A reused sample
// still carries its previous user's format.
CMvxVideoSample* CMvxVideoSampleAllocator::GetSample(uint32_t ulSize)
{
    CMvxVideoSample* pSample = GetFreeSample_MostSharing(ulSize);
    if (!pSample) {
        pSample = new (std::nothrow) CMvxVideoSample(m_ulAlignment, this);
        if (!pSample)
            return nullptr;
    }
    {
        // The count must be 1 before Reset, since the failure path below relies on Release
        // reaching 0 to put the sample into the pool.
        CMvxMutexGuardT<CMvxMutex> guard(pSample->m_lock);
        pSample->m_uRef = 1;
    }
    if (!pSample->Reset(ulSize)) {
        // The failed reallocation left an empty block; the sample goes back
        // to the pool as it is.
        pSample->Release();
        return nullptr;
    }
    return pSample;
}

// An estimate of 0 is an exact fit and ends the search, a positive one is spare room, a negative
// one means too small. Estimates of -200, 500 and 200 choose the 200; -200 and -400 choose the
// -400, the smallest buffer, which Reset then has to enlarge.
CMvxVideoSample* CMvxVideoSampleAllocator::GetFreeSample_MostSharing(uint32_t ulSize)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lck);
    const int32_t nCount = m_lFree.GetCount();
    CMvxVideoSample* pCandidate = nullptr;
    int64_t candidateEstimate = 0;
    CMvxVideoSample* pMinimum = nullptr;
    int64_t minimumEstimate = 0;
    CMvxVideoSample* pExact = nullptr;
    int32_t nVisited = 0;
    CMvxVideoSample* pSample = m_lFree.Head();
    for (; pSample; pSample = *NextSample(pSample)) {
        // Bounds the walk by the count, so a damaged or circular list cannot loop forever.
        if (nVisited >= nCount)
            break;
        ++nVisited;
        int64_t estimate = pSample->Estimate(ulSize);
        if (estimate == 0) {
            pExact = pSample;
            break;
        }
        if (estimate > 0 && (!pCandidate || estimate < candidateEstimate)) {
            pCandidate = pSample;
            candidateEstimate = estimate;
        }
        if (!pMinimum || estimate < minimumEstimate) {
            pMinimum = pSample;
            minimumEstimate = estimate;
        }
    }
    // After the loop pSample is null if the list ended normally; non-null without an exact fit
    // means the count stopped the walk.
    if (!pExact && pSample) {
        // The list holds more samples than its count says: choose among the
        // counted ones and say what the list looked like.
        MVX_WARNING_TRACE("CMvxVideoSampleAllocator::GetFreeSample_MostSharing Loop count is over list count, ulSize = "
                          << ulSize << ", listCount = " << nCount << ", pSample = " << static_cast<void*>(pSample)
                          << ", listHead = " << static_cast<void*>(m_lFree.Head()));
        TraceListInfo(nVisited, pSample);
    }
    CMvxVideoSample* pChosen = pExact ? pExact : (pCandidate ? pCandidate : pMinimum);
    if (pChosen)
        m_lFree.Remove(pChosen);
    return pChosen;
}

// Walks the list without locking, so the caller must hold m_lck, as GetFreeSample_MostSharing
// does.
void CMvxVideoSampleAllocator::TraceListInfo(int32_t nVisited, CMvxVideoSample* pOver)
{
    if (CMvxTrace::instance()->GetTraceLevel() < MVX_TRACE_LEVEL_WARNING)
        return;
    char szLine[MVX_MAX_TRACE_LEN];
    CTextFormator line(szLine, sizeof(szLine));
    line << "MVX Warning: " << "CMvxVideoSampleAllocator::GetFreeSample_MostSharing List info: ";
    CMvxVideoSample* pItem = m_lFree.Head();
    for (int32_t i = 1; i <= nVisited && pItem; ++i, pItem = *NextSample(pItem))
        line << "Sample" << i << "[" << static_cast<void*>(pItem) << "] -> ";
    line << "OverSample[" << static_cast<void*>(pOver) << "]";
    CMvxTrace::instance()->trace_string(MVX_TRACE_LEVEL_WARNING, static_cast<char*>(line));
}

void CMvxVideoSampleAllocator::ReleaseSample(CMvxVideoSample* pSample)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lck);
    if (m_dwReduceInterval != 0 && m_dwExpiredInterval != 0) {
        DWORD dwNow = GetTimestamp();
        // Trimming comes before the sample is stamped and linked, so the returning sample, whose
        // stamp is still old, cannot be freed by it.
        ReduceFreeList(dwNow);
        pSample->m_dwFreeTimestamp = dwNow;
    }
    // Adding the head a second time would corrupt the links, so this case is traced and dropped.
    if (m_lFree.Head() == pSample) {
        MVX_WARNING_TRACE("CMvxVideoSampleAllocator::CMvxVideoSampleList::Add Sample is added repeatedly, pSample = "
                          << static_cast<void*>(pSample) << ", listHead = " << static_cast<void*>(m_lFree.Head()));
        return;
    }
    m_lFree.Add(pSample);
}

void CMvxVideoSampleAllocator::ReduceFreeList(DWORD dwTimestamp)
{
    // ReleaseSample already holds m_lck when it calls this, so the mutex has to allow the same
    // thread to lock it again.
    CMvxMutexGuardT<CMvxMutex> guard(m_lck);
    // Unsigned subtraction keeps the elapsed time right when the clock wraps: from 0xFFFFF000 to
    // 0x00001800 gives 0x2800, or 10240 ms.
    if (static_cast<DWORD>(dwTimestamp - m_dwLastReduceTimestamp) < m_dwReduceInterval)
        return;
    m_dwLastReduceTimestamp = dwTimestamp;

    const int32_t nCount = m_lFree.GetCount();
    int32_t nVisited = 0;
    CMvxVideoSample* pSample = m_lFree.Head();
    while (pSample) {
        if (nVisited >= nCount) {
            MVX_WARNING_TRACE("CMvxVideoSampleAllocator::ReduceFreeList Loop count is over list count, dwTimestamp = "
                              << dwTimestamp << ", listCount = " << nCount << ", pSample = "
                              << static_cast<void*>(pSample) << ", listHead = " << static_cast<void*>(m_lFree.Head())
                              << ", restCount = " << m_lFree.GetCount());
            break;
        }
        ++nVisited;
        // The successor is read first because the sample may be deleted below.
        CMvxVideoSample* pNext = *NextSample(pSample);
        // Strictly greater: a sample idle for exactly the expiry stays until a later trim.
        if (static_cast<DWORD>(dwTimestamp - pSample->m_dwFreeTimestamp) > m_dwExpiredInterval) {
            m_lFree.Remove(pSample);
            delete pSample;
        }
        pSample = pNext;
    }
}

DWORD CMvxVideoSampleAllocator::GetTimestamp() const
{
    return m_pfnClock();
}

void CMvxVideoSampleAllocator::Free()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lck);
    while (CMvxVideoSample* pSample = m_lFree.RemoveHead())
        delete pSample;
}

int32_t CMvxVideoSampleAllocator::GetFreeCount()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lck);
    return m_lFree.GetCount();
}

uint32_t CreateVideoSampleAllocator(uint32_t ulAlignment, IMvxVideoSampleAllocator** ppVideoSampleAllocator)
{
    if (!ppVideoSampleAllocator)
        return static_cast<uint32_t>(MVX_E_INVALIDARG);
    CMvxVideoSampleAllocator* pAllocator =
        new (std::nothrow) CMvxVideoSampleAllocator(ulAlignment, kDefaultReduceInterval, kDefaultExpiredInterval);
    if (!pAllocator)
        return static_cast<uint32_t>(MVX_E_OUTOFMEMORY);
    // This is the reference the caller receives and must release.
    pAllocator->AddRef();
    *ppVideoSampleAllocator = pAllocator;
    return MVX_S_OK;
}
