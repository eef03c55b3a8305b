// The document's information texts and animating items when memory runs
// out: an entry the list cannot take is refused (false), nothing escapes,
// the entries already held stay, and an item the document made itself is
// freed (the leak checker would report it).
#include <gtest/gtest.h>

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "testing/CmAllocationCounter.h"

#include <functional>
#include <memory>

namespace {

tagPDAnimatingItem* AllocatedItem(uint32_t nPageNo, uint32_t dwGroupID)
{
    auto* p = static_cast<tagPDAnimatingItem*>(PDAllocMem0(sizeof(tagPDAnimatingItem)));
    if (p)
        *p = {1, 0, nPageNo, dwGroupID, 1, 7};
    return p;
}

TEST(PDDocumentListsTest, EntriesTheListCannotTakeAreRefused)
{
    const struct Case {
        const char* name;
        // Adds one entry for the page to the document; false when refused.
        std::function<bool(CPDDocument&, uint16_t)> add;
        std::function<int(const CPDDocument&)> count;
    } kCases[] = {
        {"information text",
         [](CPDDocument& d, uint16_t n) { return d.AddInfoTextItem({uint8_t(n), 10u + n, 20u + n, n}); },
         [](const CPDDocument& d) { return int(d.GetInfoTextItemCount()); }},
        {"animating item",
         [](CPDDocument& d, uint16_t n) {
             tagPDAnimatingItem* p = AllocatedItem(n, 100u + n);
             // A refused item stays the caller's.
             const bool bAdded = d.AddAnimatingItem(p);
             if (!bAdded)
                 PDFreeMem(p);
             return bAdded;
         },
         [](const CPDDocument& d) { return int(d.GetAnimatingItemCount()); }},
        {"animating item of a received step",
         [](CPDDocument& d, uint16_t n) {
             const int nBefore = d.GetAnimatingItemCount();
             d.HandleAnimationPDU(n, 100u + n, 1, 7, 0, 1);
             return d.GetAnimatingItemCount() == nBefore + 1;
         },
         [](const CPDDocument& d) { return int(d.GetAnimatingItemCount()); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
        ASSERT_TRUE(c.add(*pDoc, 0));
        // With no memory to grow, the second entry is refused; the first
        // stays, and the list takes entries again once memory is back.
        CmFailingSweep sweep;
        bool bAdded = true;
        sweep.Run(true, 0, [&] { bAdded = c.add(*pDoc, 1); });
        EXPECT_FALSE(sweep.bThrown);
        EXPECT_EQ(1, sweep.nFailures);
        EXPECT_FALSE(bAdded);
        EXPECT_EQ(1, c.count(*pDoc));
        EXPECT_TRUE(c.add(*pDoc, 2));
        EXPECT_EQ(2, c.count(*pDoc));
    }
}

}  // namespace
