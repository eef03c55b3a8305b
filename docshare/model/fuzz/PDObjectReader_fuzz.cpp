// Records read through the object factory from arbitrary bytes, in the layout
// and document version the first byte picks: nothing reads past the archive,
// a record read in the current layout ends where its size says, and every
// object read writes a record that reads back and writes the same again.
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObject.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/PDObjectFactory.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool s_bHome = !PDTestUseHome().empty();
    (void)s_bHome;
    const uint8_t nPolicy = static_cast<uint8_t>(1 + data[0] % 3);
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument((data[0] & 0x10) ? 13 : 14, (data[0] & 0x20) ? 100 : 0));
    std::vector<uint8_t> bytes(data + 1, data + size);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CPDWbPage page;
    std::vector<std::unique_ptr<CPDIDObject>> objects;
    const bool bEarly = CPDObjectHeader::IsEarlyLayout(*pDoc, nPolicy);
    while (ar.Remaining() > 0 && objects.size() < 64) {
        const int32_t nStart = ar.Tell();
        std::unique_ptr<CPDIDObject> p(CPDObjectFactory::CreateObject(ar, *pDoc, nPolicy, &page));
        if (ar.Tell() != nStart)
            abort();
        if (!p || !p->SerializeFromArchive(ar, nPolicy, &page))
            break;
        if (ar.Tell() <= nStart || static_cast<size_t>(ar.Tell()) > bytes.size())
            abort();
        if (!bEarly && static_cast<uint32_t>(ar.Tell() - nStart) != p->GetObjectSize())
            abort();
        const std::vector<uint8_t> first = PDTestWriteObject(*p, nPolicy);
        if (!first.empty()) {
            std::vector<uint8_t> copy(first);
            CPDMemArchive again(copy.data(), static_cast<DWORD>(copy.size()), 0);
            std::unique_ptr<CPDIDObject> q(CPDObjectFactory::CreateObject(again, *pDoc, nPolicy, &page));
            if (!q || !q->SerializeFromArchive(again, nPolicy, &page) || PDTestWriteObject(*q, nPolicy) != first)
                abort();
        }
        PDTestPageAdd(&page, p.get());
        objects.push_back(std::move(p));
    }
    for (auto& p : objects)
        p->Draw(static_cast<PDGraphicContext*>(nullptr), &page);
    PDTestPageClear(&page);
    PDTestDrawCalls().clear();
    return 0;
}
