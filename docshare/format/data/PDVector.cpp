#include "docshare/format/data/PDVector.h"

#include "docshare/object/PDDoc.h"

#include <new>

namespace {

// What the vector does with the primitive class of one kind.
struct KindOps {
    CPDObject* (*pfnNew)();
    void (*pfnWrite)(CPDObject* p, CPDArchive& ar, CPDDoc& doc);
    void (*pfnRead)(CPDObject* p, CPDArchive& ar, CPDDoc& doc);
    bool (*pfnEqual)(CPDObject* a, CPDObject* b);
};

template <typename T>
KindOps OpsOf()
{
    return {
        []() -> CPDObject* { return new (std::nothrow) T; },
        [](CPDObject* p, CPDArchive& ar, CPDDoc& doc) {
            T empty;
            (p ? static_cast<T*>(p) : &empty)->SerializeToArchive(ar, doc);
        },
        [](CPDObject* p, CPDArchive& ar, CPDDoc& doc) { static_cast<T*>(p)->SerializeFromArchive(ar, doc); },
        [](CPDObject* a, CPDObject* b) { return static_cast<T*>(a)->Compare(static_cast<T*>(b)); },
    };
}

const KindOps& Ops(uint8_t nKind)
{
    static const KindOps kOps[PD_VEC_TEXT] = {
        OpsOf<CPDArc2>(),     OpsOf<CPDBezier>(),  OpsOf<CPDBeziers>(),       OpsOf<CPDClosedCurve>(),
        OpsOf<CPDCurve>(),    OpsOf<CPDEllipse>(), OpsOf<CPDLine>(),          OpsOf<CPDLines>(),
        OpsOf<CPDGraphicsPath>(), OpsOf<CPDPie>(), OpsOf<CPDPolygon>(),       OpsOf<CPDRect>(),
        OpsOf<CPDRects>(),
    };
    return kOps[nKind];
}

// How a new text run is made, named by the model's text.
CPDObject* (*g_pfnMakeText)() = nullptr;

} // namespace

void CPDVector::SetTextMaker(CPDObject* (*pfnMake)())
{
    g_pfnMakeText = pfnMake;
}

void CPDVector::Set(uint8_t nKind, CPDObject* p)
{
    if (m_slots[nKind] != p)
        delete m_slots[nKind];
    m_slots[nKind] = p;
    if (p)
        m_bType = nKind;
}

void CPDVector::Cleanup()
{
    for (CPDObject*& p : m_slots) {
        delete p;
        p = nullptr;
    }
}

DWORD CPDVector::GetSerializeSize()
{
    // Only a primitive held counts (the writer puts an empty one in place
    // of one missing).
    CPDObject* p = m_bType <= PD_VEC_TEXT ? m_slots[m_bType] : nullptr;
    return p ? 14 + p->GetSerializeSize() : 14;
}

bool CPDVector::WriteBody(CPDArchive& ar, CPDDoc& oDoc)
{
    ar << m_bFlag << m_bType;
    if (m_bType < PD_VEC_TEXT)
        Ops(m_bType).pfnWrite(m_slots[m_bType], ar, oDoc);
    return true;
}

void CPDVector::ReadBody(CPDArchive& ar, CPDDoc& oDoc)
{
    Cleanup();
    m_bFlag = m_bType = 0;
    ar >> m_bFlag >> m_bType;
    if (m_bType < PD_VEC_TEXT) {
        m_slots[m_bType] = Ops(m_bType).pfnNew();
        if (m_slots[m_bType])
            Ops(m_bType).pfnRead(m_slots[m_bType], ar, oDoc);
    } else if (m_bType == PD_VEC_TEXT) {
        m_slots[PD_VEC_TEXT] = g_pfnMakeText ? g_pfnMakeText() : oDoc.CreateTextObject();
    }
}

bool CPDVector::Compare(CPDObject* pObject)
{
    CPDVector* p = dynamic_cast<CPDVector*>(pObject);
    if (!p || p->GetObjectType() != GetObjectType() || p->m_bFlag != m_bFlag || p->m_bType != m_bType)
        return false;
    if (m_bType == PD_VEC_TEXT)
        return false;
    if (m_bType > PD_VEC_TEXT)
        return true;
    CPDObject* a = m_slots[m_bType];
    CPDObject* b = p->m_slots[m_bType];
    return !a == !b && (!a || Ops(m_bType).pfnEqual(a, b));
}
