// Importing a JPEG page picture. Page sizes are 16-bit twips in the
// document format: a picture wider than 65535 twips wraps, as it always did.
#include "docshare/viewer/DvJpgImport.h"

#include "docshare/common/image/PDBitmapCodec.h"
#include "docshare/common/image/PDJpegAdapter.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDrawOp.h"
#include "docshare/model/PDNotices.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/object/PDArchive.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvGlobals.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Marks a bitmap whose bits are a JPEG stream and not rows of pixels, which must not be turned
// upside down.
constexpr uint8_t kJpegCompression = 8;
// The id that stands for no bitmap or brush. AddObject and AddDrawingObject report failure with 0
// instead, so the two must not be mixed up.
constexpr uint32_t kNoObject = 0xFFFFFFFF;

int32_t Twips(int32_t v, int mm, int px)
{
    // A screen 1920 pixels and 508 mm wide gives 15 twips a pixel, so 100 pixels become 1500. The
    // caller must make sure px is not zero.
    const float factor = (float(mm) * 1440.0f) / (float(px) * 25.4f);
    return int32_t(float(v) * factor);
}

} // namespace

bool DvDisplayScreenMetrics(DvScreenMetrics& metrics)
{
    // Metrics are left untouched in this case, so the caller must go by the result.
    if (g_pDvDisplay == nullptr)
        return false;
    const int screen = DefaultScreen(g_pDvDisplay);
    metrics = {DisplayWidth(g_pDvDisplay, screen), DisplayHeight(g_pDvDisplay, screen),
               DisplayWidthMM(g_pDvDisplay, screen), DisplayHeightMM(g_pDvDisplay, screen)};
    return true;
}

void XDPtoTWIPS(const DvScreenMetrics& metrics, POINTL* points, int count)
{
    // The pixel sizes are divisors in Twips, so they must be above zero. The millimetre sizes are
    // not checked: a screen reporting 0 mm turns every point into 0.
    if (points == nullptr || metrics.nWidthPx <= 0 || metrics.nHeightPx <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        points[i].x = Twips(points[i].x, metrics.nWidthMm, metrics.nWidthPx);
        points[i].y = Twips(points[i].y, metrics.nHeightMm, metrics.nHeightPx);
    }
}

void XDPtoTWIPS(POINTL* points, int count)
{
    DvScreenMetrics metrics{};
    if (DvDisplayScreenMetrics(metrics))
        XDPtoTWIPS(metrics, points, count);
}

CPDBitmap* XConvertJpgtoCPDBitmap(const BITMAPINFO* bmi, const uint8_t* jpeg)
{
    // The header's biSizeImage is the only length known here, so jpeg must hold at least that many
    // bytes.
    if (bmi == nullptr || jpeg == nullptr || bmi->bmiHeader.biSizeImage == 0)
        return nullptr;
    std::unique_ptr<CPDBitmap> bitmap(new (std::nothrow) CPDBitmap);
    // The bitmap needs bytes of its own, as the caller's buffer may go after the import. This
    // block is a raw pointer, so the failure path frees it by hand while the bitmap frees itself.
    auto* copy = static_cast<uint8_t*>(PDAllocMem(bmi->bmiHeader.biSizeImage));
    if (!bitmap || copy == nullptr) {
        PDFreeMem(copy);
        return nullptr;
    }
    std::memcpy(copy, jpeg, bmi->bmiHeader.biSizeImage);
    tagPDBitmap stru = {};
    // The record holds 16-bit sizes, and only the low 16 bits are kept: 70000 would become 4464.
    // The sign of the height tells only the row order, so it is dropped.
    stru.BitmapWidth = uint16_t(bmi->bmiHeader.biWidth);
    stru.BitmapHeight = uint16_t(std::abs(bmi->bmiHeader.biHeight));
    stru.BitmapBitCount = 24;
    stru.BitmapCompression = kJpegCompression;
    stru.BitmapColorNum = 0;
    stru.BitmapBitsSize = bmi->bmiHeader.biSizeImage;
    bitmap->SetPDBitmapStru(stru);
    // From here on the copy is left to the bitmap; this function no longer frees it.
    bitmap->SetPDBitmapExtraData(nullptr, 0, copy, bmi->bmiHeader.biSizeImage);
    return bitmap.release();
}

uint32_t XConvertJpgtoPDBitmapID(const BITMAPINFO* bmi, const uint8_t* jpeg, CPDDocument* doc)
{
    // The bitmap goes to the page being imported, so a page must have been started on the document
    // before this is called.
    CPDWbPage* page = doc != nullptr ? doc->GetImportingPage() : nullptr;
    if (page == nullptr)
        return kNoObject;
    CPDBitmap* bitmap = XConvertJpgtoCPDBitmap(bmi, jpeg);
    if (bitmap == nullptr)
        return kNoObject;
    bitmap->SetPDDocument(doc);
    const DWORD id = page->AddObject(bitmap, 1, 1);
    // An id of 0 means the page did not take the bitmap, which is therefore still this function's
    // to delete.
    if (id == 0) {
        delete bitmap;
        return kNoObject;
    }
    return id;
}

int XConvertBitBlt(POINTL dst, SIZEL size, uint32_t colour1, uint32_t colour2, uint32_t rop, unsigned long,
                   void*, POINTL src, uint8_t, BITMAPINFO* bmi, uint8_t* bits, CPDDocument* doc,
                   CPDShapeGeneral* shape)
{
    if (doc == nullptr || shape == nullptr)
        return 0;
    // The rectangle is turned to a positive height and the source's row order flipped with it, so
    // the picture keeps its orientation. With dst.y 100 and cy -40, it becomes y 60 and cy 40.
    if (size.cy < 0) { // a bottom-up destination
        if (bmi != nullptr)
            bmi->bmiHeader.biHeight = -bmi->bmiHeader.biHeight;
        dst.y += size.cy;
        size.cy = -size.cy;
    }
    tagBitmapBlt blt = {};
    blt.Bitmap = kNoObject;
    if (bmi != nullptr) {
        // The rows are turned in the caller's own bits and header. This makes sense only for plain
        // pixel rows, so data marked as JPEG is left out. XAddJpgPageFromMemory does not set that
        // mark; its bytes stay out of here because neither its picture height nor its destination
        // height is negative.
        if (bmi->bmiHeader.biHeight < 0 && bits != nullptr && bmi->bmiHeader.biCompression != kJpegCompression) {
            InvertWindowsDIB(&bmi->bmiHeader, bits);
            bmi->bmiHeader.biHeight = -bmi->bmiHeader.biHeight;
        }
        blt.OriginalSize = {int16_t(bmi->bmiHeader.biWidth), int16_t(std::abs(bmi->bmiHeader.biHeight))};
        // With a header but no bits, the transfer is still recorded, with its original size and no
        // bitmap.
        if (bits != nullptr) {
            blt.Bitmap = XConvertJpgtoPDBitmapID(bmi, bits, doc);
            if (blt.Bitmap == kNoObject)
                return 0;
        }
    }
    blt.Position = {int16_t(dst.x), int16_t(dst.y)};
    blt.Size = {int16_t(size.cx), int16_t(size.cy)};
    blt.OriginalPoint = {int16_t(src.x), int16_t(src.y)};
    blt.BackgroundColor = XWindowColorToPDColor(colour1);
    blt.ForegroundColor = XWindowColorToPDColor(colour2);
    // Only the low byte is kept, so the raster code must come there, as in the 0xCC the JPEG
    // import passes.
    blt.Rop3 = uint8_t(rop & 0xFF);
    blt.Brush = kNoObject;
    std::unique_ptr<CPDBitmapBlt> op(new (std::nothrow) CPDBitmapBlt);
    if (!op)
        return 0;
    op->SetPDDocument(doc);
    op->SetPDBitmapBltStru(blt);
    // The shape takes the operation only when it gives a nonzero id. Until then op owns it and
    // deletes it on the early return; after that, release() leaves it to the shape.
    const DWORD id = shape->AddDrawingObject(op.get());
    if (id == 0)
        return 0;
    op.release();
    return int(id);
}

int XAddJpgPageFromMemory(const DvScreenMetrics& metrics, const uint8_t* jpeg, unsigned long size, CPDDocument* doc,
                          CPDShapeGeneral* shape)
{
    int width = 0, height = 0;
    // Everything is checked before the page changes. The size must fit 32 bits because the header
    // reader and biSizeImage take no more, and the importing page is needed both for the bitmap
    // and for the frame at the end.
    if (jpeg == nullptr || size == 0 || size > 0xFFFFFFFFul || doc == nullptr || shape == nullptr ||
        doc->GetImportingPage() == nullptr || !ReadHeaderInfoFromJpg(jpeg, DWORD(size), &width, &height))
        return 0;
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;
    bmi.bmiHeader.biSizeImage = uint32_t(size);
    // The picture's far corner and its origin go through the same conversion, and their difference
    // is its size. At 15 twips a pixel, 800 × 600 becomes 12000 × 9000.
    POINTL corners[2] = {{width, height}, {0, 0}};
    XDPtoTWIPS(metrics, corners, 2);
    SIZEL dstSize = {corners[0].x - corners[1].x, corners[0].y - corners[1].y};
    // XConvertBitBlt takes bits it may change, so it gets a copy and the caller's const bytes stay
    // as they are.
    std::vector<uint8_t> bits(jpeg, jpeg + size);
    const int id =
        XConvertBitBlt({0, 0}, dstSize, 0xFFFFFF, 0xFFFFFF, 0xCC, 5, nullptr, {0, 0}, 1, &bmi, bits.data(), doc, shape);
    // The page takes the picture's size even when the transfer gave no id; only the result tells
    // the two apart.
    doc->GetImportingPage()->SetPageFrame(uint16_t(dstSize.cx), uint16_t(dstSize.cy));
    return id != 0 ? 1 : 0;
}

int XAddJpgPageFromMemory(const uint8_t* jpeg, unsigned long size, CPDDocument* doc, CPDShapeGeneral* shape)
{
    // Without a display there is no scale from pixels to twips, so nothing is imported.
    DvScreenMetrics metrics{};
    if (!DvDisplayScreenMetrics(metrics))
        return 0;
    return XAddJpgPageFromMemory(metrics, jpeg, size, doc, shape);
}

uint8_t* XReadWholeArchive(CPDArchive& file, DWORD& size)
{
    size = file.GetArchiveSize();
    auto* bytes = static_cast<uint8_t*>(PDAllocMem(size));
    if (bytes == nullptr)
        return nullptr;
    // A short read counts as failure, so a partly filled block is never handed out. size still
    // holds the archive's size then, so the caller must test the pointer.
    if (file.Read(bytes, size) != size) {
        PDFreeMem(bytes);
        return nullptr;
    }
    return bytes;
}

int XAddJpgPage(const char* path, CPDDocument* doc, CPDShapeGeneral* shape)
{
    wchar_t* name = path != nullptr ? Utf8ToWchar(path) : nullptr;
    if (name == nullptr)
        return 0;
    CPDFileArchive file;
    const bool opened = file.OpenFile(name, 6, 3);
    // The name is needed only for opening, so it is freed before the result is looked at and both
    // paths are covered.
    PDFreeMem(name);
    if (!opened)
        return 0;
    DWORD size = 0;
    uint8_t* bytes = XReadWholeArchive(file, size);
    // The import works on the bytes in memory, so the file need not stay open during it.
    file.Close();
    if (bytes == nullptr)
        return 0;
    const int result = XAddJpgPageFromMemory(bytes, size, doc, shape);
    PDFreeMem(bytes);
    return result;
}

// Builds a page around the picture: a new page, a group holding one general shape, the picture
// drawn into the shape, then both handed to the page. Each path returns 0, so the result does not
// tell whether a page was made.
int CDvApp::AddNewPageFromJpgFile(const char* lpszJpgFile, CPDDocument* pDoc)
{
    const std::string strLine = "CDvApp::AddNewPageFromJpgFile, pImportingDoc=" + DvHexAddress(pDoc) +
                                ", lpszJpgFile=" + (lpszJpgFile ? lpszJpgFile : "");
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, strLine.c_str());
    if (!lpszJpgFile)
        return 0;
    if (!pDoc)
        pDoc = m_pActiveDoc;
    if (!pDoc)
        return 0;
    CPDWbPage* pPage = pDoc->NewPage();
    if (!pPage)
        return 0;
    auto* pGroup = new (std::nothrow) CPDShapeGroup;
    auto* pShape = new (std::nothrow) CPDShapeGeneral;
    auto* pItem = new (std::nothrow) PDShapeItem{{0, 0}, pShape};
    // If any part is missing or the group refuses the item, nothing owns the three yet, so all are
    // deleted here. Deleting a null pointer does nothing.
    if (!pGroup || !pShape || !pItem || !pGroup->AddShapeItem(pItem)) {
        delete pItem;
        delete pShape;
        delete pGroup;
        return 0;
    }
    // The group's shape count is raised separately, after the item is in, so the two must be kept
    // in step.
    pGroup->SetShapeNum(uint8_t(pGroup->GetShapeNum() + 1));
    // The result is not used: the page is finished and announced even when the picture could not
    // be read.
    XAddJpgPage(lpszJpgFile, pDoc, pShape);
    // The page's object tables own the shape (set 8) and its group (set 4);
    // what they do not take goes.
    if (!pPage->AddObject(pShape, 8, 0)) {
        // The group holds an item pointing at this shape, so it cannot go to the page without it.
        delete pShape;
        delete pGroup;
    } else if (!pPage->AddObject(pGroup, 4, 0)) {
        delete pGroup;
    }
    // The page is saved with its objects in place before the count is read and the views are told
    // of it.
    pDoc->SaveImportingPage();
    const DWORD nCount = pDoc->GetPageCount();
    // The new page is the last one, so its index is the count less one: 4 for a document of 5
    // pages. The record is on the stack and its address is good only during the NotifyViews call.
    DWORD rec[2] = {pDoc->GetDocID(), nCount - 1};
    pDoc->NotifyViews(nullptr, PD_NOTIFY_NEW_PAGE, reinterpret_cast<LPARAM>(rec));
    // Only a document's first page takes the focus; later ones leave the user on the page already
    // shown.
    if (nCount == 1)
        pDoc->ChangeFocusPage(0);
    return 0;
}
