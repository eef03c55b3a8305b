// The sharing and document modules' timer primitives, free of any document:
// the millisecond tick they read (a test may put its own clock), the sinks
// of polled timers and their records, the one-shot time-out its owner
// polls, and the growable containers under them.
#pragma once

#include <cstdint>
#include <climits>

#include "docshare/common/pdcommon/PDDef.h"

class IXAsTimerSink {
public:
    virtual void OnTimerTick(DWORD id) = 0;

protected:
    ~IXAsTimerSink() = default;
};

struct tagXAsTimerRec {
    uint32_t dwLastTick;
    uint32_t dwTime;
    uint32_t dwId;
    IXAsTimerSink* pSink;
};

// A growable byte buffer.
class CXhDynamicMemory {
public:
    CXhDynamicMemory() = default;
    ~CXhDynamicMemory();
    CXhDynamicMemory(const CXhDynamicMemory&) = delete;
    CXhDynamicMemory& operator=(const CXhDynamicMemory&) = delete;

    // The new size; 0 and the old buffer kept when the allocation fails.
    int32_t Realloc(int32_t lSize);

    int32_t m_lSize = 0;
    uint8_t* m_lpBuffer = nullptr;
};

// Elements of T in a buffer that grows by Step elements and shrinks only
// through RemoveAll. T is copied bytewise (records and pointers).
template <typename T, int Step>
class CXhArray {
public:
    int GetCount() const { return m_nItem; }
    int GetCapacity() const { return int(m_Mem.m_lSize / int32_t(sizeof(T))); }
    T* GetData() { return reinterpret_cast<T*>(m_Mem.m_lpBuffer); }
    const T* GetData() const { return reinterpret_cast<const T*>(m_Mem.m_lpBuffer); }
    // Element i; callers keep i below the count.
    T& operator[](int i) { return GetData()[i]; }
    const T& operator[](int i) const { return GetData()[i]; }

    // n when n elements fit, else the capacity grown to n rounded up to a
    // multiple of Step (contents kept); 0 when memory is short or n is not
    // a size the buffer can take.
    int SafeGrow(int n)
    {
        if (n <= GetCapacity())
            return n;
        const int64_t elements = (int64_t(n) + Step - 1) / Step * Step;
        const int64_t bytes = elements * int64_t(sizeof(T));
        if (bytes > INT32_MAX)
            return 0;
        if (m_Mem.Realloc(int32_t(bytes)) == 0)
            return 0;
        return int(elements);
    }

    // False when the buffer cannot grow.
    bool Add(const T& item)
    {
        if (SafeGrow(m_nItem + 1) == 0)
            return false;
        GetData()[m_nItem++] = item;
        return true;
    }

    // Appends n elements; the new count, or the old one when nothing was
    // appended (no elements, none given, or no room).
    int Add(const T* items, int n)
    {
        if (!items || n <= 0 || n > INT32_MAX - m_nItem || SafeGrow(m_nItem + n) == 0)
            return m_nItem;
        for (int k = 0; k < n; ++k)
            GetData()[m_nItem + k] = items[k];
        m_nItem += n;
        return m_nItem;
    }

    // Removes n elements from index on and closes the gap; the new count, or
    // 0 (and nothing changed) when they run past the count.
    int RemoveAt(int index, int n = 1)
    {
        if (index < 0 || n < 0 || int64_t(index) + n > m_nItem)
            return 0;
        T* p = GetData();
        for (int k = index; k + n < m_nItem; ++k)
            p[k] = p[k + n];
        m_nItem -= n;
        return m_nItem;
    }

    // Removes the last element equal to value; its index, or -1.
    int Remove(const T& value)
    {
        for (int i = m_nItem - 1; i >= 0; --i)
            if (GetData()[i] == value) {
                RemoveAt(i);
                return i;
            }
        return -1;
    }

    void RemoveAll()
    {
        m_Mem.Realloc(0);
        m_nItem = 0;
    }

    int m_nItem = 0;
    CXhDynamicMemory m_Mem;
};

// The pointer array of the sharing host's lists.
typedef CXhArray<void*, 16> CXhPtrList;

// The millisecond tick the timers read; tests put a clock of their own.
typedef uint32_t (*PFN_XAS_TICK)();
void XAsSetTickSource(PFN_XAS_TICK pfnTick);
uint32_t XAsGetTick();

class CXAsTimeOut;

class IXAsTimeOutHandler {
public:
    virtual void TimeOutHandler(CXAsTimeOut* pTimeOut) = 0;

protected:
    ~IXAsTimeOutHandler() = default;
};

class CXAsTimeOut {
public:
    explicit CXAsTimeOut(unsigned long id) : m_ID(uint32_t(id)) {}

    // Arms; an armed time-out takes the new arming only when it ends earlier.
    void SetTimeOut(IXAsTimeOutHandler* pHandler, unsigned long dwTimeOut);
    void UpdateTimeOut(IXAsTimeOutHandler* pHandler, unsigned long dwTimeOut);
    void CancelTimeOut() { m_pHandler = nullptr; }
    // Fires once when more than the time-out has passed; the time-out is
    // disarmed before the handler runs, so the handler may arm it again.
    void Tick();
    bool IsArmed() const { return m_pHandler != nullptr; }

    uint32_t m_ID;
    uint32_t m_dwStartTime = 0;
    uint32_t m_dwTimeOut = 0;
    IXAsTimeOutHandler* m_pHandler = nullptr;
};
