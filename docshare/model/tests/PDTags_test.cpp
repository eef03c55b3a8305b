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

// A nested tag whose record claims more bytes than the tags record holds is
// broken where it stands: the tag records after it lie inside its claimed
// bytes, so none of them is taken as a tag and the whole record is refused.
TEST(PDTagsCount, ABrokenNestedTagRefusesTheRecord)
{
    // Tags record (code 98, 4-byte size): count 2; a tag header (code 97)
    // claiming 255 bytes; a whole tag record naming strings 0x61 and 0x62.
    const std::vector<uint8_t> kBroken = {0x08, 0x03, 0x62, 0x1B, 0x00, 0x00, 0x00, 0x07, 0x02,
                                          0x05, 0x00, 0x61, 0xFF, 0x00,
                                          0x05, 0x00, 0x61, 0x0D, 0x00, 0x61, 0, 0, 0, 0x62, 0, 0, 0};
    PDShapePage page;
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), kBroken, PD_POLICY_CURRENT));
    EXPECT_EQ(p, nullptr);
    // Without the broken header (count 1, size 22) the tag record reads.
    std::vector<uint8_t> mended = kBroken;
    mended.erase(mended.begin() + 9, mended.begin() + 14);
    mended[3] = 0x16;
    mended[8] = 0x01;
    p.reset(PDTestReadObject(page.Doc(), mended, PD_POLICY_CURRENT));
    auto* pTags = dynamic_cast<CPDTags*>(p.get());
    ASSERT_NE(pTags, nullptr);
    ASSERT_EQ(pTags->GetTagCount(), 1u);
    EXPECT_EQ(pTags->GetTagAt(0)->GetPDTagStru().TagValueID, 0x62u);
}

}  // namespace
