// Storage kept for reuse, so that the audio paths that run every 10 ms stop
// taking memory from the heap once they have warmed up: a free list of
// equal-sized pieces, and a container allocator over one.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>

class CTrvAeFreeList
{
public:
    // Keeps at most dwMaxKept freed pieces; the piece size is that of the
    // first request, and requests of other sizes go to the heap.
    explicit CTrvAeFreeList(size_t dwMaxKept);
    ~CTrvAeFreeList();

    void* Alloc(size_t dwSize);
    void Free(void* p, size_t dwSize);

    size_t GetKeptCount();

    CTrvAeFreeList(const CTrvAeFreeList&) = delete;
    CTrvAeFreeList& operator=(const CTrvAeFreeList&) = delete;

private:
    struct Node
    {
        Node* pNext;
    };

    std::mutex m_mutex;
    Node* m_pHead = nullptr;
    size_t m_dwSize = 0;
    size_t m_dwKept = 0;
    const size_t m_dwMaxKept;
};

// Allocator of a node-based container over a free list the container's owner
// keeps (and that outlives the container).
template <class T>
class CTrvAeNodeAllocator
{
public:
    typedef T value_type;

    explicit CTrvAeNodeAllocator(CTrvAeFreeList* pList) noexcept : m_pList(pList) {}
    template <class U>
    CTrvAeNodeAllocator(const CTrvAeNodeAllocator<U>& other) noexcept : m_pList(other.m_pList)
    {
    }

    T* allocate(size_t n)
    {
        if (n == 1)
            return static_cast<T*>(m_pList->Alloc(sizeof(T)));
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* p, size_t n) noexcept
    {
        if (n == 1)
            m_pList->Free(p, sizeof(T));
        else
            ::operator delete(p);
    }

    template <class U>
    bool operator==(const CTrvAeNodeAllocator<U>& other) const noexcept
    {
        return m_pList == other.m_pList;
    }
    template <class U>
    bool operator!=(const CTrvAeNodeAllocator<U>& other) const noexcept
    {
        return m_pList != other.m_pList;
    }

private:
    template <class U>
    friend class CTrvAeNodeAllocator;

    CTrvAeFreeList* m_pList;
};
