// Media samples: reference-counted byte buffers for the pieces of received
// encoded frames, drawn from a last-in first-out pool that keeps every buffer
// it ever handed out until the pool itself goes.
#pragma once

#include <memory>

#include "video/platform/MvxMem.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxSampleList.h"

class CMvxSampleAllocator;

class CMvxSample
{
public:
    explicit CMvxSample(CMvxSampleAllocator* pAllocator);
    virtual ~CMvxSample();

    CMvxSample(const CMvxSample&) = delete;
    CMvxSample& operator=(const CMvxSample&) = delete;

    // Both return the count as it stands after the change; the Release that
    // reaches 0 returns the sample to its pool (count back at 1) and gives 0.
    int32_t AddRef();
    int32_t Release();

    // Makes the block hold dwSize bytes, keeping the allocation when it is
    // big enough; the data window then covers the whole request.
    bool Resize(DWORD dwSize);

    DWORD GetSize() const { return m_dwDataLength; }
    unsigned char* GetPointer() const { return m_pDataPointer; }
    // The new start must lie within the block (its end included).
    bool SetPointer(unsigned char* pBuffer);
    // At most the block's size; 0 only when the sample has no block yet.
    bool SetSize(DWORD dwSize);

    static CMvxSample** NextOf(CMvxSample* pSample) { return &pSample->m_pNext; }

private:
    friend class CMvxSampleAllocator;

    unsigned char* m_pDataPointer;
    DWORD m_dwDataLength;
    int32_t m_uRef;
    std::unique_ptr<CMvxHeapMem> m_pMem;
    CMvxSample* m_pNext;
    CMvxSampleAllocator* m_pAllocator;
    CMvxMutex m_lock;
};

// The pool must outlive the samples it handed out.
class CMvxSampleAllocator
{
public:
    typedef CMvxSampleListT<CMvxSample> CMvxSampleList;

    CMvxSampleAllocator() = default;
    ~CMvxSampleAllocator();

    CMvxSampleAllocator(const CMvxSampleAllocator&) = delete;
    CMvxSampleAllocator& operator=(const CMvxSampleAllocator&) = delete;

    // A sample with one reference and dwSize bytes of data, the most recently
    // returned one when the pool has any; null when no memory can be had.
    CMvxSample* GetSample(DWORD dwSize);
    void ReleaseSample(CMvxSample* pSample);
    // Destroys every pooled sample.
    void Free();

    static CMvxSample** NextSample(CMvxSample* pSample) { return CMvxSample::NextOf(pSample); }

private:
    friend struct CMvxSampleAllocatorTestPeer;

    // Number of samples waiting in the pool.
    int32_t GetFreeCount();

    CMvxSampleList m_lFree;
    CMvxMutex m_lck;
};
