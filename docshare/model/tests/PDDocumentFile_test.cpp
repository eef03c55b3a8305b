// Document files: a file made field by field in Python loads, saves and
// reloads to the same bytes; the page records a load takes go to the page
// file at the load; annotations
// travel with their pages and are read at the load; the version-13
// writer re-encodes everything early; damaged files stop at their damage.
#include <gtest/gtest.h>

#include "base/tests/OXTestSupport.h"
#include "common/LittleEndian.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDNotices.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDNoticeRecorder.h"
#include "testing/CmAllocationCounter.h"

#include <sys/stat.h>

#include <cwchar>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

int32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return int32_t(LeRead32(b.data() + at));
}

// A line annotation added to the page: its id, 0 when it is refused.
DWORD AddLine(CPDAnnotationPage& page)
{
    auto* pLine = new CPDAnnotLine;
    pLine->SetPDAnnotLineStru({1, {10, 20}, {300, 400}, 15, {0, 0, 255}});
    return page.AddAnnotationObject(pLine) != 0 ? pLine->GetObjectID() : 0;
}

class PDDocumentFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home = PDTestUseHome();
        m_hi = m_home + "/hi.dkx";
        std::string out;
        ASSERT_EQ(0, OXTestRun("python3 " + std::string(DOCSHARE_MODEL_TEST_DIR) + "/document_hi_file.py " + m_hi,
                               &out))
            << out;
    }

    // The Python-made three-page slides file, at path.
    void WriteSlides(const std::string& path)
    {
        std::string out;
        ASSERT_EQ(0, OXTestRun("python3 " + std::string(DOCSHARE_MODEL_TEST_DIR) + "/document_slides_file.py " + path,
                               &out))
            << out;
    }

    // The slides file's bytes (made once) with the four type bytes that end
    // its 83-byte header replaced, at typed.dkx; its path.
    std::string TypedSlides(const char (&type)[5])
    {
        if (m_aSlides.empty()) {
            const std::string slides = m_home + "/slides.dkx";
            WriteSlides(slides);
            m_aSlides = ReadAll(slides);
        }
        std::vector<uint8_t> typed = m_aSlides;
        if (typed.size() < 83) {
            ADD_FAILURE() << "no header";
            return m_home + "/slides.dkx";
        }
        std::copy(type, type + 4, typed.begin() + 79);
        const std::string path = m_home + "/typed.dkx";
        EXPECT_TRUE(OXTestWriteFile(path, typed.data(), typed.size()));
        return path;
    }

    std::unique_ptr<CPDDocument> Loaded(const std::string& path)
    {
        std::unique_ptr<CPDDocument> p(PDTestNewDocument(14));
        EXPECT_TRUE(p->Load(Wide(path).c_str()));
        return p;
    }

    std::string m_home;
    std::string m_hi;
    std::vector<uint8_t> m_aSlides;
};

TEST_F(PDDocumentFileTest, HandMadeFileLoadsAndSavesTheSameBytes)
{
    const std::vector<uint8_t> original = ReadAll(m_hi);
    ASSERT_EQ(204u, original.size());
    std::unique_ptr<CPDDocument> pDoc = Loaded(m_hi);
    EXPECT_EQ(1u, pDoc->GetPageCount());
    EXPECT_EQ(pDoc->GetPDDocumentHeader()->GetHeaderSize(), pDoc->GetPageTableOffset());
    EXPECT_EQ(1, pDoc->GetPageOffsetItemCount());
    EXPECT_EQ(1, pDoc->GetAnnotationPageCount());
    CPDWbPage* pPage = pDoc->LoadPage(0, 0);
    ASSERT_NE(nullptr, pPage);
    EXPECT_NE(nullptr, pPage->GetObjectByID(1)) << "the string object";

    const std::string first = m_home + "/first.dkx", second = m_home + "/second.dkx";
    ASSERT_EQ(1, pDoc->SaveAs(Wide(first).c_str()));
    EXPECT_EQ(original, ReadAll(first));
    std::unique_ptr<CPDDocument> pAgain = Loaded(first);
    ASSERT_EQ(1, pAgain->SaveAs(Wide(second).c_str()));
    EXPECT_EQ(ReadAll(first), ReadAll(second));
}

// The page records a load takes go to the page file during the load, and
// saves before and after the pages are used give the same bytes.
TEST_F(PDDocumentFileTest, LoadedPagesGoToThePageFileAtTheLoad)
{
    const std::string slides = m_home + "/slides.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteSlides(slides));
    std::unique_ptr<CPDDocument> pDoc = Loaded(slides);
    const std::string pages = pDoc->GetTempPgxFileName();
    struct stat st;
    ASSERT_EQ(0, lstat(pages.c_str(), &st)) << "the page file is written at the load";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_GT(st.st_size, 0);
    EXPECT_TRUE(pDoc->IsTempPgxFileExist());
    EXPECT_FALSE(pDoc->IsTempPgxFileEmpty());
    const std::string first = m_home + "/first.dkx";
    ASSERT_EQ(1, pDoc->SaveAs(Wide(first).c_str()));
    const std::vector<uint8_t> saved = ReadAll(first);
    EXPECT_EQ(ReadAll(slides).size(), saved.size());

    for (int n : {2, 0}) {
        SCOPED_TRACE(n);
        CPDWbPage* pPage = pDoc->LoadPage(n, 0);
        ASSERT_NE(nullptr, pPage);
        EXPECT_EQ(n, pPage->GetPageNo());
    }
    const std::string written = m_home + "/written.dkx";
    ASSERT_EQ(1, pDoc->SaveAs(Wide(written).c_str()));
    EXPECT_EQ(saved, ReadAll(written));
    pDoc.reset();
    EXPECT_NE(0, lstat(pages.c_str(), &st)) << "the page file goes with the document";
}

// A file of more than 16 MiB, read through the file rather than whole into
// memory, also has its page records go to the page file during the load,
// and saves as the same document does from a small file.
TEST_F(PDDocumentFileTest, LargeFilesWriteTheirPagesAtTheLoad)
{
    const std::string slides = m_home + "/slides.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteSlides(slides));
    const std::string held = m_home + "/held.dkx";
    ASSERT_EQ(1, Loaded(slides)->SaveAs(Wide(held).c_str()));
    // Bytes behind the document that nothing points at make the file large.
    std::vector<uint8_t> large = ReadAll(slides);
    large.resize(large.size() + (16u << 20), 0xA5);
    const std::string big = m_home + "/big.dkx";
    ASSERT_TRUE(OXTestWriteFile(big, large.data(), large.size()));
    std::unique_ptr<CPDDocument> pDoc = Loaded(big);
    struct stat st;
    ASSERT_EQ(0, lstat(pDoc->GetTempPgxFileName().c_str(), &st)) << "the page file is written at the load";
    EXPECT_GT(st.st_size, 0);
    const std::string saved = m_home + "/big-saved.dkx";
    ASSERT_EQ(1, pDoc->SaveAs(Wide(saved).c_str()));
    EXPECT_EQ(ReadAll(held), ReadAll(saved));
    ASSERT_NE(nullptr, pDoc->LoadPage(2, 0));
    EXPECT_EQ(2, pDoc->GetCurrentPage()->GetPageNo());
}

TEST_F(PDDocumentFileTest, AnnotationsTravelInBothLayouts)
{
    std::unique_ptr<CPDDocument> pDoc = Loaded(m_hi);
    CPDAnnotationPage* pAnnot = pDoc->GetAnnotationPage(0);
    ASSERT_NE(nullptr, pAnnot);
    const DWORD dwID = AddLine(*pAnnot);
    ASSERT_NE(0u, dwID);

    const std::string v14 = m_home + "/annotated.dkx", v13 = m_home + "/early.dkx";
    ASSERT_EQ(1, pDoc->Save(Wide(v14).c_str(), 0, nullptr));
    ASSERT_EQ(1, pDoc->Save(Wide(v13).c_str(), 1, nullptr));
    const std::vector<uint8_t> early = ReadAll(v13);
    ASSERT_GT(early.size(), 83u);
    EXPECT_EQ(13, early[4]);
    EXPECT_EQ(-1, Le32(early, 49)) << "no large objects in a version-13 file";
    EXPECT_EQ(int32_t(early.size()), Le32(early, 7));

    for (const std::string& path : {v14, v13}) {
        SCOPED_TRACE(path);
        std::unique_ptr<CPDDocument> pBack = Loaded(path);
        EXPECT_EQ(1u, pBack->GetPageCount());
        CPDAnnotationPage* pPage = pBack->GetAnnotationPage(0);
        ASSERT_NE(nullptr, pPage);
        auto* pRead = dynamic_cast<CPDAnnotLine*>(pPage->GetAnnotationObjectByID(dwID, 0));
        ASSERT_NE(nullptr, pRead);
        EXPECT_EQ(400, pRead->GetPDAnnotLineStru().EndPoint.y);
        ASSERT_NE(nullptr, pBack->LoadPage(0, 0));
        EXPECT_NE(nullptr, pBack->GetCurrentPage()->GetObjectByID(1));
    }
}

// A save that writes no notes leaves the header's annotation offset as it
// was, in both layouts.
TEST_F(PDDocumentFileTest, ASaveWithoutNotesKeepsTheAnnotationOffset)
{
    for (uint8_t nSaveType : {0, 1}) {
        SCOPED_TRACE(int(nSaveType));
        std::unique_ptr<CPDDocument> pDoc = Loaded(m_hi);
        pDoc->SetAnnotationObjectOffset(0x1234);
        const std::string path = m_home + "/plain.dkx";
        ASSERT_EQ(1, pDoc->Save(Wide(path).c_str(), nSaveType, nullptr));
        EXPECT_EQ(0x1234, Loaded(path)->GetAnnotationObjectOffset());
    }
}

// An opened file tells the views of each of its pages in turn, with the
// document's id, in the record the views read.
TEST_F(PDDocumentFileTest, AnOpenedFileNamesEachOfItsPages)
{
    const std::string slides = m_home + "/slides_notices.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteSlides(slides));
    PDNoticeRecorder<tagNS_NEWPAGE> view(PD_NOTIFY_NEW_PAGE);
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    pDoc->SetDocID(0x0FFE0007);
    pDoc->AddView(&view);
    ASSERT_TRUE(pDoc->OpenFile(Wide(slides).c_str()));
    pDoc->RemoveView(&view);
    ASSERT_EQ(3u, view.records.size());
    for (DWORD n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(0x0FFE0007u, view.records[n].dwDocID);
        EXPECT_EQ(n, view.records[n].dwPageNo);
    }
}

// Page titles and hidden slides come from the page headers and go back
// with them, in both layouts; a later load forgets the earlier file's.
TEST_F(PDDocumentFileTest, TitlesAndHiddenSlidesTravelWithThePages)
{
    const std::string slides = m_home + "/slides.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteSlides(slides));
    auto expectSlides = [](CPDDocument& oDoc) {
        ASSERT_EQ(3u, oDoc.GetPageCount());
        EXPECT_TRUE(oDoc.IsPresentation());
        ASSERT_NE(nullptr, oDoc.GetPageTitle(0));
        EXPECT_EQ(std::wstring(L"Intro"), oDoc.GetPageTitle(0));
        ASSERT_NE(nullptr, oDoc.GetPageTitle(1));
        EXPECT_EQ(std::wstring(L"Slide 2: Backup"), oDoc.GetPageTitle(1));
        EXPECT_EQ(nullptr, oDoc.GetPageTitle(2));
        EXPECT_EQ(1, oDoc.m_bSlideName);
        EXPECT_FALSE(oDoc.IsPageHidden(0));
        EXPECT_TRUE(oDoc.IsPageHidden(1));
        EXPECT_FALSE(oDoc.IsPageHidden(2));
        EXPECT_TRUE(oDoc.IsPPTType());
        EXPECT_EQ(2, oDoc.GetActivePageCount());
    };
    const std::vector<uint8_t> original = ReadAll(slides);
    std::unique_ptr<CPDDocument> pDoc = Loaded(slides);
    expectSlides(*pDoc);

    const std::string saved = m_home + "/slides-saved.dkx", early = m_home + "/slides-early.dkx";
    ASSERT_EQ(1, pDoc->SaveAs(Wide(saved).c_str()));
    EXPECT_EQ(original, ReadAll(saved));
    // The early writer reads each page in as the current page for the
    // while, and the page shown before is current again after it.
    CPDWbPage* pShown = pDoc->LoadPage(2, 0);
    ASSERT_NE(nullptr, pShown);
    ASSERT_EQ(1, pDoc->Save(Wide(early).c_str(), 1, nullptr));
    EXPECT_EQ(pShown, pDoc->GetCurrentPage());
    EXPECT_EQ(pShown, pDoc->GetWorkingPage());
    EXPECT_EQ(2, pDoc->GetCurrentPage()->GetPageNo());
    for (const std::string& path : {saved, early}) {
        SCOPED_TRACE(path);
        std::unique_ptr<CPDDocument> pBack = Loaded(path);
        expectSlides(*pBack);
    }

    // Loading the plain file into the same document: no titles, no hidden
    // slide, nothing counted twice.
    ASSERT_TRUE(pDoc->Load(Wide(m_hi).c_str()));
    EXPECT_EQ(nullptr, pDoc->GetPageTitle(0));
    EXPECT_EQ(0, pDoc->m_bSlideName);
    EXPECT_FALSE(pDoc->IsPageHidden(0));
    EXPECT_EQ(1, pDoc->GetActivePageCount());

    // A new page takes the name part of its title, after ": "; a colon
    // without the space, also the title's last character, names nothing.
    const struct {
        const wchar_t* title;
        const char16_t* name;
    } kTitles[] = {
        {L"Slide 2: Summary", u"Summary"},
        {L"Time 10:30: Break", u"Break"},
        {L"Slide:Summary", nullptr},
        {L"Slide 3:", nullptr},
        {L"No label", nullptr},
    };
    for (const auto& t : kTitles) {
        SCOPED_TRACE(std::string(t.title, t.title + std::wcslen(t.title)));
        const int nNext = int(pDoc->GetPageCount());
        ASSERT_TRUE(pDoc->AddPageTitle(nNext, t.title));
        CPDWbPage* pNew = pDoc->NewPage();
        ASSERT_NE(nullptr, pNew);
        const auto* pName = reinterpret_cast<const char16_t*>(pNew->GetPageName());
        if (!t.name) {
            EXPECT_TRUE(!pName || !*pName);
            continue;
        }
        ASSERT_NE(nullptr, pName);
        EXPECT_EQ(std::u16string(t.name), std::u16string(pName));
    }
}

// A page added after the load, holding the string "New".
bool AddNewPage(CPDDocument& doc)
{
    CPDWbPage* pPage = doc.NewPage();
    if (!pPage)
        return false;
    auto* pString = new CPDStringObject;
    tagPDStringObject rec = {};
    rec.Count = 3;
    pString->SetPDStringObjectStru(rec);
    pString->SetPDStringObjectExtraData("New", 0, 3);
    pPage->AddObject(pString, 1, 0);
    return true;
}

// Annotated documents saved, loaded and saved again give the bytes the
// stored format has always had: tests/data holds what the writer gave for
// the same steps (both saves alike) before its archives were buffered. Two of the slides file's three pages carry
// every kind of two-point, box and stroke annotation, in both layouts; two
// documents have a page added after the load, so that a page record written
// since the load is saved beside those the load wrote.
TEST_F(PDDocumentFileTest, RoundTripsKeepTheStoredBytes)
{
    const std::string slides = m_home + "/slides.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteSlides(slides));
    const struct Case {
        const char* name;
        int nEarly;
        bool bAdd;
    } kCases[] = {
        {"annotated", 0, false},
        {"annotated-early", 1, false},
        {"added", 0, true},
        {"added-early", 1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CPDDocument> pDoc = Loaded(slides);
        for (DWORD nPage : {0u, 2u}) {
            CPDAnnotationPage* pAnnot = pDoc->GetAnnotationPage(nPage);
            ASSERT_NE(nullptr, pAnnot);
            const int16_t d = int16_t(nPage * 50);
            auto* pLine = new CPDAnnotLine;
            pLine->SetPDAnnotLineStru({1, {int16_t(10 + d), 20}, {300, int16_t(400 - d)}, 15, {0, 0, 255}});
            auto* pCheck = new CPDAnnotCheckMark;
            pCheck->SetPDAnnotCheckMarkStru({0, {40, 50}, {90, int16_t(120 + d)}, 3, {1, 2, 3}});
            auto* pCross = new CPDAnnotXCheckMark;
            pCross->SetPDAnnotXCheckMarkStru({1, {int16_t(-7 - d), 8}, {9, 10}, 2, {200, 100, 50}});
            auto* pRect = new CPDAnnotRect;
            pRect->SetPDAnnotRectStru({1, {5, 6, int16_t(700 + d), 800}, 4, {9, 8, 7}});
            auto* pEllipse = new CPDAnnotEllipse;
            pEllipse->SetPDAnnotEllipseStru({0, {100, 100, 200, int16_t(250 + d)}, 6, {0, 255, 0}});
            auto* pFree = new CPDAnnotFreeHand;
            auto* pMark = new CPDAnnotHilight;
            CPDPointArray aPoints;
            for (int16_t i = 0; i < 7; ++i)
                aPoints.Add(tagPDPoint{int32_t(i * 30 + d), int32_t(i * i)});
            pFree->SetPDAnnotFreeHandStru({1, 5, {10, 20, 30}, DWORD(aPoints.GetCount())});
            pFree->SetPDAnnotFreeHandData(aPoints);
            pMark->SetPDAnnotHilightStru({0, 24, {255, 255, 0}, DWORD(aPoints.GetCount())});
            pMark->SetPDAnnotHilightData(aPoints);
            // Ids of their own: the page's id counter runs on from tests before.
            DWORD dwID = 0x100 + nPage * 16;
            for (CPDIDObject* pObject : std::initializer_list<CPDIDObject*>{pLine, pCheck, pCross, pRect, pEllipse,
                                                                             pFree, pMark}) {
                pObject->SetObjectID(++dwID);
                ASSERT_EQ(dwID, pAnnot->AddAnnotationObject(pObject));
            }
        }
        if (c.bAdd) {
            ASSERT_TRUE(AddNewPage(*pDoc));
        }
        const std::string first = m_home + "/" + c.name + "-first.dkx";
        const std::string second = m_home + "/" + c.name + "-second.dkx";
        ASSERT_EQ(1, pDoc->Save(Wide(first).c_str(), c.nEarly, nullptr));
        std::unique_ptr<CPDDocument> pBack = Loaded(first);
        ASSERT_EQ(1, pBack->SaveAs(Wide(second).c_str()));
        const std::vector<uint8_t> expected =
            ReadAll(std::string(DOCSHARE_MODEL_TEST_DIR) + "/data/" + c.name + ".dkx");
        ASSERT_FALSE(expected.empty());
        for (const std::string& path : {first, second}) {
            SCOPED_TRACE(path);
            const std::vector<uint8_t> saved = ReadAll(path);
            ASSERT_EQ(expected.size(), saved.size());
            size_t nAt = 0;
            while (nAt < saved.size() && saved[nAt] == expected[nAt])
                ++nAt;
            EXPECT_EQ(saved.size(), nAt) << "first byte that differs";
        }
    }
}

// The slides file with three annotation tables on page 1: strokes too long
// to share a table (ids 0x200 to 0x202) and a line (0x210) behind the
// last, saved as it stands (bEarly: in the version-13 layout).
void WriteTabled(const std::string& slides, const std::string& path, bool bEarly)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    ASSERT_TRUE(pDoc->Load(Wide(slides).c_str()));
    CPDAnnotationPage* pAnnot = pDoc->GetAnnotationPage(1);
    ASSERT_NE(nullptr, pAnnot);
    for (DWORD k = 0; k < 3; ++k) {
        CPDPointArray aPoints;
        for (int32_t i = 0; i < 16400; ++i)
            aPoints.Add(tagPDPoint{i % 900 + int32_t(k), i % 700});
        auto* pStroke = new CPDAnnotFreeHand;
        pStroke->SetPDAnnotFreeHandStru({1, 5, {10, 20, 30}, DWORD(aPoints.GetCount())});
        pStroke->SetPDAnnotFreeHandData(aPoints);
        pStroke->SetObjectID(0x200 + k);
        ASSERT_EQ(0x200 + k, pAnnot->AddAnnotationObject(pStroke));
        // A table made in memory keeps the size 0 it has: the next stroke
        // goes to a table of its own only past a table of the limit's size.
        if (k < 2)
            pAnnot->GetCurrentAnnotationTable()->SetObjectTableSize(32767);
    }
    auto* pLine = new CPDAnnotLine;
    pLine->SetPDAnnotLineStru({1, {10, 20}, {300, 400}, 15, {0, 0, 255}});
    pLine->SetObjectID(0x210);
    ASSERT_EQ(0x210u, pAnnot->AddAnnotationObject(pLine));
    ASSERT_EQ(3, pAnnot->GetAnnotationTableCount());
    ASSERT_EQ(1, pDoc->Save(Wide(path).c_str(), bEarly ? 1 : 0, nullptr));
}

// A page's annotations as the writer gives them from its objects.
std::vector<uint8_t> Encoded(CPDAnnotationPage& page)
{
    CPDMemArchive ar;
    page.SerializeToArchive(ar, PD_POLICY_DOCUMENT);
    return PDTestBytes(ar);
}

// A document file's annotation tables are read into objects at the load: a
// save writes what their objects write, in both layouts, whether or not the
// tables were looked at first, also where the tables land elsewhere in the
// saved file (a page added before them) and beside a page whose objects were
// edited or deleted after the load.
TEST_F(PDDocumentFileTest, LoadedAnnotationTablesSaveAsTheirObjects)
{
    const std::string slides = m_home + "/slides.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteSlides(slides));
    const std::string tabled = m_home + "/tabled.dkx";
    const std::string early = m_home + "/tabled-early.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteTabled(slides, tabled, false));
    ASSERT_NO_FATAL_FAILURE(WriteTabled(slides, early, true));
    enum Step { kNone, kPageAdded, kLineEdited, kStrokeDeleted };
    const struct Case {
        const char* name;
        const std::string& file;
        Step step;
    } kCases[] = {
        {"untouched", tabled, kNone},
        {"page added", tabled, kPageAdded},
        {"line edited", tabled, kLineEdited},
        {"stroke deleted", tabled, kStrokeDeleted},
        {"early untouched", early, kNone},
        {"early page added", early, kPageAdded},
        {"early line edited", early, kLineEdited},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The steps on tables as loaded, then on tables all looked at first.
        auto saved = [&](bool bObjects) {
            const std::string out = m_home + (bObjects ? "/objects.dkx" : "/loaded.dkx");
            std::unique_ptr<CPDDocument> pDoc = Loaded(c.file);
            CPDAnnotationPage* pAnnot = pDoc->GetAnnotationPage(1);
            EXPECT_NE(nullptr, pAnnot);
            if (!pAnnot)
                return std::vector<uint8_t>();
            if (bObjects) {
                for (int i = 0; i < pDoc->GetAnnotationPageCount(); ++i)
                    pDoc->GetAnnotationPageAt(i)->GetAnnotationTableCount();
            }
            if (c.step == kPageAdded) {
                EXPECT_TRUE(AddNewPage(*pDoc));
            } else if (c.step == kLineEdited) {
                auto* pLine = dynamic_cast<CPDAnnotLine*>(pAnnot->GetAnnotationObjectByID(0x210, 0));
                EXPECT_NE(nullptr, pLine);
                if (pLine)
                    pLine->SetPDAnnotLineStru({1, {10, 20}, {333, 444}, 15, {0, 0, 255}});
            } else if (c.step == kStrokeDeleted) {
                EXPECT_TRUE(pAnnot->DeleteAnnotationObjectByID(0x201, 0));
            }
            EXPECT_EQ(1, pDoc->SaveAs(Wide(out).c_str()));
            return ReadAll(out);
        };
        const std::vector<uint8_t> loaded = saved(false);
        const std::vector<uint8_t> objects = saved(true);
        ASSERT_FALSE(loaded.empty());
        EXPECT_TRUE(loaded == objects) << "saved from tables as loaded and from tables looked at alike";
        if (c.step == kNone) {
            EXPECT_TRUE(loaded == ReadAll(c.file));
        } else if (c.step == kPageAdded) {
            EXPECT_GT(loaded.size(), ReadAll(c.file).size());
        }
        std::unique_ptr<CPDDocument> pBack = Loaded(m_home + "/loaded.dkx");
        CPDAnnotationPage* pAnnot = pBack->GetAnnotationPage(1);
        ASSERT_NE(nullptr, pAnnot);
        auto* pLine = dynamic_cast<CPDAnnotLine*>(pAnnot->GetAnnotationObjectByID(0x210, 0));
        ASSERT_NE(nullptr, pLine);
        EXPECT_EQ(c.step == kLineEdited ? 444 : 400, pLine->GetPDAnnotLineStru().EndPoint.y);
        EXPECT_EQ(c.step != kStrokeDeleted, pAnnot->GetAnnotationObjectByID(0x201, 0) != nullptr);
    }
}

// Annotation tables, clean or damaged (a count beyond their records, another
// object set, a kind that is no annotation, a record running past its table,
// a chain running on past the file), are read at the load: the page then
// holds what the reader makes of the same bytes, and the file saves. Their
// objects are made by the load: looking at the tables after it makes none.
TEST_F(PDDocumentFileTest, CleanAndDamagedAnnotationTablesAreReadAtTheLoad)
{
    const std::string slides = m_home + "/slides.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteSlides(slides));
    const std::string tabled = m_home + "/tabled.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteTabled(slides, tabled, false));
    const std::vector<uint8_t> b = ReadAll(tabled);
    // The annotations of page 1, the only ones, start the annotation area;
    // a table header: header size, count, size, set, flag, id, page, next.
    const size_t nAt = size_t(Le32(b, 45));
    ASSERT_LT(nAt + 23, b.size());
    const size_t nSecond = nAt + 23 + size_t(Le32(b, nAt + 5));
    const size_t nThird = nSecond + 23 + size_t(Le32(b, nSecond + 5));
    ASSERT_LT(nThird + 23, b.size());
    ASSERT_EQ(-1, Le32(b, nThird + 19));
    // A record header: header size, flag, type and size (a stroke's four
    // bytes wide), id.
    const size_t nRecord = nAt + 23;
    const struct Case {
        const char* name;
        size_t at;
        int32_t value;
        int bytes;
    } kCases[] = {
        {"clean", 0, 0, 0},
        {"count beyond the records", nAt + 1, 2, 4},
        {"another object set", nSecond + 9, 8, 4},
        {"a kind that is no annotation", nRecord + 2, 200, 1},
        {"a record past its table", nRecord + 3, Le32(b, nRecord + 3) + 8, 4},
        {"a chain past the file", nThird + 19, 0, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad(b);
        for (int i = 0; i < c.bytes; ++i)
            bad[c.at + size_t(i)] = uint8_t(uint32_t(c.value) >> (8 * i));
        const std::string path = m_home + "/bad.dkx";
        ASSERT_TRUE(OXTestWriteFile(path, bad.data(), bad.size()));
        std::unique_ptr<CPDDocument> pDoc = Loaded(path);
        CPDAnnotationPage* pAnnot = pDoc->GetAnnotationPage(1);
        ASSERT_NE(nullptr, pAnnot);
        const uint64_t nMade = CmAllocationCount();
        const uint16_t nTables = pAnnot->GetAnnotationTableCount();
        EXPECT_EQ(nMade, CmAllocationCount());
        if (c.bytes == 0) {
            EXPECT_EQ(3, nTables);
        }
        CPDAnnotationPage read(pDoc.get(), 1);
        CPDMemArchive ar(bad.data(), DWORD(bad.size()), 0);
        ar.Seek(PDSEEK_BEGIN, int32_t(nAt));
        read.SerializeFromArchive(ar, PD_POLICY_DOCUMENT);
        EXPECT_TRUE(Encoded(*pAnnot) == Encoded(read));
        EXPECT_EQ(1, pDoc->SaveAs(Wide(m_home + "/bad-saved.dkx").c_str()));
    }
}

// Pages the viewer makes itself: each new page is the importing page until
// the next, and saving stores the last.
TEST_F(PDDocumentFileTest, ImportedPagesAreSaved)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    pDoc->SetPageCount(0);
    // Each new page brings an annotation page, also beside one its number
    // already has; the number finds the first.
    auto* pEarlier = new CPDAnnotationPage(pDoc.get(), 0);
    ASSERT_TRUE(pDoc->AddAnnotationPage(pEarlier));
    for (int n = 0; n < 2; ++n) {
        CPDWbPage* pPage = pDoc->NewPage();
        ASSERT_NE(nullptr, pPage);
        EXPECT_EQ(pPage, pDoc->GetImportingPage());
        EXPECT_EQ(n, pPage->GetPageNo());
        auto* pString = new CPDStringObject;
        tagPDStringObject rec = {};
        rec.Count = 3;
        pString->SetPDStringObjectStru(rec);
        pString->SetPDStringObjectExtraData(n ? "Two" : "One", 0, 3);
        pPage->AddObject(pString, 1, 0);
    }
    EXPECT_EQ(2u, pDoc->GetPageCount());
    EXPECT_EQ(3, pDoc->GetAnnotationPageCount());
    EXPECT_EQ(pEarlier, pDoc->GetAnnotationPage(0));
    const std::string path = m_home + "/imported.dkx";
    ASSERT_EQ(1, pDoc->SaveAs(Wide(path).c_str()));
    EXPECT_EQ(nullptr, pDoc->GetImportingPage());
    std::unique_ptr<CPDDocument> pBack = Loaded(path);
    EXPECT_EQ(2u, pBack->GetPageCount());
    EXPECT_EQ(2, pBack->GetPageOffsetItemCount());
    ASSERT_NE(nullptr, pBack->LoadPage(1, 0));
    EXPECT_EQ(1, pBack->GetCurrentPage()->GetObjectTableCount());
}

// Once the importing page is saved and gone, objects without a page go to
// the current page again.
TEST_F(PDDocumentFileTest, ASavedImportingPageHandsBackTheWorkingPage)
{
    std::unique_ptr<CPDDocument> pDoc = Loaded(m_hi);
    CPDWbPage* pCurrent = pDoc->LoadPage(0, 0);
    ASSERT_NE(nullptr, pCurrent);
    CPDWbPage* pNew = pDoc->NewPage();
    ASSERT_NE(nullptr, pNew);
    // The importing page handed again stays, neither saved nor deleted.
    pDoc->SetImportingPage(pNew);
    ASSERT_EQ(pNew, pDoc->GetImportingPage());
    EXPECT_EQ(pNew, pDoc->GetWorkingPage());
    EXPECT_EQ(1, pNew->GetPageNo());
    ASSERT_TRUE(pDoc->SaveImportingPage());
    EXPECT_EQ(nullptr, pDoc->GetImportingPage());
    auto* pString = new CPDStringObject;
    const DWORD dwID = pDoc->AddObject(pString, 1, 0, nullptr);
    ASSERT_NE(0u, dwID);
    EXPECT_EQ(pString, pCurrent->GetObjectByID(dwID));
}

// The next importing page saves the one before only when it was changed:
// an unchanged one is dropped without a record, and the sharing table
// being filled stays open; a changed one closes it into the shared-object
// file and gets its record.
TEST_F(PDDocumentFileTest, AnUnchangedImportingPageIsDroppedWithTheOpenTableKept)
{
    for (const bool bChanged : {false, true}) {
        SCOPED_TRACE(bChanged);
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
        pDoc->SetPageCount(0);
        CPDWbPage* pFirst = pDoc->NewPage();
        ASSERT_NE(nullptr, pFirst);
        pFirst->SetModifiedFlag(bChanged ? 1 : 0);
        CPDObjectTable* pOpen = PDTestFontDescTable(*pDoc, PD_OBJSET_SHARING, 2, 0x80000000u, 9);
        pDoc->SetObjectTableAvailable(pOpen);
        const int nTables = pDoc->GetSharingObjectTableCount();
        CPDWbPage* pSecond = pDoc->NewPage();
        ASSERT_NE(nullptr, pSecond);
        EXPECT_EQ(pSecond, pDoc->GetImportingPage());
        EXPECT_EQ(pSecond, pDoc->GetWorkingPage());
        EXPECT_EQ(bChanged ? nullptr : pOpen, pDoc->GetObjectTableAvailable());
        EXPECT_EQ(nTables + (bChanged ? 1 : 0), pDoc->GetSharingObjectTableCount());
        EXPECT_EQ(bChanged, pDoc->GetPageOffset(0) >= 0);
    }
}

// The type bytes of the header make the document a presentation for "PPT"
// in any case and the PowerPoint 2007 types; a dot before "PPT" is another
// type.
TEST_F(PDDocumentFileTest, ThePresentationTypesAreTakenFromTheHeader)
{
    const struct Case {
        const char type[5];
        int appType;
    } kCases[] = {
        {"PPT", 1}, {"PpT", 1}, {"ppt", 1}, {".ppt", 2}, {"PPTX", 1}, {"potx", 1}, {"doc", 2}, {"PPS", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<CPDDocument> pDoc = Loaded(TypedSlides(c.type));
        EXPECT_EQ(c.appType, pDoc->m_nAppType);
    }
}

// With an application the PowerPoint 2007 types are the application's to
// tell; "PPT" itself stays a presentation whatever it says.
TEST_F(PDDocumentFileTest, TheApplicationTellsThePowerPoint2007Types)
{
    const struct Case {
        const char type[5];
        bool bAppSays;
        int appType;
    } kCases[] = {
        {"PPTX", false, 2}, {"potx", false, 2}, {"doc", true, 1}, {"ppt", false, 1}, {"PPSM", true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        const std::string path = TypedSlides(c.type);
        PDAppDouble app;
        app.m_bPowerPoint2007 = c.bAppSays;
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
        pDoc->SetApp(&app);
        ASSERT_TRUE(pDoc->Load(Wide(path).c_str()));
        EXPECT_EQ(c.appType, pDoc->m_nAppType);
        EXPECT_EQ(c.appType, app.GetFit());
        if (c.bAppSays) {
            EXPECT_EQ(std::wstring(pDoc->GetOriginalDocType()), app.m_strAskedType);
        }
    }
}

// A page announced but never arrived has no record to carry its drawings:
// the save leaves them out and writes the file as it was.
TEST_F(PDDocumentFileTest, DrawingsOfAPageWithoutARecordAreLeftOut)
{
    const std::vector<uint8_t> original = ReadAll(m_hi);
    std::unique_ptr<CPDDocument> pDoc = Loaded(m_hi);
    auto* pEntry = new tagPDPageOffsetItem;
    pEntry->nPageNo = 1;
    pEntry->dwPageOffset = -1;
    ASSERT_TRUE(pDoc->AddPageOffsetItem(pEntry));
    auto* pAnnot = new CPDAnnotationPage(pDoc.get(), 1);
    ASSERT_TRUE(pDoc->AddAnnotationPage(pAnnot));
    auto* pLine = new CPDAnnotLine;
    pLine->SetPDAnnotLineStru({1, {10, 20}, {300, 400}, 15, {0, 0, 255}});
    ASSERT_NE(0u, pAnnot->AddAnnotationObject(pLine));
    const std::string path = m_home + "/unarrived.dkx";
    ASSERT_EQ(1, pDoc->Save(Wide(path).c_str(), 0, nullptr));
    EXPECT_EQ(original, ReadAll(path));
}

// The annotation writer of the saves, open to the test.
struct AnnotationWriter : CPDDocument {
    using CPDDocument::SaveAnnotationPages;
};

// A page with drawings but no record points no header at them: not even
// one the byte before the page table starts (here a whole page record).
TEST_F(PDDocumentFileTest, DrawingsOfAPageWithoutARecordRewriteNoHeader)
{
    AnnotationWriter doc;
    doc.GetPDDocumentHeader()->SetVersion(14);
    CPDWbPage page(&doc);
    page.SetPageNo(0);
    CPDMemArchive ar;
    ASSERT_EQ(1, page.SerializeToArchive(ar, PD_POLICY_DOCUMENT));
    const std::vector<uint8_t> before = PDTestBytes(ar);
    auto* pAnnot = new CPDAnnotationPage(&doc, 1);
    ASSERT_TRUE(doc.AddAnnotationPage(pAnnot));
    auto* pLine = new CPDAnnotLine;
    pLine->SetPDAnnotLineStru({1, {10, 20}, {300, 400}, 15, {0, 0, 255}});
    ASSERT_NE(0u, pAnnot->AddAnnotationObject(pLine));
    const std::vector<int32_t> offsets = {0, -1};
    EXPECT_FALSE(doc.SaveAnnotationPages(ar, 1, &offsets, PD_POLICY_DOCUMENT));
    EXPECT_EQ(before, PDTestBytes(ar));
}

// Two records of one page number each bring an annotation page; the
// number finds the first of them.
TEST_F(PDDocumentFileTest, EveryPageRecordHasAnAnnotationPage)
{
    const std::string slides = m_home + "/slides.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteSlides(slides));
    std::vector<uint8_t> b = ReadAll(slides);
    // The page table offset at 37, each header's next-record offset 69
    // bytes in and its page number 6 bytes in.
    const int32_t nFirst = Le32(b, 37);
    const size_t nSecond = size_t(nFirst + Le32(b, size_t(nFirst) + 69));
    b[nSecond + 6] = 0;
    b[nSecond + 7] = 0;
    const std::string path = m_home + "/twice.dkx";
    ASSERT_TRUE(OXTestWriteFile(path, b.data(), b.size()));
    std::unique_ptr<CPDDocument> pDoc = Loaded(path);
    EXPECT_EQ(3, pDoc->GetAnnotationPageCount());
    ASSERT_NE(nullptr, pDoc->GetAnnotationPage(0));
    EXPECT_EQ(pDoc->GetAnnotationPageAt(0), pDoc->GetAnnotationPage(0));
}

// Page numbers are 16 bits, 65535 kept for none: a document of 65,535
// pages takes no new page.
TEST_F(PDDocumentFileTest, NoPageIsAddedPastTheLastPageNumber)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    for (const DWORD nCount : {DWORD(0xFFFF), DWORD(0x10000), DWORD(0xFFFFFFFF)}) {
        SCOPED_TRACE(nCount);
        pDoc->SetPageCount(nCount);
        EXPECT_EQ(nullptr, pDoc->NewPage());
        EXPECT_EQ(nCount, pDoc->GetPageCount());
        EXPECT_EQ(0, pDoc->GetPageOffsetItemCount());
        EXPECT_EQ(nullptr, pDoc->GetImportingPage());
    }
    pDoc->SetPageCount(0xFFFE);
    CPDWbPage* pLast = pDoc->NewPage();
    ASSERT_NE(nullptr, pLast);
    EXPECT_EQ(0xFFFE, pLast->GetPageNo());
}

// Offsets outside the file, a page chain that loops and an annotation
// offset past the end: the file loads as far as it holds together.
// The document holds page 1 of the slides file alone, with its name and
// its "Hi" table.
void ExpectOnlyPageOne(CPDDocument& doc)
{
    EXPECT_EQ(1, doc.GetPageOffsetItemCount());
    CPDWbPage* pPage = doc.LoadPage(1, 0);
    ASSERT_NE(nullptr, pPage);
    ASSERT_EQ(1, pPage->GetPageNo());
    EXPECT_NE(nullptr, pPage->GetObjectByID(1));
    const uint16_t* pName = pPage->GetPageName();
    ASSERT_NE(nullptr, pName);
    EXPECT_EQ(u"Slide 2: Backup", std::u16string(pName, pName + 15));
}

// A page chain may run back to a record before the page table: such a
// record has no offset in the page file, so the load stops there and the
// pages before it load and save as they are.
TEST_F(PDDocumentFileTest, APageChainRunningBackBeforeThePageTableLoads)
{
    const std::string slides = m_home + "/slides.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteSlides(slides));
    std::vector<uint8_t> b = ReadAll(slides);
    auto put32 = [&b](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
    };
    // The page table offset at 37, each header's next-record offset 69 bytes in.
    const int32_t nFirst = Le32(b, 37);
    const int32_t nSecond = nFirst + Le32(b, size_t(nFirst) + 69);
    ASSERT_GT(nSecond, nFirst);
    ASSERT_LT(size_t(nSecond) + 73, b.size());
    put32(37, nSecond);
    put32(size_t(nSecond) + 69, nFirst - nSecond);
    const std::string path = m_home + "/back.dkx", saved = m_home + "/back-saved.dkx";
    ASSERT_TRUE(OXTestWriteFile(path, b.data(), b.size()));
    // The walk stops at the record before the table: the page at the table
    // keeps its own bytes (written over by the earlier record otherwise),
    // before and after a save.
    std::unique_ptr<CPDDocument> pDoc = Loaded(path);
    ASSERT_NO_FATAL_FAILURE(ExpectOnlyPageOne(*pDoc));
    ASSERT_EQ(1, pDoc->SaveAs(Wide(saved).c_str()));
    std::unique_ptr<CPDDocument> pAgain = Loaded(saved);
    ASSERT_NO_FATAL_FAILURE(ExpectOnlyPageOne(*pAgain));
}

// A chain that passes over a record leaves it out: the record behind it
// keeps its offset from the page table, in the page file and in the saved
// file, with zeros where the record left out stood.
TEST_F(PDDocumentFileTest, ARecordTheChainPassesOverLeavesZerosInItsPlace)
{
    const std::string slides = m_home + "/slides.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteSlides(slides));
    std::vector<uint8_t> b = ReadAll(slides);
    // The page table offset at 37, each header's next-record offset 69
    // bytes in and its page number 6 bytes in.
    const int32_t nFirst = Le32(b, 37);
    const int32_t nSecond = nFirst + Le32(b, size_t(nFirst) + 69);
    ASSERT_GT(nSecond, nFirst);
    const int32_t nThird = nFirst + Le32(b, size_t(nSecond) + 69);
    ASSERT_GT(nThird, nSecond);
    ASSERT_LT(size_t(nThird) + 73, b.size());
    const DWORD nThirdPage = DWORD(b[size_t(nThird) + 6] | b[size_t(nThird) + 7] << 8);
    const int32_t nSkip = nThird - nFirst;
    for (int i = 0; i < 4; ++i)
        b[size_t(nFirst) + 69 + size_t(i)] = uint8_t(uint32_t(nSkip) >> (8 * i));
    const std::string path = m_home + "/skip.dkx", saved = m_home + "/skip-saved.dkx";
    ASSERT_TRUE(OXTestWriteFile(path, b.data(), b.size()));
    std::unique_ptr<CPDDocument> pDoc = Loaded(path);
    ASSERT_EQ(2, pDoc->GetPageOffsetItemCount());
    EXPECT_NE(nullptr, pDoc->LoadPage(nThirdPage, 0)) << "the record behind the one left out, from the page file";
    ASSERT_EQ(1, pDoc->SaveAs(Wide(saved).c_str()));
    const std::vector<uint8_t> s = ReadAll(saved);
    ASSERT_GT(s.size(), size_t(nThird) + 73);
    EXPECT_EQ(nFirst, Le32(s, 37));
    EXPECT_EQ(std::vector<uint8_t>(size_t(nThird - nSecond), 0),
              std::vector<uint8_t>(s.begin() + nSecond, s.begin() + nThird));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + nThird, b.begin() + nThird + 69),
              std::vector<uint8_t>(s.begin() + nThird, s.begin() + nThird + 69));
    std::unique_ptr<CPDDocument> pAgain = Loaded(saved);
    EXPECT_EQ(2, pAgain->GetPageOffsetItemCount());
    EXPECT_NE(nullptr, pAgain->LoadPage(nThirdPage, 0)) << "the record behind the zeros, from the saved file";
}

// A page record whose body runs past the end of the file is not taken, and
// neither are its annotations: they never reach the earlier page that
// carries the same number.
TEST_F(PDDocumentFileTest, AnnotationsOfARecordNotTakenAreLeftOut)
{
    const std::string slides = m_home + "/slides.dkx", annotated = m_home + "/annotated.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteSlides(slides));
    DWORD dwID = 0;
    {
        std::unique_ptr<CPDDocument> pDoc = Loaded(slides);
        CPDAnnotationPage* pAnnot = pDoc->GetAnnotationPage(1);
        ASSERT_NE(nullptr, pAnnot);
        dwID = AddLine(*pAnnot);
        ASSERT_NE(0u, dwID);
        ASSERT_EQ(1, pDoc->Save(Wide(annotated).c_str(), 0, nullptr));
    }
    std::vector<uint8_t> b = ReadAll(annotated);
    // The page table offset at 37; each header's page size 2 bytes in, its
    // page number 6 and its next-record offset 69.
    const int32_t nFirst = Le32(b, 37);
    const size_t nSecond = size_t(nFirst + Le32(b, size_t(nFirst) + 69));
    ASSERT_LT(nSecond + 73, b.size());
    ASSERT_EQ(1, b[nSecond + 6] | b[nSecond + 7] << 8);
    ASSERT_EQ(0, b[size_t(nFirst) + 6] | b[size_t(nFirst) + 7] << 8);
    for (const std::string& path : {annotated, m_home + "/past-end.dkx"}) {
        SCOPED_TRACE(path);
        if (path != annotated) {
            std::vector<uint8_t> bad(b);
            for (size_t i = 0; i < 4; ++i)
                bad[nSecond + 2 + i] = i < 3 ? 0xFF : 0x7F;
            bad[nSecond + 6] = 0;
            ASSERT_TRUE(OXTestWriteFile(path, bad.data(), bad.size()));
        }
        std::unique_ptr<CPDDocument> pBack = Loaded(path);
        const bool bWhole = path == annotated;
        EXPECT_EQ(bWhole ? 3 : 1, pBack->GetPageOffsetItemCount());
        CPDAnnotationPage* pFirst = pBack->GetAnnotationPage(0);
        ASSERT_NE(nullptr, pFirst);
        EXPECT_EQ(nullptr, pFirst->GetAnnotationObjectByID(dwID, 0));
        CPDAnnotationPage* pSecond = pBack->GetAnnotationPage(1);
        ASSERT_EQ(bWhole, pSecond != nullptr);
        if (pSecond) {
            EXPECT_NE(nullptr, pSecond->GetAnnotationObjectByID(dwID, 0));
        }
    }
}

// A file loaded into a document that held another keeps nothing of the
// earlier one's pages, also when its own page table gives none: no page
// entries, titles or slide names, and a save writes none of its records.
TEST_F(PDDocumentFileTest, ALaterLoadKeepsNoPagesOfTheEarlierFile)
{
    const std::string slides = m_home + "/slides.dkx";
    ASSERT_NO_FATAL_FAILURE(WriteSlides(slides));
    const std::vector<uint8_t> hi = ReadAll(m_hi);
    const struct Case {
        const char* name;
        int32_t nPageTable;
    } kCases[] = {
        {"page table outside the file", 100000},
        {"no page table", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad(hi);
        for (int i = 0; i < 4; ++i)
            bad[37 + size_t(i)] = uint8_t(uint32_t(c.nPageTable) >> (8 * i));
        const std::string path = m_home + "/pageless.dkx";
        ASSERT_TRUE(OXTestWriteFile(path, bad.data(), bad.size()));
        std::unique_ptr<CPDDocument> pDoc = Loaded(slides);
        ASSERT_EQ(3, pDoc->GetPageOffsetItemCount());
        ASSERT_TRUE(pDoc->Load(Wide(path).c_str()));
        EXPECT_EQ(0, pDoc->GetPageOffsetItemCount());
        EXPECT_EQ(nullptr, pDoc->GetPageTitle(0));
        EXPECT_EQ(0, pDoc->m_bSlideName);
        EXPECT_FALSE(pDoc->IsPageHidden(1));
        const std::string saved = m_home + "/pageless-saved.dkx";
        ASSERT_EQ(1, pDoc->SaveAs(Wide(saved).c_str()));
        std::unique_ptr<CPDDocument> pBack = Loaded(saved);
        EXPECT_EQ(0, pBack->GetPageOffsetItemCount());
        EXPECT_EQ(nullptr, pBack->GetPageTitle(0));
    }
}

// A document file that cannot take all its bytes is no save: both layouts
// answer it and the document stays modified.
TEST_F(PDDocumentFileTest, ASaveTheFileCannotTakeIsReported)
{
    std::unique_ptr<CPDDocument> pDoc = Loaded(m_hi);
    const struct Case {
        const char* name;
        uint8_t nSaveType;
    } kCases[] = {
        {"current layout", 0},
        {"early layout", 1},
    };
    const std::string path = m_home + "/cut-short.dkx";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        pDoc->SetModifiedFlag(1);
        uint8_t nSaved = 0;
        {
            // Room for the header, not for the page behind it.
            const PDTestFileSizeLimit limit(90);
            nSaved = pDoc->Save(Wide(path).c_str(), c.nSaveType, nullptr);
        }
        EXPECT_EQ(0, nSaved);
        EXPECT_TRUE(pDoc->IsModified());
        EXPECT_EQ(1, pDoc->Save(Wide(path).c_str(), c.nSaveType, nullptr));
        EXPECT_FALSE(pDoc->IsModified());
        EXPECT_GT(ReadAll(path).size(), 90u);
    }
}

TEST_F(PDDocumentFileTest, DamagedFilesStopAtTheirDamage)
{
    std::vector<uint8_t> b = ReadAll(m_hi);
    const struct Case {
        const char* name;
        size_t at;
        int32_t value;
        int pages;
    } kCases[] = {
        {"page table outside", 37, 100000, 0},
        {"negative page table", 37, -5, 0},
        {"page chain loops to itself", 83 + 69, 0, 1},
        {"annotations outside", 45, 999999, 1},
        {"sharing objects outside", 41, 5000, 1},
        {"large objects outside", 49, 77777, 1},
        // The load makes room for the pages the header counts, but for no
        // more than the bytes can hold.
        {"a page count no file could hold", 33, -1, 1},
        {"a page count of 2^31 - 1", 33, 0x7FFFFFFF, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad(b);
        for (int i = 0; i < 4; ++i)
            bad[c.at + size_t(i)] = uint8_t(uint32_t(c.value) >> (8 * i));
        const std::string path = m_home + "/bad.dkx";
        ASSERT_TRUE(OXTestWriteFile(path, bad.data(), bad.size()));
        std::unique_ptr<CPDDocument> pDoc = Loaded(path);
        EXPECT_EQ(c.pages, pDoc->GetPageOffsetItemCount());
    }
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    EXPECT_FALSE(pDoc->Load(nullptr));
    EXPECT_FALSE(pDoc->Load(Wide(m_home + "/missing.dkx").c_str()));
    EXPECT_FALSE(pDoc->OpenFile(Wide(m_home + "/missing.dkx").c_str())) << "a failed load is reported";

    // A file that starts as a document but ends before its header does.
    std::vector<uint8_t> cut(b.begin(), b.begin() + 40);
    const std::string cutPath = m_home + "/cut.dkx";
    ASSERT_TRUE(OXTestWriteFile(cutPath, cut.data(), cut.size()));
    std::unique_ptr<CPDDocument> pCut(PDTestNewDocument(14));
    EXPECT_FALSE(pCut->Load(Wide(cutPath).c_str()));
    EXPECT_EQ(0u, pCut->GetPageCount());
    EXPECT_EQ(0, pCut->GetPageOffsetItemCount());
}

}  // namespace
