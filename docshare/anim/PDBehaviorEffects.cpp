// Typed behaviours (object types 132 to 139): their bodies in both layouts,
// copies, comparison, and the strings their values name.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/format/PDFormulaParser.h"

#include "docshare/model/PDDocument.h"
#include "docshare/model/PDModelContext.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDWbPage.h"

#include <algorithm>
#include <new>

namespace {

// Smallest bodies of an animation point in the current layout (header of a
// 1-byte size field and 1-byte id, time, an empty value, formula) and the
// early one.
constexpr int64_t kPointMinimum = 5 + 2 + 1 + 4;
constexpr int64_t kPointMinimumEarly = 2 + 1 + 4;

bool IsStringID(uint32_t nID)
{
    return nID != 0 && nID != PD_ANIM_NO_ID;
}

bool IsTextVariant(const tagPDVariant& v)
{
    return v.vt == PD_VT_FORMULA || v.vt == PD_VT_STRING;
}

// The text of string object nID of the page, looked up once.
const char* PDAnimStringText(CPDWbPage* pPage, uint32_t nID, CPDIDObject*& pCache)
{
    if (!pCache && pPage)
        pCache = pPage->GetObjectByIDandType(nID, PD_OBJ_STRING);
    auto* pString = dynamic_cast<CPDStringObject*>(pCache);
    return pString ? reinterpret_cast<const char*>(pString->GetStringData()) : nullptr;
}

}  // namespace

CPDBehaviorEffect::CPDBehaviorEffect(uint16_t nObjectType, CPDAnimationBehavior* pOwner)
    : m_pCPDAnimationBehavior(pOwner)
{
    SetObjectType(nObjectType);
    SetObjectID(PD_ANIM_NO_ID);
}

CPDWbPage* CPDBehaviorEffect::GetOwnPage() const
{
    // Strings are found only through the owner chain: an unowned object
    // names none, not those of whatever page is current.
    return m_pCPDAnimationBehavior ? m_pCPDAnimationBehavior->GetOwnPage() : nullptr;
}

CPDBehaviorEffect* CPDBehaviorEffect::Adopted(CPDBehaviorEffect* pClone) const
{
    if (pClone && GetPDDocument())
        pClone->SetPDDocument(GetPDDocument());
    return pClone;
}

bool CPDBehaviorEffect::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    return ReadBody(in, false);
}

bool CPDBehaviorEffect::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, HeaderSizeWidth());
    WriteBody(arFile, false);
    return true;
}

bool CPDBehaviorEffect::Do_Read_Early(CPDArchive& arFile)
{
    PDBodyIn in(arFile, arFile.GetArchiveSize());
    return ReadBody(in, true);
}

bool CPDBehaviorEffect::Do_Write_Early(CPDArchive& arFile)
{
    WriteBody(arFile, true);
    return true;
}

namespace pdanim {

void ReadRecord(PDBodyIn& in, tagPDColorEffect& r)
{
    in >> r.ForWhat >> r.Method >> r.By >> r.From >> r.To;
}

void WriteRecord(CPDArchive& ar, const tagPDColorEffect& r)
{
    ar << r.ForWhat << r.Method;
    pdformat::WriteColor(ar, r.By);
    pdformat::WriteColor(ar, r.From);
    pdformat::WriteColor(ar, r.To);
}

bool RecordEqual(const tagPDColorEffect& a, const tagPDColorEffect& b)
{
    return a.ForWhat == b.ForWhat && a.Method == b.Method && ColorEqual(a.By, b.By) && ColorEqual(a.From, b.From) &&
           ColorEqual(a.To, b.To);
}

DWORD RecordEstimate(const tagPDColorEffect&)
{
    return 26;
}

void ReadRecord(PDBodyIn& in, tagPDScaleEffect& r)
{
    in >> r.ByX >> r.ByY >> r.FromX >> r.FromY >> r.ToX >> r.ToY;
}

void WriteRecord(CPDArchive& ar, const tagPDScaleEffect& r)
{
    ar << r.ByX << r.ByY << r.FromX << r.FromY << r.ToX << r.ToY;
}

bool RecordEqual(const tagPDScaleEffect& a, const tagPDScaleEffect& b)
{
    return a.ByX == b.ByX && a.ByY == b.ByY && a.FromX == b.FromX && a.FromY == b.FromY && a.ToX == b.ToX &&
           a.ToY == b.ToY;
}

DWORD RecordEstimate(const tagPDScaleEffect&)
{
    return 36;
}

void ReadRecord(PDBodyIn& in, tagPDRotationEffect& r)
{
    in >> r.By >> r.From >> r.To;
}

void WriteRecord(CPDArchive& ar, const tagPDRotationEffect& r)
{
    ar << r.By << r.From << r.To;
}

bool RecordEqual(const tagPDRotationEffect& a, const tagPDRotationEffect& b)
{
    return a.By == b.By && a.From == b.From && a.To == b.To;
}

DWORD RecordEstimate(const tagPDRotationEffect&)
{
    return 18;
}

void ReadRecord(PDBodyIn& in, tagPDCommandEffect& r)
{
    in >> r.Type >> r.Command;
}

void WriteRecord(CPDArchive& ar, const tagPDCommandEffect& r)
{
    ar << r.Type << r.Command;
}

bool RecordEqual(const tagPDCommandEffect& a, const tagPDCommandEffect& b)
{
    return a.Type == b.Type && a.Command == b.Command;
}

DWORD RecordEstimate(const tagPDCommandEffect&)
{
    return 17;
}

void ReadRecord(PDBodyIn& in, tagPDFilterEffect& r)
{
    in >> r.Type >> r.SubType >> r.Reveal;
}

void WriteRecord(CPDArchive& ar, const tagPDFilterEffect& r)
{
    ar << r.Type << r.SubType << r.Reveal;
}

bool RecordEqual(const tagPDFilterEffect& a, const tagPDFilterEffect& b)
{
    return a.Type == b.Type && a.SubType == b.SubType && a.Reveal == b.Reveal;
}

DWORD RecordEstimate(const tagPDFilterEffect&)
{
    return 17;
}

void ReadRecord(PDBodyIn& in, tagPDSetEffect& r)
{
    in >> r.Property;
    SerializePDVariantFromArchive(r.To, in);
}

void WriteRecord(CPDArchive& ar, const tagPDSetEffect& r)
{
    ar << r.Property;
    SerializePDVariantToArchive(r.To, ar);
}

bool RecordEqual(const tagPDSetEffect& a, const tagPDSetEffect& b)
{
    return a.Property == b.Property && PDVariantEqual(a.To, b.To);
}

DWORD RecordEstimate(const tagPDSetEffect& r)
{
    return 14 + sizeofPDVariant(r.To);
}

}  // namespace pdanim

CPDBehaviorEffect* CPDColorEffect::Clone() const
{
    return CloneAs<CPDColorEffect>();
}

CPDBehaviorEffect* CPDScaleEffect::Clone() const
{
    return CloneAs<CPDScaleEffect>();
}

CPDBehaviorEffect* CPDRotationEffect::Clone() const
{
    return CloneAs<CPDRotationEffect>();
}

CPDBehaviorEffect* CPDCommandEffect::Clone() const
{
    return CloneAs<CPDCommandEffect>();
}

CPDBehaviorEffect* CPDFilterEffect::Clone() const
{
    return CloneAs<CPDFilterEffect>();
}

CPDBehaviorEffect* CPDSetEffect::Clone() const
{
    return CloneAs<CPDSetEffect>();
}

const char* CPDSetEffect::GetToString()
{
    const tagPDVariant& v = m_struRecord.To;
    if (!IsTextVariant(v) || GetPDVariantWord(v) == PD_ANIM_NO_ID)
        return nullptr;
    return PDAnimStringText(GetOwnPage(), GetPDVariantWord(v), m_pToString);
}

// ---------------------------------------------------------------- motion

CPDMotionEffect::CPDMotionEffect(CPDAnimationBehavior* pOwner) : CPDBehaviorEffect(PD_OBJ_MOTION, pOwner) {}

void CPDMotionEffect::SetPathData(tagPDPoint16* pPoints, DWORD nPointsSize, uint8_t* pKinds, DWORD nKindsSize)
{
    m_pPathPointData.reset(pPoints);
    m_nPathPointDataSize = pPoints ? nPointsSize : 0;
    m_pPathSegmentTypeData.reset(pKinds);
    m_nPathSegmentTypeDataSize = pKinds ? nKindsSize : 0;
    // A new path is flattened again at the next step.
    m_aPolyline.clear();
    m_aPolylineSegmentLength.clear();
    m_fPolylineLength = 0.0f;
}

bool CPDMotionEffect::IntializeIDObject(CPDDoc& oDoc)
{
    m_oMotionPath.SetPDDocument(&oDoc);
    return true;
}

CPDBehaviorEffect* CPDMotionEffect::Clone() const
{
    auto* p = new (std::nothrow) CPDMotionEffect(m_pCPDAnimationBehavior);
    if (!p)
        return nullptr;
    p->m_struPDMotionEffect = m_struPDMotionEffect;
    if (m_pPathPointData && m_pPathSegmentTypeData) {
        auto* pPoints = static_cast<tagPDPoint16*>(PDAllocMem(m_nPathPointDataSize));
        auto* pKinds = static_cast<uint8_t*>(PDAllocMem(m_nPathSegmentTypeDataSize));
        if (pPoints)
            std::copy_n(m_pPathPointData.get(), m_nPathPointDataSize / sizeof(tagPDPoint16), pPoints);
        if (pKinds)
            std::copy_n(m_pPathSegmentTypeData.get(), m_nPathSegmentTypeDataSize, pKinds);
        p->SetPathData(pPoints, m_nPathPointDataSize, pKinds, m_nPathSegmentTypeDataSize);
    }
    return Adopted(p);
}

bool CPDMotionEffect::ReadBody(PDBodyIn& in, bool bEarly)
{
    // The path held goes before anything is read.
    SetPathData(nullptr, 0, nullptr, 0);
    if (!ReadCoreData_Early(in))
        return false;
    m_struPDMotionEffect.Path.PointNum = 0;
    return bEarly ? m_oMotionPath.ReadEarly(in) : pdformat::ReadEmbedded(m_oMotionPath, GetPDDocument(), in);
}

void CPDMotionEffect::WriteBody(CPDArchive& ar, bool bEarly)
{
    WriteCoreData_Early(ar);
    if (bEarly)
        m_oMotionPath.WriteCore(ar);
    else
        pdformat::WriteEmbedded(m_oMotionPath, GetPDDocument(), ar);
}

bool CPDMotionEffect::ReadCoreData_Early(PDBodyIn& in)
{
    tagPDMotionEffect r = m_struPDMotionEffect;
    in >> r.ByX >> r.ByY >> r.FromX >> r.FromY >> r.ToX >> r.ToY;
    if (!in.Ok())
        return false;
    m_struPDMotionEffect = r;
    return true;
}

void CPDMotionEffect::WriteCoreData_Early(CPDArchive& ar)
{
    const tagPDMotionEffect& r = m_struPDMotionEffect;
    ar << r.ByX << r.ByY << r.FromX << r.FromY << r.ToX << r.ToY;
}

bool CPDMotionPath::ReadCoreData_Early(PDBodyIn& in)
{
    uint16_t n = 0;
    in >> n;
    // Points and kinds take 5 bytes a point: a count the body cannot hold
    // allocates nothing.
    if (!in.Ok() || !in.Room(5 * int64_t(n)))
        return false;
    tagPDPoint16* pPoints = nullptr;
    uint8_t* pKinds = nullptr;
    if (n > 0) {
        pPoints = static_cast<tagPDPoint16*>(PDAllocMem(4u * n));
        if (!pPoints) {
            in.Archive().Seek(PDSEEK_CUR, 4 * n);
        } else {
            for (uint16_t i = 0; i < n; ++i)
                in >> pPoints[i].x >> pPoints[i].y;
        }
        pKinds = static_cast<uint8_t*>(PDAllocMem(n));
        if (!pKinds)
            in.Archive().Seek(PDSEEK_CUR, n);
        else
            in.Archive().Read(pKinds, n);
    }
    m_oMotionEffect.m_struPDMotionEffect.Path.PointNum = n;
    m_oMotionEffect.SetPathData(pPoints, pPoints ? 4u * n : 0, pKinds, pKinds ? n : 0);
    return in.Ok();
}

void CPDMotionPath::WriteCoreData_Early(CPDArchive& ar)
{
    // The count is that of the points held, so that every count written is
    // followed by its points and kinds.
    const CPDMotionEffect& m = m_oMotionEffect;
    const DWORD n = m.m_pPathPointData ? std::min<DWORD>(m.m_nPathPointDataSize / 4, 0xFFFF) : 0;
    ar << static_cast<uint16_t>(n);
    for (DWORD i = 0; i < n; ++i)
        ar << m.m_pPathPointData.get()[i].x << m.m_pPathPointData.get()[i].y;
    for (DWORD i = 0; i < n; ++i)
        ar << (i < m.m_nPathSegmentTypeDataSize ? m.m_pPathSegmentTypeData.get()[i] : uint8_t(0));
}

// ---------------------------------------------------------------- property

CPDWbPage* CPDAnimationPoint::GetOwnPage() const
{
    // Strings are found only through the owner chain: an unowned object
    // names none, not those of whatever page is current.
    return m_pCPDPropertyEffect ? m_pCPDPropertyEffect->GetOwnPage() : nullptr;
}

const char* CPDAnimationPoint::GetFormula()
{
    if (!IsStringID(m_struPDAnimationPoint.Formula))
        return nullptr;
    return PDAnimStringText(GetOwnPage(), m_struPDAnimationPoint.Formula, m_pFormulaString);
}

const char* CPDAnimationPoint::GetValueString()
{
    const tagPDVariant& v = m_struPDAnimationPoint.Value;
    if (v.vt != PD_VT_FORMULA || !IsStringID(GetPDVariantWord(v)))
        return nullptr;
    return PDAnimStringText(GetOwnPage(), GetPDVariantWord(v), m_pValueString);
}

CPDAnimationPoint* CPDAnimationPoint::Clone() const
{
    auto* p = new (std::nothrow) CPDAnimationPoint(m_pCPDPropertyEffect);
    if (!p)
        return nullptr;
    p->m_struPDAnimationPoint = m_struPDAnimationPoint;
    if (GetPDDocument())
        p->SetPDDocument(GetPDDocument());
    return p;
}

bool CPDAnimationPoint::ReadCoreData_Early(PDBodyIn& in)
{
    tagPDAnimationPoint r = m_struPDAnimationPoint;
    in >> r.Time;
    SerializePDVariantFromArchive(r.Value, in);
    in >> r.Formula;
    if (!in.Ok())
        return false;
    if (r.Formula == PD_ANIM_NO_ID)
        r.Formula = 0;
    m_struPDAnimationPoint = r;
    return true;
}

void CPDAnimationPoint::WriteCoreData_Early(CPDArchive& ar)
{
    ar << m_struPDAnimationPoint.Time;
    SerializePDVariantToArchive(m_struPDAnimationPoint.Value, ar);
    ar << m_struPDAnimationPoint.Formula;
}

CPDPropertyEffect::CPDPropertyEffect(CPDAnimationBehavior* pOwner) : CPDBehaviorEffect(PD_OBJ_PROPERTY, pOwner) {}

CPDPropertyEffect::~CPDPropertyEffect()
{
    DestroyAnimationPoints();
    PDFreeFormulaParser(m_pCPDFormulaParser);
    Saved().Free();
}

void CPDPropertyEffect::DestroyAnimationPoints()
{
    for (int i = 0; i < m_aAnimationPoints.GetCount(); ++i)
        delete m_aAnimationPoints[i];
    m_aAnimationPoints.RemoveAll();
}

bool CPDPropertyEffect::AddAnimationPoint(CPDAnimationPoint* pPoint)
{
    return pPoint && m_aAnimationPoints.Add(pPoint) != 0;
}

CPDAnimationPoint* CPDPropertyEffect::GetAnimationPointAt(uint16_t nIndex) const
{
    return nIndex < m_aAnimationPoints.GetCount() ? m_aAnimationPoints[nIndex] : nullptr;
}

const char* CPDPropertyEffect::GetFromString()
{
    const tagPDVariant& v = m_struPDPropertyEffect.From;
    if (!IsTextVariant(v) || !IsStringID(GetPDVariantWord(v)))
        return nullptr;
    return PDAnimStringText(GetOwnPage(), GetPDVariantWord(v), m_pFromString);
}

const char* CPDPropertyEffect::GetToString()
{
    const tagPDVariant& v = m_struPDPropertyEffect.To;
    if (!IsTextVariant(v) || GetPDVariantWord(v) == PD_ANIM_NO_ID)
        return nullptr;
    return PDAnimStringText(GetOwnPage(), GetPDVariantWord(v), m_pToString);
}

DWORD CPDPropertyEffect::GetSerializeSize()
{
    DWORD n = 17 + sizeofPDVariant(m_struPDPropertyEffect.From) + sizeofPDVariant(m_struPDPropertyEffect.To);
    for (int i = 0; i < m_aAnimationPoints.GetCount(); ++i)
        n += m_aAnimationPoints[i]->GetSerializeSize();
    return n;
}

bool CPDPropertyEffect::IntializeIDObject(CPDDoc& oDoc)
{
    for (int i = 0; i < m_aAnimationPoints.GetCount(); ++i) {
        if (!m_aAnimationPoints[i]->GetPDDocument())
            m_aAnimationPoints[i]->SetPDDocument(&oDoc);
    }
    return true;
}

CPDBehaviorEffect* CPDPropertyEffect::Clone() const
{
    auto* p = new (std::nothrow) CPDPropertyEffect(m_pCPDAnimationBehavior);
    if (!p)
        return nullptr;
    p->m_struPDPropertyEffect = m_struPDPropertyEffect;
    for (int i = 0; i < m_aAnimationPoints.GetCount(); ++i) {
        // The copy's points belong to the copy: points of this behaviour
        // would reach their page through it after it is gone.
        CPDAnimationPoint* pPoint = m_aAnimationPoints[i]->Clone();
        if (pPoint)
            pPoint->SetPDPropertyEffect(p);
        if (!p->AddAnimationPoint(pPoint)) {
            delete pPoint;
            delete p;
            return nullptr;
        }
    }
    return Adopted(p);
}

bool CPDPropertyEffect::ReadCoreData_Early(PDBodyIn& in)
{
    tagPDPropertyEffect r = m_struPDPropertyEffect;
    in >> r.Property;
    SerializePDVariantFromArchive(r.From, in);
    SerializePDVariantFromArchive(r.To, in);
    in >> r.Smooth;
    if (!in.Ok())
        return false;
    m_struPDPropertyEffect = r;
    return true;
}

void CPDPropertyEffect::WriteCoreData_Early(CPDArchive& ar)
{
    const tagPDPropertyEffect& r = m_struPDPropertyEffect;
    ar << r.Property;
    SerializePDVariantToArchive(r.From, ar);
    SerializePDVariantToArchive(r.To, ar);
    ar << r.Smooth;
}

bool CPDPropertyEffect::ReadBody(PDBodyIn& in, bool bEarly)
{
    const tagPDPropertyEffect old = m_struPDPropertyEffect;
    uint16_t nPoints = 0;
    if (!ReadCoreData_Early(in) || !(in >> nPoints).Ok()) {
        m_struPDPropertyEffect = old;
        return false;
    }
    m_struPDPropertyEffect.PointsNum = nPoints;
    m_pFromString = m_pToString = nullptr;
    DestroyAnimationPoints();
    // Writers that kept no points ended the body after the count.
    if (!bEarly && in.AtEnd())
        return true;
    if (!in.Room((bEarly ? kPointMinimumEarly : kPointMinimum) * nPoints))
        return false;
    for (uint16_t i = 0; i < nPoints; ++i) {
        std::unique_ptr<CPDAnimationPoint> pPoint(new (std::nothrow) CPDAnimationPoint(this));
        // Without memory for the point its record is still read, so that
        // the body stays in step.
        CPDAnimationPoint oDropped(this);
        CPDAnimationPoint& oPoint = pPoint ? *pPoint : oDropped;
        if (GetPDDocument())
            oPoint.SetPDDocument(GetPDDocument());
        if (!(bEarly ? oPoint.ReadEarly(in) : pdformat::ReadEmbedded(oPoint, GetPDDocument(), in)))
            return false;
        if (pPoint && AddAnimationPoint(pPoint.get()))
            pPoint.release();
    }
    return true;
}

void CPDPropertyEffect::WriteBody(CPDArchive& ar, bool bEarly)
{
    const tagPDPropertyEffect& r = m_struPDPropertyEffect;
    // The count written is that of the points that follow; a current record
    // without points keeps its count, since its body ends before any.
    const int nPoints = m_aAnimationPoints.GetCount();
    const uint16_t nCount = nPoints > 0 || bEarly ? static_cast<uint16_t>(std::min(nPoints, 0xFFFF)) : r.PointsNum;
    WriteCoreData_Early(ar);
    ar << nCount;
    for (int i = 0; i < nPoints && i < 0xFFFF; ++i) {
        if (bEarly)
            m_aAnimationPoints[i]->WriteCore(ar);
        else
            pdformat::WriteEmbedded(*m_aAnimationPoints[i], GetPDDocument(), ar);
    }
}

CPDBehaviorEffect* PDNewBehaviorEffect(uint8_t nType, CPDAnimationBehavior* pOwner)
{
    switch (nType) {
    case PD_BEHAVIOR_MOTION: return new (std::nothrow) CPDMotionEffect(pOwner);
    case PD_BEHAVIOR_COLOR: return new (std::nothrow) CPDColorEffect(pOwner);
    case PD_BEHAVIOR_SCALE: return new (std::nothrow) CPDScaleEffect(pOwner);
    case PD_BEHAVIOR_ROTATION: return new (std::nothrow) CPDRotationEffect(pOwner);
    case PD_BEHAVIOR_PROPERTY: return new (std::nothrow) CPDPropertyEffect(pOwner);
    case PD_BEHAVIOR_COMMAND: return new (std::nothrow) CPDCommandEffect(pOwner);
    case PD_BEHAVIOR_FILTER: return new (std::nothrow) CPDFilterEffect(pOwner);
    case PD_BEHAVIOR_SET: return new (std::nothrow) CPDSetEffect(pOwner);
    default: return nullptr;
    }
}
