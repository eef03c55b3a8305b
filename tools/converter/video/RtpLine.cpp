// The check of recorded RTP headers against the packets around them.
#include "tools/converter/video/RtpLine.h"

#include <algorithm>

#include "common/BigEndian.h"
#include "video/rtp/MvxRtpPacket.h"

namespace {

// Two seconds of the 90 kHz RTP clock: the engine waits that long for the
// late packets of a frame.
constexpr int32_t kFrameStepLimit = 180000;
// Sequence numbers further apart than this belong to no one stream; the
// missing numbers older than the last of them are not filled any more.
constexpr int kSequenceReach = 1000;
// How far out of order a packet may arrive and still be taken for itself.
constexpr int kReorderReach = 64;

bool TimeStepsOn(DWORD from, DWORD to)
{
    const int32_t step = static_cast<int32_t>(to - from);
    return step > 0 && step <= kFrameStepLimit;
}

}  // namespace

bool ReadRtpFields(const BYTE* rtp, DWORD length, CRtpFields& out)
{
    if (!rtp || length < 12)
        return false;
    out.first = rtp[0];
    out.payloadType = rtp[1] & 0x7F;
    out.marker = (rtp[1] & 0x80) != 0;
    out.seq = static_cast<WORD>(CMvxRtpPacket::get_sequence_number(rtp));
    out.ts = CMvxRtpPacket::get_timestamp(rtp);
    out.ssrc = CMvxRtpPacket::get_ssrc(rtp);
    return true;
}

void WriteRtpFields(BYTE* rtp, const CRtpFields& fields)
{
    rtp[0] = fields.first;
    rtp[1] = static_cast<BYTE>((fields.marker ? 0x80 : 0) | (fields.payloadType & 0x7F));
    CMvxRtpPacket::set_sequence_number(rtp, fields.seq);
    CMvxRtpPacket::set_timestamp(rtp, fields.ts);
    BeWrite32(rtp + 8, fields.ssrc);
}

bool RtpMendBetween(const CRtpFields& last, const CRtpFields& p, const CRtpFields& next, CRtpFields& mended)
{
    const bool agree = next.ssrc == last.ssrc && next.first == last.first && next.payloadType == last.payloadType &&
                       next.seq == static_cast<WORD>(last.seq + 2) &&
                       (next.ts == last.ts || TimeStepsOn(last.ts, next.ts));
    if (!agree)
        return false;
    // A packet of the stream that arrived out of order keeps a number near
    // the stream's; one changed byte moves it further, or leaves it right
    // and changes the source instead.
    const WORD place = static_cast<WORD>(last.seq + 1);
    const int off = static_cast<int16_t>(static_cast<WORD>(p.seq - place));
    const bool numberDamaged = off > kReorderReach || off < -kReorderReach;
    if (p.seq != place && !(numberDamaged && p.ssrc == last.ssrc))
        return false;
    CRtpFields want = last;
    want.seq = static_cast<WORD>(last.seq + 1);
    want.marker = p.marker;
    // Between two frames p may end the one, begin the other or be a frame
    // of its own.
    const bool between = p.ts == last.ts || p.ts == next.ts || (TimeStepsOn(last.ts, p.ts) && TimeStepsOn(p.ts, next.ts));
    if (next.ts == last.ts)
        want.ts = last.ts;
    else if (between)
        want.ts = p.ts;
    else
        want.ts = last.marker ? next.ts : last.ts;
    if (want.first == p.first && want.payloadType == p.payloadType && want.seq == p.seq && want.ts == p.ts &&
        want.ssrc == p.ssrc)
        return false;
    mended = want;
    return true;
}

bool CRtpLine::Follows(const CRtpFields& p) const
{
    if (!m_bHaveLast)
        return false;
    return p.ssrc == m_last.ssrc && p.first == m_last.first && p.payloadType == m_last.payloadType &&
           p.seq == static_cast<WORD>(m_last.seq + 1) && p.ts == m_last.ts;
}

void CRtpLine::Take(const CRtpFields& p)
{
    m_last = p;
    m_bHaveLast = true;
}

void CRtpGaps::Take(DWORD ssrc, WORD seq, DWORD time)
{
    const int step = static_cast<int16_t>(static_cast<WORD>(seq - m_wHighest));
    if (!m_bHaveLast || ssrc != m_dwSsrc || step > kSequenceReach || step < -kSequenceReach) {
        m_bHaveLast = true;
        m_dwSsrc = ssrc;
        m_wHighest = seq;
        m_missing.clear();
        return;
    }
    if (step <= 0) {
        // Late, or twice: a late one fills its gap.
        const auto gap = std::find(m_missing.begin(), m_missing.end(), seq);
        if (gap != m_missing.end()) {
            m_missing.erase(gap);
            --m_qwMissing;
        }
        return;
    }
    if (step > 1) {
        if (m_qwMissing == 0)
            m_dwFirst = time;
        m_dwLast = time;
        m_qwMissing += static_cast<uint64_t>(step - 1);
        for (WORD n = static_cast<WORD>(m_wHighest + 1); n != seq; ++n)
            m_missing.push_back(n);
    }
    m_wHighest = seq;
    // What lies further back than a late packet comes is lost for good.
    while (!m_missing.empty() && static_cast<WORD>(seq - m_missing.front()) > kSequenceReach)
        m_missing.pop_front();
}
