// The animation readers on any bytes. The first byte picks the reader:
//   0  one current record of types 128 to 139 (the second byte picks the
//      type), header built here, the rest its body;
//   1  an early timeline body; 2 an early effect body; 3 an early
//      behaviour body (its typed behaviour follows it);
//   4  a current object table on a page, its timeline then linked by id
//      (ids of the wrong type, missing children, loops of ids);
//   5  an animation context message.
// Whatever reads writes bytes that read back and write the same again, and
// nothing reads past its input.
#include "docshare/anim/PDTimeLine.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/PDAnimContext.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/PDObjectFactory.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

template <typename T>
std::vector<uint8_t> Early(T& o)
{
    CPDMemArchive ar;
    if (!o.Do_Write_Early(ar))
        return {};
    return PDTestBytes(ar);
}

// Reads an early body into a fresh T; null when refused.
template <typename T>
std::unique_ptr<T> ReadEarly(std::vector<uint8_t> bytes, CPDDocument& oDoc, CPDWbPage* pPage)
{
    std::unique_ptr<T> p(new T());
    p->SetPDDocument(&oDoc);
    if constexpr (std::is_same_v<T, CPDTimeLine>)
        p->SetPDWbPage(pPage);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    const bool bRead = p->Do_Read_Early(ar);
    if (ar.Tell() < 0 || static_cast<size_t>(ar.Tell()) > bytes.size())
        abort();
    return bRead ? std::move(p) : nullptr;
}

template <typename T>
void EarlyRoundTrip(const std::vector<uint8_t>& bytes, CPDDocument& oDoc, CPDWbPage* pPage)
{
    std::unique_ptr<T> p = ReadEarly<T>(bytes, oDoc, pPage);
    if (!p)
        return;
    const std::vector<uint8_t> first = Early(*p);
    // A behaviour without a typed behaviour has no early form.
    if (first.empty())
        return;
    std::unique_ptr<T> q = ReadEarly<T>(first, oDoc, pPage);
    if (!q || Early(*q) != first)
        abort();
}

void CurrentRecord(uint8_t nType, const std::vector<uint8_t>& body, CPDDocument& oDoc)
{
    std::vector<uint8_t> rec = {8, 0x03, nType};
    const uint32_t nSize = 8 + static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i)
        rec.push_back(static_cast<uint8_t>(nSize >> (8 * i)));
    rec.push_back(5);
    rec.insert(rec.end(), body.begin(), body.end());
    CPDMemArchive ar(rec.data(), static_cast<DWORD>(rec.size()), 0);
    std::unique_ptr<CPDIDObject> p(CPDObjectFactory::CreateObject(ar, oDoc, PD_POLICY_CURRENT, nullptr));
    if (!p || p->GetObjectType() != nType)
        abort();
    const bool bRead = p->SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr);
    if (static_cast<size_t>(ar.Tell()) > rec.size())
        abort();
    if (!bRead)
        return;
    const std::vector<uint8_t> first = PDTestWriteObject(*p, PD_POLICY_CURRENT);
    std::unique_ptr<CPDIDObject> q(PDTestReadObject(oDoc, first, PD_POLICY_CURRENT));
    if (first.empty() || !q || PDTestWriteObject(*q, PD_POLICY_CURRENT) != first)
        abort();
}

void Table(std::vector<uint8_t> bytes, CPDDocument& oDoc, CPDWbPage* pPage)
{
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CPDObjectTable* pTable = pPage->NewObjectTable(0);
    if (!pTable->SerializeFromArchive(ar, pPage, PD_POLICY_CURRENT) || !pPage->AddObjectTable(pTable)) {
        delete pTable;
        return;
    }
    for (int j = 0; j < pTable->GetItemCount(); ++j) {
        auto* pTimeLine = dynamic_cast<CPDTimeLine*>(pTable->GetItemAt(j)->pObject);
        if (!pTimeLine)
            continue;
        pTimeLine->SetPDWbPage(pPage);
        pTimeLine->InitializeObject(oDoc);
        // Walk what linked; every access is checked.
        for (int s = -1; s < pTimeLine->GetInteractiveSequenceCount(); ++s) {
            CPDSequence* pSeq = s < 0 ? pTimeLine->GetMainSequence() : pTimeLine->GetInteractiveSequenceAt(s);
            for (int e = 0; pSeq && e < pSeq->GetEffectCount(); ++e) {
                CPDEffect* pEffect = pSeq->GetEffectAt(static_cast<uint16_t>(e));
                if (pEffect)
                    (void)pEffect->GetTotalDuration(0);
            }
        }
        (void)Early(*pTimeLine);
    }
    CPDMemArchive out;
    pTable->SerializeToArchive(out, PD_POLICY_CURRENT);
}

void Context(std::vector<uint8_t> bytes)
{
    CPDAnimContext c;
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    if (!c.SerializeFromArchive(ar))
        return;
    if (static_cast<size_t>(ar.Tell()) > bytes.size())
        abort();
    CPDMemArchive first;
    c.SerializeToArchive(first);
    std::vector<uint8_t> a = PDTestBytes(first);
    CPDAnimContext d;
    CPDMemArchive in(a.data(), static_cast<DWORD>(a.size()), 0);
    if (!d.SerializeFromArchive(in) || !(d == c))
        abort();
    CPDMemArchive second;
    d.SerializeToArchive(second);
    if (PDTestBytes(second) != a)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    static CPDAnimObjectMakers s_makers;
    static PDAppDouble s_app;
    static const bool s_bReady = [] {
        s_app.m_pObjectMakers = &s_makers;
        return !PDTestUseHome().empty();
    }();
    (void)s_bReady;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    pDoc->SetApp(&s_app);
    pDoc->SetPageCount(1);
    auto* pPage = new CPDWbPage(pDoc.get());
    pPage->SetPageNo(0);
    pDoc->SetCurrentPage(pPage, 0);
    const std::vector<uint8_t> rest(data + 1, data + size);
    switch (data[0] % 6) {
    case 0:
        CurrentRecord(static_cast<uint8_t>(128 + data[1] % 12), std::vector<uint8_t>(data + 2, data + size), *pDoc);
        break;
    case 1:
        EarlyRoundTrip<CPDTimeLine>(rest, *pDoc, pPage);
        break;
    case 2:
        EarlyRoundTrip<CPDEffect>(rest, *pDoc, pPage);
        break;
    case 3:
        EarlyRoundTrip<CPDAnimationBehavior>(rest, *pDoc, pPage);
        break;
    case 4:
        Table(rest, *pDoc, pPage);
        break;
    default:
        Context(rest);
        break;
    }
    return 0;
}
