// The text box against golden records made with Python's struct module: the
// header's size field by paragraph count, the ruler id kept out of the body,
// short bodies and ids that pass the body.
#include "docshare/model/PDTextObjects.h"

#include "docshare/model/PDDocument.h"
#include "docshare/format/tests/FormatGolden.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<CPDTextBox> SampleTextBox(CPDDocument& oDoc, DWORD n)
{
    std::unique_ptr<CPDTextBox> p(new CPDTextBox);
    p->SetObjectID(7);
    p->SetPDDocument(&oDoc);
    tagPDTextBox rec = {{72, -36, 144, 0}, 1, 0, 2, 3, 0x5555, static_cast<uint16_t>(n)};
    p->SetPDTextBoxStru(rec);
    auto* pIds = static_cast<unsigned char*>(PDAllocMem(4 * n));
    for (DWORD i = 0; i < n; ++i) {
        const uint32_t id = 1000 + i;
        for (int b = 0; b < 4; ++b)
            pIds[4 * i + b] = static_cast<unsigned char>(id >> (8 * b));
    }
    p->SetExtraData(pIds, 4 * n);
    return p;
}

TEST(PDTextBox, HeaderWidthFollowsParagraphCountInBothForms)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14)), pEarly(PDTestNewDocument(13));
    const struct {
        DWORD n;
        int width;
    } kCases[] = {{31, 1}, {32, 2}, {4999, 2}, {5000, 4}};
    for (const auto& c : kCases) {
        for (CPDDocument* d : {pDoc.get(), pEarly.get()}) {
            const bool bEarly = d == pEarly.get();
            SCOPED_TRACE(std::to_string(c.n) + (bEarly ? " early" : " current"));
            auto p = SampleTextBox(*d, c.n);
            const auto golden = FormatGolden("textbox_" + std::to_string(c.n) + (bEarly ? "_early" : "_current"));
            const auto written = PDTestWriteObject(*p, PD_POLICY_DOCUMENT);
            ASSERT_EQ(written, golden);
            // The flag byte's low bits give the size field's width.
            EXPECT_EQ((golden[1] & 3) + 1, c.width);
            std::unique_ptr<CPDIDObject> pBack(PDTestReadObject(*d, golden, PD_POLICY_DOCUMENT));
            ASSERT_NE(pBack, nullptr);
            auto* pBox = static_cast<CPDTextBox*>(pBack.get());
            EXPECT_EQ(pBox->GetParagraphCount(), c.n);
            EXPECT_EQ(pBox->GetParagraphDataSize(), 4 * c.n);
            EXPECT_EQ(pBox->GetPDTextBoxStru().Margin.top, -36);
            EXPECT_EQ(pBox->GetPDTextBoxStru().Ruler, 0u);  // not in the body
            EXPECT_EQ(PDTestWriteObject(*pBox, PD_POLICY_DOCUMENT), golden);
        }
    }
}

TEST(PDTextBox, EmptyListKeepsBufferAndCountsFollowIdsHeld)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    // A body of no ids is 14 bytes and keeps the buffer and ruler held.
    auto pEmpty = SampleTextBox(*pDoc, 0);
    const auto empty = PDTestWriteObject(*pEmpty, PD_POLICY_DOCUMENT);
    EXPECT_EQ(empty.size(), 5u + 14u);
    auto p = SampleTextBox(*pDoc, 2);
    CPDMemArchive ar;
    ar.Write(empty.data(), static_cast<DWORD>(empty.size()));
    ar.Seek(PDSEEK_BEGIN, 0);
    ASSERT_TRUE(p->SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr));
    EXPECT_EQ(p->GetParagraphCount(), 0u);
    EXPECT_EQ(p->GetParagraphDataSize(), 8u);
    EXPECT_EQ(p->GetPDTextBoxStru().Ruler, 0x5555u);
    // Handing the held buffer back keeps it.
    p->SetExtraData(const_cast<unsigned char*>(p->GetParagraphData()), p->GetParagraphDataSize());
    EXPECT_EQ(p->GetParagraphDataSize(), 8u);
    EXPECT_EQ(p->GetParagraphData()[0], 1000 & 0xFF);
    // A null buffer is held with the size given; nothing is read from it.
    auto pNull = SampleTextBox(*pDoc, 2);
    pNull->SetExtraData(nullptr, 12);
    EXPECT_EQ(pNull->GetParagraphDataSize(), 12u);
    EXPECT_EQ(PDTestWriteObject(*pNull, PD_POLICY_DOCUMENT).size(), 5u + 14u);
    // A count without ids behind it is written as the ids held.
    tagPDTextBox rec = p->GetPDTextBoxStru();
    rec.ParagraphNum = 9;
    p->SetPDTextBoxStru(rec);
    std::unique_ptr<CPDIDObject> pBack(PDTestReadObject(*pDoc, PDTestWriteObject(*p, PD_POLICY_DOCUMENT),
                                                        PD_POLICY_DOCUMENT));
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(static_cast<CPDTextBox*>(pBack.get())->GetParagraphCount(), 2u);
}

TEST(PDTextBox, IdsPastTheBodyAreAnError)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14)), pEarly(PDTestNewDocument(13));
    auto cur = FormatGolden("textbox_31_current");
    cur[5 + 12] = 32;  // one id more than the body holds
    EXPECT_EQ(PDTestReadObject(*pDoc, cur, PD_POLICY_DOCUMENT), nullptr);
    auto early = FormatGolden("textbox_31_early");
    early[4 + 12] = 40;
    EXPECT_EQ(PDTestReadObject(*pEarly, early, PD_POLICY_DOCUMENT), nullptr);
}

// An early record whose stated size holds more than its fields is left at
// its end, where the next record starts.
TEST(PDTextBox, EarlyReadEndsWhereTheRecordEnds)
{
    std::unique_ptr<CPDDocument> pEarly(PDTestNewDocument(13));
    CPDTextBox box;
    box.SetPDDocument(pEarly.get());
    int32_t nEnd = 0, nRecordEnd = 0;
    ASSERT_TRUE(PDTestReadLongEarlyRecord(box, FormatGolden("textbox_31_early"), &nEnd, &nRecordEnd));
    EXPECT_EQ(box.GetParagraphCount(), 31u);
    EXPECT_EQ(nEnd, nRecordEnd);
}

}  // namespace
