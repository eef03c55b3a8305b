// A viewer holding control on a private Xvfb: an X pointer event handed to
// the view session until its packet is queued, and until the session's
// flush (what its 20 ms send tick runs) has sent it to the conference. The
// event waits up to one tick for the flush: beside 20 ms, the work is what
// this measures.
#include "appshare/viewer/XViewSession.h"
#include "appshare/viewer/XvInput.h"
#include "appshare/common/tests/ArmDouble.h"
#include "testing/MvxX11TestSupport.h"

#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace appshare;

struct Viewer {
    Viewer()
    {
        if (!xvfb.Start(24, 1280, 1024, 0))
            return;
        setenv("DISPLAY", xvfb.Display().c_str(), 1);
        if (!gtk_init_check(nullptr, nullptr))
            return;
        test::g_armDouble = &arm;
        session = std::make_unique<CXViewSession>(nullptr, XmDesktopSharingSession, 1);
        session->SetSessionContext(&test::kArmDoubleContext);
        session->Enroll("server", "node", 0x22, 3, 0x99);
        session->GetArmClient()->ApeAttachConfirm(0x51, 0, 5);
        ARMSessionResource resource = {1, "c_session_id", 1, 0x700, 0};
        session->GetArmClient()->ApeEnrollConfirm(0x51, 0, 1, &resource);
        appshare::tagXvAsce* v = session->GetViewer();
        if (!v)
            return;
        XShadowControlCommand(&v->tsAsce, 7, 1, 1, v->shareID);
        XRequestInput(v);
        XShadowInputControl(&v->tsAsce, 2);
        session->FlushTShareBuffers();
        arm.sent.clear();
    }
    mvxtest::XvfbServer xvfb;
    test::ArmDouble arm;
    std::unique_ptr<CXViewSession> session;
};

Viewer& TheViewer()
{
    static Viewer v;
    return v;
}

GdkEvent Motion(int i)
{
    GdkEvent e{};
    e.motion.type = GDK_MOTION_NOTIFY;
    e.motion.x = 10 + i % 500;
    e.motion.y = 20 + i % 300;
    return e;
}

// Pointer moves through the view's event handler: queued in the engine
// (its buffers flushed out of the timing every thousand moves), or each
// flushed to the conference double at once (the copies it keeps dropped out
// of the timing every thousand).
void RunMoves(benchmark::State& state, bool bSendEach)
{
    Viewer& v = TheViewer();
    if (!v.session || !v.session->GetViewer()) {
        state.SkipWithError("no Xvfb or viewer");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        GdkEvent e = Motion(i++);
        v.session->HandleAsViewEvent(&e);
        if (bSendEach)
            v.session->FlushTShareBuffers();
        if (bSendEach ? v.arm.sent.size() >= 1000 : i % 1000 == 0) {
            state.PauseTiming();
            if (!bSendEach)
                v.session->FlushTShareBuffers();
            v.arm.sent.clear();
            state.ResumeTiming();
        }
    }
}

void BM_EventToQueued(benchmark::State& state)
{
    RunMoves(state, false);
}
BENCHMARK(BM_EventToQueued);

void BM_EventToSent(benchmark::State& state)
{
    RunMoves(state, true);
    state.counters["tick_ms"] = 20;
}
BENCHMARK(BM_EventToSent);

}  // namespace
