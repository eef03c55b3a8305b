// Bodies of the drawing-data objects with an id read from arbitrary bytes
// (the first byte picks the object): nothing reads past the body, and what
// was read writes and reads back to the same bytes and compares equal.
#include "docshare/format/data/PDDataObjects.h"
#include "docshare/format/data/fuzz/PDDataFuzz.h"
#include "docshare/model/PDDoc.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static CPDDoc doc(nullptr);
    std::vector<uint8_t> bytes(data + 1, data + size);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    const DWORD nBody = static_cast<DWORD>(bytes.size());
    switch (data[0] % 6) {
    case 0: PDFuzzCheckObject<CPDRegion2>(ar, nBody, doc); break;
    case 1: PDFuzzCheckObject<CPDBitmap2>(ar, nBody, doc); break;
    case 2: PDFuzzCheckObject<CPDMatrix>(ar, nBody, doc); break;
    case 3: PDFuzzCheckObject<CPDVector>(ar, nBody, doc); break;
    case 4: PDFuzzCheckObject<CPDBrush2>(ar, nBody, doc); break;
    default: PDFuzzCheckObject<CPDPen2>(ar, nBody, doc); break;
    }
    if (static_cast<size_t>(ar.Tell()) > bytes.size())
        abort();
    return 0;
}
