/*
 * Provides the audio module's lock, packet queue, trace, and null-tolerant string and memory
 * helpers. Producers pass nodes to the queue through Add or Append, which link them under the
 * lock, update the fill gate and trim the oldest; consumers see nothing until the gate opens.
 * Methods ending in Locked expect the caller to hold the queue's lock, and drops are traced after
 * it is released because a trace may open and write a file. Trace lines go to the day's log if it
 * exists, else to a companion library, else to a newly created log.
 */
#include "player/audio/TrvAudioUtil.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "base/OXConfig.h"
#include "player/audio/VoiceTime.h"

// ---- locks ----

CTrvAudioCriticalSection::CTrvAudioCriticalSection()
{
    // The attributes stay at their defaults, so the mutex isn't recursive: a thread that locks it
    // again while holding it blocks itself.
    pthread_mutexattr_init(&m_attr);
    pthread_mutex_init(&m_mutex, &m_attr);
}

CTrvAudioCriticalSection::~CTrvAudioCriticalSection()
{
    pthread_mutex_destroy(&m_mutex);
    pthread_mutexattr_destroy(&m_attr);
}

void CTrvAudioCriticalSection::Lock()
{
    pthread_mutex_lock(&m_mutex);
}

void CTrvAudioCriticalSection::Unlock()
{
    pthread_mutex_unlock(&m_mutex);
}

// ---- queue ----

AUDIO_DATA* TrvAudioNewNode(uint32_t dwLength)
{
    // Header and payload share one block, which saves an allocation per packet. The payload is
    // left uninitialised for the caller to fill.
    void* block = ::operator new(sizeof(AUDIO_DATA) + dwLength, std::nothrow);
    if (!block)
        return nullptr;
    AUDIO_DATA* pNode = new (block) AUDIO_DATA();
    pNode->pData = reinterpret_cast<unsigned char*>(pNode + 1);
    pNode->dwLength = dwLength;
    // Tells TrvAudioFreeNode that pData points into this block and must not be deleted separately.
    pNode->byDataInNode = 1;
    return pNode;
}

void TrvAudioFreeNode(AUDIO_DATA* pNode)
{
    if (!pNode)
        return;
    if (pNode->byDataInNode) {
        // The node was built by placement new in raw storage, so its destructor is called by hand
        // and the block goes back through operator delete.
        pNode->~AUDIO_DATA();
        ::operator delete(pNode);
        return;
    }
    delete[] pNode->pData;
    delete pNode;
}

namespace {

// True when sequence number a lies before b, across the 16-bit wrap.
bool SequenceBefore(uint16_t a, uint16_t b)
{
    // Without a wrap, a is earlier when b leads by at most 16383: 10 is before 20, but 100 is not
    // before 20000.
    if (a < b)
        return static_cast<uint16_t>(b - a) <= 16383;
    // A large lead of a is read as a wrap: 65530 is before 5, because 65525 exceeds 16383. Equal
    // numbers are not before each other.
    if (a > b)
        return static_cast<uint16_t>(a - b) > 16383;
    return false;
}

// b follows a by 1 to 16383: then a is before b and b is not before a, nor
// before anything that a follows by less.
bool CloselyAfter(uint16_t a, uint16_t b)
{
    // The 16-bit subtraction carries across the wrap: from 65535 to 2 the distance is 3. A
    // duplicate gives 0 and doesn't count as following.
    const uint16_t d = static_cast<uint16_t>(b - a);
    return d >= 1 && d <= 16383;
}

// A packet timed by the next of its source takes its time once that one is
// linked behind it.
void TimeByNext(AUDIO_DATA* pNode, const AUDIO_DATA* pNext)
{
    // A duration already known is never overwritten, and neither a node without a clock rate nor
    // one followed by another source can be timed.
    if (pNode && pNext && pNode->dwDurationUs == 0 && pNode->dwClockHz != 0 && pNode->dwSource == pNext->dwSource)
        pNode->dwDurationUs = TrvAudioTimeToNextUs(pNode->dwClockHz, pNode->wSequence, pNode->dwTimestamp,
                                                   pNext->wSequence, pNext->dwTimestamp);
}

}  // namespace

// m_bMinCount set to 1 means the gate is closed and readers get nothing. A minimum of 0 leaves it
// open from the start.
CTrvAudioQueue::CTrvAudioQueue(unsigned long minCount)
    : m_bMinCount(minCount != 0 ? 1 : 0), m_dwMinCount(static_cast<uint32_t>(minCount))
{
}

CTrvAudioQueue::~CTrvAudioQueue()
{
    RemoveAll();
    m_dwMinCount = 0;
}

void CTrvAudioQueue::OpenGateLocked()
{
    // With a minimum of 3, the third node opens the gate.
    if (m_bMinCount && m_dwMinCount != 0 && m_dwCount >= m_dwMinCount)
        m_bMinCount = 0;
}

void CTrvAudioQueue::CloseGateLocked()
{
    // Closes only when the queue runs empty, not when it falls below the minimum. With a minimum
    // of 3, readers can drain all nodes and then wait until 3 have gathered again.
    if (!m_bMinCount && m_dwCount == 0 && m_dwMinCount != 0)
        m_bMinCount = 1;
}

AUDIO_DATA* CTrvAudioQueue::UnlinkFirstLocked()
{
    // The queue must not be empty, as m_pHead is dereferenced unchecked. The caller takes over the
    // node.
    AUDIO_DATA* pFirst = m_pHead;
    m_pHead = pFirst->pNext;
    if (!m_pHead)
        m_pTail = nullptr;
    pFirst->pNext = nullptr;
    --m_dwCount;
    return pFirst;
}

uint32_t CTrvAudioQueue::TrimLocked()
{
    // The bound never falls below the fill gate's minimum, so a gated queue can still open.
    const uint32_t dwMax = m_dwMaxCount > m_dwMinCount ? m_dwMaxCount : m_dwMinCount;
    uint32_t dwDropped = 0;
    // A maximum of 0 means no bound. Otherwise the oldest nodes go first: with a maximum of 5 and
    // a minimum of 10, trimming starts at the eleventh node.
    while (m_dwMaxCount != 0 && m_dwCount > dwMax && m_pHead) {
        TrvAudioFreeNode(UnlinkFirstLocked());
        ++dwDropped;
    }
    m_dwDropped += dwDropped;
    return dwDropped;
}

CTrvAudioQueue::Drops CTrvAudioQueue::AddedLocked()
{
    ++m_dwCount;
    OpenGateLocked();
    // A snapshot taken under the lock, so TraceDrops can report it later without reading the
    // queue's fields.
    Drops drops;
    drops.dwNow = TrimLocked();
    drops.dwTotal = m_dwDropped;
    drops.dwMax = m_dwMaxCount;
    return drops;
}

// A line is written when the total passes a multiple of 500: going from 999 to 1000 moves the
// quotient from 1 to 2 and is traced, 1001 is not. The first drops are recognised by the total
// being equal to what was just dropped.
void CTrvAudioQueue::TraceDrops(const Drops& drops)
{
    // The first drop and every 500th after it, not one line a packet.
    if (drops.dwNow == 0 ||
        (drops.dwTotal != drops.dwNow && (drops.dwTotal / 500) == ((drops.dwTotal - drops.dwNow) / 500)))
        return;
    OX_TRACE(1, "CTrvAudioQueue::Add ===> queue full, m_dwMaxCount = %d, dwDropped = %d", static_cast<int>(drops.dwMax),
             static_cast<int>(drops.dwTotal));
}

void CTrvAudioQueue::SetMaxDuration(unsigned long ms, unsigned long packetMs)
{
    Drops drops;
    {
        CTrvAudioLock guard(m_lock);
        // Turns a time into a packet count: 20000 ms of 20 ms packets is 1000. A bound shorter
        // than one packet becomes 1, since 0 would lift the bound. Passing 0 for either argument
        // does lift it.
        unsigned long count = packetMs != 0 ? ms / packetMs : 0;
        if (ms != 0 && packetMs != 0 && count == 0)
            count = 1;
        m_dwMaxCount = count > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<uint32_t>(count);
        // A smaller bound takes effect at once on what is already queued.
        drops.dwNow = TrimLocked();
        drops.dwTotal = m_dwDropped;
        drops.dwMax = m_dwMaxCount;
    }
    TraceDrops(drops);
}

bool CTrvAudioQueue::GoesLastLocked(const AUDIO_DATA* pNode) const
{
    // An empty queue accepts the node as last. When the queue isn't one ordered run, the answer is
    // no and Add has to walk.
    if (!m_bOrderedRun || !m_pTail)
        return m_bOrderedRun;
    // The span from the head is limited as well as the step from the tail. With the head at 0,
    // SequenceBefore would place 16384 ahead of it, so the shortcut would disagree with the walk.
    return m_pTail->dwSource == pNode->dwSource && CloselyAfter(m_pTail->wSequence, pNode->wSequence) &&
           static_cast<uint16_t>(pNode->wSequence - m_pHead->wSequence) <= 16383;
}

bool CTrvAudioQueue::IsOrderedRunLocked() const
{
    // Ordered means a single source with each number closely after the one before. An empty queue
    // or a single node qualifies.
    for (const AUDIO_DATA* p = m_pHead; p && p->pNext; p = p->pNext)
        if (p->pNext->dwSource != p->dwSource || !CloselyAfter(p->wSequence, p->pNext->wSequence))
            return false;
    return !m_pHead || static_cast<uint16_t>(m_pTail->wSequence - m_pHead->wSequence) <= 16383;
}

void CTrvAudioQueue::Add(AUDIO_DATA* pNode)
{
    if (!pNode)
        return;
    Drops drops;
    {
        CTrvAudioLock guard(m_lock);
        AUDIO_DATA* pPrev = nullptr;
        AUDIO_DATA* pCur = m_pHead;
        const bool bLast = GoesLastLocked(pNode);
        if (bLast) {
            // In order behind the last, as recorded voice comes: where the
            // walk would end (the queue runs to a thousand packets).
            pPrev = m_pTail;
            pCur = nullptr;
        } else {
            // Finds the node's place within its own source's group. In A1 A3 B7, A2 stops at A3,
            // A4 stops at B7, and a first packet of source C goes to the end. A duplicate number
            // lands behind its equal.
            bool bSeen = false;
            while (pCur) {
                if (pCur->dwSource == pNode->dwSource) {
                    bSeen = true;
                    if (SequenceBefore(pNode->wSequence, pCur->wSequence))
                        break;
                } else if (bSeen) {
                    break;
                }
                pPrev = pCur;
                pCur = pCur->pNext;
            }
        }
        pNode->pNext = pCur;
        if (pPrev)
            pPrev->pNext = pNode;
        else
            m_pHead = pNode;
        if (!pCur)
            m_pTail = pNode;
        // Both neighbours may gain a duration from the new link. This must come before
        // AddedLocked, whose trimming can free the previous node or even pNode.
        TimeByNext(pPrev, pNode);
        TimeByNext(pNode, pCur);
        drops = AddedLocked();
        // Worked out again only after a walk, because going last by the shortcut keeps the run
        // ordered.
        if (!bLast)
            m_bOrderedRun = IsOrderedRunLocked();
    }
    TraceDrops(drops);
}

void CTrvAudioQueue::Append(AUDIO_DATA* pNode)
{
    if (!pNode)
        return;
    Drops drops;
    {
        CTrvAudioLock guard(m_lock);
        // Judged before linking, while m_pTail is still the node to compare with. Append links at
        // the end regardless. A false result makes later Add calls walk until the order is found
        // restored or the queue is emptied.
        m_bOrderedRun = GoesLastLocked(pNode);
        pNode->pNext = nullptr;
        TimeByNext(m_pTail, pNode);
        if (m_pTail)
            m_pTail->pNext = pNode;
        else
            m_pHead = pNode;
        m_pTail = pNode;
        drops = AddedLocked();
    }
    TraceDrops(drops);
}

AUDIO_DATA* CTrvAudioQueue::CopyFirst()
{
    // The copy belongs to the caller and the original stays queued.
    CTrvAudioLock guard(m_lock);
    if (m_bMinCount || !m_pHead)
        return nullptr;
    const AUDIO_DATA* pFirst = m_pHead;
    AUDIO_DATA* pCopy = new (std::nothrow) AUDIO_DATA;
    if (!pCopy)
        return nullptr;
    unsigned char* pData = nullptr;
    uint32_t dwLength = 0;
    if (pFirst->pData && pFirst->dwLength > 0) {
        pData = new (std::nothrow) unsigned char[pFirst->dwLength];
        // If only the payload can't be allocated, the caller still gets the header fields with a
        // null payload and length 0.
        if (pData) {
            TrvMemCpy(pData, pFirst->pData, pFirst->dwLength);
            dwLength = pFirst->dwLength;
        }
    }
    // Zeroing also clears byDataInNode, which isn't copied below: the payload is a separate array
    // here even if the original held it inside its node.
    TrvMemSet(pCopy, 0, sizeof(*pCopy));
    pCopy->dwSource = pFirst->dwSource;
    pCopy->byPayloadType = pFirst->byPayloadType;
    pCopy->dwTimestamp = pFirst->dwTimestamp;
    pCopy->wSequence = pFirst->wSequence;
    pCopy->pData = pData;
    pCopy->dwLength = dwLength;
    pCopy->byLevel = pFirst->byLevel;
    pCopy->dwDurationUs = pFirst->dwDurationUs;
    pCopy->dwClockHz = pFirst->dwClockHz;
    pCopy->pNext = nullptr;
    return pCopy;
}

AUDIO_DATA* CTrvAudioQueue::TakeFirstWithin(uint32_t dwMaxUs, uint32_t dwUnknownUs, uint32_t& dwDurationUs)
{
    CTrvAudioLock guard(m_lock);
    dwDurationUs = 0;
    AUDIO_DATA* pFirst = m_pHead;
    if (m_bMinCount || !pFirst)
        return nullptr;
    // The duration is reported even when the node stays queued. A null result with 0 means nothing
    // is available; with a maximum of 20000, a first node of 30000 gives null and 30000.
    dwDurationUs = pFirst->dwDurationUs ? pFirst->dwDurationUs : dwUnknownUs;
    if (dwDurationUs > dwMaxUs)
        return nullptr;
    UnlinkFirstLocked();
    CloseGateLocked();
    return pFirst;
}

void CTrvAudioQueue::RemoveFirst()
{
    CTrvAudioLock guard(m_lock);
    if (!m_pHead)
        return;
    // Works even while the gate is closed, unlike the reading methods.
    TrvAudioFreeNode(UnlinkFirstLocked());
    CloseGateLocked();
}

AUDIO_DATA* CTrvAudioQueue::GetFirst()
{
    CTrvAudioLock guard(m_lock);
    return m_bMinCount ? nullptr : m_pHead;
}

AUDIO_DATA* CTrvAudioQueue::GetNext(AUDIO_DATA* pNode)
{
    CTrvAudioLock guard(m_lock);
    if (m_bMinCount)
        return nullptr;
    if (!pNode)
        return m_pHead;
    // Looks for pNode by address and doesn't dereference it, so a node that is no longer linked
    // yields null.
    for (AUDIO_DATA* p = m_pHead; p; p = p->pNext) {
        if (p == pNode)
            return p->pNext;
    }
    return nullptr;
}

void CTrvAudioQueue::Remove(AUDIO_DATA* pNode)
{
    if (!pNode)
        return;
    CTrvAudioLock guard(m_lock);
    AUDIO_DATA* pPrev = nullptr;
    AUDIO_DATA* p = m_pHead;
    while (p && p != pNode) {
        pPrev = p;
        p = p->pNext;
    }
    // A node that isn't in this queue is neither unlinked nor freed.
    if (!p)
        return;
    if (pPrev)
        pPrev->pNext = p->pNext;
    else
        m_pHead = p->pNext;
    if (m_pTail == p)
        m_pTail = pPrev;
    TrvAudioFreeNode(p);
    --m_dwCount;
    CloseGateLocked();
}

void CTrvAudioQueue::RemoveAll()
{
    CTrvAudioLock guard(m_lock);
    AUDIO_DATA* p = m_pHead;
    while (p) {
        AUDIO_DATA* pNext = p->pNext;
        TrvAudioFreeNode(p);
        p = pNext;
    }
    m_pHead = m_pTail = nullptr;
    m_dwCount = 0;
    // Back to the state of a new queue, with the gate closed if there is a minimum. The total of
    // dropped nodes goes on counting.
    m_bMinCount = m_dwMinCount != 0 ? 1 : 0;
    m_bOrderedRun = true;
}

void CTrvAudioQueue::SetMinCount(unsigned long minCount, int bGate)
{
    {
        CTrvAudioLock guard(m_lock);
        m_dwMinCount = static_cast<uint32_t>(minCount);
        // The caller sets the gate directly, whatever the present count is.
        m_bMinCount = bGate;
    }
    OX_TRACE(1, "CTrvAudioQueue::SetMinCount ===> m_dwMinCount = %d, m_bMinCount = %d",
             static_cast<int>(m_dwMinCount), m_bMinCount.load());
}

// ---- trace ----

CTrvUnifiedTrace::CTrvUnifiedTrace()
{
    Dl_info info;
    std::memset(&info, 0, sizeof(info));
    // Asks the loader which module contains OX_TRACE, so the companion library is looked up in
    // that module's own folder.
    if (dladdr(reinterpret_cast<void*>(&OX_TRACE), &info) == 0 || !info.dli_fname)
        return;
    char achPath[1024];
    const char* pSlash = std::strrchr(info.dli_fname, '/');
    // Counts up to and including the slash: /opt/x/liba.so gives 7, and the path becomes
    // /opt/x/libtrvtrace.so.
    const size_t nDir = pSlash ? static_cast<size_t>(pSlash - info.dli_fname) + 1 : 0;
    const int n = std::snprintf(achPath, sizeof(achPath), "%.*s%s", static_cast<int>(nDir), info.dli_fname,
                                "libtrvtrace.so");
    if (n < 0 || static_cast<size_t>(n) >= sizeof(achPath))
        return;
    m_hLib = dlopen(achPath, RTLD_LAZY);
    if (m_hLib)
        m_pfnRaw = reinterpret_cast<PFN_TRACE_RAW>(dlsym(m_hLib, "TRVTRACERAW"));
}

CTrvUnifiedTrace::~CTrvUnifiedTrace()
{
    if (m_hLib)
        dlclose(m_hLib);
    m_hLib = nullptr;
    m_pfnRaw = nullptr;
}

int CTrvUnifiedTrace::InfoTrace(const char* text)
{
    // 0 tells OX_TRACE that nobody took the line and it should go on to the file.
    if (!m_pfnRaw)
        return 0;
    m_pfnRaw(2, "RvnAudio", 0, text ? text : "");
    return 1;
}

namespace {

// Bound as the module is loaded and let go as it is unloaded. Its fields
// are zero before the binding and after the unbinding, so a trace made by
// another object's construction or destruction goes to the file.
CTrvUnifiedTrace g_unifiedTrace;

// The runtime home: the base home variable, else the private per-user folder.
bool TraceHome(char* lpszBuf, size_t nSize)
{
    const char* lpszHome = GetTorvaHomeDir();
    if (lpszHome) {
        const int n = std::snprintf(lpszBuf, nSize, "%s", lpszHome);
        // An empty or truncated home counts as failure, so no log is placed under a cut-off path.
        return n > 0 && static_cast<size_t>(n) < nSize;
    }
    return OXGetFallbackHome(lpszBuf, nSize, 1) != 0;
}

}  // namespace

uint32_t TrvAudioThreadID()
{
    // Asked several times a pass on the sound device's thread: the kernel is
    // asked once a thread.
    static thread_local const uint32_t id = static_cast<uint32_t>(syscall(SYS_gettid));
    return id;
}

void TrvAudioTraceFileName(char* lpszBuf, unsigned int nSize)
{
    if (!lpszBuf || nSize == 0)
        return;
    // An empty name is how failure is reported; OX_TRACE tests the first character.
    lpszBuf[0] = '\0';
    char achHome[kOXConfigPathSize];
    if (!TraceHome(achHome, sizeof(achHome)))
        return;
    const time_t now = time(nullptr);
    struct tm tmNow;
    localtime_r(&now, &tmNow);
    const size_t nHome = std::strlen(achHome);
    const char* lpszSep = (nHome > 0 && achHome[nHome - 1] == '/') ? "" : "/";
    // The local date is part of the name, so a new day means a new file.
    const int n = std::snprintf(lpszBuf, nSize, "%s%strv_audio_%04d%02d%02d.log", achHome, lpszSep,
                                tmNow.tm_year + 1900, tmNow.tm_mon + 1, tmNow.tm_mday);
    if (n < 0 || static_cast<unsigned int>(n) >= nSize)
        lpszBuf[0] = '\0';
}

void trvaudio::Sleep(uint32_t dwMilliseconds, PFN_OX_NANOSLEEP pfnNanosleep)
{
    OXSleep(dwMilliseconds, [](int nErrno) { OX_TRACE(1, "Sleep ===> errno = %d", nErrno); }, pfnNanosleep);
}

int trvaudio::OX_TRACE(int level, const char* format, ...)
{
    if (level > kTrvAudioTraceLevel || !format)
        return 0;
    char achMsg[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(achMsg, sizeof(achMsg), format, args);
    va_end(args);

    // The extra 32 bytes hold the separator, the 22 characters of the file name and the
    // terminator.
    char achFile[kOXConfigPathSize + 32];
    TrvAudioTraceFileName(achFile, sizeof(achFile));
    int fd = -1;
    // Opened without O_CREAT at first: a log that already exists takes the line, and only without
    // one is the companion library tried.
    if (achFile[0])
        fd = open(achFile, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (g_unifiedTrace.InfoTrace(achMsg))
            return 1;
        if (!achFile[0])
            return 0;
        fd = open(achFile, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return 0;
    }
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm tmNow;
    const time_t sec = tv.tv_sec;
    localtime_r(&sec, &tmNow);
    char achLine[1024 + 2];
    int n = std::snprintf(achLine, 1024, "[%04d/%02d/%02d %02d:%02d:%02d:%03d PID = %d TID = %d] -> %s",
                          tmNow.tm_year + 1900, tmNow.tm_mon + 1, tmNow.tm_mday, tmNow.tm_hour, tmNow.tm_min,
                          tmNow.tm_sec, static_cast<int>(tv.tv_usec / 1000), static_cast<int>(getpid()),
                          static_cast<int>(TrvAudioThreadID()), achMsg);
    if (n < 0)
        n = 0;
    // snprintf returns the length it wanted, not what it stored, so n is capped before it serves
    // as an index. The newline then replaces the terminator, at most at index 1023.
    if (n > 1023)
        n = 1023;
    achLine[n++] = '\n';
    // One write to a descriptor in append mode puts the whole line at the end of the file, where
    // separate writes could mix with other threads' lines.
    const ssize_t nWritten = write(fd, achLine, static_cast<size_t>(n));
    close(fd);
    return nWritten == n ? 1 : 0;
}

// ---- files and terminal ----

void SaveDebugData(const char* path, const unsigned char* data, unsigned long len)
{
    if (!path || !data || len == 0)
        return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    size_t nDone = 0;
    // write may take only part of the data, so the loop goes on from nDone. An interrupted call is
    // repeated; another error ends the loop and leaves what was written so far.
    while (nDone < len) {
        const ssize_t n = write(fd, data + nDone, len - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nDone += static_cast<size_t>(n);
    }
    close(fd);
}

void GetHomeDirectory(char** out)
{
    if (!out)
        return;
    *out = nullptr;
    const char* lpszHome = std::getenv("HOME");
    if (!lpszHome)
        lpszHome = "";
    const size_t nLen = std::strlen(lpszHome);
    const bool bSlash = nLen > 0 && lpszHome[nLen - 1] == '/';
    // Two extra bytes for a possible slash and the terminator. The result ends in a slash, so an
    // unset HOME gives "/", and the caller frees it with delete[].
    char* p = new (std::nothrow) char[nLen + 2];
    if (!p) {
        OX_TRACE(1, "GetHomeDirectory ===> errno = %d", errno);
        return;
    }
    std::memcpy(p, lpszHome, nLen);
    size_t nEnd = nLen;
    if (!bSlash)
        p[nEnd++] = '/';
    p[nEnd] = '\0';
    *out = p;
}

int GetChar()
{
    struct termios oldSettings;
    // Fails when input is a pipe or a file; the byte is then read without touching any settings.
    const bool bTerm = tcgetattr(STDIN_FILENO, &oldSettings) == 0;
    if (bTerm) {
        struct termios raw = oldSettings;
        // Without ICANON a key arrives before Enter is pressed, and without ISIG Ctrl-C arrives as
        // a character instead of a signal. The saved settings must be put back afterwards or the
        // terminal stays this way.
        raw.c_lflag &= static_cast<tcflag_t>(~(ISIG | ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    }
    unsigned char ch = 0;
    ssize_t n;
    do {
        n = read(STDIN_FILENO, &ch, 1);
    } while (n < 0 && errno == EINTR);
    if (bTerm)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &oldSettings);
    if (n != 1)
        return -1;
    return static_cast<signed char>(ch);
}

// ---- text ----

void TrimLeft(char* s)
{
    if (!s || (*s != ' ' && *s != '\t'))
        return;
    const char* p = s;
    while (*p == ' ' || *p == '\t')
        ++p;
    // Source and target overlap, hence memmove; the extra byte moves the terminator along.
    std::memmove(s, p, std::strlen(p) + 1);
}

void TrimRight(char* s)
{
    if (!s)
        return;
    size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t'))
        s[--n] = '\0';
}

int TrvStrLen(const char* s)
{
    return s ? static_cast<int>(std::strlen(s)) : -1;
}

char* TrvStrNCpy(char* dst, const char* src, int n)
{
    if (!dst || !src || n < 1)
        return dst;
    // The terminator is copied only if it fits: "abc" with n = 4 is complete, while n = 2 copies
    // "ab" and adds none. The rest of dst isn't padded.
    size_t nCopy = std::strlen(src) + 1;
    if (nCopy > static_cast<size_t>(n))
        nCopy = static_cast<size_t>(n);
    std::memmove(dst, src, nCopy);
    return dst;
}

namespace {

int SignOf(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

int TrvStrCmp(const char* a, const char* b)
{
    // Null sorts before any string, and two nulls are equal.
    if (!a || !b)
        return (!a && !b) ? 0 : (!a ? -1 : 1);
    const size_t la = std::strlen(a);
    const size_t lb = std::strlen(b);
    // One byte beyond the shorter length takes in its terminator, so "ab" against "abc" is decided
    // by 0 against 'c' and gives -1.
    return SignOf(std::memcmp(a, b, (la < lb ? la : lb) + 1));
}

int TrvStrNCmp(const char* a, const char* b, int n)
{
    // A count of 0 or less compares the whole strings; it doesn't mean that nothing is compared.
    if (n <= 0 || !a || !b)
        return TrvStrCmp(a, b);
    size_t nCmp = static_cast<size_t>(n);
    const size_t la = std::strlen(a) + 1;
    const size_t lb = std::strlen(b) + 1;
    // Limited to each string with its terminator, so a large n never reads past the end.
    if (la < nCmp)
        nCmp = la;
    if (lb < nCmp)
        nCmp = lb;
    return SignOf(std::memcmp(a, b, nCmp));
}

const char* TrvStrChr(const char* s, char c)
{
    if (!s)
        return nullptr;
    for (const char* p = s;; ++p) {
        // Tested before the end check, so searching for '\0' finds the terminator.
        if (*p == c)
            return p;
        if (!*p)
            return nullptr;
    }
}

const char* TrvStrRChr(const char* s, char c)
{
    if (!s)
        return nullptr;
    const char* pFound = nullptr;
    for (const char* p = s;; ++p) {
        if (*p == c)
            pFound = p;
        if (!*p)
            return pFound;
    }
}

const char* TrvStrStr(const char* s, const char* sub)
{
    if (!s || !sub)
        return nullptr;
    const int ls = TrvStrLen(s);
    const int lsub = TrvStrLen(sub);
    // Needs its own case: TrvStrNCmp with a count of 0 would compare whole strings. If sub is
    // longer than s, the loop below doesn't run at all.
    if (lsub == 0)
        return s;
    for (int p = 0; p <= ls - lsub; ++p) {
        if (TrvStrNCmp(s + p, sub, lsub) == 0)
            return s + p;
    }
    return nullptr;
}

const char* TrvStrRStr(const char* s, const char* sub)
{
    if (!s || !sub)
        return nullptr;
    const int ls = TrvStrLen(s);
    const int lsub = TrvStrLen(sub);
    if (lsub == 0)
        return s + ls;
    // Starts at the last place where sub fits: for "bc" in "abcabc" that is 6 - 2 = 4, which
    // already matches.
    for (int p = ls - lsub; p >= 0; --p) {
        if (TrvStrNCmp(s + p, sub, lsub) == 0)
            return s + p;
    }
    return nullptr;
}

void* TrvMemSet(void* p, int c, unsigned int n)
{
    if (!p)
        return p;
    unsigned char* q = static_cast<unsigned char*>(p);
    for (unsigned int i = 0; i < n; ++i)
        q[i] = static_cast<unsigned char>(c);
    return p;
}

void* TrvMemCpy(void* dst, const void* src, unsigned int n)
{
    if (!dst || !src)
        return dst;
    unsigned char* d = static_cast<unsigned char*>(dst);
    const unsigned char* s = static_cast<const unsigned char*>(src);
    // Copies upwards byte by byte, so dst must not start inside the source range, where bytes
    // would be overwritten before they are read.
    for (unsigned int i = 0; i < n; ++i)
        d[i] = s[i];
    return dst;
}
