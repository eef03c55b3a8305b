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
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t len = data[at] | (data[at + 1] << 8);
        at += 2;
        const size_t take = len < size - at ? len : size - at;
        // A copy of exactly the response's bytes, valid during the call.
        std::vector<uint8_t> copy(data + at, data + at + take);
        p.OnReceiveData(CMmSID(7), 0, 0, 0, static_cast<DWORD>(copy.size()), copy.empty() ? nullptr : copy.data());
        at += take;
    }
    p.GetRequestList().ClearAllRequest();
    sink = RecordingProviderSink();
    FuzzHeartBeat();
    FuzzRejoin(p);
    return 0;
}
