// Parsing pieces of the bit-stream extractor; see BsParse.h.
#include "platform/extractor/BsParse.h"

namespace gormext {

namespace {

constexpr uint8_t kNalPrefix = 14;
constexpr uint8_t kNalSliceExt = 20;

// Reads Exp-Golomb and fixed-width fields from an RBSP (emulation
// prevention bytes already removed). Any read past the end latches failure.
class CBitReader
{
public:
    CBitReader(const std::vector<uint8_t>& rbsp, size_t startByte) : m_Bytes(rbsp), m_uPos(startByte * 8) {}

    bool Good() const { return m_bGood; }

    uint32_t U(int bits)
    {
        uint32_t v = 0;
        for (int i = 0; i < bits; ++i) {
            if (m_uPos >= m_Bytes.size() * 8) {
                m_bGood = false;
                return 0;
            }
            v = (v << 1) | ((m_Bytes[m_uPos / 8] >> (7 - m_uPos % 8)) & 1u);
            ++m_uPos;
        }
        return v;
    }

    uint32_t Ue()
    {
        int zeros = 0;
        while (m_bGood && U(1) == 0) {
            if (++zeros > 31) {
                m_bGood = false;
                return 0;
            }
        }
        if (!m_bGood)
            return 0;
        return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + U(zeros));
    }

    int32_t Se()
    {
        const uint32_t k = Ue();
        return (k & 1) ? static_cast<int32_t>((k + 1) / 2) : -static_cast<int32_t>(k / 2);
    }

private:
    const std::vector<uint8_t>& m_Bytes;
    size_t m_uPos;
    bool m_bGood = true;
};

// The NAL unit's bytes without emulation prevention bytes.
std::vector<uint8_t> ToRbsp(const uint8_t* p, size_t n)
{
    std::vector<uint8_t> out;
    out.reserve(n);
    int zeros = 0;
    for (size_t i = 0; i < n; ++i) {
        if (zeros >= 2 && p[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = p[i] == 0 ? zeros + 1 : 0;
        out.push_back(p[i]);
    }
    return out;
}

bool SkipScalingList(CBitReader& br, int size)
{
    int last = 8, next = 8;
    for (int j = 0; j < size && br.Good(); ++j) {
        if (next != 0) {
            const int32_t delta = br.Se();
            if (delta < -128 || delta > 127)
                return false;
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
    return br.Good();
}

bool HasChromaFields(uint32_t profile)
{
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135:
        return true;
    default:
        return false;
    }
}

} // namespace

bool SplitNalUnits(const uint8_t* p, size_t n, std::vector<CNalSpan>& out)
{
    std::vector<CNalSpan> spans;
    for (size_t i = 0; p && i + 2 < n;) {
        // A byte above 1 at i + 2 rules out a start code at i, i + 1 and
        // i + 2, so most of a slice is passed three bytes at a time.
        if (p[i + 2] > 1) {
            i += 3;
            continue;
        }
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1) {
            ++i;
            continue;
        }
        const size_t begin = i > 0 && p[i - 1] == 0 ? i - 1 : i;
        if (!spans.empty())
            spans.back().end = begin;
        spans.push_back({begin, i + 3, n});
        i += 3;
    }
    if (spans.empty())
        return false;
    out.swap(spans);
    return true;
}

bool ReadNalHeader(const uint8_t* p, size_t n, CNalHeader& out)
{
    if (!p || n < 1 || (p[0] & 0x80))
        return false;
    CNalHeader h{static_cast<uint8_t>(p[0] & 0x1F), false, 0, 0, 0, false};
    if (h.type == kNalPrefix || h.type == kNalSliceExt) {
        if (n < 4)
            return false;
        h.bExtension = (p[1] & 0x80) != 0;
        h.dependencyId = (p[2] >> 4) & 0x07;
        h.qualityId = p[2] & 0x0F;
        h.temporalId = (p[3] >> 5) & 0x07;
        h.bDiscardable = (p[3] & 0x08) != 0;
    }
    out = h;
    return true;
}

bool ParseSps(const uint8_t* p, size_t n, CSpsInfo& out)
{
    if (!p || n < 4)
        return false;
    const std::vector<uint8_t> rbsp = ToRbsp(p, n);
    CBitReader br(rbsp, 1);
    const uint32_t profile = br.U(8);
    br.U(16); // constraint flags, level
    const uint32_t id = br.Ue();
    if (id > 31)
        return false;
    uint32_t chromaFormat = 1;
    bool separatePlanes = false;
    if (HasChromaFields(profile)) {
        chromaFormat = br.Ue();
        if (chromaFormat > 3)
            return false;
        if (chromaFormat == 3)
            separatePlanes = br.U(1) != 0;
        br.Ue(); // bit depths
        br.Ue();
        br.U(1);
        if (br.U(1)) {
            const int lists = chromaFormat != 3 ? 8 : 12;
            for (int i = 0; i < lists; ++i)
                if (br.U(1) && !SkipScalingList(br, i < 6 ? 16 : 64))
                    return false;
        }
    }
    br.Ue(); // log2_max_frame_num_minus4
    const uint32_t pocType = br.Ue();
    if (pocType == 0) {
        br.Ue();
    } else if (pocType == 1) {
        br.U(1);
        br.Se();
        br.Se();
        const uint32_t cycle = br.Ue();
        if (cycle > 255)
            return false;
        for (uint32_t i = 0; i < cycle && br.Good(); ++i)
            br.Se();
    } else if (pocType != 2) {
        return false;
    }
    br.Ue(); // max_num_ref_frames
    br.U(1);
    const uint32_t widthMbs = br.Ue() + 1;
    const uint32_t heightUnits = br.Ue() + 1;
    const uint32_t frameMbsOnly = br.U(1);
    if (!frameMbsOnly)
        br.U(1);
    br.U(1); // direct_8x8_inference_flag
    uint32_t crop[4] = {0, 0, 0, 0};
    if (br.U(1))
        for (uint32_t& c : crop)
            c = br.Ue();
    if (!br.Good() || widthMbs > 1024 || heightUnits > 1024)
        return false;

    const uint32_t chromaArrayType = separatePlanes ? 0 : chromaFormat;
    const int64_t subW = chromaArrayType == 1 || chromaArrayType == 2 ? 2 : 1;
    const int64_t subH = chromaArrayType == 1 ? 2 : 1;
    const int64_t cropX = chromaArrayType == 0 ? 1 : subW;
    const int64_t cropY = (2 - frameMbsOnly) * (chromaArrayType == 0 ? 1 : subH);
    const int64_t width = int64_t{widthMbs} * 16 - cropX * (int64_t{crop[0]} + crop[1]);
    const int64_t height = int64_t{heightUnits} * 16 * (2 - frameMbsOnly) - cropY * (int64_t{crop[2]} + crop[3]);
    if (width <= 0 || height <= 0)
        return false;
    out = {id, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    return true;
}

bool ParsePpsIds(const uint8_t* p, size_t n, uint32_t& ppsId, uint32_t& spsId)
{
    if (!p || n < 2)
        return false;
    const std::vector<uint8_t> rbsp = ToRbsp(p, n);
    CBitReader br(rbsp, 1);
    const uint32_t pps = br.Ue();
    const uint32_t sps = br.Ue();
    if (!br.Good() || pps > 255 || sps > 31)
        return false;
    ppsId = pps;
    spsId = sps;
    return true;
}

bool ParseSlicePpsId(const uint8_t* p, size_t n, uint32_t& ppsId)
{
    CNalHeader h;
    if (!ReadNalHeader(p, n, h))
        return false;
    const size_t headerLen = h.type == kNalSliceExt ? 4 : 1;
    if (n <= headerLen)
        return false;
    // The three numbers read take at most 3 x 65 bits; 64 bytes of the unit
    // hold more than that even if a third of them were emulation bytes, so
    // the rest of the slice is never unescaped.
    const size_t kSliceHeaderBytes = 64;
    const std::vector<uint8_t> rbsp = ToRbsp(p, n < kSliceHeaderBytes ? n : kSliceHeaderBytes);
    CBitReader br(rbsp, headerLen);
    br.Ue(); // first_mb_in_slice
    br.Ue(); // slice_type
    const uint32_t pps = br.Ue();
    if (!br.Good() || pps > 255)
        return false;
    ppsId = pps;
    return true;
}

} // namespace gormext
