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
    // The bit the next read starts at.
    size_t Pos() const { return m_uPos; }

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

// Writes fixed-width and Exp-Golomb fields, most significant bit first.
class CBitWriter
{
public:
    void U(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            Bit((value >> i) & 1u);
    }

    void Ue(uint32_t value)
    {
        const uint64_t v = uint64_t{value} + 1;
        int bits = 0;
        while ((v >> bits) > 1)
            ++bits;
        U(0, bits);
        for (int i = bits; i >= 0; --i)
            Bit(static_cast<uint32_t>((v >> i) & 1u));
    }

    // A whole byte at a byte boundary.
    void Byte(uint8_t value)
    {
        m_Bytes.push_back(value);
        m_nBits += 8;
    }

    // Zeros to the byte's end.
    void Align()
    {
        while (m_nBits % 8 != 0)
            Bit(0);
    }

    // The stop bit and the zeros to the byte's end.
    void Trailing()
    {
        Bit(1);
        Align();
    }

    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    void Bit(uint32_t b)
    {
        if (m_nBits % 8 == 0)
            m_Bytes.push_back(0);
        if (b)
            m_Bytes.back() |= static_cast<uint8_t>(0x80 >> (m_nBits % 8));
        ++m_nBits;
    }

    std::vector<uint8_t> m_Bytes;
    size_t m_nBits = 0;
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

// The RBSP as NAL unit bytes: an emulation prevention byte after two zeros
// that a byte of 3 or less follows.
void FromRbsp(const std::vector<uint8_t>& rbsp, std::vector<uint8_t>& out)
{
    int zeros = 0;
    for (const uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
}

// Ends what w wrote with the stop bit and writes it to out as a NAL unit
// behind a 4-byte start code.
void WriteNalUnit(CBitWriter& w, std::vector<uint8_t>& out)
{
    w.Trailing();
    out.assign({0, 0, 0, 1});
    FromRbsp(w.Bytes(), out);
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
    // The spans are gathered behind what out holds and moved to its front
    // at the end: out keeps its storage from call to call, and is left as
    // it was when the bytes hold no start code.
    const size_t held = out.size();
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
        if (out.size() > held)
            out.back().end = begin;
        out.push_back({begin, i + 3, n});
        i += 3;
    }
    if (out.size() == held)
        return false;
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(held));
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
    uint32_t bitDepthLuma = 8;
    uint32_t bitDepthChroma = 8;
    if (HasChromaFields(profile)) {
        chromaFormat = br.Ue();
        if (chromaFormat > 3)
            return false;
        if (chromaFormat == 3)
            separatePlanes = br.U(1) != 0;
        bitDepthLuma = br.Ue() + 8;
        bitDepthChroma = br.Ue() + 8;
        br.U(1);
        if (br.U(1)) {
            const int lists = chromaFormat != 3 ? 8 : 12;
            for (int i = 0; i < lists; ++i)
                if (br.U(1) && !SkipScalingList(br, i < 6 ? 16 : 64))
                    return false;
        }
    }
    const uint32_t log2MaxFrameNum = br.Ue() + 4;
    const uint32_t pocType = br.Ue();
    uint32_t log2MaxPocLsb = 0;
    bool deltaAlwaysZero = false;
    if (pocType == 0) {
        log2MaxPocLsb = br.Ue() + 4;
    } else if (pocType == 1) {
        deltaAlwaysZero = br.U(1) != 0;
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
    const uint32_t maxNumRefFrames = br.Ue();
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
    if (!br.Good() || widthMbs > 1024 || heightUnits > 1024 || log2MaxFrameNum > 16 || log2MaxPocLsb > 16 ||
        maxNumRefFrames > 16)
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
    out = {id,
           static_cast<int32_t>(width),
           static_cast<int32_t>(height),
           log2MaxFrameNum,
           pocType,
           log2MaxPocLsb,
           deltaAlwaysZero,
           maxNumRefFrames,
           frameMbsOnly != 0,
           separatePlanes,
           widthMbs * heightUnits * (2 - frameMbsOnly),
           widthMbs,
           chromaFormat,
           bitDepthLuma,
           bitDepthChroma};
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

bool ParsePps(const uint8_t* p, size_t n, CPpsInfo& out)
{
    if (!p || n < 2)
        return false;
    const std::vector<uint8_t> rbsp = ToRbsp(p, n);
    CBitReader br(rbsp, 1);
    CPpsInfo pps{};
    pps.id = br.Ue();
    pps.spsId = br.Ue();
    pps.cabac = br.U(1) != 0;
    pps.bottomFieldPicOrder = br.U(1) != 0;
    pps.sliceGroups = br.Ue() + 1;
    if (!br.Good() || pps.id > 255 || pps.spsId > 31 || pps.sliceGroups > 8)
        return false;
    // The slice group map is not needed: such a stream gets no picture
    // written (MakeSkipPicture), and the fields after it are not read.
    if (pps.sliceGroups == 1) {
        br.Ue(); // num_ref_idx_l0_default_active_minus1
        br.Ue();
        pps.weightedPred = br.U(1) != 0;
        br.U(2); // weighted_bipred_idc
        br.Se(); // pic_init_qp_minus26
        br.Se();
        br.Se(); // chroma_qp_index_offset
        pps.deblockingControl = br.U(1) != 0;
        br.U(1); // constrained_intra_pred_flag
        pps.redundantPicCnt = br.U(1) != 0;
    }
    if (!br.Good())
        return false;
    out = pps;
    return true;
}

namespace {

// Reads a slice header from its first field up to its picture order count
// LSB, which the reader then stands before.
bool ReadSliceStart(CBitReader& br, const uint8_t* p, const CSpsInfo& sps, const CPpsInfo& pps, CSliceInfo& s)
{
    s.nalRefIdc = static_cast<uint8_t>((p[0] >> 5) & 3);
    s.idr = (p[0] & 0x1F) == 5;
    s.firstMb = br.Ue();
    br.Ue(); // slice_type
    s.ppsId = br.Ue();
    if (!br.Good() || s.ppsId != pps.id || pps.spsId != sps.id)
        return false;
    if (sps.separateColourPlanes)
        br.U(2);
    s.frameNum = br.U(static_cast<int>(sps.log2MaxFrameNum));
    if (!sps.frameMbsOnly && br.U(1)) // field_pic_flag
        br.U(1);                      // bottom_field_flag
    if (s.idr)
        s.idrPicId = br.Ue();
    return br.Good();
}

bool IsSlice(const uint8_t* p, size_t n)
{
    CNalHeader h;
    return ReadNalHeader(p, n, h) && (h.type == 1 || h.type == 5) && n >= 2;
}

} // namespace

bool ParseSliceHeader(const uint8_t* p, size_t n, const CSpsInfo& sps, const CPpsInfo& pps, CSliceInfo& out)
{
    if (!IsSlice(p, n))
        return false;
    // As in ParseSlicePpsId: the fields read fit in the first 64 bytes.
    const size_t kSliceHeaderBytes = 64;
    const std::vector<uint8_t> rbsp = ToRbsp(p, n < kSliceHeaderBytes ? n : kSliceHeaderBytes);
    CBitReader br(rbsp, 1);
    CSliceInfo s{};
    if (!ReadSliceStart(br, p, sps, pps, s))
        return false;
    if (sps.pocType == 0)
        s.pocLsb = br.U(static_cast<int>(sps.log2MaxPocLsb));
    if (!br.Good())
        return false;
    out = s;
    return true;
}

bool SetSliceOrderCount(const uint8_t* p, size_t n, const CSpsInfo& sps, const CPpsInfo& pps, uint32_t pocLsb,
                        std::vector<uint8_t>& out)
{
    if (!IsSlice(p, n) || sps.pocType != 0)
        return false;
    std::vector<uint8_t> rbsp = ToRbsp(p, n);
    size_t at;
    {
        CBitReader br(rbsp, 1);
        CSliceInfo s{};
        if (!ReadSliceStart(br, p, sps, pps, s))
            return false;
        at = br.Pos();
        if (at + sps.log2MaxPocLsb > rbsp.size() * 8)
            return false;
    }
    for (uint32_t i = 0; i < sps.log2MaxPocLsb; ++i, ++at) {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (at % 8));
        if ((pocLsb >> (sps.log2MaxPocLsb - 1 - i)) & 1u)
            rbsp[at / 8] |= bit;
        else
            rbsp[at / 8] &= static_cast<uint8_t>(~bit);
    }
    out.clear();
    out.reserve(n + 8);
    FromRbsp(rbsp, out);
    return true;
}

namespace {

// The order count fields of a slice header of a frame, with its bottom
// field at the same count, and redundant_pic_cnt 0 where the PPS has it.
void WriteOrderCount(CBitWriter& w, const CSpsInfo& sps, const CPpsInfo& pps, uint32_t pocLsb)
{
    if (sps.pocType == 0) {
        w.U(pocLsb & ((1u << sps.log2MaxPocLsb) - 1), static_cast<int>(sps.log2MaxPocLsb));
        if (pps.bottomFieldPicOrder)
            w.Ue(0); // delta_pic_order_cnt_bottom, se(v) 0
    } else if (sps.pocType == 1 && !sps.deltaPicOrderAlwaysZero) {
        w.Ue(0);
        if (pps.bottomFieldPicOrder)
            w.Ue(0);
    }
    if (pps.redundantPicCnt)
        w.Ue(0);
}

// A picture of the SPS's size in macroblocks, with planes and strides that
// hold it.
bool PcmViewFits(const CSpsInfo& sps, const CPictureView& v)
{
    return v.planes[0] && v.planes[1] && v.planes[2] && v.width > 0 && v.height > 0 && v.strides[0] >= v.width &&
           v.strides[1] >= (v.width + 1) / 2 && static_cast<uint32_t>(v.width + 15) / 16 == sps.widthMbs &&
           static_cast<uint32_t>(v.height + 15) / 16 * sps.widthMbs == sps.mbCount;
}

// The samples of macroblock mb of an I_PCM macroblock, after its type:
// the alignment, 16 x 16 luma and two 8 x 8 chroma blocks, samples beyond
// the picture taken from its edge.
void WritePcmSamples(CBitWriter& w, const CSpsInfo& sps, const CPictureView& v, uint32_t mb)
{
    const int mbX = static_cast<int>(mb % sps.widthMbs);
    const int mbY = static_cast<int>(mb / sps.widthMbs);
    w.Align();
    for (int plane = 0; plane < 3; ++plane) {
        const int size = plane == 0 ? 16 : 8;
        const int width = v.PlaneWidth(plane);
        const int height = v.PlaneHeight(plane);
        for (int y = mbY * size; y < (mbY + 1) * size; ++y) {
            const uint8_t* row = v.Row(plane, y < height ? y : height - 1);
            for (int x = mbX * size; x < (mbX + 1) * size; ++x)
                w.Byte(row[x < width ? x : width - 1]);
        }
    }
}

// The header of a P slice of a whole frame up to its first macroblock: one
// reference, no weighting, the sliding window (a reference picture) and no
// deblocking where the PPS lets it be turned off (skipped macroblocks and
// samples as they are stay so).
void WritePSliceHeader(CBitWriter& w, const CSpsInfo& sps, const CPpsInfo& pps, uint32_t frameNum, uint32_t pocLsb,
                       bool reference)
{
    w.U((reference ? 0x40 : 0) | 1, 8); // nal_ref_idc 2 or 0, a non-IDR slice
    w.Ue(0);                             // first_mb_in_slice
    w.Ue(5);                             // slice_type: P, and so are all slices of the picture
    w.Ue(pps.id);
    w.U(frameNum & ((1u << sps.log2MaxFrameNum) - 1), static_cast<int>(sps.log2MaxFrameNum));
    WriteOrderCount(w, sps, pps, pocLsb);
    w.U(0, 1); // num_ref_idx_active_override_flag
    w.U(0, 1); // ref_pic_list_modification_flag_l0
    if (reference)
        w.U(0, 1); // adaptive_ref_pic_marking_mode_flag: sliding window
    w.Ue(0);       // slice_qp_delta, se(v) 0
    if (pps.deblockingControl)
        w.Ue(1); // disable_deblocking_filter_idc
}

} // namespace

bool MakeSkipPicture(const CSpsInfo& sps, const CPpsInfo& pps, uint32_t frameNum, uint32_t pocLsb,
                     std::vector<uint8_t>& out, bool reference)
{
    if (pps.cabac || pps.sliceGroups != 1 || pps.weightedPred || !sps.frameMbsOnly || sps.separateColourPlanes ||
        pps.spsId != sps.id || sps.mbCount == 0)
        return false;
    CBitWriter w;
    WritePSliceHeader(w, sps, pps, frameNum, pocLsb, reference);
    w.Ue(sps.mbCount); // mb_skip_run: every macroblock
    WriteNalUnit(w, out);
    return true;
}

bool MakePcmKeyPicture(const CSpsInfo& sps, const CPpsInfo& pps, uint32_t idrPicId, uint32_t pocLsb,
                       const CPictureView& first, const CPictureView& rest, const std::vector<bool>& fromFirst,
                       std::vector<uint8_t>& out)
{
    auto usable = [&](const CPictureView& v) { return PcmViewFits(sps, v); };
    if (pps.cabac || pps.sliceGroups != 1 || !sps.frameMbsOnly || sps.separateColourPlanes ||
        sps.chromaFormat != 1 || sps.bitDepthLuma != 8 || sps.bitDepthChroma != 8 || pps.spsId != sps.id ||
        sps.widthMbs == 0 || sps.mbCount > kMaxPcmMbs || fromFirst.size() != sps.mbCount || !usable(first) ||
        !usable(rest))
        return false;
    CBitWriter w;
    w.U(0x60 | 5, 8); // nal_ref_idc 3, an IDR slice
    w.Ue(0);          // first_mb_in_slice
    w.Ue(7);          // slice_type: I, and so are all slices of the picture
    w.Ue(pps.id);
    w.U(0, static_cast<int>(sps.log2MaxFrameNum)); // frame_num 0 in a key picture
    w.Ue(idrPicId);
    WriteOrderCount(w, sps, pps, pocLsb);
    w.U(0, 1); // no_output_of_prior_pics_flag
    w.U(0, 1); // long_term_reference_flag
    w.Ue(0);   // slice_qp_delta, se(v) 0
    if (pps.deblockingControl)
        w.Ue(1); // disable_deblocking_filter_idc: the samples stay as they are
    for (uint32_t mb = 0; mb < sps.mbCount; ++mb) {
        w.Ue(25); // mb_type I_PCM
        WritePcmSamples(w, sps, fromFirst[mb] ? first : rest, mb);
    }
    WriteNalUnit(w, out);
    return true;
}

bool MakePcmPicture(const CSpsInfo& sps, const CPpsInfo& pps, uint32_t frameNum, uint32_t pocLsb,
                    const CPictureView& picture, const std::vector<bool>& changed, std::vector<uint8_t>& out)
{
    if (pps.cabac || pps.sliceGroups != 1 || pps.weightedPred || !sps.frameMbsOnly || sps.separateColourPlanes ||
        sps.chromaFormat != 1 || sps.bitDepthLuma != 8 || sps.bitDepthChroma != 8 || pps.spsId != sps.id ||
        sps.widthMbs == 0 || sps.mbCount > kMaxPcmMbs || changed.size() != sps.mbCount ||
        !PcmViewFits(sps, picture))
        return false;
    CBitWriter w;
    WritePSliceHeader(w, sps, pps, frameNum, pocLsb, true);
    uint32_t skipped = 0;
    for (uint32_t mb = 0; mb < sps.mbCount; ++mb) {
        if (!changed[mb]) {
            ++skipped;
            continue;
        }
        w.Ue(skipped); // mb_skip_run
        skipped = 0;
        w.Ue(5 + 25); // mb_type I_PCM, after the five predicted types of a P slice
        WritePcmSamples(w, sps, picture, mb);
    }
    if (skipped)
        w.Ue(skipped);
    WriteNalUnit(w, out);
    return true;
}

bool MakeFillPps(const CSpsInfo& sps, uint32_t ppsId, std::vector<uint8_t>& out, CPpsInfo& info)
{
    if (ppsId > 255 || sps.id > 31)
        return false;
    CBitWriter w;
    w.U(0x60 | 8, 8); // nal_ref_idc 3, a PPS
    w.Ue(ppsId);
    w.Ue(sps.id);
    w.U(0, 1); // entropy_coding_mode_flag: CAVLC
    w.U(0, 1); // bottom_field_pic_order_in_frame_present_flag
    w.Ue(0);   // num_slice_groups_minus1
    w.Ue(0);   // num_ref_idx_l0_default_active_minus1
    w.Ue(0);   // num_ref_idx_l1_default_active_minus1
    w.U(0, 1); // weighted_pred_flag
    w.U(0, 2); // weighted_bipred_idc
    w.Ue(0);   // pic_init_qp_minus26, se(v) 0
    w.Ue(0);   // pic_init_qs_minus26
    w.Ue(0);   // chroma_qp_index_offset
    w.U(1, 1); // deblocking_filter_control_present_flag
    w.U(0, 1); // constrained_intra_pred_flag
    w.U(0, 1); // redundant_pic_cnt_present_flag
    WriteNalUnit(w, out);
    info = CPpsInfo{ppsId, sps.id, false, false, 1, false, true, false};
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
