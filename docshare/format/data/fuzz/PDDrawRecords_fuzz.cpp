// Bodies of the drawing records 8 to 12 read from arbitrary bytes (the first
// byte picks the record): nothing reads past the body, and what was read
// writes, reads back and writes again to the same bytes.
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
    switch (data[0] % 5) {
    case 0: PDFuzzCheckObject<CPDVectorDraw>(ar, nBody, doc); break;
    case 1: PDFuzzCheckObject<CPDRegionDraw2>(ar, nBody, doc); break;
    case 2: PDFuzzCheckObject<CPDClipDraw>(ar, nBody, doc); break;
    case 3: PDFuzzCheckObject<CPDGraphicsMode>(ar, nBody, doc); break;
    default: PDFuzzCheckObject<CPDBitmapDraw>(ar, nBody, doc); break;
    }
    if (static_cast<size_t>(ar.Tell()) > bytes.size())
        abort();
    return 0;
}
