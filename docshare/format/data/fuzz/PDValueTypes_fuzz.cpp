// The value forms read from arbitrary bytes: the first byte picks the kind;
// whatever is read writes and reads back to an equal value and the same
// bytes, and nothing reads outside the input or the lists.
#include "docshare/format/data/PDValueTypes.h"
#include "docshare/format/data/fuzz/PDDataFuzz.h"
#include "docshare/object/PDDoc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

template <typename T>
void Check(CPDArchive& ar, CPDDoc& doc)
{
    T obj;
    obj.SerializeFromArchive(ar, doc);
    PDFuzzRewriteValue(obj, doc);
    (void)obj.GetSerializeSize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static CPDDoc doc;
    std::vector<uint8_t> bytes(data + 1, data + size);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    switch (data[0] % 12) {
    case 0: Check<CPDPolygon>(ar, doc); break;
    case 1: Check<CPDLines>(ar, doc); break;
    case 2: Check<CPDCurve>(ar, doc); break;
    case 3: Check<CPDClosedCurve>(ar, doc); break;
    case 4: Check<CPDRects>(ar, doc); break;
    case 5: Check<CPDColorTable>(ar, doc); break;
    case 6: Check<CPDColorTableA>(ar, doc); break;
    case 7: Check<CPDVariant>(ar, doc); break;
    case 8: Check<CPDLine>(ar, doc); break;
    case 9: Check<CPDBezier>(ar, doc); break;
    case 10: Check<CPDPie>(ar, doc); break;
    default: {
        uint32_t u = CPDUInt32::Read(ar);
        CPDMemArchive out;
        CPDUInt32::Write(out, u);
        CPDMemArchive back(out.GetBuffer(), out.GetArchiveSize(), 0);
        if (CPDUInt32::Read(back) != u)
            abort();
        int32_t s = CPDInt32::Read(ar);
        if (s < PD_COMPACT_MIN || s > PD_COMPACT_MAX)
            abort();
        break;
    }
    }
    if (static_cast<size_t>(ar.Tell()) > bytes.size())
        abort();
    return 0;
}
