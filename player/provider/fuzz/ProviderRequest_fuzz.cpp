// The engine's download requests of any bytes through the provider (raw-data
// requests onto the request list, cancels decoded and applied to it), then
// the list's stall pass and a re-send of everything listed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/provider/tests/RvnProviderFuzzSetup.h"

using namespace feeder_test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RecordingProviderSink sink;
    CRVNProvider& p = FuzzProvider(sink);
    if (size > (1u << 16))
        return 0;
    ForEachFramed(data, size, [&p](uint8_t* bytes, DWORD n) { p.DownloadRequest(n, bytes); });
    RvnSetSecondsClock(&FakeClock);
    g_tNow += 15;
    if (g_pSession) {
        p.GetRequestList().ResendExpiredRequest(g_pSession, CMmSID(8));
        g_tNow += 15;
        p.GetRequestList().ResendExpiredRequest(g_pSession, CMmSID(8));
        p.GetRequestList().ResendAllRequest(g_pSession, CMmSID(8));
        g_pSession->sent.clear();
    }
    p.GetRequestList().ClearAllRequest();
    return 0;
}
