// Bodies of the drawing-data objects with an id read from arbitrary bytes
// (the first byte picks the object): nothing reads past the body, and what
// was read writes and reads back to the same bytes and compares equal.
#include "docshare/format/data/PDDataObjects.h"
#include "docshare/model/PDDoc.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The bytes of obj's record body (an object without a document writes no
// header before it).
template <typename T>
std::vector<uint8_t> BodyOf(T& obj, CPDDoc& doc)
{
    CPDMemArchive out;
    obj.Do_Write(out, doc);
    return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetArchiveSize());
}

template <typename T>
void CheckObject(CPDArchive& ar, DWORD nBody, CPDDoc& doc)
{
    T obj;
    obj.Do_Read(ar, doc, nBody, nullptr);
    std::vector<uint8_t> body = BodyOf(obj, doc);
    CPDMemArchive in(body.data(), static_cast<DWORD>(body.size()), 0);
    T copy;
    copy.Do_Read(in, doc, static_cast<DWORD>(body.size()), nullptr);
    // (An object that never equals itself, a text vector, skips the comparison.)
    if (static_cast<size_t>(in.Tell()) != body.size() || (obj.Compare(&obj) && !copy.Compare(&obj)) ||
        BodyOf(copy, doc) != body)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static CPDDoc doc(nullptr);
    std::vector<uint8_t> bytes(data + 1, data + size);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    const DWORD nBody = static_cast<DWORD>(bytes.size());
    switch (data[0] % 6) {
    case 0: CheckObject<CPDRegion2>(ar, nBody, doc); break;
    case 1: CheckObject<CPDBitmap2>(ar, nBody, doc); break;
    case 2: CheckObject<CPDMatrix>(ar, nBody, doc); break;
    case 3: CheckObject<CPDVector>(ar, nBody, doc); break;
    case 4: CheckObject<CPDBrush2>(ar, nBody, doc); break;
    default: CheckObject<CPDPen2>(ar, nBody, doc); break;
    }
    if (static_cast<size_t>(ar.Tell()) > bytes.size())
        abort();
    return 0;
}
