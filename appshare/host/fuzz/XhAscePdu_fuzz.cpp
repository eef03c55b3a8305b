// The extension's packets through the engine: the input is a run of packets
// cut by their own size fields (a size past the end takes the rest), fed
// after a compatible version with the drawing gate open.
#include "appshare/host/XhAsce.h"
#include "appshare/host/tests/XhQuietSession.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    appshare::test::XhQuietSession session(true);
    appshare::CXhAsce engine(&session);
    if (engine.Initialize(nullptr, 7, "fuzz") != 0)
        return 0;
    const uint8_t version[] = {14, 0, 0, 0, 16, 0, 17, 0, 0, 0, 0, 0, 0, 0};
    engine.HandleXRelayPdu(version, int(sizeof version), 3);
    engine.SetSyncCache(1);
    size_t at = 0;
    while (at < size) {
        uint32_t length = 0;
        const size_t left = size - at;
        std::memcpy(&length, data + at, left < 4 ? left : 4);
        const size_t take = length >= 1 && length <= left ? length : left;
        engine.HandleXRelayPdu(data + at, int(take), 3);
        at += take;
    }
    return 0;
}
