// The motion behaviour's step: a path flattened once into straight
// segments and walked by length, or a straight move given by a "by" offset
// or by "from" and "to" positions in 1/10000 of the slide.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/PDBehaviorStep.h"
#include "docshare/anim/PDTimeLine.h"
#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDAnimTarget.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

enum : uint8_t { kSegmentLine = 0, kSegmentBezier = 1, kSegmentLineTo = 2 };

// How far from the slide a motion can take a shape: a document's move by
// or to values can ask for positions near the integers' ends, which the
// targets' own offsets would then carry past them.
const int32_t kFarthest = 1 << 24;

int32_t Within(int32_t v)
{
    return std::max(-kFarthest, std::min(v, kFarthest));
}

double Distance(const PDPoint16& a, const PDPoint16& b)
{
    const GemIntPoint ga = {a.x, a.y}, gb = {b.x, b.y};
    return V2IntDistanceBetween2Points(&ga, &gb);
}

} // namespace

uint8_t CPDMotionEffect::FitPathToPolyline()
{
    const tagPDPoint16* pPoints = m_pPathPointData.get();
    const uint8_t* pKinds = m_pPathSegmentTypeData.get();
    // Only the points both arrays hold are walked.
    const size_t nPoints = std::min<size_t>({m_struPDMotionEffect.Path.PointNum,
                                             m_nPathPointDataSize / sizeof(tagPDPoint16), m_nPathSegmentTypeDataSize});
    if (nPoints == 0 || !pPoints || !pKinds)
        return 0;
    m_aPolyline.clear();
    m_aPolylineSegmentLength.clear();
    m_fPolylineLength = 0.0f;
    try {
        m_aPolyline.reserve(nPoints);
        m_aPolylineSegmentLength.reserve(nPoints);
        auto append = [this](const PDPoint16& pt) {
            m_aPolyline.push_back(pt);
            if (m_aPolyline.size() >= 2) {
                const float f = float(Distance(m_aPolyline[m_aPolyline.size() - 2], pt));
                m_aPolylineSegmentLength.push_back(f);
                m_fPolylineLength += f;
            }
        };
        for (size_t i = 0; i < nPoints;) {
            const uint8_t nKind = pKinds[i];
            // A curve needs the point before it as start and two more after
            // it; without them the point joins the path by a straight line.
            const bool bCurve = nKind == kSegmentBezier && i >= 1 && i + 2 < nPoints;
            if (nKind == kSegmentLine || nKind == kSegmentLineTo || (nKind == kSegmentBezier && !bCurve)) {
                append(pPoints[i]);
                ++i;
                continue;
            }
            if (!bCurve) {
                ++i;
                continue;
            }
            GemIntPoint aBezier[4];
            for (int k = 0; k < 4; ++k)
                aBezier[k] = {pPoints[i - 1 + k].x, pPoints[i - 1 + k].y};
            // The start point is the polyline's last one unless the path
            // began with points of ignored kinds.
            if (m_aPolyline.empty())
                append(pPoints[i - 1]);
            int nOut = 0;
            GemIntPoint* pOut = BezierToPolyline(aBezier, 4, &nOut, 0);
            if (!pOut)
                return 0;
            for (int k = 1; k < nOut; ++k)
                append({int16_t(pOut[k].x), int16_t(pOut[k].y)});
            PDFreeMem(pOut);
            i += 3;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

PDPoint CPDMotionEffect::PointOnPolyline(float fPercent) const
{
    const size_t n = m_aPolyline.size();
    if (n == 0)
        return {0, 0};
    const PDPoint16& first = m_aPolyline.front();
    const PDPoint16& last = m_aPolyline.back();
    if (fPercent == 0.0f || n == 1)
        return {first.x, first.y};
    if (fPercent == 1.0f)
        return {last.x, last.y};
    if (n == 2)
        return {int32_t((1.0f - fPercent) * first.x + fPercent * last.x + 0.5f),
                int32_t((1.0f - fPercent) * first.y + fPercent * last.y + 0.5f)};
    if (m_aPolylineSegmentLength.empty() || m_fPolylineLength == 0.0f)
        return {first.x, first.y};
    const float fTarget = fPercent * m_fPolylineLength;
    float fSum = 0.0f;
    size_t k = 0;
    for (; k < m_aPolylineSegmentLength.size(); ++k) {
        fSum += m_aPolylineSegmentLength[k];
        if (fSum >= fTarget)
            break;
    }
    if (k == m_aPolylineSegmentLength.size())
        k = m_aPolylineSegmentLength.size() - 1;
    const PDPoint16& s = m_aPolyline[k];
    const PDPoint16& e = m_aPolyline[k + 1];
    const double fLength = Distance(s, e);
    if (fLength == 0.0)
        return {e.x, e.y};
    const double f = (double(fSum) - double(fTarget)) / fLength;
    return {PDRoundHalfAway(e.x + (s.x - e.x) * f), PDRoundHalfAway(e.y + (s.y - e.y) * f)};
}

void CPDMotionEffect::Forward(float fPercent, const tagPDRect* pBackgroundRect, PDAnimObject* pAnimObject)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget || !pBackgroundRect)
        return;
    const tagPDMotionEffect& m = m_struPDMotionEffect;
    const double fWidth = double(pBackgroundRect->right) - pBackgroundRect->left;
    const double fHeight = double(pBackgroundRect->bottom) - pBackgroundRect->top;
    PDPoint pt;
    if (m.Path.PointNum != 0) {
        if (m_aPolyline.empty())
            FitPathToPolyline();
        pt = PointOnPolyline(fPercent);
    } else if (m.FromX == 0 && m.FromY == 0 && m.ToX == 0 && m.ToY == 0) {
        pt = {PDRoundHalfAway(m_struPrePosition.x + fWidth * fPercent * m.ByX / 10000.0),
              PDRoundHalfAway(m_struPrePosition.y + fHeight * fPercent * m.ByY / 10000.0)};
    } else {
        const PDPoint org = pTarget->GetOrgRefPosition(nullptr);
        pt = {PDRoundHalfAway(org.x + fWidth * (m.FromX + (double(m.ToX) - m.FromX) * fPercent) / 10000.0),
              PDRoundHalfAway(org.y + fHeight * (m.FromY + (double(m.ToY) - m.FromY) * fPercent) / 10000.0)};
    }
    pTarget->ResetPosition(Within(pt.x), Within(pt.y), pAnimObject);
}

void CPDMotionEffect::Backup(PDAnimObject* pAnimObject)
{
    if (m_bIsBackuped)
        return;
    if (IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject))
        m_struPrePosition = pTarget->GetCurRefPosition(pAnimObject);
    m_bIsBackuped = 1;
}

void CPDMotionEffect::Revert(PDAnimObject* pAnimObject)
{
    if (!m_bIsBackuped)
        return;
    if (IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject))
        pTarget->ResetPosition(m_struPrePosition.x, m_struPrePosition.y, pAnimObject);
    m_bIsBackuped = 0;
}

uint8_t CPDMotionEffect::Animate(float fPercent, const tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine,
                                 PDAnimObject* pAnimObject)
{
    return PDAnimStepOrRevert(*this, fPercent, pTimeLine, pAnimObject,
                              [&] { Forward(fPercent, pBackgroundRect, pAnimObject); });
}
