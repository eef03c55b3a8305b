// Feeds arbitrary bytes to the extractor's NAL splitting, SPS parsing,
// extraction and size reading; the first byte picks the target layer. The
// slices among the units get their order count set anew, which must read
// back as set with the rest of the header unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/extractor/BsExtractor.h"
#include "platform/extractor/BsParse.h"

namespace {

void SetOrderCounts(const uint8_t* data, size_t size, uint32_t pocLsb)
{
    // Spans are offsets into data: header is the index of the NAL header byte and end lies one
    // past the unit.
    std::vector<gormext::CNalSpan> spans;
    if (!gormext::SplitNalUnits(data, size, spans))
        return;
    gormext::CSpsInfo sps{};
    gormext::CPpsInfo pps{};
    // A slice header can only be read with the parameter sets before it, so slices are skipped
    // until both were parsed. A later SPS or PPS that fails to parse clears its flag again.
    bool haveSps = false, havePps = false;
    std::vector<uint8_t> out;
    for (const gormext::CNalSpan& s : spans) {
        const uint8_t* p = data + s.header;
        const size_t n = s.end - s.header;
        if (n == 0)
            continue;
        const uint8_t type = p[0] & 0x1F;
        if (type == 7)
            haveSps = gormext::ParseSps(p, n, sps);
        else if (type == 8)
            havePps = gormext::ParsePps(p, n, pps);
        if ((type != 1 && type != 5) || !haveSps || !havePps)
            continue;
        gormext::CSliceInfo before{}, after{};
        if (!gormext::ParseSliceHeader(p, n, sps, pps, before) ||
            !gormext::SetSliceOrderCount(p, n, sps, pps, pocLsb, out))
            continue;
        // Only the low log2MaxPocLsb bits fit in the slice header. With 4 bits the mask is 15, so
        // 0x25252525 must read back as 5.
        const uint32_t mask = (1u << sps.log2MaxPocLsb) - 1;
        if (!gormext::ParseSliceHeader(out.data(), out.size(), sps, pps, after) ||
            after.pocLsb != (pocLsb & mask) || after.frameNum != before.frameNum ||
            after.nalRefIdc != before.nalRefIdc || after.idrPicId != before.idrPicId ||
            after.firstMb != before.firstMb)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The size limit of 1 MiB also keeps the cast to int32_t below in range.
    if (size < 1 || size > (1u << 20))
        return 0;
    gormext::CBsExtractor ex;
    // First byte 0x35 has bit 3 clear, so the target is layer 5, and both mode flags are set.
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
    // The multiplication repeats the first byte four times, so 0x35 becomes 0x35353535.
    SetOrderCounts(data + 1, size - 1, data[0] * 0x01010101u);
    return 0;
}
