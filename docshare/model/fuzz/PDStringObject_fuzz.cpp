// String, font descriptor, font and font description records read from
// arbitrary bytes, in the layout and document version the first byte picks:
// nothing reads past the archive, and an object that reads writes a record
// that reads back into the same kind of object.
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/tests/PDModelDoubles.h"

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
    static const uint8_t kVersions[4] = {4, 6, 13, 14};
    const uint8_t nPolicy = (data[0] & 0x10) ? PD_POLICY_DOCUMENT : PD_POLICY_CURRENT;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(kVersions[(data[0] >> 2) & 3]));
    const auto make = [&]() -> CPDIDObject* {
        switch (data[0] & 3) {
        case 0: return new CPDStringObject;
        case 1: return new CPDFontDescriptor;
        case 2: return new CPDFont;
        default: return new CPDFontDesc;
        }
    };
    std::unique_ptr<CPDIDObject> p(make());
    p->SetPDDocument(pDoc.get());
    std::vector<uint8_t> bytes(data + 1, data + size);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    if (!p->SerializeFromArchive(ar, nPolicy, nullptr))
        return 0;
    if (ar.Tell() < 0 || static_cast<size_t>(ar.Tell()) > bytes.size())
        abort();
    std::vector<uint8_t> first = PDTestWriteObject(*p, nPolicy);
    if (first.empty())
        return 0;
    CPDMemArchive again(first.data(), static_cast<DWORD>(first.size()), 0);
    // Read back into the same kind of object: the record's own type code is
    // whatever the input gave it.
    std::unique_ptr<CPDIDObject> q(make());
    q->SetPDDocument(pDoc.get());
    if (!q->SerializeFromArchive(again, nPolicy, nullptr))
        abort();
    return 0;
}
