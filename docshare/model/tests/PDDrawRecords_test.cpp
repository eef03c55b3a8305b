// Drawing records 8 to 12: their bodies byte for byte with the estimates the
// header's size width follows, round trips through the object factory, the
// early framing's empty body, and what each hands the renderer (a recording
// double) for the objects it finds on the page.
#include "docshare/format/data/PDDataObjects.h"
#include "docshare/format/data/tests/PDRenderingDouble.h"
#include "docshare/gdi/gdiplus/PDRendering.h"
#include "docshare/object/PDDoc.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes the record with a bare document and returns the bytes behind its header as lower-case
// hex. If nothing was written the header counts as 0 bytes and the result is empty, so the first
// byte is not read from an empty buffer.
std::string RecordBody(CPDIDObject& rec)
{
    CPDDoc doc;
    CPDMemArchive out;
    EXPECT_TRUE(rec.Do_Write(out, doc));
    // The header goes first; its first byte is its size.
    const DWORD nHeader = out.GetArchiveSize() ? out.GetBuffer()[0] : 0;
    return OXTestHex(out.GetBuffer() + nHeader, out.GetArchiveSize() - nHeader);
}

// The drawing library's rendering with its requests handed to the recording
// double instead of the library.
class CPDRecordedRendering : public CPDRendering {
public:
    // The base class gets null for both arguments; the overrides below hand their requests to the
    // double and do not call the base, so these need no real drawing target.
    CPDRecordedRendering() : CPDRendering(nullptr, nullptr) {}
    bool DrawVector(const CPDVector* pVector, const CPDPen2* pPen, const CPDBrush2* pBrush, const CPDMatrix* pMatrix,
                    IPDPageContext* pPage) override
    {
        return m_oRecord.DrawVector(pVector, pPen, pBrush, pMatrix, pPage);
    }
    bool DrawRegion(unsigned char uAction, const CPDRegion2* pRegion, const CPDBrush2* pBrush,
                    const CPDMatrix* pMatrix, IPDPageContext* pPage) override
    {
        return m_oRecord.DrawRegion(uAction, pRegion, pBrush, pMatrix, pPage);
    }
    bool DrawClip(unsigned char uAction, const CPDRegion2* pRegion, const tagPDPoint& offset,
                  const CPDMatrix* pMatrix) override
    {
        return m_oRecord.DrawClip(uAction, pRegion, offset, pMatrix);
    }
    bool DrawImage(const CPDBitmap2* pBitmap, const CPDMatrix* pMatrix, const tagPDPoint& UpperLeftPos,
                   const tagPDPoint& UpperRightPos, const tagPDPoint& LowerLeftPos, const tagPDPoint& OrgPosition,
                   const tagPDSize& OrgSize) override
    {
        return m_oRecord.DrawImage(pBitmap, pMatrix, UpperLeftPos, UpperRightPos, LowerLeftPos, OrgPosition, OrgSize);
    }
    bool SetDrawingMode(unsigned char uMode, void* pMode) override { return m_oRecord.SetDrawingMode(uMode, pMode); }

    // Public, so that a test can read the list of calls after drawing.
    CPDTestRendering m_oRecord;
};

} // namespace

TEST(PDDrawRecords, BodiesEstimatesAndFactoryRoundTrips)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    // The body is the expected hex without the header. The estimate is 12 more than the body when
    // its fields have fixed sizes: 5 bytes give 17, and 17 give 29. A packed point counts as 4
    // however short it is, so the clip translation is 1 + 4 + 12 = 17 with a body of 4 bytes.
    struct Case {
        const char* name;
        std::function<CPDIDObject*()> make;
        const char* body;
        DWORD estimate;
    };
    const Case kCases[] = {
        {"vector, flag 0", [] { auto* p = new CPDVectorDraw; p->SetVectorID(5); return p; }, "0005000000", 17},
        {"vector with pen, brush and matrix",
         [] {
             // The leading 07 has one bit for each optional id, pen, brush and matrix; with none
             // of them the first case has 00. The ids follow the vector's in that order, four
             // bytes each, lowest byte first.
             auto* p = new CPDVectorDraw;
             p->SetVectorID(5);
             p->SetPenID(1);
             p->SetBrushID(2);
             p->SetTransformID(3);
             // The pen's bit and its id 1 are still in the expected body, so this call neither
             // clears the pen nor overwrites it.
             p->SetPenID(PD_NO_OBJECT); // ignored
             return p;
         },
         "0705000000010000000200000003000000", 29},
        {"region, action 2: no brush id",
         [] {
             auto* p = new CPDRegionDraw2;
             p->SetRegionID(7);
             p->SetAction(2);
             // The brush is set but the body ends after the region id: with action 2 no brush is
             // written, and no flag tells of it.
             p->SetBrushID(9);
             return p;
         },
         "0207000000", 17},
        {"region, fill with matrix",
         [] {
             // No action is set, so it is 0, a fill, and the brush id is written without a flag of
             // its own. The 04 in the first byte announces the matrix, whose id comes last.
             auto* p = new CPDRegionDraw2;
             p->SetRegionID(7);
             p->SetBrushID(9);
             p->SetTransformID(4);
             return p;
         },
         "04070000000900000004000000", 25},
        {"clip reset", [] { auto* p = new CPDClipDraw; p->SetAction(6); return p; }, "06", 13},
        {"clip translate",
         [] {
             auto* p = new CPDClipDraw;
             p->SetAction(7);
             // Coordinates are packed seven bits to a byte, with the high bit set while more bytes
             // follow. 100 does not fit a signed seven-bit value and becomes 80 64. The second
             // coordinate is stored as its difference from the first: 150 - 100 = 50, which is 32
             // in hex.
             p->SetOffset({100, 150});
             return p;
         },
         "07806432", 17},
        {"clip region with matrix",
         [] {
             auto* p = new CPDClipDraw;
             // The action shares its byte with the matrix flag, here 0x10 and not the region
             // record's 04: 0x10 + 2 = 0x12. The region id 0x11 and the matrix id 0x12 follow.
             p->SetAction(2);
             p->SetRegionID(0x11);
             p->SetTransformID(0x12);
             return p;
         },
         "121100000012000000", 21},
        {"clip action 12 carries nothing", [] { auto* p = new CPDClipDraw; p->SetAction(12); return p; }, "0c", 13},
        {"smoothing mode 0", [] { auto* p = new CPDGraphicsMode; p->SetAntiAliasMode(0); return p; }, "0100", 14},
        {"rendering origin",
         [] {
             auto* p = new CPDGraphicsMode;
             // The difference 50 - 100 = -50 fits seven bits as 128 - 50 = 78, the 4e at the end.
             // The leading 05 is the action that the setter chose.
             p->SetRenderingOrigin({100, 50});
             return p;
         },
         "0580644e", 17},
        {"clear colour",
         [] {
             auto* p = new CPDGraphicsMode;
             // The four components are written as plain bytes behind action 6, without packing.
             p->SetClearClolr({1, 2, 3, 4});
             return p;
         },
         "0601020304", 17},
        {"mode action 9", [] { return new CPDGraphicsMode(tagPDGraphicsMode{9, {1, 2, 3}}); }, "09", 13},
        // Three corners, source position and size, bitmap, raw position and
        // size, raw bitmap, matrix; every point or size estimated at 4.
        {"bitmap record without a bitmap", [] { return new CPDBitmapDraw; },
         "000000000000" "0000" "0000" "ffffffff" "0000" "0000" "ffffffff" "ffffffff", 52},
        {"bitmap record",
         [] {
             auto* p = new CPDBitmapDraw;
             p->SetDstUpperLeftPosition({100, 100});
             // 9000 is beyond the 14 bits of a signed two-byte value, whose limit is 8191, so it
             // takes three bytes, 80 c6 28. The difference 100 - 9000 = -8900 takes three more, ff
             // ba 3c.
             p->SetDstUpperRightPosition({9000, 100});
             // Here the difference is -7100, which still fits two bytes, c8 44.
             p->SetDstLowerLeftPosition({100, -7000});
             p->SetSrcPosition({1, 2});
             // Sizes are packed like points: 640 is 5 * 128, so 85 00, and 480 - 640 = -160
             // becomes fe 60.
             p->SetSrcSize({640, 480});
             p->SetBitmapID(0x2B);
             p->SetRawSrcPosition({3, 4});
             p->SetRawSrcSize({5, 6});
             p->SetRawBitmapID(0x2C);
             p->SetTransformID(0x32);
             return p;
         },
         "806400" "80c628ffba3c" "8064c844" "0101" "8500fe60" "2b000000" "0301" "0501" "2c000000" "32000000", 54},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case makes a fresh object, so nothing set for one record carries over to the next.
        std::unique_ptr<CPDIDObject> pRec(c.make());
        EXPECT_EQ(RecordBody(*pRec), c.body);
        EXPECT_EQ(pRec->GetSerializeSize(), c.estimate);
        // The body above was written with a bare document; from here the record goes through a
        // real one of version 14, and the body must come out the same.
        pRec->SetPDDocument(pDoc.get());
        std::vector<uint8_t> record;
        std::unique_ptr<CPDIDObject> pBack(PDTestReadBack(*pDoc, *pRec, PD_POLICY_CURRENT, &record));
        ASSERT_NE(pBack, nullptr);
        EXPECT_EQ(pBack->GetObjectType(), pRec->GetObjectType());
        // The record is the header and the same body.
        const size_t nBody = std::string(c.body).size() / 2;
        ASSERT_GT(record.size(), nBody);
        // The comparison takes the last bytes of the record, so it need not know how long the
        // header is.
        EXPECT_EQ(OXTestHex(record.data() + record.size() - nBody, nBody), c.body);
        // A one-byte size field: every estimate is below 255.
        EXPECT_EQ(record[1] & PD_HDR_SIZE_WIDTH, 0);
    }
}

// Documents before version 14 frame these records with an empty body: a
// record read there keeps the values of a new one.
TEST(PDDrawRecords, EarlyFramingHasNoBody)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(13));
    CPDBitmapDraw rec;
    rec.SetPDDocument(pDoc.get());
    // The bitmap id and the size differ from those of a new record, so finding the defaults after
    // the read shows that these values were not carried.
    rec.SetBitmapID(0x2B);
    rec.SetSrcSize({10, 10});
    const std::vector<uint8_t> early = PDTestWriteObject(rec, PD_POLICY_EARLY);
    std::unique_ptr<CPDIDObject> pBack(PDTestReadObject(*pDoc, early, PD_POLICY_EARLY));
    ASSERT_NE(pBack, nullptr);
    auto* pRec = dynamic_cast<CPDBitmapDraw*>(pBack.get());
    ASSERT_NE(pRec, nullptr);
    EXPECT_EQ(pRec->GetBitmapID(), PD_NO_OBJECT);
    EXPECT_EQ(pRec->GetRawBitmapID(), PD_NO_OBJECT);
    EXPECT_EQ(pRec->GetTransformID(), PD_NO_OBJECT);
    EXPECT_EQ(pRec->GetSrcSize().width, 0);
}

// In an early table every drawing-data object keeps a record of its header:
// the table's count and its records agree, so the reader neither stops at
// the object nor runs into what lies behind the table (the next table, the
// page's early timeline).
TEST(PDDrawRecords, AnEarlyTableReadsEveryObjectAndStopsAtItsEnd)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pOld(PDTestNewDocument(13));
    const std::function<CPDIDObject*()> kMakers[] = {
        [] { return new CPDRegion2; },    [] { return new CPDBitmap2; },     [] { return new CPDMatrix; },
        [] { return new CPDPen2; },       [] { return new CPDVector; },      [] { return new CPDVectorDraw; },
        [] { return new CPDRegionDraw2; }, [] { return new CPDClipDraw; },   [] { return new CPDGraphicsMode; },
        [] { return new CPDBitmapDraw; },
    };
    // Makes a complete brush for the table. The red value sets the two brushes apart: 5 before the
    // object under test and 6 behind it.
    auto brush = [&](uint8_t red, DWORD dwID) {
        auto* p = new CPDBrush;
        tagPDBrush stru = {};
        stru.BrushColor = {red, 2, 3};
        p->SetPDBrushStru(stru);
        p->SetObjectID(dwID);
        p->SetPDDocument(pOld.get());
        return p;
    };
    // One table for each kind, with the object under test between two brushes. A wrong step over
    // it would spoil the second brush or the position at the end.
    for (const auto& make : kMakers) {
        CPDObjectTable table;
        table.SetDocument(pOld.get());
        table.SetObjectSet(PD_OBJSET_SHAPEGROUP);
        table.SetObjectTableID(1);
        table.AddObject(brush(5, (1u << 18) | 1));
        CPDIDObject* pData = make();
        SCOPED_TRACE(pData->GetObjectType());
        // Ids hold the table's number from bit 18 up and the object's place below it, so these are
        // objects 1 to 3 of table 1.
        pData->SetObjectID((1u << 18) | 2);
        pData->SetPDDocument(pOld.get());
        table.AddObject(pData);
        table.AddObject(brush(6, (1u << 18) | 3));
        CPDMemArchive out;
        ASSERT_EQ(table.SerializeToArchive(out, PD_POLICY_EARLY), 1);
        const int32_t nTableEnd = out.Tell();
        // Two words that belong to no object follow the table. A reader that ran past the end
        // would take them, and its position would no longer equal nTableEnd.
        out << uint32_t(0x11223344) << uint32_t(0x55667788);
        std::vector<uint8_t> bytes = PDTestBytes(out);
        CPDMemArchive in(bytes.data(), DWORD(bytes.size()), 0);
        CPDObjectTable back;
        back.SetDocument(pOld.get());
        ASSERT_TRUE(back.SerializeFromArchive(in, nullptr, PD_POLICY_EARLY));
        EXPECT_FALSE(back.HasLostObjects());
        EXPECT_EQ(in.Tell(), nTableEnd);
        ASSERT_EQ(back.GetItemCount(), 3);
        EXPECT_EQ(back.GetItemAt(1)->pObject->GetObjectType(), pData->GetObjectType());
        // The last brush comes out equal only if the reader began it at the right byte, just after
        // the object in the middle.
        EXPECT_TRUE(back.GetItemAt(2)->pObject->Compare(table.GetItemAt(2)->pObject));
    }
}

// Each record finds the objects it names on the page (of the right kind
// only, and only where its flag announces them) and hands them on.
TEST(PDDrawRecords, DrawOntoTheRenderer)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    // One object of each kind, each with its own id, so that a record can also be given the id of
    // the wrong kind. The records look them up here by id.
    CPDWbPage page(pDoc.get());
    CPDVector vector;
    vector.SetObjectID(0x41);
    CPDPen2 pen;
    pen.SetObjectID(0x40);
    CPDBrush2 brush;
    brush.SetObjectID(0x39);
    CPDMatrix matrix;
    matrix.SetObjectID(0x50);
    CPDRegion2 region;
    region.SetObjectID(0x42);
    CPDBitmap2 bitmap;
    bitmap.SetObjectID(0x43);
    for (CPDIDObject* p : std::vector<CPDIDObject*>{&vector, &pen, &brush, &matrix, &region, &bitmap})
        PDTestPageAdd(&page, p);
    CPDTestRendering rendering;

    CPDVectorDraw vd;
    vd.SetVectorID(0x41);
    vd.SetPenID(0x40);
    vd.SetTransformID(0x39); // a brush's id: no matrix
    vd.Draw(rendering, nullptr, &page);
    CPDVectorDraw noVector;
    noVector.SetVectorID(0x40); // a pen's id
    // The id exists but is not a vector's, and without a vector no request is made. This record
    // adds nothing to the calls counted below.
    noVector.Draw(rendering, nullptr, &page);
    CPDVectorDraw bare;
    bare.SetVectorID(0x41);
    bare.SetPenID(0x40);
    bare.Draw(rendering, nullptr, nullptr); // no page and no document: nothing found

    CPDRegionDraw2 rd;
    rd.SetRegionID(0x42);
    rd.SetBrushID(0x39);
    rd.SetTransformID(0x50);
    rd.Draw(rendering, nullptr, &page);
    CPDRegionDraw2 rdAction;
    rdAction.SetRegionID(0x42);
    // The brush is on the page and the record has its id, but with action 3 it is not looked up:
    // the request carries a null brush.
    rdAction.SetBrushID(0x39);
    rdAction.SetAction(3);
    rdAction.Draw(rendering, nullptr, &page);

    CPDClipDraw clipRegion;
    clipRegion.SetAction(4);
    clipRegion.SetRegionID(0x42);
    clipRegion.Draw(rendering, nullptr, &page);
    CPDClipDraw clipMove;
    clipMove.SetAction(7);
    // A translation has an offset and no region, so the region handed on is null, while the matrix
    // is still found and passed.
    clipMove.SetOffset({-30, 40});
    clipMove.SetTransformID(0x50);
    clipMove.Draw(rendering, nullptr, &page);

    CPDGraphicsMode smoothing;
    smoothing.SetAntiAliasMode(4);
    smoothing.Draw(rendering, nullptr, &page);
    CPDGraphicsMode origin;
    origin.SetRenderingOrigin({100, 50});
    origin.Draw(rendering, nullptr, &page);
    CPDGraphicsMode clear;
    clear.SetClearClolr({255, 0, 0, 128});
    clear.Draw(rendering, nullptr, &page);
    // Action 7 is past those that the setters above produce. The request still goes out, with the
    // action as it is and no data beside it.
    CPDGraphicsMode beyond(tagPDGraphicsMode{7, {}});
    beyond.Draw(rendering, nullptr, &page);

    CPDBitmapDraw bd;
    bd.SetBitmapID(0x43);
    bd.SetTransformID(0x50);
    bd.SetDstUpperLeftPosition({1, 2});
    bd.SetDstUpperRightPosition({3, 4});
    bd.SetDstLowerLeftPosition({5, 6});
    bd.SetSrcPosition({7, 8});
    bd.SetSrcSize({9, 10});
    bd.Draw(rendering, nullptr, &page);
    CPDBitmapDraw noBitmap;
    // No bitmap was named, so there is nothing to draw and no request is made.
    noBitmap.Draw(rendering, nullptr, &page);

    const std::vector<PDRenderCall>& calls = rendering.calls;
    // One vector, two regions, two clips, four modes and one image. The two vector records and the
    // bitmap record that found nothing to draw left no entry.
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[0].name, "DrawVector");
    EXPECT_EQ(calls[0].pObject, &vector);
    EXPECT_EQ(calls[0].pPen, &pen);
    EXPECT_EQ(calls[0].pBrush, nullptr);
    // The matrix id was that of a brush. The wrong kind counts as not found, and the vector is
    // still drawn, without a matrix.
    EXPECT_EQ(calls[0].pMatrix, nullptr);
    EXPECT_EQ(calls[0].pPage, &page);

    EXPECT_EQ(calls[1].name, "DrawRegion");
    EXPECT_EQ(calls[1].action, 0);
    EXPECT_EQ(calls[1].pObject, &region);
    EXPECT_EQ(calls[1].pBrush, &brush);
    EXPECT_EQ(calls[1].pMatrix, &matrix);
    // The page went into both draws, but only the vector's request has it; the region's entry has
    // none, though its brush and matrix were found there.
    EXPECT_EQ(calls[1].pPage, nullptr);
    EXPECT_EQ(calls[2].action, 3);
    EXPECT_EQ(calls[2].pBrush, nullptr);

    EXPECT_EQ(calls[3].name, "DrawClip");
    EXPECT_EQ(calls[3].action, 4);
    EXPECT_EQ(calls[3].pObject, &region);
    EXPECT_EQ(calls[3].pMatrix, nullptr);
    EXPECT_EQ(calls[4].action, 7);
    EXPECT_EQ(calls[4].pObject, nullptr);
    EXPECT_EQ(calls[4].points[0].x, -30);
    EXPECT_EQ(calls[4].points[0].y, 40);
    EXPECT_EQ(calls[4].pMatrix, &matrix);

    EXPECT_EQ(calls[5].name, "SetDrawingMode");
    // The mode record's action says what its value means: 1 carries the smoothing mode, 5 the
    // origin and 6 the clear colour.
    EXPECT_EQ(calls[5].action, 1);
    EXPECT_EQ(calls[5].modeValue, 4u);
    EXPECT_EQ(calls[6].action, 5);
    EXPECT_EQ(calls[6].origin[0], 100);
    EXPECT_EQ(calls[6].origin[1], 50);
    EXPECT_EQ(calls[7].action, 6);
    EXPECT_EQ(std::vector<uint8_t>(calls[7].color, calls[7].color + 4), (std::vector<uint8_t>{255, 0, 0, 128}));
    EXPECT_EQ(calls[8].action, 7);
    EXPECT_TRUE(calls[8].bNoData);

    EXPECT_EQ(calls[9].name, "DrawImage");
    EXPECT_EQ(calls[9].pObject, &bitmap);
    EXPECT_EQ(calls[9].pMatrix, &matrix);
    EXPECT_EQ(calls[9].points[2].x, 5);
    EXPECT_EQ(calls[9].orgPosition.y, 8);
    EXPECT_EQ(calls[9].orgSize.height, 10);

    // Found objects are kept: the page may go.
    EXPECT_EQ(vd.GetVector(nullptr), &vector);

    // The drawing library's rendering with the model's page: each record
    // makes the same request, with the objects found on that page.
    CPDRecordedRendering library;
    // These two records are new and hold nothing yet, so their objects have to be found through
    // the page passed to Draw. The region and clip records below have drawn before.
    CPDVectorDraw vdAgain;
    vdAgain.SetVectorID(0x41);
    CPDBitmapDraw bdAgain;
    bdAgain.SetBitmapID(0x43);
    vdAgain.Draw(library, &page);
    rd.Draw(library, &page);
    clipRegion.Draw(library, &page);
    smoothing.Draw(library, &page);
    bdAgain.Draw(library, &page);
    const std::vector<PDRenderCall>& got = library.m_oRecord.calls;
    ASSERT_EQ(got.size(), 5u);
    const char* kNames[] = {"DrawVector", "DrawRegion", "DrawClip", "SetDrawingMode", "DrawImage"};
    // In the order of the draws above; a drawing mode has no object, hence the null.
    const void* kObjects[] = {&vector, &region, &region, nullptr, &bitmap};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, kNames[i]);
        EXPECT_EQ(got[i].pObject, kObjects[i]) << kNames[i];
    }
    EXPECT_EQ(got[0].pPage, &page);

    // Read again with other ids, the record finds what they name, not what
    // it found before.
    CPDVector other;
    other.SetObjectID(0x44);
    PDTestPageAdd(&page, &other);
    CPDVectorDraw named;
    // Its body is the flag byte 00 and the id 0x44, five bytes in all, and it announces no pen.
    named.SetVectorID(0x44);
    std::vector<uint8_t> body = OXTestUnhex(RecordBody(named));
    CPDMemArchive in(body.data(), static_cast<DWORD>(body.size()), 0);
    CPDDoc doc;
    // Do_Read takes the body without its header, so its size is passed along. This record still
    // holds vector 0x41 and pen 0x40 from its first draw, and reading must drop both.
    ASSERT_TRUE(vd.Do_Read(in, doc, static_cast<DWORD>(body.size()), &page));
    EXPECT_EQ(vd.GetVector(&page), &other);
    // The flag byte just read announces no pen, so the earlier one must not show through, though
    // it is still on the page.
    EXPECT_EQ(vd.GetPen(&page), nullptr);
    // The page was declared before the objects on it, so it is destroyed after them; it has to let
    // go of them while they still exist.
    PDTestPageClear(&page);
}
