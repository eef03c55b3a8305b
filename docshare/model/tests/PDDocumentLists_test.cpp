// The document's information texts, animating items and status, animation
// contexts and events, and its slide status record when memory runs out:
// an entry the list cannot take is refused (false), nothing escapes, the
// entries already held stay, and an item or copy the document made itself
// is freed (the leak checker would report it).
#include <gtest/gtest.h>

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDAnimContext.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDView.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDTypedView.h"
#include "testing/CmAllocationCounter.h"

#include <functional>
#include <memory>
#include <utility>

namespace {

tagPDAnimatingItem* AllocatedItem(uint32_t nPageNo, uint32_t dwGroupID)
{
    auto* p = static_cast<tagPDAnimatingItem*>(PDAllocMem0(sizeof(tagPDAnimatingItem)));
    if (p)
        *p = {1, 0, nPageNo, dwGroupID, 1, 7};
    return p;
}

// Hands the document a new item of the page through pfAdd; a refused item
// stays the caller's, who frees it.
std::function<bool(CPDDocument&, uint16_t)> HandItem(bool (CPDDocument::*pfAdd)(tagPDAnimatingItem*))
{
    return [pfAdd](CPDDocument& d, uint16_t n) {
        tagPDAnimatingItem* p = AllocatedItem(n, 100u + n);
        const bool bAdded = (d.*pfAdd)(p);
        if (!bAdded)
            PDFreeMem(p);
        return bAdded;
    };
}

// A context of the page (the document given three pages) set, or brought
// by a presenter's animation event.
void SendContext(CPDDocument& d, uint16_t n, bool bEvent)
{
    d.SetPageCount(3);
    CPDAnimContext c;
    c.SetPageNo(n);
    if (bEvent)
        d.OnAnimEventReceive(n, 20, &c, 0, 1);
    else
        d.SetAnimContext(&c, n);
}

TEST(PDDocumentListsTest, EntriesTheListCannotTakeAreRefused)
{
    struct Case {
        const char* name;
        // Adds one entry for the page to the document; false when refused.
        std::function<bool(CPDDocument&, uint16_t)> add;
        std::function<int(const CPDDocument&)> count;
        // Allocations that succeed before the one that fails.
        int64_t nAfter;
        Case(const char* n, std::function<bool(CPDDocument&, uint16_t)> a, std::function<int(const CPDDocument&)> c,
             int64_t k)
            : name(n), add(std::move(a)), count(std::move(c)), nAfter(k)
        {
        }
        // An entry kept per page: handed, then looked for on pages 0 to 2.
        Case(const char* n, const std::function<void(CPDDocument&, uint16_t)>& hand,
             const std::function<bool(const CPDDocument&, int)>& has, int64_t k)
            : Case(
                  n,
                  [hand, has](CPDDocument& d, uint16_t nPage) {
                      hand(d, nPage);
                      return has(d, nPage);
                  },
                  [has](const CPDDocument& d) { return int(has(d, 0)) + has(d, 1) + has(d, 2); }, k)
        {
        }
    };
    const Case kCases[] = {
        {"information text",
         [](CPDDocument& d, uint16_t n) { return d.AddInfoTextItem({uint8_t(n), 10u + n, 20u + n, n}); },
         [](const CPDDocument& d) { return int(d.GetInfoTextItemCount()); }, 0},
        {"animating item", HandItem(&CPDDocument::AddAnimatingItem),
         [](const CPDDocument& d) { return int(d.GetAnimatingItemCount()); }, 0},
        {"animating item at the front", HandItem(&CPDDocument::InsertAnimatingItem),
         [](const CPDDocument& d) { return int(d.GetAnimatingItemCount()); }, 0},
        {"animating item of a received step",
         [](CPDDocument& d, uint16_t n) {
             const int nBefore = d.GetAnimatingItemCount();
             d.HandleAnimationPDU(n, 100u + n, 1, 7, 0, 1);
             return d.GetAnimatingItemCount() == nBefore + 1;
         },
         [](const CPDDocument& d) { return int(d.GetAnimatingItemCount()); }, 0},
        {"animating status", [](CPDDocument& d, uint16_t n) { d.SetAnimatingStatus(n, 100u + n, 1); },
         [](const CPDDocument& d, int n) { return d.GetAnimatingStatus(n) != nullptr; }, 0},
        // The copy is made; the list cannot take it.
        {"animation context", [](CPDDocument& d, uint16_t n) { SendContext(d, n, false); },
         [](const CPDDocument& d, int n) { return d.GetAnimContext(n) != nullptr; }, 1},
        // The context is kept; the list of pages still to play cannot take
        // its page.
        {"page still to play", [](CPDDocument& d, uint16_t n) { SendContext(d, n, true); },
         [](const CPDDocument& d, int n) { return d.IsNotPlayedPage(n); }, 2},
        // An event for the shown page, kept for its timeline.
        {"animation event",
         [](CPDDocument& d, uint16_t) {
             const auto* pBefore = d.GetAnimEvents(0);
             const size_t nBefore = pBefore ? pBefore->size() : 0;
             d.OnAnimEventReceive(0, 20, nullptr, 0, 0);
             const auto* pAfter = d.GetAnimEvents(0);
             return pAfter && pAfter->size() == nBefore + 1;
         },
         [](const CPDDocument& d) {
             const auto* p = d.GetAnimEvents(0);
             return p ? int(p->size()) : 0;
         },
         0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
        PDTypedView view(PD_VIEW_WB);
        pDoc->AddView(&view);
        view.SetMasterDoc(pDoc.get());
        ASSERT_TRUE(c.add(*pDoc, 0));
        // With no memory to grow, the second entry is refused; the first
        // stays, and the list takes entries again once memory is back.
        CmFailingSweep sweep;
        bool bAdded = true;
        sweep.Run(true, c.nAfter, [&] { bAdded = c.add(*pDoc, 1); });
        EXPECT_FALSE(sweep.bThrown);
        EXPECT_EQ(1, sweep.nFailures);
        EXPECT_FALSE(bAdded);
        EXPECT_EQ(1, c.count(*pDoc));
        EXPECT_TRUE(c.add(*pDoc, 2));
        EXPECT_EQ(2, c.count(*pDoc));
        pDoc->RemoveView(&view);
    }
}

// The slide status record: none to fill, or no memory for the hidden
// slides' numbers, is a failure, and the record holds no numbers.
TEST(PDDocumentListsTest, ASlideStatusRecordWithoutRoomForItsNumbersIsRefused)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    ASSERT_TRUE(pDoc->SetAllSlideToHide(3));
    EXPECT_FALSE(pDoc->GetAllSlideStatus(nullptr));
    tagDVSlideStatusPdu record = {};
    bool bFilled = true;
    CmFailingSweep sweep;
    sweep.Run(true, 0, [&] { bFilled = pDoc->GetAllSlideStatus(&record); });
    EXPECT_FALSE(sweep.bThrown);
    EXPECT_EQ(1, sweep.nFailures);
    EXPECT_FALSE(bFilled);
    EXPECT_EQ(0, record.nRecordCount);
    EXPECT_EQ(nullptr, record.pRecordUnits);
    ASSERT_TRUE(pDoc->GetAllSlideStatus(&record));
    EXPECT_EQ(3, record.nRecordCount);
    delete[] record.pRecordUnits;
}

}  // namespace
