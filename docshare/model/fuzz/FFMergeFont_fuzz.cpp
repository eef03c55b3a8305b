// Two subsets of one face from arbitrary bytes (a 2-byte big-endian length of
// the first, then the first, then the second) merged through a document's
// runtime fonts and handed to its font space, whose font then measures and
// renders every printable character.
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/format/fonts/PDRuntimeFont.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <cstdint>
#include <cwchar>
#include <memory>

namespace {

// Splits the input into two font programs, files each in a sharing table as a descriptor and a
// font that refers to it, and merges both by font id. The table must belong to the document before
// fonts are added, and both merges come before FFSetupFont. The document's font space, if there is
// one, then selects the face by name, measures a string and renders its characters one by one.
DWORD AddSubset(CPDDocument& doc, CPDObjectTable& table, DWORD id, const uint8_t* p, uint32_t n, uint16_t first)
{
    auto* pDesc = new CPDFontDesc;
    pDesc->SetPDDocument(&doc);
    // Each call uses two ids, id for the descriptor and id + 1 for the font, so callers step by
    // two: 1 gives 0x80000001 and 0x80000002, 3 gives 0x80000003 and 0x80000004.
    pDesc->SetObjectID(0x80000000u | id);
    pDesc->SetFaceName(L"Sans");
    CPDWordArray a;
    for (uint16_t c = first; c < first + 26; ++c)
        a.Add(c);
    pDesc->SetSubset(a);
    table.AddObject(pDesc);
    auto* pFont = new CPDFont;
    pFont->SetPDDocument(&doc);
    pFont->SetObjectID(0x80000000u | (id + 1));
    pFont->SetPDFontStru({0, 0x80000000u | id});
    pFont->SetPDFontExtraData(p, n);
    table.AddObject(pFont);
    return pFont->GetObjectID();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0x40000)
        return 0;
    static const bool s_bHome = !PDTestUseHome().empty();
    (void)s_bHome;
    const uint32_t nFirst = static_cast<uint32_t>(data[0] << 8 | data[1]);
    // Keeps the second length from wrapping below zero. With size 10 and a first length of 3, the
    // parts are 3 bytes at offset 2 and 5 at offset 5; a first length of 8 leaves the second
    // empty.
    if (nFirst > size - 2)
        return 0;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    auto* pTable = new CPDObjectTable;
    pTable->SetDocument(pDoc.get());
    pTable->SetObjectSet(PD_OBJSET_SHARING);
    pTable->SetObjectTableID(0);
    pDoc->AddSharingObjectTable(pTable);
    const DWORD a = AddSubset(*pDoc, *pTable, 1, data + 2, nFirst, 'a');
    const DWORD b = AddSubset(*pDoc, *pTable, 3, data + 2 + nFirst, static_cast<uint32_t>(size - 2 - nFirst), 'A');
    CPDRuntimeFont& rt = pDoc->GetRuntimeFont();
    rt.FFMergeFont(a);
    rt.FFMergeFont(b);
    rt.FFSetupFont();
    rt.DeletePfr();

    CFFSpace* pSpace = pDoc->GetFFSpaceIfAny();
    if (!pSpace)
        return 0;
    pSpace->FFSetAspectRatio(1.0);
    FFFontDesc_t d = {};
    d.height = 24;
    d.weight = 400;
    // The angle comes from the input's length, so it varies without using up bytes; 3605 bytes
    // give 5.
    d.escapementAngle = static_cast<int16_t>(size % 3600);
    std::wcscpy(d.faceName, L"Sans");
    d.fXFactor = d.fYFactor = 1.0;
    if (pSpace->FFSelectFont(&d) != 0)
        return 0;
    wchar_t text[96];
    for (int i = 0; i < 95; ++i)
        text[i] = static_cast<wchar_t>(0x20 + i);
    text[95] = 0;
    pSpace->FFGetTextExtent(text, 95, nullptr);
    for (int i = 0; i < 95; ++i) {
        // Reset for each glyph, so the purge below runs only when this call handed back a scaler.
        T2K* t = nullptr;
        int err = 0;
        FF_CM_RenderGlyph(pSpace->GetGlyphCache(), pSpace->GetCurrentFontCode(), &t, static_cast<uint16_t>(text[i]), 0,
                          0, static_cast<uint8_t>(i & 3), 19, &err);
        if (t)
            T2K_PurgeMemory(t, 1, nullptr);
    }
    return 0;
}
