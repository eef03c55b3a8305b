// Annotation and pointer records of arbitrary bytes, read as the kind the
// first byte picks in the layout it picks: nothing reads past the archive,
// a current-layout record ends where its size says, and what was read
// writes a record that reads back and writes the same again.
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

CPDAnnotation* NewKind(uint8_t n)
{
    switch (n % 9) {
    case 0: return new CPDAnnotLine;
    case 1: return new CPDAnnotRect;
    case 2: return new CPDAnnotEllipse;
    case 3: return new CPDAnnotCheckMark;
    case 4: return new CPDAnnotXCheckMark;
    case 5: return new CPDAnnotFreeHand;
    case 6: return new CPDAnnotHilight;
    case 7: return new CPDAnnotText;
    default: return new CPDPointer;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const bool s_bHome = !PDTestUseHome().empty();
    (void)s_bHome;
    const uint8_t nPolicy = (data[0] & 0x80) ? PD_POLICY_EARLY : PD_POLICY_CURRENT;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    std::vector<uint8_t> bytes(data + 1, data + size);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    std::unique_ptr<CPDAnnotation> p(NewKind(data[0]));
    p->SetPDDocument(pDoc.get());
    if (!p->SerializeFromArchive(ar, nPolicy, nullptr))
        return 0;
    if (ar.Tell() <= 0 || static_cast<size_t>(ar.Tell()) > bytes.size())
        abort();
    if (nPolicy == PD_POLICY_CURRENT && static_cast<uint32_t>(ar.Tell()) != p->GetObjectSize())
        abort();
    tagPDRect rc;
    p->GetBound(rc);
    p->HitTest(rc.left / 15, rc.top / 15, 0);
    p->GetSerializeSize();
    const std::vector<uint8_t> first = PDTestWriteObject(*p, nPolicy);
    std::vector<uint8_t> copy(first);
    CPDMemArchive again(copy.data(), static_cast<DWORD>(copy.size()), 0);
    std::unique_ptr<CPDAnnotation> q(NewKind(data[0]));
    q->SetPDDocument(pDoc.get());
    if (!q->SerializeFromArchive(again, nPolicy, nullptr) || PDTestWriteObject(*q, nPolicy) != first)
        abort();
    return 0;
}
