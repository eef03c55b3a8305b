// Shape, shape-group, tag and text-run bodies from arbitrary bytes. The first
// byte picks the class code, the layout and the document's source version;
// the rest is the body, framed with a header of the right size so that the
// readers themselves meet the damage: counts beyond the record, further-item
// counts, tag values without markers, advances without their flag. Whatever
// reads must write a record that reads back and writes the same again, and
// must measure and draw without harm.
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObject.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr uint16_t kCodes[] = {81, 80, 98, 5, 97};

std::vector<uint8_t> Frame(uint16_t nCode, const uint8_t* body, size_t n, bool bEarly)
{
    std::vector<uint8_t> r;
    if (bEarly) {
        // Type, flag (4-byte size, 1-byte id), size, id.
        r = {static_cast<uint8_t>(nCode), 0x03};
        const uint32_t nSize = static_cast<uint32_t>(n + 7);
        for (int i = 0; i < 4; ++i)
            r.push_back(static_cast<uint8_t>(nSize >> (8 * i)));
        r.push_back(9);
    } else {
        r = {8, 0x03, static_cast<uint8_t>(nCode)};
        const uint32_t nSize = static_cast<uint32_t>(n + 8);
        for (int i = 0; i < 4; ++i)
            r.push_back(static_cast<uint8_t>(nSize >> (8 * i)));
        r.push_back(9);
    }
    r.insert(r.end(), body, body + n);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    static const bool s_bHome = !PDTestUseHome().empty();
    (void)s_bHome;
    const uint16_t nCode = kCodes[(data[0] & 0x0F) % 5];
    const bool bEarly = (data[0] & 0x10) != 0;
    const uint8_t nPolicy = bEarly ? PD_POLICY_EARLY : PD_POLICY_CURRENT;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14, (data[0] & 0x20) ? 100 : 0));
    auto* pPage = new CPDWbPage(pDoc.get());
    pDoc->SetCurrentPage(pPage, 0);
    // Shapes a group may name: ids 1 to 300 of table 0.
    std::vector<std::unique_ptr<CPDShape>> shapes;
    for (uint32_t i = 1; i <= 300; ++i) {
        auto p = std::make_unique<CPDShapeAutoBoxedShape>();
        p->SetPDDocument(pDoc.get());
        p->SetObjectID(i);
        PDTestPageAdd(pPage, p.get());
        shapes.push_back(std::move(p));
    }
    std::vector<uint8_t> bytes = Frame(nCode, data + 1, size - 1, bEarly);
    {
        std::unique_ptr<CPDIDObject> p(PDTestReadObject(*pDoc, bytes, nPolicy));
        if (p) {
            const std::vector<uint8_t> first = PDTestWriteObject(*p, nPolicy);
            if (!first.empty()) {
                std::unique_ptr<CPDIDObject> q(PDTestReadObject(*pDoc, first, nPolicy));
                if (!q || PDTestWriteObject(*q, nPolicy) != first)
                    abort();
            }
            if (auto* pShape = dynamic_cast<CPDShape*>(p.get())) {
                pShape->GetDisplayBoundRect();
                pShape->Draw(nullptr, PDPoint{0, 0}, pPage);
            } else if (auto* pGroup = dynamic_cast<CPDShapeGroup*>(p.get())) {
                pGroup->GetDisplayBoundRect(1);
                pGroup->Draw(nullptr, pPage);
                pGroup->GetTags();
            } else if (auto* pText = dynamic_cast<CPDText*>(p.get())) {
                pText->GetBoundRect();
                pText->GetTextRect();
                if (pText->GetPDTextStru().CharCount > 0)
                    delete pText->Clone(0, pText->GetPDTextStru().CharCount - 1);
            }
        }
    }
    PDTestPageClear(pPage);
    return 0;
}
