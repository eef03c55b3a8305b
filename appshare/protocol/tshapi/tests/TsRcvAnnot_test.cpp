// Annotations: records against their layouts, and what reaches the
// callbacks: points from pduSize on, bodies one byte short of their lists,
// text and face-name bytes, signed and unsigned positions.
#include "appshare/protocol/tshapi/TsAnnotPdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvDispatch.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>

using namespace appshare;
using namespace appshare_test;

namespace {
namespace annot {

// Drives annotation bodies through TShReceiveDataCallBack and compares what comes out in two
// places: Log(), where the stub callbacks add one text line per call, and Traces(), where a
// rejected body may leave a message. The fixture registers the stubs on an Owner, and Feed passes
// a body with its exact length, so cutting one byte off a vector is enough to make a short body.
// Log() and the traces outlive a single test, so SetUp clears both, and steps that expect to start
// from empty clear them again. Other tests skip the receiver and check how the records read and
// write themselves.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// Each point brings its own leading space, so the result is appended straight after the pen text,
// and a count of 0 adds nothing. It reads p[0] to p[n - 1] with no check of its own: the receiver
// must have proved that n points lie in the body.
std::string Points(uint16_t n, const TSPoint16* p)
{
    std::ostringstream s;
    for (uint16_t i = 0; i < n; ++i)
        s << " (" << p[i].x << ',' << p[i].y << ')';
    return s.str();
}

// Reads three bytes starting at the colour's address, so TSColor has to keep its components in
// three adjacent bytes. The bytes of kPen come out as "1/3/102030".
std::string PenText(const TSPen& pen)
{
    return std::to_string(pen.style) + "/" + std::to_string(pen.width) + "/" + OXTestHex(&pen.color, 3);
}

uint32_t OnHilight(LPTsAsce, uint32_t share, uint32_t object, TSPen pen, uint16_t n, TSPoint16* p)
{
    Log().push_back("Hilight " + std::to_string(share) + " " + std::to_string(object) + " " + PenText(pen) +
                    Points(n, p));
    return 0;
}

// Registered for both the freehand and the new-highlight kind, so the log line reads "Freehand"
// for either; a test tells the two apart by the trace text or by the number of lines.
uint32_t OnFreehand(LPTsAsce, uint32_t share, uint32_t object, uint8_t flag, TSPen pen, uint16_t n, TSPoint16* p)
{
    Log().push_back("Freehand " + std::to_string(share) + " " + std::to_string(object) + " " + std::to_string(flag) +
                    " " + PenText(pen) + Points(n, p));
    return 0;
}

// Serves the line and the check mark. Object, flag and pen are left out of the text, so a test on
// this line proves the share and the four coordinates and nothing about the rest.
uint32_t OnLine(LPTsAsce, uint32_t share, uint32_t, uint8_t, TSPen, int16_t a, int16_t b, int16_t c, int16_t d)
{
    Log().push_back("Line " + std::to_string(share) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                    std::to_string(c) + " " + std::to_string(d));
    return 0;
}

// nameBytes and textBytes count bytes, not 16-bit characters: "Arial" arrives as 10 and "abc" as
// 6. Both go to OXTestHex unchanged as lengths; doubling them would read past the lists.
uint32_t OnText(LPTsAsce, uint32_t share, uint32_t, uint8_t, TSColor color, int16_t x, int16_t y,
                TSAnnotFontAttribute* font, uint16_t nameBytes, uint16_t textBytes, uint16_t* text)
{
    Log().push_back("Text " + std::to_string(share) + " " + OXTestHex(&color, 3) + " " + std::to_string(x) + " " +
                    std::to_string(y) + " font " + std::to_string(font->Ascent) + " " +
                    std::to_string(font->AveCharWidth) + " " + std::to_string(font->CharSet) + " " +
                    std::to_string(font->Weight) + " " + std::to_string(font->Orientation) + " name " +
                    OXTestHex(font->faceName, nameBytes) + " text " + OXTestHex(text, textBytes));
    return 0;
}

uint32_t OnLaser(LPTsAsce, uint32_t share, uint8_t action, int16_t x, int16_t y)
{
    Log().push_back("Laser " + std::to_string(share) + " " + std::to_string(action) + " " + std::to_string(x) + " " +
                    std::to_string(y));
    return 0;
}

// Takes x and y unsigned where OnLaser takes them signed. The types are part of what is tested,
// since they decide how the same two bytes 0xFFFF are printed.
uint32_t OnDel(LPTsAsce, uint32_t share, uint8_t action, uint16_t x, uint16_t y)
{
    Log().push_back("Del " + std::to_string(share) + " " + std::to_string(action) + " " + std::to_string(x) + " " +
                    std::to_string(y));
    return 0;
}

// The share comes third here, after action and state, unlike in the other callbacks.
uint32_t OnUndoRedo(LPTsAsce, uint8_t action, uint8_t state, uint32_t share, uint32_t w, uint32_t l)
{
    Log().push_back("UndoRedo " + std::to_string(action) + " " + std::to_string(state) + " " + std::to_string(share) +
                    " " + std::to_string(w) + " " + std::to_string(l));
    return 0;
}

// n is the label's length in bytes, so n = 4 prints the two 16-bit characters 'h' and 'i' as
// 68006900.
uint32_t OnPointer(LPTsAsce, uint32_t share, uint8_t action, uint32_t id, uint32_t param, TSColor color, int16_t x,
                   int16_t y, uint8_t shape, uint16_t n, uint16_t* text)
{
    Log().push_back("Pointer " + std::to_string(share) + " " + std::to_string(action) + " " + std::to_string(id) +
                    " " + std::to_string(param) + " " + OXTestHex(&color, 3) + " " + std::to_string(x) + " " +
                    std::to_string(y) + " " + std::to_string(shape) + " " + OXTestHex(text, n));
    return 0;
}

// A pen as it lies in a body, five bytes: style 1, width 3, then the three colour bytes.
const std::vector<uint8_t> kPen = {1, 3, 0x10, 0x20, 0x30};

class TsRcvAnnotations : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        ClearTraces();
        tagTShareRegistration& r = owner.asce.g_pfnRegCallBack;
        r.pfnHilightAnnotation = OnHilight;
        r.pfnFreehandAnnotation = OnFreehand;
        r.pfnNewHilightAnnotation = OnFreehand;
        r.pfnLineAnnotation = OnLine;
        r.pfnCheckAnnotation = OnLine;
        r.pfnTextAnnotation = OnText;
        r.pfnLaserPointerAnnotation = OnLaser;
        r.pfnDelAnnotation = OnDel;
        r.pfnUndoRedoAnnotation = OnUndoRedo;
        r.pfnPointerAnnotation = OnPointer;
    }
    // Hands over the body without a packet head; the kind travels as the separate type argument.
    // The length is the vector's own size, which is the limit the receiver has to respect.
    void Feed(uint8_t type, const std::vector<uint8_t>& body)
    {
        TShReceiveDataCallBack(&owner.asce, type, body.data(), int32_t(body.size()), 0);
    }
    Owner owner;
};

// Three points: the highlight's at 15, 19 and 23 of a 27-byte body; a
// freehand body whose pduSize says 24 has them at 24, 28 and 32.
TEST_F(TsRcvAnnotations, StrokesReadTheirPointsInsideTheBody)
{
    // The record is 4 + 4 + 5 + 2 = 15 bytes and has no pduSize in front, so the three points of 4
    // bytes follow it directly and end at 27.
    const std::vector<uint8_t> hilight =
        Bytes().u32(7).u32(11).raw(kPen).u16(3).u16(1).u16(2).u16(uint16_t(-3)).u16(4).u16(5).u16(6);
    ASSERT_EQ(hilight.size(), 27u);
    // One byte less cuts the last coordinate in half. The whole stroke is dropped, not just its
    // third point.
    Feed(kTSHilightAnnotationPdu, std::vector<uint8_t>(hilight.begin(), hilight.end() - 1));
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Traces(), std::vector<std::string>{"TS_HILIGHT_ANNOTATION_PDU Invalid Pdu"});
    Feed(kTSHilightAnnotationPdu, hilight);
    EXPECT_EQ(Log(), std::vector<std::string>{"Hilight 7 11 1/3/102030 (1,2) (-3,4) (5,6)"});

    Log().clear();
    ClearTraces();
    // The fixed record ends at 4 + 4 + 4 + 1 + 5 + 2 = 20, and the four 0xEE bytes fill the gap up
    // to pduSize 24. A reader that took the points from 20 would report (-4370,-4370) first, so
    // the expected (1,2) shows that pduSize is what places them.
    const std::vector<uint8_t> freehand =
        Bytes().u32(24).u32(7).u32(12).u8(9).raw(kPen).u16(3).u32(0xEEEEEEEE).u16(1).u16(2).u16(3).u16(4).u16(5).u16(6);
    ASSERT_EQ(freehand.size(), 36u);
    Feed(kTSFreehandAnnotationPdu, freehand);
    Feed(kTSNewHilightAnnotationPdu, std::vector<uint8_t>(freehand.begin(), freehand.end() - 1));
    EXPECT_EQ(Log(), std::vector<std::string>{"Freehand 7 12 9 1/3/102030 (1,2) (3,4) (5,6)"});
    EXPECT_EQ(Traces(), std::vector<std::string>{"TS_NEWHILIGHT_ANNOTATION_PDU Invalid Pdu"});

    // pduSize far past the body, and pduSize 4 in a body one byte short of
    // the fixed record and its points.
    ClearTraces();
    std::vector<uint8_t> far = freehand;
    // Sets the top byte of the little-endian pduSize, turning 24 into 0x7F000018, far beyond the
    // 36 bytes of the body.
    far[3] = 0x7F;
    Feed(kTSFreehandAnnotationPdu, far);
    // Holds 31 bytes. With pduSize 4 the points would span 4 to 16 and seem to fit, so a check on
    // pduSize alone would let this through; the drop shows that record and points together, 20 +
    // 12 = 32 bytes, are required as well.
    std::vector<uint8_t> early(freehand.begin(), freehand.begin() + 20 + 4 * 3 - 1);
    early[0] = 4;
    Feed(kTSFreehandAnnotationPdu, early);
    Feed(kTSNewHilightAnnotationPdu, early);
    // Still the single line from the first good body: none of the three bad ones reached a
    // callback.
    EXPECT_EQ(Log(), std::vector<std::string>{"Freehand 7 12 9 1/3/102030 (1,2) (3,4) (5,6)"});
    EXPECT_EQ(Traces(), (std::vector<std::string>{"TS_FREEHAND_ANNOTATION_PDU Invalid Pdu",
                                                  "TS_FREEHAND_ANNOTATION_PDU Invalid Pdu",
                                                  "TS_NEWHILIGHT_ANNOTATION_PDU Invalid Pdu"}));
}

TEST_F(TsRcvAnnotations, FixedKinds)
{
    // 4 + 4 + 4 + 1 + 5 + 8 = 26 bytes, the same number that pduSize carries. The check mark has
    // the same layout, so one body serves both kinds.
    const std::vector<uint8_t> line = Bytes().u32(26).u32(7).u32(1).u8(0).raw(kPen).u16(1).u16(2).u16(3).u16(4);
    Feed(kTSLineAnnotationPdu, std::vector<uint8_t>(line.begin(), line.end() - 1));
    // The blanks at both ends belong to the trace text, and the comparison is exact.
    EXPECT_EQ(Traces(), std::vector<std::string>{" TS_LINE_ANNOTATION_PDU Invalid Pdu "});
    // The check mark has no trace of its own.
    ClearTraces();
    Feed(kTSCheckAnnotationPdu, std::vector<uint8_t>(line.begin(), line.end() - 1));
    EXPECT_TRUE(Traces().empty());
    Feed(kTSLineAnnotationPdu, line);
    Feed(kTSCheckAnnotationPdu, line);
    // 0xFFFF: -1 for the laser pointer, 65535 for the delete annotation.
    const std::vector<uint8_t> pos = Bytes().u32(13).u32(7).u8(2).u16(0xFFFF).u16(5);
    Feed(kTSLaserPointerAnnotationPdu, pos);
    Feed(kTSDelAnnotationPdu, pos);
    // Undo and redo name their own share.
    Feed(kTSUndoRedoAnnotationPdu, Bytes().u32(22).u32(7).u8(1).u8(2).u32(44).u32(5).u32(6));
    // A pointer's label lies inside the body or the pointer is dropped.
    const std::vector<uint8_t> pointer =
        Bytes().u32(27).u32(7).u8(1).u32(3).u32(4).raw({1, 2, 3}).u16(10).u16(20).u8(5).u16(4).raw({'h', 0, 'i', 0});
    // pduSize 27 covers the fixed record alone; the 4 label bytes come on top, making 31. The cut
    // copy below has 30 bytes, so its record is complete and just the label runs over the end.
    Feed(kTSPointerAnnotationPdu, pointer);
    Feed(kTSPointerAnnotationPdu, std::vector<uint8_t>(pointer.begin(), pointer.end() - 1));
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "Line 7 1 2 3 4",
                         "Line 7 1 2 3 4",
                         "Laser 7 2 -1 5",
                         "Del 7 2 65535 5",
                         "UndoRedo 1 2 44 5 6",
                         "Pointer 7 1 3 4 010203 10 20 5 68006900",
                     }));
}

// A 10-byte face name and a 6-byte text: a 62-byte body.
TEST_F(TsRcvAnnotations, TextCarriesNameAndTextBytes)
{
    TSTextAnnotationPDU pdu{};
    pdu.shareDataHeader.shareID = 7;
    pdu.objectID = 3;
    pdu.color = {1, 2, 3};
    pdu.startX = -5;
    pdu.startY = 6;
    pdu.fontAttri.Ascent = 11;
    pdu.fontAttri.AveCharWidth = 12;
    pdu.fontAttri.CharSet = 13;
    pdu.fontAttri.Weight = 700;
    pdu.fontAttri.Orientation = -90;
    pdu.reserved = 0xABCD;
    pdu.numOfFontNameChars = 10;
    pdu.numOfChars = 6;
    std::vector<uint8_t> body(62);
    TSMemArchive ar(body.data(), uint32_t(body.size()));
    // The record reports its own 46 bytes and does not count the lists. Name and text have to be
    // appended by hand in this order: 46 + 10 + 6 = 62.
    EXPECT_EQ(pdu.SerializeTo(ar), 46u);
    const std::vector<uint8_t> name = {'A', 0, 'r', 0, 'i', 0, 'a', 0, 'l', 0};
    const std::vector<uint8_t> text = {'a', 0, 'b', 0, 'c', 0};
    ar.SerializeTo(name.data(), 10, 0);
    ar.SerializeTo(text.data(), 6, 0);
    ASSERT_EQ(ar.dwBufferSize, 62u);
    EXPECT_EQ(OXTestHex(body.data(), 4), "2e000000");
    // Bytes 40 and 41 are written as zero although reserved was set to 0xABCD. The two byte counts
    // follow, 10 as 0a00 and 6 as 0600.
    EXPECT_EQ(OXTestHex(body.data() + 40, 6), "00000a000600");
    EXPECT_EQ(OXTestHex(body.data() + 20, 2), "0b00");
    EXPECT_EQ(body[24], 13);
    // The reserved bytes are ignored when read.
    body[40] = 0x55;
    Feed(kTSTextAnnotationPdu, body);
    EXPECT_EQ(Log(), std::vector<std::string>{"Text 7 010203 -5 6 font 11 12 13 700 -90 name 41007200690061006c00 "
                                              "text 610062006300"});
    // A text past the body is dropped without a word; a body short of the
    // record is traced.
    Feed(kTSTextAnnotationPdu, std::vector<uint8_t>(body.begin(), body.end() - 1));
    EXPECT_TRUE(Traces().empty());
    // 45 bytes is one short of the 46-byte record, so the counts cannot be read in full. This is
    // the case that leaves a trace, unlike the overlong text just before it.
    Feed(kTSTextAnnotationPdu, std::vector<uint8_t>(body.begin(), body.begin() + 45));
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_EQ(Traces(), std::vector<std::string>{"TS_TEXT_ANNOTATION_PDU Invalid Pdu"});
}

// Records against their layouts: pduSize is written by the record.
TEST_F(TsRcvAnnotations, RecordsWriteTheirSize)
{
    TSFreehandAnnotationPDU f{};
    f.pointCount = 3;
    uint8_t out[20];
    TSMemArchive ar(out, sizeof(out));
    f.SerializeTo(ar);
    // 0x14 is 20, the record without its points: pointCount 3 does not enlarge pduSize, and the
    // caller never set the field.
    EXPECT_EQ(OXTestHex(out, 4), "14000000");
    EXPECT_EQ(OXTestHex(out + 18, 2), "0300");
    TSUndoRedoAnnotationPDU u{};
    uint8_t out2[22];
    TSMemArchive ar2(out2, sizeof(out2));
    EXPECT_EQ(u.SerializeTo(ar2), 22u);
    EXPECT_EQ(out2[0], 22);
}

// Each kind has a record of its own, and reading answers the record read.
TEST_F(TsRcvAnnotations, EachKindReadsIntoItsOwnRecord)
{
    // Checked when compiling. Were two kinds aliases of one struct, the reading tests would still
    // pass, so the difference has to be stated on the types themselves.
    static_assert(!std::is_same<TSFreehandAnnotationPDU, TSNewHilightAnnotationPDU>::value &&
                      !std::is_same<TSLineAnnotationPDU, TSCheckAnnotationPDU>::value &&
                      !std::is_same<TSLineAnnotationPDU, TSXMarkAnnotationPDU>::value &&
                      !std::is_same<TSCheckAnnotationPDU, TSXMarkAnnotationPDU>::value &&
                      !std::is_same<TSEllipseAnnotationPDU, TSRectAnnotationPDU>::value,
                  "one record per kind");
    // The coordinates start at 18, behind size, share, object, flag and pen. They are -1, 2, 3 and
    // 4, so a shifted or unsigned read would show in the first or the last field.
    const std::vector<uint8_t> body = {26, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0,
                                       0xFF, 0xFF, 2, 0, 3, 0, 4, 0};
    TSXMarkAnnotationPDU cross;
    EXPECT_EQ(&cross.SerializeFrom(body.data()), &cross);
    EXPECT_EQ(cross.startX, -1);
    EXPECT_EQ(cross.endY, 4);
    TSRectAnnotationPDU rect;
    EXPECT_EQ(&rect.SerializeFrom(body.data()), &rect);
    EXPECT_EQ(rect.destLeft, -1);
    EXPECT_EQ(rect.destBottom, 4);
    TSHilightAnnotationPDU hilight;
    EXPECT_EQ(&hilight.SerializeFrom(body.data()), &hilight);
    // The highlight has no pduSize, so its share takes the leading 26 and its object the 7 that is
    // the share in the other layouts.
    EXPECT_EQ(hilight.objectID, 7u);
}

// With no callback registered a kind is not read: no trace for a short body.
TEST(TsRcvAnnotationsUnregistered, DroppedUnread)
{
    Owner owner;
    ClearTraces();
    // Three bytes do not even fill a pduSize. If one of these kinds were read, the length check
    // would leave its "Invalid Pdu" trace, so silence proves that the callback is looked at first.
    const std::vector<uint8_t> shortBody(3, 0);
    for (uint8_t type : {kTSFreehandAnnotationPdu, kTSLineAnnotationPdu, kTSTextAnnotationPdu})
        TShReceiveDataCallBack(&owner.asce, type, shortBody.data(), 3, 0);
    EXPECT_TRUE(Traces().empty());
}

}  // namespace annot
}  // namespace
