// Page records read from arbitrary bytes in the layout the first byte picks:
// sizes, offsets, the table chain and gzip bodies come from the input.
// Nothing reads past the record, and a page that reads writes a record that
// reads back into as many tables.
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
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
    const uint8_t nPolicy = (data[0] & 1) ? PD_POLICY_EARLY : PD_POLICY_CURRENT;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    std::vector<uint8_t> bytes(data + 1, data + size);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CPDWbPage page(pDoc.get());
    if (!page.SerializeFromArchive(ar, nPolicy))
        return 0;
    CPDMemArchive out;
    page.SerializeToArchive(out, nPolicy);
    std::vector<uint8_t> written = PDTestBytes(out);
    CPDMemArchive again(written.data(), static_cast<DWORD>(written.size()), 0);
    CPDWbPage back(pDoc.get());
    if (!back.SerializeFromArchive(again, nPolicy) || back.GetObjectTableCount() != page.GetObjectTableCount())
        abort();
    return 0;
}
