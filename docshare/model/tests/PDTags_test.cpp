// A shape's tags record: its one-byte tag count keeps to the tags the
// record holds.
#include "docshare/model/PDTags.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDShapeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The 256th tag does not fit the count byte: it is refused, and the record
// of the 255 held reads back whole.
TEST(PDTagsCount, TheTagCountStaysWithinItsByte)
{
    PDShapePage page;
    CPDTags tags;
    tags.SetPDDocument(&page.Doc());
    tags.SetObjectID(0x40);
    for (int i = 0; i < 256; ++i) {
        auto* pTag = new CPDTag;
        pTag->SetPDDocument(&page.Doc());
        pTag->SetObjectID(DWORD(0x1000 + i));
        pTag->SetPDTagStru({DWORD(0x51 + i), DWORD(0x52 + i)});
        const bool bAdded = tags.AddTag(pTag);
        EXPECT_EQ(bAdded, i < 255) << i;
        if (!bAdded)
            delete pTag;
    }
    ASSERT_EQ(tags.GetTagCount(), 255u);
    const std::vector<uint8_t> record = PDTestWriteObject(tags, PD_POLICY_CURRENT);
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), record, PD_POLICY_CURRENT));
    auto* pBack = dynamic_cast<CPDTags*>(p.get());
    ASSERT_NE(pBack, nullptr);
    ASSERT_EQ(pBack->GetTagCount(), 255u);
    EXPECT_EQ(pBack->GetTagAt(254)->GetPDTagStru().TagValueID, DWORD(0x52 + 254));
    EXPECT_EQ(PDTestWriteObject(*pBack, PD_POLICY_CURRENT), record);
}

}  // namespace
