// Server responses of any type through the provider's dispatcher, as the
// session hands them: the input is a run of responses, each after a 16-bit
// length; raw-data pieces meet a listed download of two entries.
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
    std::string req = RawRequest(3, {{20, 20, 72, 64}, {21, 21, 72, 64}});
    p.DownloadRequest(static_cast<uint32_t>(req.size()), reinterpret_cast<uint8_t*>(&req[0]));
    ForEachFramed(data, size, [&p](uint8_t* bytes, DWORD n) { p.OnReceiveData(CMmSID(7), 0, 0, 0, n, bytes); });
    p.GetRequestList().ClearAllRequest();
    sink = RecordingProviderSink();
    FuzzHeartBeat();
    FuzzRejoin(p);
    return 0;
}
