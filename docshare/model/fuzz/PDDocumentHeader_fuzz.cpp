// KDOC headers read from arbitrary bytes: a header that reads ends inside the
// data, and written again it reads back to the same fields and texts.
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Reads a header, writes it in the current layout and reads that back, aborting if the second
// header differs. SameTexts compares n 16-bit units and accepts null pointers only when n is zero.
// Input that does not read, or a header that does not write, ends the run quietly.
bool SameTexts(const uint16_t* a, const uint16_t* b, uint16_t n)
{
    return n == 0 || (a && b && std::memcmp(a, b, n * 2u) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bHome = !PDTestUseHome().empty();
    (void)s_bHome;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    std::vector<uint8_t> bytes(data, data + size);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CPDDocumentHeader h;
    if (!h.SerializeFromArchive(ar, *pDoc))
        return 0;
    if (ar.Tell() < 0 || static_cast<size_t>(ar.Tell()) > size)
        abort();
    // A fresh archive starts again at the first byte, so whatever the full read accepts, the plain
    // header read must accept too.
    CPDMemArchive peek(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CPDDocumentHeader plain;
    if (!plain.ReadDocHeaderFromArchive(peek))
        abort();

    CPDMemArchive out;
    if (!h.SerializeToArchive(out, *pDoc, PD_POLICY_CURRENT))
        return 0;
    CPDMemArchive in(out.GetBuffer(), out.GetArchiveSize(), 0);
    CPDDocumentHeader back;
    // The read must use up exactly what was written; a leftover byte counts as a failure.
    if (!back.SerializeFromArchive(in, *pDoc) || in.Tell() != static_cast<int32_t>(out.GetArchiveSize()))
        abort();
    // Lengths are compared before texts, so h's length holds for both buffers when SameTexts runs.
    if (back.GetPageCount() != h.GetPageCount() || back.GetVersion() != h.GetVersion() ||
        back.GetTitleLength() != h.GetTitleLength() || back.GetAuthorLength() != h.GetAuthorLength() ||
        back.GetDescriptionLength() != h.GetDescriptionLength() ||
        !SameTexts(back.GetTitle(), h.GetTitle(), h.GetTitleLength()) ||
        !SameTexts(back.GetAuthor(), h.GetAuthor(), h.GetAuthorLength()) ||
        !SameTexts(back.GetDescription(), h.GetDescription(), h.GetDescriptionLength()))
        abort();
    return 0;
}
