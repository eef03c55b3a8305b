// Object tables read from arbitrary bytes in every form (with objects, as a
// large-object table, as an id list), in the layout the first byte picks:
// nothing reads past the archive, and a table that reads writes a table that
// reads back to the same bytes.
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> WriteTable(CPDObjectTable& table, uint8_t nForm, uint8_t nPolicy)
{
    CPDMemArchive ar;
    if (nForm == 0)
        table.SerializeToArchive(ar, nPolicy);
    else if (nForm == 1)
        table.SerializeLargeObjectToArchive(ar, nPolicy, 0, true);
    else
        table.SerializeObjectIDToArchive(ar);
    return PDTestBytes(ar);
}

bool ReadTable(CPDObjectTable& table, CPDArchive& ar, uint8_t nForm, uint8_t nPolicy)
{
    if (nForm == 0)
        return table.SerializeFromArchive(ar, nullptr, nPolicy);
    if (nForm == 1)
        return table.SerializeLargeObjectFromArchive(ar, nPolicy);
    return table.SerializeObjectIDFromArchive(ar);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool s_bHome = !PDTestUseHome().empty();
    (void)s_bHome;
    const uint8_t nPolicy = static_cast<uint8_t>(1 + data[0] % 3);
    const uint8_t nForm = static_cast<uint8_t>((data[0] >> 2) % 3);
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument((data[0] & 0x10) ? 13 : 14));
    std::vector<uint8_t> bytes(data + 1, data + size);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CPDObjectTable table;
    table.SetDocument(pDoc.get());
    if (!ReadTable(table, ar, nForm, nPolicy))
        return 0;
    if (ar.Tell() < 0 || static_cast<size_t>(ar.Tell()) > bytes.size())
        abort();
    const std::vector<uint8_t> first = WriteTable(table, nForm, nPolicy);
    std::vector<uint8_t> copy(first);
    CPDMemArchive again(copy.data(), static_cast<DWORD>(copy.size()), 0);
    CPDObjectTable back;
    back.SetDocument(pDoc.get());
    if (!ReadTable(back, again, nForm, nPolicy))
        abort();
    if (WriteTable(back, nForm, nPolicy) != first)
        abort();
    return 0;
}
