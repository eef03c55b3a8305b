// Fuzzes the lossless part's decoder (and with it the arithmetic decoder,
// the colour tree and the run code): bytes 0 and 1 give the picture's size,
// the rest is the part. A picture that decodes is coded again and must
// decode to itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "appshare/protocol/dlc/LosslessCompressor.h"

using appshare::CLosslessCompressor;

namespace {

bool Decode(const uint8_t* part, uint32_t size, uint32_t w, uint32_t h, std::vector<uint32_t>* out)
{
    auto coder = std::make_unique<CLosslessCompressor>();
    out->assign(size_t(w) * h, 0);
    return coder->StartDecompress(w, h, part, size) && coder->DecompressImage(w, h, w * 4, out->data()) &&
           coder->FinishDecompress();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    uint32_t w = data[0] % 64 + 1, h = data[1] % 64 + 1;
    std::vector<uint32_t> picture;
    if (!Decode(data + 2, uint32_t(size - 2), w, h, &picture))
        return 0;
    std::set<uint32_t> colors(picture.begin(), picture.end());
    auto coder = std::make_unique<CLosslessCompressor>();
    uint32_t n = uint32_t(colors.size());
    bool ok = coder->StartCompress(n, w, h) && coder->CompressVersionNumber() && coder->CompressColorNumber(n);
    for (uint32_t c : colors)
        ok = ok && coder->CompressOneColor(c);
    ok = ok && coder->CompressImage(w, h, picture.data(), w * 4) && coder->FinishCompress();
    if (!ok)
        __builtin_trap();
    uint32_t length = coder->Output().GetDataLength();
    std::unique_ptr<uint8_t[]> part(coder->Output().HandOverBuffer());
    std::vector<uint32_t> again;
    if (!Decode(part.get(), length, w, h, &again) || again != picture)
        __builtin_trap();
    return 0;
}
