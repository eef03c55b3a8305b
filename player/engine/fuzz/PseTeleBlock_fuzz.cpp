// Telephony blocks against telephony files whose times, steps and frame
// sizes come from the input, in each work status that sets the start.
#include "player/engine/fuzz/PseIntakeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 13)
        return 0;
    PseFuzzEngine& e = PseFuzzEngine::Get();
    auto u16 = [&](size_t i) { return uint16_t(data[i] | data[i + 1] << 8); };
    TelephoneFileInfo files[2] = {
        {uint32_t(u16(0)) * 10, uint32_t(u16(0)) * 10 + u16(2) * 10u, 0, 1, uint16_t(data[4] % 60), u16(5)},
        {uint32_t(u16(7)) * 10, uint32_t(u16(7)) * 10 + 5000, 0, 2, 20, uint16_t(data[9])},
    };
    e.parser->CreateTeleMgr(1 + data[10] % 2, files);
    static const uint8_t kStatus[] = {RVN_PSE_STATUS_BUFFERING, RVN_PSE_STATUS_PLAYING, RVN_PSE_STATUS_SKIPPING, 0};
    e.app->SetWorkStatus(kStatus[data[11] % 4]);
    e.parser->RestoreTeleVarible();
    e.parser->HandleTelephonyData(data + 12, uint32_t(size - 12), data[11] & 0x10);
    e.parser->ModifyRequestTime(u16(0) * 10u + 100, 1);
    e.parser->DestroyTeleMgr();
    e.Reset();
    return 0;
}
