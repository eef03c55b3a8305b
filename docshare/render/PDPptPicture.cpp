// Bitmap ids of a document resolved into self-contained picture records:
// stored codings the fills decode themselves pass through, the others are
// decoded into one packed DIB block.
#include "docshare/render/PDPptUnits.h"

#include "docshare/common/image/PDBitmapCodec.h"
#include "docshare/common/image/PDDibRows.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/PDWbPage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Resolves a bitmap id to a picture record with a data block of its own. Both entries find the
// object through FindBitmap, then either copy the stored bytes under a coding number (PassThrough)
// or unpack them into one block of header, palette and rows under coding 0 (Decode). They differ
// in which codings they copy. An id that is not found, a failed allocation or a failed decode
// gives an all-zero record.
constexpr uint32_t kNoBitmap = 0xFFFFFFFF;

// The page given wins over the document's current one; without either nothing is found. The
// object's type is asked before the cast, so the id of another kind of object gives null.
CPDBitmap* FindBitmap(uint32_t nBitmapID, CPDDocument* pDoc, CPDWbPage* pPage)
{
    if (nBitmapID == kNoBitmap)
        return nullptr;
    CPDWbPage* pLookup = pPage ? pPage : (pDoc ? pDoc->GetCurrentPage() : nullptr);
    if (!pLookup)
        return nullptr;
    CPDIDObject* pObject = pLookup->GetObjectByID(nBitmapID);
    if (!pObject || pObject->GetObjectType() != PD_OBJ_BITMAP)
        return nullptr;
    return dynamic_cast<CPDBitmap*>(pObject);
}

// The stored data unchanged, under the given coding.
tagPDPptPicture PassThrough(const CPDBitmap& bmp, int32_t nCompression)
{
    tagPDPptPicture pic = {};
    const DWORD nSize = bmp.GetBitsBufferSize();
    // A size without its bits gives nothing; no bits give a record of 0
    // data bytes.
    if (!bmp.GetBitsBuffer() && nSize != 0)
        return pic;
    uint8_t* p = nullptr;
    if (nSize != 0) {
        p = static_cast<uint8_t*>(PDAllocMem(nSize));
        if (!p)
            return pic;
        std::memcpy(p, bmp.GetBitsBuffer(), nSize);
    }
    // The record is filled in after the copy has succeeded, so a failed allocation does not leave
    // sides without data.
    const tagPDBitmap& s = bmp.GetPDBitmapStru();
    pic.nPictureWidth = s.BitmapWidth;
    pic.nPictureHeight = s.BitmapHeight;
    pic.nPictureBitCount = s.BitmapBitCount;
    pic.nPictureCompression = nCompression;
    pic.nPictureDataSize = int32_t(nSize);
    pic.pPictureData = p;
    return pic;
}

// The stored data decoded into header, palette and rows in one block.
tagPDPptPicture Decode(const CPDBitmap& bmp)
{
    tagPDPptPicture pic = {};
    const tagPDBitmap& s = bmp.GetPDBitmapStru();
    uint8_t* pTableBytes = nullptr;
    DWORD nTableSize = 0;
    if (!PDPptBitmapColorTable(bmp, pTableBytes, nTableSize))
        return pic;
    std::unique_ptr<uint8_t, void (*)(void*)> table(pTableBytes, PDFreeMem);
    BITMAPINFO* pBmi = nullptr;
    uint8_t* pBits = nullptr;
    if (!DecompressWindowsDIB(s.BitmapWidth, s.BitmapHeight, s.BitmapBitCount,
                              reinterpret_cast<const tagPDColor*>(table.get()), nTableSize, bmp.GetBitsBuffer(),
                              bmp.GetBitsBufferSize(), s.BitmapCompression, &pBmi, &pBits) ||
        !pBmi) {
        std::free(pBits);
        return pic;
    }
    // Sizes go by the header the decoder returned, not by the stored record. For 5 x 3 at 8 bits
    // that is 256 entries and rows of 8 bytes: 40 + 1024 + 24 = 1088.
    const BITMAPINFOHEADER h = pBmi->bmiHeader;
    const uint32_t nEntries = h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
    const uint64_t nRows = PDDibStride(h.biBitCount, h.biWidth) * uint64_t(h.biHeight > 0 ? h.biHeight : 0);
    const uint64_t nBlock = sizeof(BITMAPINFOHEADER) + 4ull * nEntries + nRows;
    if (pBits && h.biWidth > 0 && h.biHeight > 0 && nRows != 0) {
        if (auto* p = static_cast<uint8_t*>(PDAllocMem(DWORD(nBlock)))) {
            BITMAPINFOHEADER out = h;
            // 0 means the full 2^bits palette, which is what is copied below. The image size must
            // match the rows, since PD_DIB_STRIDE_FROM_HEADER divides it by the height: 24 / 3 =
            // 8.
            out.biClrUsed = 0;
            out.biSizeImage = DWORD(nRows);
            std::memcpy(p, &out, sizeof(out));
            std::memcpy(p + sizeof(out), pBmi->bmiColors, 4 * size_t(nEntries));
            std::memcpy(p + sizeof(out) + 4 * size_t(nEntries), pBits, size_t(nRows));
            pic.nPictureWidth = h.biWidth;
            pic.nPictureHeight = h.biHeight;
            pic.nPictureBitCount = h.biBitCount;
            pic.nPictureCompression = 0;
            pic.nPictureDataSize = int32_t(nBlock);
            pic.pPictureData = p;
        }
    }
    // The decoder's blocks go back through std::free, the colour table and the record's data
    // belong to PDMem; the two must not be mixed.
    std::free(pBmi);
    std::free(pBits);
    return pic;
}

}  // namespace

// True with a null table means there is none to use; false is left for a failed allocation. A
// short stored table is padded with black: at 4 bits, 30 stored bytes fill 10 of the 16 entries
// and 18 bytes stay 0. The caller frees the table with PDFreeMem.
bool PDPptBitmapColorTable(const CPDBitmap& bmp, uint8_t*& pTable, DWORD& nSize)
{
    pTable = nullptr;
    nSize = 0;
    const uint8_t nBits = bmp.GetPDBitmapStru().BitmapBitCount;
    if (!bmp.GetColorTableBuffer() || bmp.GetColorTableBufferSize() == 0 || nBits < 1 || nBits >= 30)
        return true;
    const DWORD n = 3u << nBits;
    pTable = static_cast<uint8_t*>(PDAllocMem0(n));
    if (!pTable)
        return false;
    std::memcpy(pTable, bmp.GetColorTableBuffer(), std::min<DWORD>(n, bmp.GetColorTableBufferSize()));
    nSize = n;
    return true;
}

tagPDPptPicture RenderPDBitmapID(uint32_t nBitmapID, CPDDocument* pDoc, CPDWbPage* pPage)
{
    CPDBitmap* pBmp = FindBitmap(nBitmapID, pDoc, pPage);
    if (!pBmp)
        return {};
    if (pBmp->GetPDBitmapStru().BitmapCompression == 9)
        return PassThrough(*pBmp, 2);
    return Decode(*pBmp);
}

tagPDPptPicture RenderPDBitmapIDXML(uint32_t nBitmapID, CPDDocument* pDoc, CPDWbPage* pPage)
{
    CPDBitmap* pBmp = FindBitmap(nBitmapID, pDoc, pPage);
    if (!pBmp)
        return {};
    const uint8_t nCompression = pBmp->GetPDBitmapStru().BitmapCompression;
    bool bDecode;
    // Raw rows (coding 0) are decoded too: passed through they would be
    // taken for a packed DIB, which the record's coding 0 promises.
    if (pDoc && pDoc->GetOriginalDocVersion() > 99)
        bDecode = nCompression == 0 || nCompression == 8 || nCompression == 16 ||
                  (nCompression >= 48 && nCompression <= 51);
    else
        bDecode = nCompression != 9;
    // Passed-through data keep their coding number, which FillSolidPicture reads by its low four
    // bits: 24 counts as 8 there.
    return bDecode ? Decode(*pBmp) : PassThrough(*pBmp, nCompression);
}
