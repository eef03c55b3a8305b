// The index walk and the second format's record payloads: the input is one
// init PDU's index data for a playback with two sessions, followed by data
// requests in play, skip and online-download modes.
#include "appshare/viewer/AsRvn2Playback.h"
#include "appshare/viewer/tests/AsRvn2Fixtures.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace appshare;
    test::FakeEngine engine;
    CAsRvn2Playback playback;
    IRVNCCPSESink* sink = nullptr;
    IRVNPlayCCCtl* ctl = nullptr;
    playback.Initialize(1, &engine, nullptr, &sink, &ctl);
    test::Bytes sa = test::SessionActivityPdu(1, {{0, 4999}, {5000, 20000}});
    sink->OnDataIndication(1, 0, RVN_PSE_SEND_CC_SESSION_INFO_DATA, uint32_t(sa.size()), sa.data());
    // The same bytes as the index data of two files.
    test::Bytes records(data, data + size);
    for (uint32_t file = 1; file <= 2; ++file) {
        test::Bytes init = test::InitPdu(1, file, records);
        sink->OnDataIndication(1, 0, RVN_PSE_SEND_CC_INDEX_DATA, uint32_t(init.size()), init.data());
    }
    // The raw bytes as an engine PDU of each type.
    for (uint32_t type : {RVN_PSE_SEND_CC_INDEX_DATA, RVN_PSE_SEND_CC_USER_DATA, RVN_PSE_SEND_CC_RAW_DATA, RVN_PSE_SEND_CC_ASP_DATA, RVN_PSE_SEND_CC_SESSION_INFO_DATA})
        sink->OnDataIndication(1, RVN_PSE_CTRL_CMD_BUFFER_END_DATA, type, uint32_t(size), data);
    const uint32_t ranges[][2] = {{0, 20000}, {100, 3000}, {4000, 6000}, {6000, 30000}};
    for (const auto& r : ranges)
        sink->NotifyRequestData(1, 1, r[0], r[1], 0);
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 2000);
    for (const auto& r : ranges)
        sink->NotifyRequestData(1, 1, r[0], r[1], 0);
    for (const auto& r : ranges)
        sink->NotifyRequestData(1, 1, r[0], r[1], 1);
    for (const test::Request& r : engine.requests)
        if (r.dwSize && !r.bRead)
            __builtin_trap();
    return 0;
}
