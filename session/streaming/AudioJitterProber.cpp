// The streaming session's path prober.
#include "session/streaming/AudioJitterProber.h"

#include <sys/time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "toolkit/CmTestClock.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTrace.h"

namespace {

// |a - b| of two 32-bit values taken as a signed 32-bit difference.
DWORD AbsDiff(DWORD a, DWORD b)
{
    // The subtraction wraps modulo 2^32 and is then read as signed, so two values on either side
    // of the wrap still give their short distance: a = 5 and b = 0xFFFFFFFB give 10.
    const int32_t nDiff = static_cast<int32_t>(a - b);
    // The negation is done on unsigned values because negating the smallest int32_t would
    // overflow; here that case simply gives 0x80000000.
    return nDiff < 0 ? static_cast<DWORD>(0) - static_cast<DWORD>(nDiff) : static_cast<DWORD>(nDiff);
}

} // namespace

// Squeezes a session type of any size into one byte. Up to 99 it is kept; above that the last
// decimal digit is added to the remaining number, so 123 gives 3 + 12 = 15. If the sum would pass
// 255 only the digit counts, plus 90: 2559 gives 9 + 255 = 264, hence 99. Several types share a
// byte, so the original cannot be recovered from it.
BYTE CAudioJitterProber::FoldSessionType(DWORD dwSessType)
{
    if (dwSessType <= 99)
        return static_cast<BYTE>(dwSessType);
    const DWORD dwLast = dwSessType % 10;
    const DWORD dwRest = dwSessType / 10;
    // d + r may be large: compared before it is narrowed.
    return static_cast<BYTE>(static_cast<uint64_t>(dwLast) + dwRest > 255 ? dwLast + 90 : dwLast + dwRest);
}

DWORD CAudioJitterProber::Now()
{
    // A test clock, when one is current, replaces the system time here, so stamps and delays both
    // follow it.
    if (CCmTestClock::Current()) {
        const CCmTimeValue tv = CCmTimeValue::GetTimeOfDay();
        // The product is taken modulo 2^32, so cutting the seconds to 32 bits beforehand does not
        // alter the result. The value wraps about every 49.7 days.
        return static_cast<DWORD>(tv.GetSec()) * 1000u + static_cast<DWORD>(tv.GetUsec()) / 1000u;
    }
    timeval tv;
    if (::gettimeofday(&tv, nullptr) != 0) {
        CM_ERROR_TRACE("gettimeofday error=" << errno);
        return 0;
    }
    return static_cast<DWORD>(tv.tv_sec) * 1000u + static_cast<DWORD>(tv.tv_usec) / 1000u;
}

CPingMcsInfo::CPingMcsInfo()
    : m_bVersion(0), m_bSesstionType(0), m_dwConfID(0), m_dwUserID(0), m_dwSndTimeStamp(0), m_dwSeq(0),
      m_dwResv1(0), m_dwResv2(0), m_dwResv3(0), m_dwResv4(0), m_dwResv5(0)
{
}

// Delegation zeroes every field before the ids are set. Sequence and time stamp stay 0 until
// GetPingInfo fills them in.
CPingMcsInfo::CPingMcsInfo(DWORD dwConfID, DWORD bSessType, DWORD /*dwSessID*/, DWORD UserID) : CPingMcsInfo()
{
    m_dwConfID = dwConfID;
    m_dwUserID = UserID;
    SetSessionType(bSessType);
}

void CPingMcsInfo::SetSessionType(DWORD bSessType)
{
    m_bSesstionType = CAudioJitterProber::FoldSessionType(bSessType);
}

CJitterStatusInfo::CJitterStatusInfo(DWORD confid, DWORD sess_type, DWORD sessid, DWORD userid,
                                     const CCmString& username)
    : m_bVersion(0), m_bSessionType(0), m_dwConfID(confid), m_dwSessionID(sessid), m_dwUserID(userid), m_dwNodeID(0),
      m_szUserName(username), m_dwSent(0), m_dwLost(0), m_dwMaxJitter(0), m_dwMinJitter(0), m_dwAvgJitter(0),
      m_dwCurJitter(0), m_dwMaxDelay(0), m_dwMinDelay(0), m_dwAvgDelay(0), m_dwCurDelay(0), m_dwMaxCPU(0),
      m_dwMinCPU(0), m_dwAvgCPU(0), m_dwCurCPU(0), m_dwResvLen(0)
{
    SetSessionType(sess_type);
}

// The record is first built empty, because DeepCopy resets the table pointer and length and needs
// them initialised.
CJitterStatusInfo::CJitterStatusInfo(const CJitterStatusInfo& aOther) : CJitterStatusInfo(0, 0, 0, 0, CCmString())
{
    DeepCopy(aOther);
}

CJitterStatusInfo::~CJitterStatusInfo() {}

void CJitterStatusInfo::SetSessionType(DWORD bSessType)
{
    m_bSessionType = CAudioJitterProber::FoldSessionType(bSessType);
}

// Copies all fields and gives this record its own copy of the reserved table. If that allocation
// fails, the record is left with no table and a length of 0, while the other fields are still
// copied.
void CJitterStatusInfo::DeepCopy(const CJitterStatusInfo& aOther)
{
    // Copying onto itself must stop here: the reset below would free the very table that is to be
    // copied.
    if (&aOther == this)
        return;
    // The old table goes first because SetResv is skipped for a source without one; otherwise this
    // record would keep a table that does not belong to the copied figures.
    m_pResv.reset();
    m_dwResvLen = 0;
    m_bVersion = aOther.m_bVersion;
    m_bSessionType = aOther.m_bSessionType;
    m_dwConfID = aOther.m_dwConfID;
    m_dwSessionID = aOther.m_dwSessionID;
    m_dwUserID = aOther.m_dwUserID;
    m_dwNodeID = aOther.m_dwNodeID;
    m_szUserName = aOther.m_szUserName;
    m_dwSent = aOther.m_dwSent;
    m_dwLost = aOther.m_dwLost;
    m_dwMaxJitter = aOther.m_dwMaxJitter;
    m_dwMinJitter = aOther.m_dwMinJitter;
    m_dwAvgJitter = aOther.m_dwAvgJitter;
    m_dwCurJitter = aOther.m_dwCurJitter;
    m_dwMaxDelay = aOther.m_dwMaxDelay;
    m_dwMinDelay = aOther.m_dwMinDelay;
    m_dwAvgDelay = aOther.m_dwAvgDelay;
    m_dwCurDelay = aOther.m_dwCurDelay;
    m_dwMaxCPU = aOther.m_dwMaxCPU;
    m_dwMinCPU = aOther.m_dwMinCPU;
    m_dwAvgCPU = aOther.m_dwAvgCPU;
    m_dwCurCPU = aOther.m_dwCurCPU;
    if (aOther.m_dwResvLen && aOther.m_pResv)
        SetResv(aOther.m_pResv.get(), aOther.m_dwResvLen);
}

// Calculate only ever lowers a minimum between seeds, so a minimum zeroed here stays 0 until the
// window's first ping (delay) or second ping (jitter) overwrites it.
void CJitterStatusInfo::ClearTotals()
{
    m_dwLost = 0;
    m_dwMaxDelay = m_dwAvgDelay = m_dwMinDelay = 0;
    m_dwMaxJitter = m_dwAvgJitter = m_dwMinJitter = 0;
    m_dwMaxCPU = m_dwAvgCPU = m_dwMinCPU = 0;
}

void CJitterStatusInfo::SetResv(const ParaMap* pTable, DWORD dwCount)
{
    if (!pTable || dwCount == 0)
        return;
    // The new table is complete before the old one is let go, so a failed allocation leaves the
    // previous table and its length in step.
    std::unique_ptr<ParaMap[]> pNew(new (std::nothrow) ParaMap[dwCount]);
    if (!pNew) {
        CM_ERROR_TRACE_THIS("CJitterStatusInfo::SetResv, out of memory, count=" << dwCount);
        return;
    }
    std::memcpy(pNew.get(), pTable, sizeof(ParaMap) * dwCount);
    m_pResv = std::move(pNew);
    m_dwResvLen = dwCount;
}

CAudioJitterProber::CAudioJitterProber()
    : m_pAudioJitterProberSink(nullptr), m_dwPingTimerSeconds(0), m_dwReportEvery(0), m_bInited(FALSE),
      m_bLastPingRcved(FALSE), m_ConnectType(0)
{
}

CAudioJitterProber::~CAudioJitterProber()
{
    UnInit();
}

// Has two paths. On a prober already running, only ids, user name, sequence and totals are
// refreshed; the sink and the two timing values stay those of the first call, and UnInit must come
// first to replace them. Otherwise both records are built anew.
DWORD CAudioJitterProber::Init(IAudioJitterProberSink* pSink, DWORD dwConfID, DWORD dwSessionType, DWORD sessionSID,
                               DWORD dwUserID, const CCmString& szuser, DWORD dwPingTimerSeconds,
                               DWORD dwReportEvery)
{
    if (m_bInited && m_pPingInfo && m_pJitterInfo) {
        m_pPingInfo->SetConfID(dwConfID);
        m_pPingInfo->SetSessionType(dwSessionType);
        m_pPingInfo->SetUserId(dwUserID);
        // GetPingInfo adds one before it hands out a ping, so the next one is number 1 and takes
        // the first place in a window.
        m_pPingInfo->SetSeq(0);
        CJitterStatusInfo& info = *m_pJitterInfo;
        info.SetConfID(dwConfID);
        info.SetSessionID(sessionSID);
        info.SetUserID(dwUserID);
        info.SetUserName(szuser);
        info.ClearTotals();
        return 1;
    }

    if (m_pPingInfo || m_pJitterInfo) {
        CM_INFO_TRACE_THIS("Prober::Init,m_pJitterInfo=" << m_pJitterInfo.get() << ",m_pPingInfo=" << m_pPingInfo.get());
        m_pPingInfo.reset();
        m_pJitterInfo.reset();
    }
    m_pPingInfo.reset(new (std::nothrow) CPingMcsInfo(dwConfID, dwSessionType, sessionSID, dwUserID));
    m_pJitterInfo.reset(new (std::nothrow) CJitterStatusInfo(dwConfID, dwSessionType, sessionSID, dwUserID, szuser));
    // Both records exist or neither does: if one allocation fails the other is released too. The
    // sink and timing values are assigned only after this point.
    if (!m_pPingInfo || !m_pJitterInfo) {
        CM_ERROR_TRACE_THIS("prober init  failed:m_pPingInfo= " << m_pPingInfo.get()
                                                                << ",m_pJitterInfo=" << m_pJitterInfo.get());
        m_pPingInfo.reset();
        m_pJitterInfo.reset();
        return 0;
    }
    m_pAudioJitterProberSink = pSink;
    m_dwPingTimerSeconds = dwPingTimerSeconds;
    m_dwReportEvery = dwReportEvery;
    // The first ping is not sent yet: nothing to count as lost.
    m_bLastPingRcved = TRUE;
    m_bInited = TRUE;
    return 1;
}

// Frees the record whose pointer GetPingInfo handed out, so that pointer must not be used
// afterwards. Calling it twice does no harm, and the sink pointer is left as it is.
DWORD CAudioJitterProber::UnInit()
{
    m_pPingInfo.reset();
    m_pJitterInfo.reset();
    m_bInited = FALSE;
    return 1;
}

// One record serves all pings, so only the newest can be matched with an echo. Each call settles
// the ping before it, then overwrites stamp and number for the next.
CPingMcsInfo* CAudioJitterProber::GetPingInfo()
{
    if (!m_pAudioJitterProberSink || !m_pPingInfo || !m_pJitterInfo) {
        CM_ERROR_TRACE_THIS("Prober::Ping error,m_pAudioJitterProberSink=" << m_pAudioJitterProberSink
                                                                         << ",m_pPingInof=" << m_pPingInfo.get()
                                                                         << ",m_pJitterInfo=" << m_pJitterInfo.get());
        return nullptr;
    }
    // A ping without an echo is lost, and counts as the longest delay.
    if (!m_bLastPingRcved) {
        // Raised before Calculate, so that the interim report sent from there already includes
        // this loss.
        m_pJitterInfo->SetLost(m_pJitterInfo->GetLost() + 1);
        // Must run before the sequence advances: without an echo, Calculate takes the place in the
        // window from the stored number. A lost ping 3 is thus entered at place 3, with a delay of
        // 10000.
        Calculate(nullptr);
    }
    m_pPingInfo->SetSndTimeStamp(Now());
    m_pPingInfo->SetSeq(m_pPingInfo->GetSeq() + 1);
    m_bLastPingRcved = FALSE;

    // A window is closed when the ping after it is prepared, because only then is the fate of its
    // last ping known. Preparing ping 7 gives 6 here and reports pings 1 to 6. The test for 0 is
    // needed since 0 % 6 is also 0 and would report before any ping was sent.
    const DWORD dwPrevious = m_pPingInfo->GetSeq() - 1;
    if (dwPrevious != 0 && dwPrevious % kWindow == 0)
        Report();
    return m_pPingInfo.get();
}

DWORD CAudioJitterProber::OnReceive(CPingMcsInfo* pinfo)
{
    if (!pinfo) {
        CM_ERROR_TRACE_THIS("Prober:OnReceive,info=NULL");
        return 1;
    }
    // Without a current ping nothing can match; the statistics stay as they are.
    if (!m_pPingInfo || !m_pJitterInfo) {
        CM_WARNING_TRACE_THIS("Prober:OnReceive, not initialised, seq=" << pinfo->GetSeq());
        return 1;
    }
    // Drops echoes that come too late. With ping 5 outstanding, an echo of ping 4 returns 1, and
    // ping 4 stays counted as lost.
    if (pinfo->GetSeq() != m_pPingInfo->GetSeq())
        return 1;
    // Keeps the next GetPingInfo from counting this ping as lost.
    m_bLastPingRcved = TRUE;
    Calculate(pinfo);
    return 0;
}

void CAudioJitterProber::SetOption(int connectType)
{
    m_ConnectType = connectType;
    CM_INFO_TRACE_THIS("CAudioJitterProber::SetOption connectType " << connectType);
}

// Enters one sample into the running figures and sends an interim report. A null newinfo stands
// for the lost current ping.
DWORD CAudioJitterProber::Calculate(const CPingMcsInfo* newinfo)
{
    if (!m_pJitterInfo || !m_pPingInfo) {
        CM_ERROR_TRACE_THIS("Calculate error:m_pJitterInfo=" << m_pJitterInfo.get() << ",m_pPingInfo="
                                                             << m_pPingInfo.get() << "newInfo= " << newinfo);
        return 0;
    }
    const DWORD dwNow = Now();
    // The place in the window of the ping this answers (or that got none).
    const DWORD dwPlace = (newinfo ? newinfo->GetSeq() : m_pPingInfo->GetSeq()) % kWindow;
    // This starting value is what a lost ping keeps; an answered one replaces it below and is
    // capped at the same limit, so no late echo weighs more than a loss.
    DWORD dwDelay = kMaxDelay;
    if (newinfo) {
        const DWORD dwStamp = newinfo->GetSndTimeStamp();
        // A stamp ahead of the clock, as after the wall clock was set back, counts as 0. AbsDiff
        // alone would turn a step back of 300 ms into a delay of 300.
        dwDelay = dwStamp > dwNow ? 0 : AbsDiff(dwNow, dwStamp);
        if (dwDelay > kMaxDelay)
            dwDelay = kMaxDelay;
    }

    // The window's first ping seeds the delays, its second the jitter.
    CJitterStatusInfo& info = *m_pJitterInfo;
    // Places run 1, 2, 3, 4, 5, 0: ping 6 is the last of its window and ping 7 starts the next.
    // Jitter is left alone here, as one sample has no earlier average to differ from.
    if (dwPlace == 1) {
        info.SetAvgDelay(dwDelay);
        info.SetMinDealy(dwDelay);
        info.SetMaxDealy(dwDelay);
        info.SetCurDelay(dwDelay);
        info.SetAvgCPU(0);
        info.SetMinCPU(0);
        info.SetMaxCPU(0);
        info.SetCurCPU(0);
    } else {
        // Moving average, four fifths old and one fifth new, with the fraction cut off. After a
        // first delay of 100, a second of 200 gives 80 + 40 = 120, and a third of 150 gives 96 +
        // 30 = 126.
        const DWORD dwAvgDelay = static_cast<DWORD>(info.GetAvgDelay() * 0.8 + dwDelay * 0.2);
        info.SetAvgDelay(dwAvgDelay);
        if (dwDelay > info.GetMaxDelay())
            info.SetMaxDealy(dwDelay);
        if (dwDelay < info.GetMinDelay())
            info.SetMinDealy(dwDelay);
        info.SetCurDelay(dwDelay);

        // Jitter is the distance from the average that already includes this sample. With the
        // delays 100, 200, 150 it is 200 - 120 = 80 for the second ping and 150 - 126 = 24 for the
        // third.
        const DWORD dwJitter = AbsDiff(dwDelay, dwAvgDelay);
        if (dwPlace == 2) {
            info.SetMaxJitter(dwJitter);
            info.SetMinJitter(dwJitter);
            info.SetAvgJitter(dwJitter);
        } else {
            if (dwJitter > info.GetMaxJitter())
                info.SetMaxJitter(dwJitter);
            if (dwJitter < info.GetMinJitter())
                info.SetMinJitter(dwJitter);
            // Same weighting as the delay: 24 after an average of 80 gives 4.8 + 64 = 68.8, stored
            // as 68.
            info.SetAvgJitter(static_cast<DWORD>(dwJitter * 0.2 + info.GetAvgJitter() * 0.8));
        }
        info.SetCurJitter(dwJitter);
    }
    // The sink gets the live record, not a copy. Its sent count is 0 in interim reports, since
    // Report sets it just for the full delivery.
    if (m_pAudioJitterProberSink)
        m_pAudioJitterProberSink->Report(m_pJitterInfo.get(), FALSE);
    return 1;
}

DWORD CAudioJitterProber::Report()
{
    if (!m_pAudioJitterProberSink || !m_pJitterInfo) {
        CM_ERROR_TRACE_THIS("Prober::Report error,m_pAudioJitterProberSink=" << m_pAudioJitterProberSink
                                                                           << ",m_pJitterInfo=" << m_pJitterInfo.get());
        return 0;
    }
    CJitterStatusInfo& info = *m_pJitterInfo;
    // The constant can stand for a count because GetPingInfo calls this only after six more
    // numbers have been used.
    info.SetTotalSend(kWindow);

    // The prober measures no memory, and the connect type is not entered.
    ParaMap aTable[3];
    std::memset(aTable, 0, sizeof(aTable));
    // The name field holds 8 bytes, so a name of at most 7 characters, such as "Connect", still
    // ends in a NUL; strncpy adds none to a longer one.
    std::strncpy(aTable[0].szName, "AllMem", sizeof(aTable[0].szName));
    std::strncpy(aTable[1].szName, "UsRat", sizeof(aTable[1].szName));
    std::strncpy(aTable[2].szName, "Connect", sizeof(aTable[2].szName));
    info.SetResv(aTable, 3);
    // Read back from the record, as SetResv may have failed for lack of memory; with no earlier
    // table the pointer is null and zeros are logged.
    const ParaMap* pTable = info.GetResv();
    const DWORD dwMem = pTable ? pTable[0].dwValue : 0;
    const DWORD dwRate = pTable ? pTable[1].dwValue : 0;
    const DWORD dwConnect = pTable ? pTable[2].dwValue : 0;

    CM_INFO_TRACE_THIS("[PING]prober:Report,total =" << info.GetTotalSend() << ",lost=" << info.GetLost()
                       << ",avgjitter=" << info.GetAvgJitter() << ",minjitter=" << info.GetMinJitter()
                       << ",maxjitter=" << info.GetMaxJitter() << ",avgdelay=" << info.GetAvgDelay()
                       << ",minDelay=" << info.GetMinDelay() << ",maxdelay=" << info.GetMaxDelay()
                       << ",avgcpu=" << info.GetAvgCPU() << ",mincpu=" << info.GetMinCPU()
                       << ",maxcpu=" << info.GetMaxCPU() << ",TotalMem=" << dwMem << "k"
                       << ",MemRate=" << dwRate << ",connectType=" << dwConnect);

    // Delivery must precede the clearing below, because the sink reads this same record.
    m_pAudioJitterProberSink->Report(m_pJitterInfo.get(), TRUE);

    info.SetTotalSend(0);
    info.ClearTotals();
    return 1;
}
