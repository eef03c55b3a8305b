// The module's polled timers: one list of timers polled from the framework's
// periodic tick (requested by the first timer object, released by the last),
// the one-shot time-out its owners poll, and the containers under them.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

class IXAsTimerSink {
public:
    virtual void OnTimerTick(unsigned long id) = 0;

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

// Records of T in a buffer that grows by Step records.
template <typename T, int Step>
class CXhArray {
public:
    int GetCount() const { return m_nItem; }
    int GetCapacity() const { return int(m_Mem.m_lSize / int32_t(sizeof(T))); }
    T* GetData() { return reinterpret_cast<T*>(m_Mem.m_lpBuffer); }
    T& operator[](int i) { return GetData()[i]; }

    // False when the buffer cannot grow.
    bool Add(const T& item)
    {
        if (GetCapacity() < m_nItem + 1) {
            const int records = (m_nItem + 1 + Step - 1) / Step * Step;
            if (m_Mem.Realloc(int32_t(records * int(sizeof(T)))) == 0)
                return false;
        }
        GetData()[m_nItem++] = item;
        return true;
    }

    void RemoveAt(int i)
    {
        T* p = GetData();
        for (int k = i; k + 1 < m_nItem; ++k)
            p[k] = p[k + 1];
        --m_nItem;
    }

    int m_nItem = 0;
    CXhDynamicMemory m_Mem;
};

// The millisecond tick the timers read; tests put a clock of their own.
typedef uint32_t (*PFN_XAS_TICK)();
void XAsSetTickSource(PFN_XAS_TICK pfnTick);
uint32_t XAsGetTick();

class CXPDTimer {
public:
    explicit CXPDTimer(Display* dpy);
    ~CXPDTimer();
    CXPDTimer(const CXPDTimer&) = delete;
    CXPDTimer& operator=(const CXPDTimer&) = delete;

    int SetTimer(unsigned long dwId, unsigned long dwTime, IXAsTimerSink* pSink);
    int StopTimer(unsigned long dwId);
    int GetCount() const;

    // Fires the due timers; returns the number of records.
    static int TimerTick();
    static int TimerProc() { return TimerTick(); }

    static CXhArray<tagXAsTimerRec, 4> s_sinkList;
    static int32_t s_nInstCounter;
};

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
