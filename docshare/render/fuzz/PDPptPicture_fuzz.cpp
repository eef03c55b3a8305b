// Bitmap objects of any size, bit count, coding and colour table resolved
// into picture records (the plain and the XML resolver, before and after
// the XML format's version), and the average colour of a texture read back
// from the record: sizes past the stored bits and bit counts without a DIB
// form must end in an empty record or a DIB whose rows are all there.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/render/PDPptShade.h"
#include "docshare/render/PDPptUnits.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

unsigned char* Copy(const uint8_t* p, size_t n)
{
    if (n == 0)
        return nullptr;
    auto* out = static_cast<unsigned char*>(PDAllocMem(DWORD(n)));
    if (out)
        std::memcpy(out, p, n);
    return out;
}

void Check(const tagPDPptPicture& pic)
{
    if (!pic.pPictureData)
        return;
    // A decoded picture holds its header, palette and every row.
    if (pic.nPictureCompression == 0) {
        if (pic.nPictureDataSize < int32_t(sizeof(BITMAPINFOHEADER)))
            std::abort();
        BITMAPINFOHEADER h;
        std::memcpy(&h, pic.pPictureData, sizeof(h));
        const uint64_t entries = h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
        const uint64_t rows = (uint64_t(h.biBitCount) * uint64_t(h.biWidth) + 31) / 32 * 4 * uint64_t(h.biHeight);
        if (sizeof(h) + 4 * entries + rows != uint64_t(pic.nPictureDataSize))
            std::abort();
    }
    tagPDPptFillFormat texture = {};
    texture.nType = 4;
    texture.PDPptFillElement.struTextureFill.struPicture = pic;
    BaseFillColor(&texture);
    PDFreeMem(pic.pPictureData);
}

}  // namespace

// Input: width, height, bit count, coding, colour-table length in
// entries, a version flag, then the colour table and the stored bits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const uint8_t w = data[0], h = data[1], bits = data[2], coding = data[3];
    const size_t tableBytes = std::min<size_t>(3u * data[4], size - 6);
    const bool xmlVersion = data[5] & 1;
    const uint8_t* table = data + 6;
    const uint8_t* stored = table + tableBytes;
    const size_t storedBytes = size - 6 - tableBytes;

    CPDDocument doc;
    doc.GetPDDocumentHeader()->SetOriginalDocVersion(xmlVersion ? 100 : 14);
    auto* page = new CPDWbPage(&doc);
    page->SetPDPageHeader(new CPDWbPageHeader, 1);
    doc.SetCurrentPage(page, 0);
    auto* bmp = new CPDBitmap;
    bmp->SetPDBitmapStru({w, h, bits, coding, data[4], uint32_t(storedBytes)});
    bmp->SetPDBitmapExtraData(Copy(table, tableBytes), DWORD(tableBytes), Copy(stored, storedBytes),
                              DWORD(storedBytes));
    const DWORD id = page->AddObject(bmp, PD_OBJSET_SHAPE, 0);
    Check(RenderPDBitmapID(id, &doc, page));
    Check(RenderPDBitmapIDXML(id, &doc, nullptr));
    return 0;
}
