// Pictures shown again, written without the encoder.
#include "player/framework/h264repeat.h"

using gormext::CNalSpan;

namespace {

constexpr uint8_t kNalSlice = 1;
constexpr uint8_t kNalIdr = 5;
constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;

bool IsSliceType(uint8_t type)
{
    return type == kNalSlice || type == kNalIdr;
}

} // namespace

// The parsed parameter sets outlive a reset. The last order count and frame number do too, but
// they are not read until a key picture has set them anew.
void CH264Repeats::Reset()
{
    m_bUsable = false;
    m_nSinceKey = 0;
    m_nPocShift = 0;
    m_bDiverged = false;
    m_aLast.clear();
    m_LastSpans.clear();
}

// Handles one unit from its header byte on; n must be at least 1, which Take checks. Parameter
// sets are only parsed here, and Take writes them out itself. The flags picture and idr are only
// ever raised, so they add up over the units of one buffer.
bool CH264Repeats::TakeUnit(const uint8_t* p, size_t n, bool& picture, bool& idr, std::vector<uint8_t>& out)
{
    const uint8_t type = p[0] & 0x1F;
    if (type == kNalSps) {
        m_bHaveSps = gormext::ParseSps(p, n, m_Sps);
        return m_bHaveSps;
    }
    if (type == kNalPps) {
        m_bHavePps = gormext::ParsePps(p, n, m_Pps);
        return m_bHavePps;
    }
    if (!IsSliceType(type)) {
        out.insert(out.end(), p, p + n);
        return true;
    }
    gormext::CSliceInfo s{};
    // Only order count type 0 carries the count's low bits in each slice header, and those bits
    // are what gets moved.
    if (!m_bHaveSps || !m_bHavePps || m_Sps.pocType != 0 || !gormext::ParseSliceHeader(p, n, m_Sps, m_Pps, s))
        return false;
    // A key picture restarts the order counts and refers to nothing before it, so the shift and
    // the divergence end here, before the count below is worked out.
    if (s.idr) {
        m_nPocShift = 0;
        m_bDiverged = false;
    }
    // The moved count wraps as the stream's own does: with 4 bits, a count of 14 and a shift of 4
    // give 18 & 15 = 2.
    const uint32_t mask = (1u << m_Sps.log2MaxPocLsb) - 1;
    const uint32_t poc = (s.pocLsb + m_nPocShift) & mask;
    if (m_nPocShift == 0) {
        out.insert(out.end(), p, p + n);
    } else {
        std::vector<uint8_t> moved;
        if (!gormext::SetSliceOrderCount(p, n, m_Sps, m_Pps, poc, moved))
            return false;
        out.insert(out.end(), moved.begin(), moved.end());
    }
    picture = true;
    idr = idr || s.idr;
    m_bLastRef = s.nalRefIdc != 0;
    m_nLastPoc = poc;
    if (m_bLastRef)
        m_nLastRefFrameNum = s.frameNum;
    return true;
}

bool CH264Repeats::Take(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    std::vector<CNalSpan> spans;
    if (!data || !gormext::SplitNalUnits(data, size, spans)) {
        m_bUsable = false;
        return false;
    }
    out.insert(out.end(), data, data + spans.front().begin);
    // The picture's units (parameter sets apart) as written, for a repeat.
    std::vector<CNalSpan> units;
    size_t unitsFrom = 0;
    bool picture = false;
    bool idr = false;
    for (const CNalSpan& span : spans) {
        const size_t from = out.size();
        out.insert(out.end(), data + span.begin, data + span.header);
        const uint8_t* p = data + span.header;
        const size_t n = span.end - span.header;
        if (n == 0 || !TakeUnit(p, n, picture, idr, out)) {
            out.clear();
            m_bUsable = false;
            return false;
        }
        // Recording starts again behind each parameter set, so for SPS, PPS, slice only the slice
        // is kept for a repeat and counted against kMaxRepeatBytes.
        const uint8_t type = p[0] & 0x1F;
        if (type == kNalSps || type == kNalPps) {
            out.insert(out.end(), p, p + n);
            unitsFrom = out.size();
            units.clear();
        } else {
            // Offsets are relative to unitsFrom, as m_aLast begins there: with from 40, unitsFrom
            // 30 and a 4-byte start code, begin is 10 and header 14. The end comes from out, since
            // a rewritten slice may have another length.
            units.push_back(CNalSpan{from - unitsFrom, from - unitsFrom + (span.header - span.begin),
                                     out.size() - unitsFrom});
        }
    }
    // A buffer of parameter sets alone is passed on without replacing the last picture.
    if (!picture)
        return true;
    // After a failure or a reset, other pictures are still recorded, but m_bUsable stays false
    // until a key picture comes.
    if (idr) {
        m_bUsable = true;
        m_nSinceKey = 0;
    }
    ++m_nSinceKey;
    m_aLast.assign(out.begin() + static_cast<std::ptrdiff_t>(unitsFrom), out.end());
    m_LastSpans.swap(units);
    return true;
}

bool CH264Repeats::Repeat(std::vector<uint8_t>& out)
{
    out.clear();
    // A big picture is a big change, which the encoder codes within its
    // rate and then improves on in the frames after it: those it takes.
    if (!m_bUsable || m_nSinceKey == 0 || m_aLast.size() > kMaxRepeatBytes)
        return false;
    const uint32_t poc = (m_nLastPoc + 2) & ((1u << m_Sps.log2MaxPocLsb) - 1);
    if (m_bLastRef) {
        // The frame number a non-reference picture after that reference
        // picture carries.
        if (!gormext::MakeSkipPicture(m_Sps, m_Pps, m_nLastRefFrameNum + 1, poc, out, false))
            return false;
    } else {
        if (m_LastSpans.empty())
            return false;
        std::vector<uint8_t> moved;
        // The slices keep everything but their order count, and units that are not slices go out
        // unchanged.
        for (const CNalSpan& span : m_LastSpans) {
            const uint8_t* p = m_aLast.data() + span.header;
            const size_t n = span.end - span.header;
            const uint8_t* unit = m_aLast.data();
            out.insert(out.end(), unit + span.begin, p);
            if (!IsSliceType(p[0] & 0x1F)) {
                out.insert(out.end(), p, p + n);
                continue;
            }
            if (!gormext::SetSliceOrderCount(p, n, m_Sps, m_Pps, poc, moved)) {
                out.clear();
                return false;
            }
            out.insert(out.end(), moved.begin(), moved.end());
        }
    }
    // If the last picture was written with count 6, the repeat gets 8, and the encoder's own next
    // 8 is then moved to 10 by TakeUnit. m_aLast and m_bLastRef stay as they are, so a further
    // repeat starts from the same picture.
    m_nPocShift += 2;
    m_nLastPoc = poc;
    ++m_nSinceKey;
    return true;
}

bool CH264Repeats::Change(const gormext::CPictureView& picture, const std::vector<bool>& changed,
                          std::vector<uint8_t>& out)
{
    out.clear();
    // After a big encoded picture the encoder improves on it: the frames
    // after it are its own (as for Repeat). A picture predicted from the
    // one shown needs that one to be a reference picture.
    if (!m_bUsable || m_nSinceKey == 0 || m_aLast.size() > kMaxRepeatBytes || !m_bLastRef ||
        m_Sps.maxNumRefFrames == 0 || picture.width != m_Sps.width || picture.height != m_Sps.height)
        return false;
    const uint32_t poc = (m_nLastPoc + 2) & ((1u << m_Sps.log2MaxPocLsb) - 1);
    // Unlike a repeat, this picture is a reference and uses up a frame number, so it is stored
    // below and the next Change counts on from it.
    const uint32_t frameNum = (m_nLastRefFrameNum + 1) & ((1u << m_Sps.log2MaxFrameNum) - 1);
    if (!gormext::MakePcmPicture(m_Sps, m_Pps, frameNum, poc, picture, changed, out)) {
        out.clear();
        return false;
    }
    // State moves only once the picture has been made; after a failure the encoder's next picture
    // follows as if nothing had been tried.
    m_nPocShift += 2;
    m_nLastPoc = poc;
    m_nLastRefFrameNum = frameNum;
    m_bDiverged = true;
    ++m_nSinceKey;
    return true;
}
