// Bodies of the drawing records 8 to 12 read from arbitrary bytes (the first
// byte picks the record): nothing reads past the body, and what was read
// writes, reads back and writes again to the same bytes.
#include "docshare/format/data/PDDataObjects.h"
#include "docshare/format/data/fuzz/PDDataFuzz.h"
#include "docshare/object/PDDoc.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return PDFuzzOneOf<CPDVectorDraw, CPDRegionDraw2, CPDClipDraw, CPDGraphicsMode, CPDBitmapDraw>(data, size);
}
