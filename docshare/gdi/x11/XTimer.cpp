// The document module's polled timers.
#include "docshare/gdi/x11/XTimer.h"

#include "base/OXTick.h"
#include "base/OXTrace.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDArchive.h"
#include "docshare/gdi/x11/XFrameOutput.h"

#include <string>

namespace {

// Keeps one list of timers for all CXPDTimer objects and calls their sinks when TimerTick polls
// it. The first object asks the UI for the tick and the last one stops it. SetTimer adds or renews
// a record by id, and TimerTick passes the records to FireIfDue, then lets RunWork repeat the walk
// for work timers alone. A second list marks the work timers and matters only with work at once.
constexpr char kUnit[] = "XTimer.cpp";
// The tick notice (XUI_NOTICE_TICK) starts the framework tick every 100 ms,
// or stops it.
constexpr uint32_t kTickStart = 100;
constexpr uint32_t kTickStop = 0;

void Trace(const std::string& text)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, text.c_str());
}

void NotifyTick(uint32_t value)
{
    CPDMemArchive archive;
    archive << value;
    XNotifyUi(XUI_NOTICE_TICK, int(archive.Tell()), archive.GetBuffer());
}

}  // namespace

CXhArray<tagXAsTimerRec, 4> CXPDTimer::s_sinkList;
int32_t CXPDTimer::s_nInstCounter = 0;
CXhArray<CXPDTimer::tagWorkRec, 4> CXPDTimer::s_workList;
bool CXPDTimer::s_bWorkAtOnce = false;

namespace {

// Rounds of work at one instant: a repaint that asks for a paint takes
// two; more would be work that keeps asking for itself.
constexpr int kWorkRounds = 16;

}  // namespace

CXPDTimer::CXPDTimer(Display*)
{
    Trace("Initialize Timer instCount=" + std::to_string(s_nInstCounter));
    if (s_nInstCounter == 0) {
        NotifyTick(kTickStart);
        Trace("Create timer success");
    }
    // Counted after the test, as the destructor counts down before its own: both notices go out at
    // the change between 0 and 1 objects.
    ++s_nInstCounter;
}

CXPDTimer::~CXPDTimer()
{
    --s_nInstCounter;
    Trace("Cleanup Timer instCount=" + std::to_string(s_nInstCounter));
    if (s_nInstCounter == 0) {
        NotifyTick(kTickStop);
        Trace("Cleanup timer success");
    }
}

int CXPDTimer::SetTimer(unsigned long dwId, unsigned long dwTime, IXAsTimerSink* pSink, bool bWork)
{
    OX_ASSERT(kUnit, dwId);
    OX_ASSERT(kUnit, dwTime);
    OX_ASSERT(kUnit, pSink);
    const uint32_t now = XAsGetTick();
    bool bFound = false;
    // An id names one timer across all objects: setting it again restarts its period from now and
    // replaces period and sink.
    for (int i = s_sinkList.GetCount() - 1; i >= 0 && !bFound; --i) {
        tagXAsTimerRec& rec = s_sinkList[i];
        if (rec.dwId == uint32_t(dwId)) {
            rec.dwTime = uint32_t(dwTime);
            rec.dwLastTick = now;
            rec.pSink = pSink;
            bFound = true;
        }
    }
    if (!bFound)
        s_sinkList.Add({now, uint32_t(dwTime), uint32_t(dwId), pSink});
    if (bWork) {
        if (tagWorkRec* pWork = FindWork(uint32_t(dwId)))
            pWork->bArmed = true;
        else
            s_workList.Add({uint32_t(dwId), true});
    }
    return 0;
}

int CXPDTimer::StopTimer(unsigned long dwId)
{
    // Walked from the end, so that a removal shifts only records already looked at.
    for (int i = s_sinkList.GetCount() - 1; i >= 0; --i)
        if (s_sinkList[i].dwId == uint32_t(dwId))
            s_sinkList.RemoveAt(i);
    for (int i = s_workList.GetCount() - 1; i >= 0; --i)
        if (s_workList[i].dwId == uint32_t(dwId))
            s_workList.RemoveAt(i);
    return 0;
}

int CXPDTimer::GetCount() const
{
    return s_sinkList.GetCount();
}

CXPDTimer::tagWorkRec* CXPDTimer::FindWork(uint32_t dwId)
{
    for (int i = 0; i < s_workList.GetCount(); ++i)
        if (s_workList[i].dwId == dwId)
            return &s_workList[i];
    return nullptr;
}

bool CXPDTimer::FireIfDue(int i, uint32_t now, bool bWorkOnly)
{
    tagXAsTimerRec& rec = s_sinkList[i];
    tagWorkRec* pWork = s_bWorkAtOnce ? FindWork(rec.dwId) : nullptr;
    if (pWork) {
        // A work timer that has fired and was not set again waits for the tick to change; an armed
        // one fires even at the instant it was set.
        if (!pWork->bArmed && rec.dwLastTick == now)
            return false;
        // Cleared before the sink runs, so a SetTimer from inside the sink arms it again for the
        // next round.
        pWork->bArmed = false;
    } else {
        if (bWorkOnly)
            return false;
        // The tick has gone back, by a wrap or another clock: the period starts over from here.
        if (now < rec.dwLastTick) {
            rec.dwLastTick = now;
            return false;
        }
        // More than the period must have passed: set at 1000 with 100, it fires at 1101, not at
        // 1100.
        if (now - rec.dwLastTick <= rec.dwTime)
            return false;
    }
    rec.dwLastTick = now;
    // The sink may set and stop timers, which moves the records.
    const uint32_t dwId = rec.dwId;
    // Id and sink are copied out; rec must not be used after the call.
    IXAsTimerSink* pSink = rec.pSink;
    if (pSink)
        pSink->OnTimerTick(dwId);
    return true;
}

int CXPDTimer::TimerTick()
{
    const uint32_t now = XAsGetTick();
    for (int i = 0; i < s_sinkList.GetCount(); ++i)
        FireIfDue(i, now, false);
    // Catches work that the sinks set during the walk above, while the instant is still the same.
    RunWork();
    return s_sinkList.GetCount();
}

void CXPDTimer::SetWorkAtOnce(bool bAtOnce)
{
    s_bWorkAtOnce = bAtOnce;
}

int CXPDTimer::RunWork()
{
    if (!s_bWorkAtOnce)
        return 0;
    int nFired = 0;
    for (int nRound = 0; nRound < kWorkRounds; ++nRound) {
        const uint32_t now = XAsGetTick();
        int n = 0;
        for (int i = 0; i < s_sinkList.GetCount(); ++i)
            n += FireIfDue(i, now, true) ? 1 : 0;
        // On a standing clock this ends the loop once no sink has set its work timer again.
        if (n == 0)
            break;
        nFired += n;
    }
    return nFired;
}

