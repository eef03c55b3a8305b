// Engine deliveries from arbitrary bytes through the recorded-data player:
// the input is a sequence of {u8 kind, u16 length, bytes}; kinds choose the
// session and PDU type (index records, cache index, user, sync, cache
// blocks), a range announcement, a play command, a block of an object or
// a timeline tick. Every request the module makes must be a whole raw-data
// request with 1 to 255 areas inside the announced range.
#include "common/LittleEndian.h"
#include "docshare/playback/PDRvnApp.h"
#include "docshare/playback/tests/FakeDocView.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Engine : IRVNCCPSECtl {
    int32_t OnDataRequest(uint32_t, uint32_t session, uint32_t start, uint32_t end, uint32_t code, uint32_t n,
                          const uint8_t* p) override
    {
        if (session != 99 || code != 1100 || end < start || start < nFrom || end > nTo)
            abort();
        if (!n)
            return 0;
        const uint32_t count = n >= 14 ? LeRead32(p + 10) : 0;
        if (n < 14 || count < 1 || count > 255 || n != 14 + 12 * count || LeRead32(p + 2) != n - 2)
            abort();
        return 0;
    }
    uint32_t OnPlayReady(uint32_t) override { return 0; }
    uint32_t GetCurPlayTime() override { return 0; }
    uint32_t NeedWait4MoreData(uint32_t) override { return 0; }
    uint32_t AllocNewRequestId(uint32_t) override { return 1; }
    void SetTeleParam(uint32_t, TelephoneFileInfo*) override {}
    void NotifyDataError(uint32_t, uint32_t, uint32_t) override {}
    uint32_t nFrom = 0, nTo = 0xFFFFFFFF;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine engine;
    FakeDocView view;
    CPDRvnApp app;
    IRVNCCPSESink* sink = nullptr;
    IRVNPlayCCCtl* ctl = nullptr;
    app.Initialize(6, &engine, nullptr, &sink, &ctl);
    app.AttachDocView(view);
    size_t i = 0;
    while (i + 3 <= size) {
        const uint8_t kind = data[i];
        const uint32_t nWant = uint32_t(data[i + 1]) | uint32_t(data[i + 2]) << 8;
        const uint32_t n = std::min<uint32_t>(nWant, uint32_t(size - i - 3));
        const uint8_t* p = data + i + 3;
        i += 3 + n;
        switch (kind % 10) {
        case 0: sink->OnDataIndication(6, 0, 1001, n, p); break;
        case 1: sink->OnDataIndication(99, 0, 1001, n, p); break;
        case 2: sink->OnDataIndication(6, 0, 1003, n, p); break;
        case 3: sink->OnDataIndication(6, 0, 1005, n, p); break;
        case 4: sink->OnDataIndication(kind & 0x10 ? 99 : 6, kind & 0x20 ? 2002 : 0, 1006, n, p); break;
        case 5:
            if (n >= 8) {
                engine.nFrom = std::min(LeRead32(p), LeRead32(p + 4));
                engine.nTo = std::max(LeRead32(p), LeRead32(p + 4));
                sink->NotifyRequestData(7, 6, engine.nFrom, engine.nTo, 0);
                engine.nFrom = 0;
                engine.nTo = 0xFFFFFFFF;
            }
            break;
        case 6: ctl->HandlePlayCmd(n ? p[0] % 8 : 1, n >= 5 ? LeRead32(p + 1) : 0); break;
        case 7:
            if (n >= 12)
                app.Block(LeRead32(p), LeRead32(p + 4), LeRead32(p + 8));
            break;
        case 8: app.GetPlayer().OnTimer(); break;
        default: ctl->HandleCtlInfo(5, n ? p[0] : 100, 0, nullptr); break;
        }
    }
    return 0;
}
