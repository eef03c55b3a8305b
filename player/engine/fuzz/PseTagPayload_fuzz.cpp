// Tag payloads of any text length: the session type and time from the first
// five bytes, then the contents rendered over a played range.
#include "player/engine/fuzz/PseIntakeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    PseFuzzEngine& e = PseFuzzEngine::Get();
    const uint32_t t = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24;
    e.parser->ParseTagPayload(data[0], t, data + 5, uint32_t(size - 5));
    CRVNEventRender* r = e.app->GetEventRender();
    r->SetOption(1000, 600000);
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    r->GetRenderToc(ds);
    e.Reset();
    return 0;
}
