// A block of packets through the receive entry into the viewer's drawing
// state on a private Xvfb: every order drawn, desktop sizes, pointers,
// saved areas and memory contexts taken from the stream. X errors from
// sizes the server refuses are ignored, as the module's handler does.
// Seeds: the engine's receive corpus and blocks of our own (desktop size 0,
// a 33rd memory context, context sizes the server refuses).
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/viewer/fuzz/XvFuzzViewer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto v = appshare_fuzz::NewViewer(appshare_fuzz::TheDisplay());
    v->tsAsce.g_remoteASCEInfo.shareID = 9;
    appshare::TShRcvConnectDataCallBack(&v->tsAsce, size ? data : nullptr, int32_t(size), nullptr, 0);
    appshare_fuzz::EndViewer(v.get());
    return 0;
}
