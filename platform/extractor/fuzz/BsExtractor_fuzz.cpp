// Feeds arbitrary bytes to the extractor's NAL splitting, SPS parsing,
// extraction and size reading; the first byte picks the target layer.
#include <cstddef>
#include <cstdint>

#include "platform/extractor/BsExtractor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    gormext::CBsExtractor ex;
    ex.SetTargetDid(data[0] & 0x08 ? BS_EXTRACTOR_TARGET_BASE_LAYER : data[0] & 0x07);
    ex.SetOutputMode(data[0] & 0x10, data[0] & 0x20);
    int32_t len = static_cast<int32_t>(size - 1);
    unsigned char* out = nullptr;
    int32_t outLen = 0;
    if (ex.Extract(data + 1, &len, &out, &outLen) == gormext::kExtOk && (outLen <= 0 || outLen > len))
        __builtin_trap();
    int32_t w = 0, h = 0;
    ex.GetPictureSize(data + 1, &len, &w, &h);
    if (w < 0 || h < 0)
        __builtin_trap();
    gormext::CSpsInfo sps;
    gormext::ParseSps(data + 1, size - 1, sps);
    return 0;
}
