// JPEG page pictures made by ImageMagick: the bitmap object holds the file's
// bytes, the bitmap transfer and the page frame take the picture's size in
// twips for the screen's metrics (sizes worked out with bc); pages made from
// JPEG files.
#include <gtest/gtest.h>

#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDrawOp.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/object/PDArchive.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvJpgImport.h"
#include "docshare/viewer/tests/DvPageAddedView.h"
#include "testing/CmAllocationCounter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// An archive that claims one byte more than it holds: its read comes short.
class CShortArchive : public CPDMemArchive {
public:
    using CPDMemArchive::CPDMemArchive;
    // Only the reported size grows; the bytes stay those of the base class, so a reader that asks
    // for this many gets one fewer.
    DWORD GetArchiveSize() override { return CPDMemArchive::GetArchiveSize() + 1; }
};

// Each test gets a scratch folder and a document with a page open for import, while the blit hook
// and the image engine are set up once for the suite. Pictures are made on disk by Jpeg, read back
// by Bytes and, once imported into a shape, looked up by OnlyBlit.
class JpgImport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        PDSetPngBlit(&PDBlitArgb);
        ASSERT_EQ(0, InitImageEngine(nullptr));
    }
    static void TearDownTestSuite() { DestroyImageEngine(); }
    void SetUp() override
    {
        PDTestUseHome();
        char tmpl[] = "/tmp/dvjpg-XXXXXX";
        // mkdtemp writes the final name over the X's, hence the local array. The slash added below
        // lets file names be appended to m_dir directly.
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_dir = std::string(tmpl) + "/";
        m_doc.reset(PDTestNewDocument(14));
        // The picture goes into the importing page; without this call the imports are refused, as
        // the bare document further down shows.
        ASSERT_NE(nullptr, m_doc->NewPage());
    }
    void TearDown() override { ASSERT_EQ(0, std::system(("rm -rf '" + m_dir + "'").c_str())); }

    std::string Jpeg(int w, int h)
    {
        std::string path = m_dir + std::to_string(w) + "x" + std::to_string(h) + ".jpg";
        std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                          " gradient:red-blue -quality 90 '" + path + "'";
        // EXPECT, not ASSERT: an ASSERT returns without a value, which a function returning a
        // string cannot do. After a failure the path is still returned, and Bytes reads a missing
        // file as empty.
        EXPECT_EQ(0, std::system(cmd.c_str()));
        return path;
    }
    static std::vector<uint8_t> Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Null unless the shape holds exactly one table with exactly one item and that item is a
    // bitmap transfer, so stray operations fail the test as well. The result points into the
    // operation itself and is good only as long as that lives.
    const tagBitmapBlt* OnlyBlit(CPDShapeGeneral& shape)
    {
        if (shape.GetDrawingObjectTableCount() != 1)
            return nullptr;
        CPDObjectTable* table = shape.GetDrawingObjectTableAt(0);
        if (table == nullptr || table->GetItemCount() != 1)
            return nullptr;
        auto* op = dynamic_cast<CPDBitmapBlt*>(table->GetItemAt(0)->pObject);
        return op != nullptr ? &op->GetPDBitmapBltStru() : nullptr;
    }

    std::string m_dir;
    std::unique_ptr<CPDDocument> m_doc;
};

TEST_F(JpgImport, PictureSizesInTwipsForTheScreen)
{
    struct Case {
        const char* name;
        DvScreenMetrics screen;
        int w, h;
        // The wrapping case: 5000 × 338 × 1440 ÷ (1280 × 25.4) = 74852.3…, truncated to 74852, and
        // less 65536 that leaves 9316.
        uint16_t cx, cy; // bc: px × mm × 1440 ÷ (screen px × 25.4), truncated
    } const kCases[] = {
        {"800 px on 1280 px / 338 mm", {1280, 1024, 338, 271}, 800, 600, 11976, 9002},
        {"the same on Xvfb's 339 mm", {1280, 1024, 339, 271}, 800, 600, 12011, 9002},
        {"wider than 16 bits wraps", {1280, 1024, 338, 271}, 5000, 10, 9316, 150},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Page and shape are new for each case, so the frame and the single transfer checked below
        // come from this picture and not from the one before.
        ASSERT_NE(nullptr, m_doc->NewPage());
        CPDWbPage* page = m_doc->GetImportingPage();
        CPDShapeGeneral shape;
        const std::string path = Jpeg(c.w, c.h);
        const std::vector<uint8_t> bytes = Bytes(path);
        ASSERT_EQ(1, XAddJpgPageFromMemory(c.screen, bytes.data(), bytes.size(), m_doc.get(), &shape));

        const tagBitmapBlt* blt = OnlyBlit(shape);
        ASSERT_NE(nullptr, blt);
        EXPECT_EQ(0, blt->Position.x);
        EXPECT_EQ(0, blt->Position.y);
        EXPECT_EQ(c.cx, uint16_t(blt->Size.width));
        EXPECT_EQ(c.cy, uint16_t(blt->Size.height));
        // The original size stays in pixels while Size is in twips: 800 here against 11976 there
        // in the first case.
        EXPECT_EQ(c.w, uint16_t(blt->OriginalSize.width));
        EXPECT_EQ(c.h, uint16_t(blt->OriginalSize.height));
        EXPECT_EQ(0xCC, blt->Rop3);
        EXPECT_EQ(0xFFFFFFFFu, blt->Brush);
        EXPECT_EQ(255, blt->BackgroundColor.red);
        EXPECT_EQ(255, blt->ForegroundColor.blue);

        // The transfer names its bitmap by id, and the page must be able to resolve it. An unknown
        // id and an object of another type both end as null here.
        auto* bitmap = dynamic_cast<CPDBitmap*>(page->GetObjectByID(blt->Bitmap));
        ASSERT_NE(nullptr, bitmap);
        const tagPDBitmap& stru = bitmap->GetPDBitmapStru();
        EXPECT_EQ(c.w, stru.BitmapWidth);
        EXPECT_EQ(c.h, stru.BitmapHeight);
        EXPECT_EQ(24, stru.BitmapBitCount);
        EXPECT_EQ(8, stru.BitmapCompression);
        // The bits are the JPEG stream, not decoded pixels: 800 × 600 at 24 bits would be 1440000
        // bytes, but the size must equal the file's length.
        EXPECT_EQ(bytes.size(), stru.BitmapBitsSize);
        // Must stop the test on a mismatch, since std::equal below reads bytes.size() bytes from
        // the buffer.
        ASSERT_EQ(bytes.size(), bitmap->GetBitsBufferSize());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), bitmap->GetBitsBuffer()));

        // Only the extent of the frame is checked, not its position; the casts bring the
        // difference back to 16 bits, as for the transfer.
        const tagPDURect16 frame = page->GetPageFrame();
        EXPECT_EQ(c.cx, uint16_t(frame.right - frame.left));
        EXPECT_EQ(c.cy, uint16_t(frame.bottom - frame.top));
    }
}

TEST_F(JpgImport, FilesAndRefusals)
{
    const std::string path = Jpeg(64, 48);
    CPDShapeGeneral shape;
    // From a file: on the module's display when there is one, else refused.
    DvScreenMetrics screen{};
    EXPECT_EQ(DvDisplayScreenMetrics(screen) ? 1 : 0, XAddJpgPage(path.c_str(), m_doc.get(), &shape));

    const std::vector<uint8_t> whole = Bytes(path);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } const kCases[] = {
        {"empty", {}},
        {"no JPEG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"cut header", std::vector<uint8_t>(whole.begin(), whole.begin() + 12)},
    };
    // Screen and document are good in each case, so the refusal is due to the bytes. The cut one
    // keeps the JPEG signature but ends before the frame header that gives width and height.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDShapeGeneral refused;
        EXPECT_EQ(0, XAddJpgPageFromMemory({1280, 1024, 338, 271}, c.bytes.data(), c.bytes.size(), m_doc.get(),
                                           &refused));
        EXPECT_EQ(0, refused.GetDrawingObjectTableCount());
    }
    // Shared by the refused calls from here on: a table added by one of them would show in the
    // next count.
    CPDShapeGeneral other;
    EXPECT_EQ(0, XAddJpgPage((m_dir + "missing.jpg").c_str(), m_doc.get(), &other));
    EXPECT_EQ(0, XAddJpgPage(m_dir.c_str(), m_doc.get(), &other)); // a folder
    const std::string fifo = m_dir + "fifo.jpg";
    // Nobody ever writes to this pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    EXPECT_EQ(0, XAddJpgPage(fifo.c_str(), m_doc.get(), &other)); // no size: refused, not waited on
    EXPECT_EQ(0, other.GetDrawingObjectTableCount());

    // The file is read whole: a read that comes short of the size gives nothing.
    std::vector<uint8_t> held = whole;
    CPDMemArchive exact(held.data(), DWORD(held.size()), 0);
    DWORD size = 0;
    uint8_t* read = XReadWholeArchive(exact, size);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(whole, std::vector<uint8_t>(read, read + size));
    // The buffer is the caller's and goes back through PDFreeMem; the vector above compared a copy
    // of it.
    PDFreeMem(read);
    CShortArchive cut(held.data(), DWORD(held.size()), 0);
    EXPECT_EQ(nullptr, XReadWholeArchive(cut, size));
    // No importing page: nothing is made.
    std::unique_ptr<CPDDocument> bare(PDTestNewDocument(14));
    EXPECT_EQ(0, XAddJpgPageFromMemory({1280, 1024, 338, 271}, whole.data(), whole.size(), bare.get(), &other));
    EXPECT_EQ(0, other.GetDrawingObjectTableCount());
    // A transfer without a document or a shape to hold it is not made.
    EXPECT_EQ(0, XConvertBitBlt({0, 0}, {64, 48}, 0, 0, 0xCC0020, 0, nullptr, {0, 0}, 0, nullptr, nullptr, nullptr,
                                &other));
    EXPECT_EQ(0, other.GetDrawingObjectTableCount());
    // The reverse of the call before: the document is given and only the shape is missing, so the
    // return value is all there is to check.
    EXPECT_EQ(0, XConvertBitBlt({0, 0}, {64, 48}, 0, 0, 0xCC0020, 0, nullptr, {0, 0}, 0, nullptr, nullptr,
                                m_doc.get(), nullptr));

    POINTL points[2] = {{1280, 1024}, {-640, 0}};
    XDPtoTWIPS({0, 0, 338, 271}, points, 2); // a screen of no size changes nothing
    EXPECT_EQ(1280, points[0].x);
    // Points are converted in place, so these results also depend on the call above having left
    // both points as they were.
    XDPtoTWIPS({1280, 1024, 338, 271}, points, 2);
    EXPECT_EQ(19162, points[0].x); // bc: 1280 × 338 × 1440 ÷ (1280 × 25.4) = 19162.2…
    // Rounding down instead of toward zero would give -9582.
    EXPECT_EQ(-9581, points[1].x); // toward zero: -9581.1…
}

// Whatever allocation of the conversion fails, the picture is either the
// page's, its id naming it, or not there at all (no id, and no bitmap that
// nobody owns).
TEST_F(JpgImport, BitmapOfThePageOrNone)
{
    const std::vector<uint8_t> bytes = Bytes(Jpeg(16, 16));
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biWidth = 16;
    bmi.bmiHeader.biHeight = 16;
    // The image size is the length of the JPEG data, not the 768 bytes that 16 × 16 pixels would
    // take at 24 bits.
    bmi.bmiHeader.biSizeImage = uint32_t(bytes.size());
    int nRefused = 0;
    // Round n lets n allocations pass and fails the next. If the conversion made five, rounds 0 to
    // 4 would each fail one and round 5 would fail none and end the loop.
    for (int64_t n = 0;; ++n) {
        SCOPED_TRACE(n);
        // Made outside the counted call, so that the document's own allocations never fail, and
        // anew each round, so that no bitmap of an earlier round can answer for the id.
        std::unique_ptr<CPDDocument> doc(PDTestNewDocument(14));
        ASSERT_NE(nullptr, doc->NewPage());
        uint32_t id = 0;
        const CmFailingRun run = CmCallWithOneAllocationFailingAfter(
            n, [&] { id = XConvertJpgtoPDBitmapID(&bmi, bytes.data(), doc.get()); });
        // A failed allocation has to come back as the all-ones id, not as an exception.
        ASSERT_FALSE(run.bThrown);
        if (id == 0xFFFFFFFFu)
            ++nRefused;
        else
            EXPECT_NE(nullptr, dynamic_cast<CPDBitmap*>(doc->GetImportingPage()->GetObjectByID(id)));
        // Tested after the id, so the undisturbed last round is checked too.
        if (!run.bFailed)
            break;
    }
    // Without this the test would pass even if no failure had ever led to a refusal.
    EXPECT_GT(nRefused, 0);
}

TEST_F(JpgImport, PagesFromJpegFiles)
{
    CDvApp app{0};
    std::unique_ptr<CPDDocument> doc(PDTestNewDocument(14));
    DvPageAddedView added;
    doc->AddView(&added);
    const std::string path = Jpeg(64, 48);

    // The return value is 0 here and also for the imports that succeed below, so only the page
    // count and the view tell them apart.
    EXPECT_EQ(0, app.AddNewPageFromJpgFile(nullptr, doc.get()));
    EXPECT_EQ(0u, doc->GetPageCount());

    // Each file a page, saved with its content and announced; the first
    // one is shown.
    EXPECT_EQ(0, app.AddNewPageFromJpgFile(path.c_str(), doc.get()));
    EXPECT_EQ(0, app.AddNewPageFromJpgFile(path.c_str(), doc.get()));
    EXPECT_EQ(2u, doc->GetPageCount());
    EXPECT_EQ((std::vector<long>{0, 1}), added.pages);
    EXPECT_EQ(0, doc->m_nFocusPagePos);
    // An offset of all ones reads as -1 through the cast and would mean that the page was not
    // saved.
    EXPECT_NE(-1, int32_t(doc->GetPageOffset(0)));
    EXPECT_NE(-1, int32_t(doc->GetPageOffset(1)));
    EXPECT_EQ(nullptr, doc->GetImportingPage());

    // A document that makes no page: nothing announced.
    added.pages.clear();
    // Forces the count to 65535 so that no further page can be made; the real count of 2 is put
    // back afterwards.
    doc->SetPageCount(0xFFFF);
    EXPECT_EQ(0, app.AddNewPageFromJpgFile(path.c_str(), doc.get()));
    EXPECT_TRUE(added.pages.empty());
    doc->SetPageCount(2);
    // The view is declared after the document and so destroyed first; left registered, it would be
    // a dangling pointer in the document.
    doc->RemoveView(&added);
}

} // namespace
