// Video samples: reference-counted, aligned picture buffers with a data
// window and a format, and the allocator that pools them. A sample whose last
// reference goes returns to its allocator; pooled buffers are reused by best
// fit and freed after they have stayed idle for a while.
#pragma once

#include "video/platform/KbUnknown.h"
#include "video/platform/MvxMem.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxSampleList.h"
#include "video/platform/MvxVideoFormat.h"

// 74FA6D67-4C8A-403D-95B3-E24C9991F0FE
inline constexpr KBIID MVXIID_IMvxVideoSample =
    {0x74FA6D67, 0x4C8A, 0x403D, {0x95, 0xB3, 0xE2, 0x4C, 0x99, 0x91, 0xF0, 0xFE}};

// Slot order after the root's three is part of the contract.
class IMvxVideoSample : public IKbUnknown
{
public:
    // Size of the buffer as last requested (not the data length).
    virtual uint32_t GetSize(uint32_t* pulSize) = 0;
    // Aligned start of the buffer.
    virtual uint32_t GetPointer(unsigned char** ppBuffer) = 0;
    virtual uint32_t GetDataPointer(unsigned char** ppBuffer) = 0;
    virtual uint32_t GetDataLength(uint32_t* pulDataLength) = 0;
    virtual uint32_t GetVideoFormat(MvxVideoFormat* pFormat) = 0;
    // MVX_E_INVALIDARG unless the pointer lies within the buffer (its end
    // included); the data length is left as it is.
    virtual uint32_t SetDataPointer(unsigned char* pBuffer) = 0;
    // MVX_E_FAIL for more than GetSize.
    virtual uint32_t SetDataLength(uint32_t ulDataLength) = 0;
    virtual uint32_t SetVideoFormat(MvxVideoFormat* pFormat) = 0;

protected:
    ~IMvxVideoSample() = default;
};

// 2DE0FAB1-0BE8-4021-B1E0-132CDAF18E1D
inline constexpr KBIID MVXIID_IMvxVideoSampleAllocator =
    {0x2DE0FAB1, 0x0BE8, 0x4021, {0xB1, 0xE0, 0x13, 0x2C, 0xDA, 0xF1, 0x8E, 0x1D}};

class IMvxVideoSampleAllocator : public IKbUnknown
{
public:
    // A sample holding one reference for the caller, its data window the
    // first ulBufferSize bytes of its buffer; MVX_E_OUTOFMEMORY when none can
    // be had. ppSample must not be null.
    virtual uint32_t GetSample(uint32_t ulBufferSize, IMvxVideoSample** ppSample) = 0;

protected:
    ~IMvxVideoSampleAllocator() = default;
};

// The allocator's clock in milliseconds (the engine's tick clock; tests set
// their own).
typedef DWORD (*MvxSampleClock)();

class CMvxVideoSampleAllocator;

class CMvxVideoSample : public CMvxHeapMem, public IMvxVideoSample
{
public:
    CMvxVideoSample(size_t ulAlignment, CMvxVideoSampleAllocator* pAllocator);
    ~CMvxVideoSample() override = default;

    CMvxVideoSample(const CMvxVideoSample&) = delete;
    CMvxVideoSample& operator=(const CMvxVideoSample&) = delete;

    // The count as read after the lock is dropped; the Release that reaches 0
    // sets it back to 1, hands the sample to its allocator and returns 0.
    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t QueryInterface(const KBIID& iid, void** ppvObject) override;

    uint32_t GetSize(uint32_t* pulSize) override;
    uint32_t GetPointer(unsigned char** ppBuffer) override;
    uint32_t GetDataPointer(unsigned char** ppBuffer) override;
    uint32_t GetDataLength(uint32_t* pulDataLength) override;
    uint32_t GetVideoFormat(MvxVideoFormat* pFormat) override;
    uint32_t SetDataPointer(unsigned char* pBuffer) override;
    uint32_t SetDataLength(uint32_t ulDataLength) override;
    uint32_t SetVideoFormat(MvxVideoFormat* pFormat) override;

    // Makes the buffer hold ulSize bytes and the data window cover them; the
    // format stays. False (and an empty buffer) when no memory can be had.
    bool Reset(uint32_t ulSize);

    static CMvxVideoSample** NextOf(CMvxVideoSample* pSample) { return &pSample->m_pNext; }

private:
    friend class CMvxVideoSampleAllocator;

    unsigned char* m_pDataPointer;
    uint32_t m_ulDataLength;
    MvxVideoFormat m_format;
    uint32_t m_uRef;
    CMvxMutex m_lock;
    CMvxVideoSample* m_pNext;
    CMvxVideoSampleAllocator* m_pAllocator;
    DWORD m_dwFreeTimestamp;
};

// Must outlive every sample it handed out.
class CMvxVideoSampleAllocator : public CKbUnknown, public IMvxVideoSampleAllocator
{
public:
    typedef CMvxSampleListT<CMvxVideoSample> CMvxVideoSampleList;

    // Reduction of the free list is off when either interval is 0.
    CMvxVideoSampleAllocator(uint32_t ulAlignment, DWORD dwReduceInterval, DWORD dwExpiredInterval);
    ~CMvxVideoSampleAllocator() override;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppvObject) override;

    uint32_t GetSample(uint32_t ulBufferSize, IMvxVideoSample** ppSample) override;

    // A sample with one reference, or null when no memory can be had.
    CMvxVideoSample* GetSample(uint32_t ulSize);
    void ReleaseSample(CMvxVideoSample* pSample);
    // Frees the pooled samples idle for longer than the expiry, at most once
    // per reduce interval.
    void ReduceFreeList(DWORD dwTimestamp);
    DWORD GetTimestamp() const;
    // Unlinks the pooled sample whose buffer fits ulSize with the least spare,
    // or the smallest one when none fits; null for an empty pool.
    CMvxVideoSample* GetFreeSample_MostSharing(uint32_t ulSize);
    // Destroys every pooled sample.
    void Free();
    static CMvxVideoSample** NextSample(CMvxVideoSample* pSample) { return CMvxVideoSample::NextOf(pSample); }

private:
    friend struct CMvxVideoSampleAllocatorTestPeer;

    // Number of samples waiting in the pool.
    int32_t GetFreeCount();
    // Replaces the clock (null: the engine's tick clock); the reduce
    // interval then starts again at its time.
    void SetClock(MvxSampleClock pfnClock);

    // The second warning of a list longer than its count: the samples
    // visited, then the one beyond the count.
    void TraceListInfo(int32_t nVisited, CMvxVideoSample* pOver);

    uint32_t m_ulAlignment;
    CMvxVideoSampleList m_lFree;
    CMvxMutex m_lck;
    DWORD m_dwExpiredInterval;
    DWORD m_dwReduceInterval;
    DWORD m_dwLastReduceTimestamp;
    MvxSampleClock m_pfnClock;
};

// An allocator with reduce interval and expiry of 10000 ms; the caller holds
// the one reference. MVX_E_INVALIDARG for a null out pointer.
uint32_t CreateVideoSampleAllocator(uint32_t ulAlignment, IMvxVideoSampleAllocator** ppVideoSampleAllocator);
