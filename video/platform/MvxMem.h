// Aligned memory blocks for video frames and working buffers. A block keeps
// the storage it obtained and reuses it when a later size still fits.
#pragma once

#include "video/platform/MvxDef.h"

// Size rounded up to a multiple of align (size itself when align is below 2).
// The caller keeps size far enough below SIZE_MAX for the rounding to fit.
MVX_EXPORT size_t GetAlignedSize(size_t size, size_t align);
// p moved up to the next multiple of align (p itself when already aligned or
// when align is below 2).
MVX_EXPORT void* CorrectAlignedMemPointer(void* p, size_t align);

class MVX_EXPORT CMvxMem
{
public:
    CMvxMem() : m_p(nullptr), m_size(0) {}

    virtual bool Reallocate(size_t size) = 0;
    virtual void Free() = 0;
    virtual bool Allocate(size_t size) = 0;
    virtual ~CMvxMem() = default;

    size_t GetSize() const { return m_size; }
    void* GetPointer() const { return m_p; }

protected:
    void* m_p;
    size_t m_size;
};

// A block whose usable start is aligned; the storage policy belongs to a
// subclass (DoAllocate/DoFree).
class MVX_EXPORT CMvxAlignedMem : public CMvxMem
{
public:
    // An alignment of 0 or 1 means none.
    explicit CMvxAlignedMem(size_t alignment);

    // Replaces the storage; false (and an empty block) when none can be had.
    bool Allocate(size_t size) override;
    // Keeps the present storage when it is big enough (contents stay where
    // they were); otherwise allocates anew without copying.
    bool Reallocate(size_t size) override;
    void Free() override;
    ~CMvxAlignedMem() override;

    // Bytes to obtain for a usable size: the size rounded up to the alignment
    // plus one more alignment, so the aligned start still has size bytes
    // behind it. SIZE_MAX when that does not fit in a size_t.
    size_t GetWantedSize(size_t size) const;
    // Obtained minus wanted bytes: not negative when the storage is enough.
    int64_t Estimate(size_t size) const;
    size_t GetAllocatedSize() const { return m_allocsize; }

    // Memory-check hooks; this build checks nothing.
    int Check() const { return 0; }
    void PrepareMemChecking() {}

protected:
    virtual void* DoAllocate(size_t wanted, size_t& allocated) = 0;
    virtual void DoFree(void* p) = 0;

    void CorrectMemPointer();

    size_t m_allocsize;
    size_t m_alignment;
    void* m_preal;
};

// Aligned block on the process heap.
class MVX_EXPORT CMvxHeapMem : public CMvxAlignedMem
{
public:
    explicit CMvxHeapMem(size_t alignment) : CMvxAlignedMem(alignment) {}
    // Gives the storage back here, while DoFree still reaches free().
    ~CMvxHeapMem() override;

protected:
    void* DoAllocate(size_t wanted, size_t& allocated) override;
    void DoFree(void* p) override;
};
