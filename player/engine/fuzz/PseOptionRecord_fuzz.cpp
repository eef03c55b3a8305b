// Option records (the recorded framing around an option packet) into the
// option manager, and the play range they ask for.
#include "player/engine/fuzz/PseIntakeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PseFuzzEngine& e = PseFuzzEngine::Get();
    e.parser->HanldeOptionData(size ? data : nullptr, uint32_t(size));
    e.app->GetOptionMgr()->CheckOptionPlayTime();
    e.Reset();
    return 0;
}
