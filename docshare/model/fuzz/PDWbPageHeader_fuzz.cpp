// Page headers read from arbitrary bytes in the layout the first byte picks:
// nothing reads past the archive, and a header that reads writes a header
// that reads back and writes the same bytes again.
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> WriteHeader(CPDWbPageHeader& h, CPDDocument& oDoc, uint8_t nPolicy)
{
    CPDMemArchive ar;
    h.SerializeToArchive(ar, oDoc, nPolicy);
    return PDTestBytes(ar);
}

}  // namespace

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
    CPDWbPageHeader h;
    if (!h.SerializeFromArchive(ar, *pDoc, nPolicy))
        return 0;
    if (ar.Tell() < 0 || static_cast<size_t>(ar.Tell()) > bytes.size())
        abort();
    const std::vector<uint8_t> first = WriteHeader(h, *pDoc, nPolicy);
    std::vector<uint8_t> copy(first);
    CPDMemArchive again(copy.data(), static_cast<DWORD>(copy.size()), 0);
    CPDWbPageHeader back;
    if (!back.SerializeFromArchive(again, *pDoc, nPolicy) || WriteHeader(back, *pDoc, nPolicy) != first)
        abort();
    return 0;
}
