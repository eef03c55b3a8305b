// Index records of any length fields for a session chosen by the first
// byte, then the session activity and contents built from what they left.
#include "player/engine/fuzz/PseIntakeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    PseFuzzEngine& e = PseFuzzEngine::Get();
    e.parser->CreateSessActMgr();
    if (CPSESessActMgr* sa = e.parser->GetSessActMgr()) {
        sa->AddTmpSADataInfo(data[0], 1000, 1);
        sa->AddTmpSADataInfo(data[0], 50000, 0);
    }
    e.parser->ParseIndexRecord(data[0], data + 1, uint32_t(size - 1));
    if (CPSESessActMgr* sa = e.parser->GetSessActMgr())
        sa->PrepareSAInfo();
    e.Reset();
    return 0;
}
