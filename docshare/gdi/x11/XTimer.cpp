// The document module's polled timers.
#include "docshare/gdi/x11/XTimer.h"

#include "base/OXTick.h"
#include "base/OXTrace.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDArchive.h"
#include "docshare/playback/RDOutput.h"

#include <string>

namespace {

constexpr char kUnit[] = "XTimer.cpp";
// Container notice: start the framework tick every 100 ms, or stop it.
constexpr int kNotifyTick = 770;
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
    notify_ui_change(kNotifyTick, int(archive.Tell()), archive.GetBuffer());
}

}  // namespace

CXhArray<tagXAsTimerRec, 4> CXPDTimer::s_sinkList;
int32_t CXPDTimer::s_nInstCounter = 0;

CXPDTimer::CXPDTimer(Display*)
{
    Trace("Initialize Timer instCount=" + std::to_string(s_nInstCounter));
    if (s_nInstCounter == 0) {
        NotifyTick(kTickStart);
        Trace("Create timer success");
    }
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

int CXPDTimer::SetTimer(unsigned long dwId, unsigned long dwTime, IXAsTimerSink* pSink)
{
    OX_ASSERT(kUnit, dwId);
    OX_ASSERT(kUnit, dwTime);
    OX_ASSERT(kUnit, pSink);
    const uint32_t now = XAsGetTick();
    for (int i = s_sinkList.GetCount() - 1; i >= 0; --i) {
        tagXAsTimerRec& rec = s_sinkList[i];
        if (rec.dwId == uint32_t(dwId)) {
            rec.dwTime = uint32_t(dwTime);
            rec.dwLastTick = now;
            rec.pSink = pSink;
            return 0;
        }
    }
    s_sinkList.Add({now, uint32_t(dwTime), uint32_t(dwId), pSink});
    return 0;
}

int CXPDTimer::StopTimer(unsigned long dwId)
{
    for (int i = s_sinkList.GetCount() - 1; i >= 0; --i)
        if (s_sinkList[i].dwId == uint32_t(dwId))
            s_sinkList.RemoveAt(i);
    return 0;
}

int CXPDTimer::GetCount() const
{
    return s_sinkList.GetCount();
}

int CXPDTimer::TimerTick()
{
    const uint32_t now = XAsGetTick();
    for (int i = 0; i < s_sinkList.GetCount(); ++i) {
        tagXAsTimerRec& rec = s_sinkList[i];
        if (now < rec.dwLastTick) {
            rec.dwLastTick = now;
            continue;
        }
        if (now - rec.dwLastTick > rec.dwTime) {
            rec.dwLastTick = now;
            if (rec.pSink)
                rec.pSink->OnTimerTick(rec.dwId);
        }
    }
    return s_sinkList.GetCount();
}

