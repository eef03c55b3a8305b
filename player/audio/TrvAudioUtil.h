// Small runtime of the audio playback module: the packet queue with its fill
// gate, the lock family, the module trace and its binding to the optional
// trace library, home directory, text trimming and null-tolerant string and
// memory functions. The tick count is the base library's, and so is the
// loop of the module's sleep.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "base/OXTick.h"

// One queued audio packet. Node (new) and data (new[]), or both in one
// block (TrvAudioNewNode), belong to the queue once added.
struct AUDIO_DATA
{
    uint32_t dwSource;    // RTP synchronisation source; packets are ordered per source
    uint8_t byPayloadType;
    uint32_t dwTimestamp;
    uint16_t wSequence;
    unsigned char* pData;
    uint32_t dwLength;
    uint8_t byLevel;      // speech level 0 to 9
    uint32_t dwDurationUs; // voice the packet holds, µs; 0 when neither its payload nor its timestamps tell
    // RTP clock of a packet timed by the next packet of its source (its
    // payload does not tell its time); 0 for others. Adding that next
    // packet gives it its time.
    uint32_t dwClockHz;
    uint8_t byDataInNode; // pData is the rest of the node's own block
    AUDIO_DATA* pNext;
};

class CTrvAudioLockable
{
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// A plain (not recursive) mutex.
class CTrvAudioCriticalSection : public CTrvAudioLockable
{
public:
    CTrvAudioCriticalSection();
    virtual ~CTrvAudioCriticalSection();
    CTrvAudioCriticalSection(const CTrvAudioCriticalSection&) = delete;
    CTrvAudioCriticalSection& operator=(const CTrvAudioCriticalSection&) = delete;

    void Lock() override;
    void Unlock() override;

private:
    pthread_mutex_t m_mutex;
    pthread_mutexattr_t m_attr;
};

// Scope guard: locks at once, unlocks when it goes.
class CTrvAudioLock
{
public:
    explicit CTrvAudioLock(CTrvAudioLockable& lock) : m_pLock(&lock) { m_pLock->Lock(); }
    explicit CTrvAudioLock(CTrvAudioLockable* pLock) : m_pLock(pLock)
    {
        if (m_pLock)
            m_pLock->Lock();
    }
    ~CTrvAudioLock()
    {
        if (m_pLock)
            m_pLock->Unlock();
    }
    CTrvAudioLock(const CTrvAudioLock&) = delete;
    CTrvAudioLock& operator=(const CTrvAudioLock&) = delete;

private:
    CTrvAudioLockable* m_pLock;
};

// Linked packet queue. With a minimum count, it hands out nothing until that
// many packets are in it, and closes again once it runs empty.
class CTrvAudioQueue
{
public:
    explicit CTrvAudioQueue(unsigned long minCount);
    ~CTrvAudioQueue();
    CTrvAudioQueue(const CTrvAudioQueue&) = delete;
    CTrvAudioQueue& operator=(const CTrvAudioQueue&) = delete;

    // Ordered by sequence number within the packet's source (16-bit wrap
    // aware); a source not yet queued goes to the end.
    void Add(AUDIO_DATA* pNode);
    void Append(AUDIO_DATA* pNode);
    // A copy the caller owns (data with delete[], node with delete).
    AUDIO_DATA* CopyFirst();
    // Unlinks the first packet and hands it to the caller (TrvAudioFreeNode)
    // when its voice time (dwUnknownUs when it tells none) is at most dwMaxUs;
    // else null, and dwDurationUs then holds the first's time (0 when
    // nothing is handed out: empty, or the gate closed).
    AUDIO_DATA* TakeFirstWithin(uint32_t dwMaxUs, uint32_t dwUnknownUs, uint32_t& dwDurationUs);
    void RemoveFirst();
    AUDIO_DATA* GetFirst();
    AUDIO_DATA* GetNext(AUDIO_DATA* pNode);
    void Remove(AUDIO_DATA* pNode);
    void RemoveAll();
    uint32_t GetCount() const { return m_dwCount; }
    void SetMinCount(unsigned long minCount, int bGate);
    // Bounds the queue to ms of audio in packets of packetMs each (0: no
    // bound, the default); past that the oldest packet goes, traced.
    void SetMaxDuration(unsigned long ms, unsigned long packetMs);
    uint32_t GetMaxCount() const { return m_dwMaxCount; }
    // Packets dropped for the bound so far.
    uint32_t GetDropCount() const { return m_dwDropped; }
    uint32_t GetMinCount() const { return m_dwMinCount; }
    int IsMinCount() const { return m_bMinCount; }

private:
    void OpenGateLocked();
    void CloseGateLocked();
    struct Drops
    {
        uint32_t dwNow = 0;    // dropped by this call
        uint32_t dwTotal = 0;  // dropped so far
        uint32_t dwMax = 0;
    };
    // Drops from the front down to the bound; the number dropped.
    uint32_t TrimLocked();
    // Unlinks the head (there is one) and uncounts it; the gate is the
    // caller's.
    AUDIO_DATA* UnlinkFirstLocked();
    // Counts a linked node, then opens the gate and trims.
    Drops AddedLocked();
    void TraceDrops(const Drops& drops);
    // Whether a packet added behind the last one stands where the walk
    // through the queue would put it: the items are one source's, each a
    // sequence number after the one before, all within a quarter of the
    // sequence space before the packet.
    bool GoesLastLocked(const AUDIO_DATA* pNode) const;
    bool IsOrderedRunLocked() const;

    AUDIO_DATA* m_pHead = nullptr;
    AUDIO_DATA* m_pTail = nullptr;
    // Changed under the lock; read without it by the count and gate getters.
    std::atomic<uint32_t> m_dwCount{0};
    std::atomic<int32_t> m_bMinCount{0};
    uint32_t m_dwMinCount = 0;
    uint32_t m_dwMaxCount = 0;
    uint32_t m_dwDropped = 0;
    // The items are one source's in sequence order within a quarter of the
    // sequence space (so the walk of Add would end behind the last); kept
    // through additions behind the last and removals, found again after
    // any other addition.
    bool m_bOrderedRun = true;
    CTrvAudioCriticalSection m_lock;
};

// A channel queue holds at most this much audio.
constexpr unsigned long kTrvAudioQueueMaxMs = 20000;

// A zeroed node whose data, of dwLength bytes, lies in the same block: one
// allocation a packet; null when there is no memory.
AUDIO_DATA* TrvAudioNewNode(uint32_t dwLength);
// Frees a node and its data.
void TrvAudioFreeNode(AUDIO_DATA* pNode);

// Binding to the optional trace library "libtrvtrace.so" beside the module.
class CTrvUnifiedTrace
{
public:
    CTrvUnifiedTrace();
    ~CTrvUnifiedTrace();
    CTrvUnifiedTrace(const CTrvUnifiedTrace&) = delete;
    CTrvUnifiedTrace& operator=(const CTrvUnifiedTrace&) = delete;

    // 1 when the library took the text, else 0.
    int InfoTrace(const char* text);

private:
    typedef int (*PFN_TRACE_RAW)(int level, const char* module, int flags, const char* text);
    void* m_hLib = nullptr;
    PFN_TRACE_RAW m_pfnRaw = nullptr;
};

// Messages of a level above this are dropped.
constexpr int kTrvAudioTraceLevel = 5;

// printf-style trace to the day's file "trv_audio_YYYYMMDD.log" in the
// runtime home; while that file does not exist, to the trace library when it
// is loaded. The launcher's trace has the same name and arguments: each
// stands in a namespace of its own, so that the two are different symbols.
namespace trvaudio {
int OX_TRACE(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The module's sleep: interrupted sleeps go on with the time left; any other
// failure is traced ("Sleep ===> errno = %d") and the same time asked again.
void Sleep(uint32_t dwMilliseconds, PFN_OX_NANOSLEEP pfnNanosleep = ::nanosleep);
}
using trvaudio::OX_TRACE;

// The calling thread's identifier (the kernel's, as the trace shows it).
uint32_t TrvAudioThreadID();

// Path of today's trace file, or "" when the home cannot be used.
void TrvAudioTraceFileName(char* lpszBuf, unsigned int nSize);

// Appends len bytes to the file at path (created 0600, no link followed).
void SaveDebugData(const char* path, const unsigned char* data, unsigned long len);
// *out: new[] "<HOME>/" ("/" when HOME is unset or empty).
void GetHomeDirectory(char** out);
// One byte from standard input without line wait or echo.
int GetChar();

void TrimLeft(char* s);
void TrimRight(char* s);

int TrvStrLen(const char* s);
char* TrvStrNCpy(char* dst, const char* src, int n);
int TrvStrCmp(const char* a, const char* b);
int TrvStrNCmp(const char* a, const char* b, int n);
const char* TrvStrChr(const char* s, char c);
const char* TrvStrRChr(const char* s, char c);
const char* TrvStrStr(const char* s, const char* sub);
const char* TrvStrRStr(const char* s, const char* sub);
void* TrvMemSet(void* p, int c, unsigned int n);
void* TrvMemCpy(void* dst, const void* src, unsigned int n);
