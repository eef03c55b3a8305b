// User-action payloads written field by field here: what each action reads,
// names cut, lengths checked against the stated size, and the session key
// material that keeps the earlier key when a new one has a bad length.
#include <gtest/gtest.h>

#include "docshare/viewer/DvUserAction.h"
#include "docshare/viewer/tests/DvActionPayload.h"

#include <string>
#include <vector>

namespace {

using dv_test::Payload;

// Passes the payload's own byte count as the stated size, so a bad-payload result from here comes
// from the fields inside, such as a missing number or a name length that runs past the end.
int Read(int32_t code, const Payload& p, DvUserAction& a)
{
    return DvReadUserAction(code, int32_t(p.Bytes().size()), p.Bytes().data(), a);
}

TEST(UserActions, ReadTable)
{
    // The lengths sit on both sides of the limit for a file name: 256 bytes are kept whole, but
    // 257 give 255, one byte fewer than the longest name kept. The agenda row has a longer cut, at
    // 259.
    const std::string n300(300, 'f'), n256(256, 'g'), n257(257, 'h');
    struct Case {
        const char* name;
        int32_t code;
        Payload payload;
        int result;
        // Held as 64-bit values so that a row also fixes how a field's sign is read: 0x80000001 in
        // the switch row must come out as 2147483649, while 0xFFFFFFFF in the close row must come
        // out as -1.
        std::vector<int64_t> values;
        // Compared, like the values, just for the results OK and IGNORED; in the other rows both
        // are left empty and mean nothing. The agenda's second text, "org", is expected in
        // neither.
        std::string text;
    } const kCases[] = {
        {"switch", KPQZ_ACTION_DOCUMENT_SWITCH, Payload().U32(0x80000001), DV_ACTION_OK, {0x80000001}, ""},
        {"close", KPQZ_ACTION_DOCUMENT_CLOSE, Payload().U32(0xFFFFFFFF), DV_ACTION_OK, {-1}, ""},
        {"advance page", KPQZ_ACTION_ADVANCE_PAGE, Payload().U32(5).U32(10).U32(0xFFFFFFFE).U32(7), DV_ACTION_OK,
         {5, 10, -2, 7}, ""},
        {"zoom 400", KPQZ_ACTION_ZOOM, Payload().U32(400), DV_ACTION_OK, {400}, ""},
        {"zoom 401", KPQZ_ACTION_ZOOM, Payload().U32(401), DV_ACTION_IGNORED, {401}, ""},
        {"rotate", KPQZ_ACTION_ROTATE, Payload().U32(1).U32(2).U32(90), DV_ACTION_OK, {1, 2, 90}, ""},
        {"mouse", 0x11004, Payload().U32(0xFFFFFFF6).U32(20), DV_ACTION_OK, {-10, 20}, ""},
        {"file name of 300 bytes cut to 255", KPQZ_ACTION_FILE_OPEN, Payload().Text(n300), DV_ACTION_OK, {},
         n300.substr(0, 255)},
        {"file name of 256 bytes kept", KPQZ_ACTION_FILE_OPEN, Payload().Text(n256), DV_ACTION_OK, {}, n256},
        {"file name of 257 bytes cut to 255", KPQZ_ACTION_FILE_OPEN, Payload().Text(n257), DV_ACTION_OK, {},
         n257.substr(0, 255)},
        {"save as", KPQZ_ACTION_SAVE_AS, Payload().U32(9).Text("a.dkx"), DV_ACTION_OK, {9}, "a.dkx"},
        {"user info", ACTION_SET_USER_INFO,
         Payload().U32(1).U32(2).U32(3).U32(4).Text(n300).U32(5).U32(0xFFFFFFFF).U32(3), DV_ACTION_OK,
         {1, 2, 3, 4, 5, -1, 3}, n300.substr(0, 255)},
        {"agenda", KPQZ_ACTION_AGENDA, Payload().U32(1).U16(30).U32(2).Text(n300).Text("org").U32(1), DV_ACTION_OK,
         {1, 30, 2, 1}, n300.substr(0, 259)},
        {"end-to-end flag", KPQZ_ACTION_SET_E2E_FLAG, Payload().U8(1), DV_ACTION_OK, {1}, ""},
        {"unknown", 0x10000, Payload().U32(1), DV_ACTION_UNKNOWN, {}, ""},
        {"no payload", KPQZ_ACTION_MESSAGE_BOX_CLOSED, Payload(), DV_ACTION_OK, {}, ""},
        // Lengths checked against the stated size.
        {"cut number", KPQZ_ACTION_ADVANCE_PAGE, Payload().U32(5).U32(10).U32(1), DV_ACTION_BAD_PAYLOAD, {}, ""},
        {"name longer than the payload", KPQZ_ACTION_FILE_OPEN, Payload().U32(10).Raw("abc"), DV_ACTION_BAD_PAYLOAD, {},
         ""},
        {"negative name length", KPQZ_ACTION_FILE_OPEN, Payload().U32(0xFFFFFFFF).Raw("abc"), DV_ACTION_BAD_PAYLOAD, {},
         ""},
        {"name length near 2^32", KPQZ_ACTION_AGENDA, Payload().U32(1).U16(30).U32(2).U32(0xFFFFFFF0).Raw("x"),
         DV_ACTION_BAD_PAYLOAD, {}, ""},
        {"user info cut after the name", ACTION_SET_USER_INFO, Payload().U32(1).U32(2).U32(3).U32(4).Text("n").U32(5),
         DV_ACTION_BAD_PAYLOAD, {}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DvUserAction a;
        // A marker that differs from an empty name. A refused read must leave it, while a read
        // that succeeds without a name must clear it, since those rows expect "".
        a.strName = "untouched";
        EXPECT_EQ(c.result, Read(c.code, c.payload, a));
        // An ignored action is still filled in: zoom 401 leaves 401 in the values, so a caller has
        // to go by the result and not by what the action holds.
        if (c.result == DV_ACTION_OK || c.result == DV_ACTION_IGNORED) {
            EXPECT_EQ(c.code, a.nAction);
            EXPECT_EQ(c.values, a.aValues);
            EXPECT_EQ(c.text, a.strName);
        } else {
            EXPECT_EQ("untouched", a.strName); // nothing taken
        }
    }
    // The helper takes its size and pointer from a real payload, so a negative size and a null
    // pointer with a size of 4 are passed directly.
    DvUserAction a;
    EXPECT_EQ(DV_ACTION_BAD_PAYLOAD, DvReadUserAction(KPQZ_ACTION_ZOOM, -4, nullptr, a));
    EXPECT_EQ(DV_ACTION_BAD_PAYLOAD, DvReadUserAction(KPQZ_ACTION_ZOOM, 4, nullptr, a));
}

TEST(UserActions, ColourRolesFontAndText)
{
    // One action serves all the reads of this test, so each read must overwrite what the last one
    // left: role bits 0 come right after 1 and have to turn the panelist flag off again.
    DvUserAction a;
    struct Colour {
        // Red and blue change places and the top byte is dropped: 0x123456 becomes 0x563412, and
        // 0xAB00FF00 becomes 0x0000FF00.
        uint32_t rgb, view;
    } const kColours[] = {{0x123456, 0x563412}, {0xFF0000, 0x0000FF}, {0xAB00FF00, 0x0000FF00}, {0x0000FF, 0xFF0000}};
    for (const Colour& c : kColours) {
        ASSERT_EQ(DV_ACTION_OK, Read(KPQZ_ACTION_ANNOTATION_COLOR, Payload().U32(c.rgb), a));
        EXPECT_EQ(c.view, a.dwColor) << std::hex << c.rgb;
    }
    struct Role {
        // Bit 1 makes a panelist; 2 and 4 together, as in 6, make host and presenter.
        int32_t bits;
        bool host, presenter, panelist;
    } const kRoles[] = {{6, true, true, false}, {1, false, false, true}, {0, false, false, false}, {7, true, true, true}};
    for (const Role& r : kRoles) {
        SCOPED_TRACE(r.bits);
        ASSERT_EQ(DV_ACTION_OK, Read(KPQZ_ACTION_SET_ROLE, Payload().U32(uint32_t(r.bits)), a));
        EXPECT_EQ(r.host, a.bHost);
        EXPECT_EQ(r.presenter, a.bPresenter);
        EXPECT_EQ(r.panelist, a.bPanelist);
    }
    // The fields behind a cut name are read at their places.
    ASSERT_EQ(DV_ACTION_OK,
              Read(KPQZ_ACTION_ANNOTATION_FONT, Payload().Text(std::string(300, 'F')).U16(0xFFF4).U16(700).U8(3), a));
    // The reader must step over all 300 stored bytes though it keeps 255. Going on right after the
    // kept part would take two 'F' bytes as the size, 0x4646 or 17990, instead of 12.
    EXPECT_EQ(std::string(255, 'F'), a.strName);
    // 0xFFF4 is -12 as a signed 16-bit number.
    EXPECT_EQ(12, a.nFontSize);
    EXPECT_EQ(700, a.nFontWeight);
    EXPECT_EQ(3, a.nFontStyle);
    // The size is the stored one's absolute value, the most negative one's
    // included.
    struct FontSize {
        uint16_t stored;
        // Wider than the stored field because 0x8000 is -32768, whose absolute value does not fit
        // in a signed 16-bit number.
        int32_t size;
    } const kFontSizes[] = {{0x8000, 32768}, {0x7FFF, 32767}, {0x8001, 32767}, {0, 0}, {9, 9}};
    for (const FontSize& f : kFontSizes) {
        ASSERT_EQ(DV_ACTION_OK, Read(KPQZ_ACTION_ANNOTATION_FONT, Payload().Text("Sans").U16(f.stored).U16(400).U8(0), a));
        EXPECT_EQ(f.size, a.nFontSize) << std::hex << f.stored;
    }
    // UTF-16 little-endian "hé€" and a surrogate pair (U+1D11E).
    const std::string utf16("h\0\xE9\0\xAC\x20\x34\xD8\x1E\xDD", 10);
    ASSERT_EQ(DV_ACTION_OK, Read(KPQZ_ACTION_TEXT, Payload().Text(utf16), a));
    // The pair D834 DD1E must join into the single character U+1D11E and not stay as two halves.
    EXPECT_EQ(std::wstring(L"h\u00e9\u20ac\U0001D11E"), a.wstrText);
    // The same ten bytes behind a stated length of 12 are refused, not read as far as they go.
    EXPECT_EQ(DV_ACTION_BAD_PAYLOAD, Read(KPQZ_ACTION_TEXT, Payload().U32(12).Raw(utf16), a));
}

TEST(UserActions, KeyMaterialKeepsTheOldOneOnBadLengths)
{
    CDvSessionKeys keys;
    DvUserAction a;
    // Each value has its own fill byte, so a comparison shows which key or vector is held, not
    // just one of the right length.
    const std::string k16(16, '\x11'), k33(33, '\x22'), k32(32, '\x33'), iv16(16, '\x44'), iv17(17, '\x55');
    ASSERT_EQ(DV_ACTION_OK, Read(KPQZ_ACTION_SET_SESSION_KEY, Payload().Raw(k16), a));
    EXPECT_TRUE(keys.SetSessionKey(a.aBytes.data(), int32_t(a.aBytes.size())));
    EXPECT_EQ(std::vector<uint8_t>(k16.begin(), k16.end()), keys.GetSessionKey());

    EXPECT_EQ(DV_ACTION_IGNORED, Read(KPQZ_ACTION_SET_SESSION_KEY, Payload().Raw(k33), a));
    // The key holder checks the length itself, whatever the reader's result was. The 16 bytes of
    // the earlier read would be accepted here, so a false also shows that they are no longer in
    // the action.
    EXPECT_FALSE(keys.SetSessionKey(a.aBytes.data(), int32_t(a.aBytes.size())));
    EXPECT_EQ(std::vector<uint8_t>(k16.begin(), k16.end()), keys.GetSessionKey());
    // The key has no length field in front, the payload being the key itself, so an empty one is a
    // key of wrong length and is ignored instead of counting as a bad payload.
    EXPECT_EQ(DV_ACTION_IGNORED, Read(KPQZ_ACTION_SET_SESSION_KEY, Payload(), a));

    // A valid key of another length replaces the one held: 32 bytes take the place of 16.
    ASSERT_EQ(DV_ACTION_OK, Read(KPQZ_ACTION_SET_SESSION_KEY, Payload().Raw(k32), a));
    EXPECT_TRUE(keys.SetSessionKey(a.aBytes.data(), int32_t(a.aBytes.size())));
    EXPECT_EQ(32u, keys.GetSessionKey().size());

    ASSERT_EQ(DV_ACTION_OK, Read(KPQZ_ACTION_SET_IVEC, Payload().Raw(iv16), a));
    EXPECT_TRUE(keys.SetIVec(a.aBytes.data(), int32_t(a.aBytes.size())));
    EXPECT_EQ(DV_ACTION_IGNORED, Read(KPQZ_ACTION_SET_IVEC, Payload().Raw(iv17), a));
    EXPECT_FALSE(keys.SetIVec(a.aBytes.data(), int32_t(a.aBytes.size())));
    // The refused 17 bytes have not replaced the vector set before them.
    EXPECT_EQ(std::vector<uint8_t>(iv16.begin(), iv16.end()), keys.GetIVec());
    EXPECT_FALSE(keys.SetIVec(nullptr, 4));
}

} // namespace
