// Announcing a document to the recorder: without a network view nothing is
// announced and nothing is marked recorded, and a page count no document
// has asks for no more pages than 16-bit page numbers tell apart.
#include <gtest/gtest.h>

#include "docshare/model/PDDocument.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDRemoteViewDouble.h"

#include <memory>
#include <vector>

namespace {

class AnnouncedPagesView : public PDIdleRemoteView {
public:
    int RVN2OnNewDocument(CPDDocument*, uint8_t) override
    {
        ++nDocuments;
        return 1;
    }
    int RVN2OnNewPage(CPDDocument*, uint32_t dwPageID, uint8_t) override
    {
        aPages.push_back(static_cast<int>(dwPageID));
        return 1;
    }
    int nDocuments = 0;
    std::vector<int> aPages;
};

TEST(PDDocumentRecordTest, NothingIsAnnouncedOrMarkedWithoutAView)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    pDoc->SetPageCount(2);
    const DWORD aPage[2] = {pDoc->GetDocID(), 1};
    AnnouncedPagesView view;
    const struct Case {
        const char* name;
        const DWORD* pPage;
        CDvRemoteView* pView;
    } kCases[] = {
        {"no view", aPage, nullptr},
        {"no page", nullptr, &view},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(pDoc->RvnRecordPage(c.pPage, c.pView, 0));
        EXPECT_FALSE(pDoc->RvnIsPageRecorded(1));
    }
    EXPECT_TRUE(pDoc->RvnRecordDocHeader(pDoc->GetDocID(), nullptr, 0));
    EXPECT_FALSE(pDoc->RvnIsDocHeaderRecorded());
    EXPECT_TRUE(pDoc->RvnRecordDocument(nullptr, 0));
    EXPECT_TRUE(pDoc->RvnRecordDocument(nullptr, 1, 0));
    EXPECT_FALSE(pDoc->RvnIsDocHeaderRecorded());
    EXPECT_TRUE(view.aPages.empty());

    // A view that comes later is told the whole document.
    EXPECT_TRUE(pDoc->RvnRecordDocument(&view, 0));
    EXPECT_EQ(1, view.nDocuments);
    EXPECT_EQ((std::vector<int>{0, 1}), view.aPages);
    EXPECT_TRUE(pDoc->RvnIsDocHeaderRecorded());
}

TEST(PDDocumentRecordTest, ADamagedPageCountAsksForNoMorePagesThanNumbersTellApart)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    pDoc->SetPageCount(0x10000 + 5);
    AnnouncedPagesView view;
    EXPECT_TRUE(pDoc->RvnRecordDocument(&view, 0));
    EXPECT_EQ(1, view.nDocuments);
    ASSERT_EQ(size_t(0x10000), view.aPages.size());
    EXPECT_EQ(0, view.aPages.front());
    EXPECT_EQ(0xFFFF, view.aPages.back());
}

}  // namespace
