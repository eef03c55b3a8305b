// Aligned memory blocks of the video engine.
#include "video/platform/MvxMem.h"

#include <cstdlib>

// Obtains storage with room to spare and hands out an aligned pointer inside it. CMvxAlignedMem
// sizes the request and leaves obtaining and releasing to the subclass; m_preal keeps the pointer
// DoFree() needs, while m_p is the aligned start. Reallocate() reaches Allocate() only when
// Estimate() is negative, and Allocate() frees the old block first.
size_t GetAlignedSize(size_t size, size_t align)
{
    if (align < 2)
        return size;
    return (size + align - 1) / align * align;
}

void* CorrectAlignedMemPointer(void* p, size_t align)
{
    if (align < 2)
        return p;
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    uintptr_t misalignment = address % align;
    if (misalignment == 0)
        return p;
    // Address 0x1009 with align 16 is 9 past a multiple, so it moves up 7 to 0x1010.
    return static_cast<char*>(p) + (align - misalignment);
}

CMvxAlignedMem::CMvxAlignedMem(size_t alignment) : m_allocsize(0), m_alignment(alignment), m_preal(nullptr) {}

CMvxAlignedMem::~CMvxAlignedMem()
{
    Free();
}

size_t CMvxAlignedMem::GetWantedSize(size_t size) const
{
    if (m_alignment < 2)
        return size;
    // Rounding up adds at most alignment - 1, the extra block one alignment.
    size_t padded = 0;
    if (__builtin_add_overflow(size, m_alignment - 1, &padded) ||
        __builtin_add_overflow(padded, m_alignment, &padded))
        return SIZE_MAX;
    // Size 100 with alignment 16 gives 112 + 16 = 128; the start moves up at most 15, leaving 113
    // bytes.
    return GetAlignedSize(size, m_alignment) + m_alignment;
}

int64_t CMvxAlignedMem::Estimate(size_t size) const
{
    size_t wanted = GetWantedSize(size);
    if (m_allocsize >= wanted)
        return static_cast<int64_t>(m_allocsize - wanted);
    size_t shortfall = wanted - m_allocsize;
    return shortfall > static_cast<size_t>(INT64_MAX) ? INT64_MIN : -static_cast<int64_t>(shortfall);
}

void CMvxAlignedMem::CorrectMemPointer()
{
    m_p = CorrectAlignedMemPointer(m_preal, m_alignment);
}

bool CMvxAlignedMem::Allocate(size_t size)
{
    Free();
    size_t wanted = GetWantedSize(size);
    // The old block is already gone here, so a refused size leaves the object empty.
    if (wanted == SIZE_MAX)
        return false;
    size_t allocated = 0;
    void* p = DoAllocate(wanted, allocated);
    if (!p)
        return false;
    m_preal = p;
    m_allocsize = allocated;
    m_size = size;
    CorrectMemPointer();
    PrepareMemChecking();
    return true;
}

bool CMvxAlignedMem::Reallocate(size_t size)
{
    if (Estimate(size) >= 0) {
        // m_allocsize stays as it is, so a block that shrinks can grow back without a new
        // allocation.
        m_size = size;
        CorrectMemPointer();
        PrepareMemChecking();
        return true;
    }
    return Allocate(size);
}

void CMvxAlignedMem::Free()
{
    Check();
    if (m_preal)
        DoFree(m_preal);
    m_preal = nullptr;
    m_allocsize = 0;
    m_p = nullptr;
    m_size = 0;
}

CMvxHeapMem::~CMvxHeapMem()
{
    // This leaves m_preal null, so the Free() in the base destructor does not call DoFree(), which
    // is pure virtual by then.
    Free();
}

void* CMvxHeapMem::DoAllocate(size_t wanted, size_t& allocated)
{
    allocated = 0;
    void* p = malloc(wanted);
    if (p)
        allocated = wanted;
    return p;
}

void CMvxHeapMem::DoFree(void* p)
{
    free(p);
}
