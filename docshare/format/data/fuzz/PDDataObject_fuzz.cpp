// Bodies of the drawing-data objects with an id read from arbitrary bytes
// (the first byte picks the object): nothing reads past the body, and what
// was read writes and reads back to the same bytes and compares equal.
#include "docshare/format/data/PDDataObjects.h"
#include "docshare/format/data/fuzz/PDDataFuzz.h"
#include "docshare/object/PDDoc.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return PDFuzzOneOf<CPDRegion2, CPDBitmap2, CPDMatrix, CPDVector, CPDBrush2, CPDPen2>(data, size);
}
