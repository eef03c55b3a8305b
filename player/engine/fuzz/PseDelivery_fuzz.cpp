// Provider deliveries of any kind, count and item bytes through the parser:
// the delivery and record framing, index records, tag payloads, session,
// cache, conference, telephony and option records.
#include "player/engine/fuzz/PseIntakeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PseFuzzEngine& e = PseFuzzEngine::Get();
    const TelephoneFileInfo file = {1000, 90000, 0, 1, 20, 160};
    e.parser->CreateTeleMgr(1, &file);
    e.app->SetWorkStatus(RVN_PSE_STATUS_PLAYING);
    std::vector<uint8_t> d(data, data + size);
    e.parser->ParseData(d.empty() ? nullptr : d.data(), uint32_t(d.size()));
    e.Reset();
    return 0;
}
