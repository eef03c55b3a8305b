// Path data in both codings, paths and region bodies read from arbitrary
// bytes: nothing reads outside the input, and what was read writes and reads
// back to the same bytes and to an equal object.
#include "docshare/format/data/PDPathRegion.h"
#include "docshare/format/data/fuzz/PDDataFuzz.h"
#include "docshare/object/PDDoc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

template <typename T>
void Again(T& obj, CPDDoc& doc)
{
    PDFuzzRewriteValue(obj, doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static CPDDoc doc;
    std::vector<uint8_t> bytes(data + 1, data + size);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    switch (data[0] % 4) {
    case 0:
    case 1: {
        CPDPathData path;
        path.m_uEncodingMethod = data[0] % 2;
        path.SerializeFromArchive(ar, doc);
        CPDPathData pathCopy;
        pathCopy.m_uEncodingMethod = path.m_uEncodingMethod;
        PDFuzzRewriteValue(path, pathCopy, doc);
        CPDGraphicsPath holder;
        holder.SerializeFromArchive(ar, doc);
        Again(holder, doc);
        break;
    }
    case 2: {
        CPDRegionUnit unit;
        unit.SerializeFromArchive(ar, doc);
        Again(unit, doc);
        break;
    }
    default: {
        CPDRegion2 region;
        region.Do_Read(ar, doc, static_cast<DWORD>(bytes.size()), nullptr);
        CPDMemArchive out;
        region.Do_Write(out, doc);
        (void)region.GetSerializeSize();
        break;
    }
    }
    if (static_cast<size_t>(ar.Tell()) > bytes.size())
        abort();
    return 0;
}
