// Bodies of the shape formats (types 82 to 87), the ruler (91),
// the text box (90) and the paragraph (92) under any framing size: the
// first byte picks the type and the form, the second the size the header
// announces; the rest is the body. A record that reads writes one that reads
// back and writes the same again, and nothing reads past the record.
#include "docshare/format/PDFormatObjects.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/PDObjectFactory.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    static const bool s_bHome = !PDTestUseHome().empty();
    (void)s_bHome;
    static const uint8_t kTypes[] = {82, 83, 84, 85, 86, 87, 91, 90, 92};
    const uint8_t nType = kTypes[(data[0] & 0x7F) % sizeof(kTypes)];
    const bool bEarly = (data[0] & 0x80) != 0;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(bEarly ? 13 : 14));
    const std::vector<uint8_t> body(data + 2, data + size);
    // Header: current (size, flag, type, 4-byte size, id) or early (type,
    // flag, 4-byte size, id); the size is the real one less the second byte.
    const uint32_t nHeader = bEarly ? 7 : 8;
    const uint32_t nReal = nHeader + static_cast<uint32_t>(body.size());
    const uint32_t nSize = nReal > data[1] ? nReal - data[1] : 0;
    std::vector<uint8_t> rec;
    if (bEarly)
        rec = {nType, 0x03};
    else
        rec = {8, 0x03, nType};
    for (int i = 0; i < 4; ++i)
        rec.push_back(static_cast<uint8_t>(nSize >> (8 * i)));
    rec.push_back(5);
    rec.insert(rec.end(), body.begin(), body.end());

    CPDMemArchive ar(rec.data(), static_cast<DWORD>(rec.size()), 0);
    std::unique_ptr<CPDIDObject> p(CPDObjectFactory::CreateObject(ar, *pDoc, PD_POLICY_DOCUMENT, nullptr));
    if (!p || p->GetObjectType() != nType)
        abort();
    const bool bRead = p->SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr);
    if (static_cast<size_t>(ar.Tell()) > rec.size())
        abort();
    if (!bRead)
        return 0;
    if (!bEarly && static_cast<uint32_t>(ar.Tell()) != nSize)
        abort();
    const std::vector<uint8_t> first = PDTestWriteObject(*p, PD_POLICY_DOCUMENT);
    if (first.empty())
        abort();
    std::unique_ptr<CPDIDObject> q(PDTestReadObject(*pDoc, first, PD_POLICY_DOCUMENT));
    if (!q || PDTestWriteObject(*q, PD_POLICY_DOCUMENT) != first)
        abort();
    // The text records have no comparison of their own.
    if (nType != 90 && nType != 91 && nType != 92 && !q->Compare(p.get()))
        abort();
    return 0;
}
