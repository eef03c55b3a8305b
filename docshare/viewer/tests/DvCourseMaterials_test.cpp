// The course-material list message: entries taken in order, names cut at a
// character boundary, and messages whose counts or lengths do not fit refused
// without touching the list taken before.
#include <gtest/gtest.h>

#include "docshare/model/PDDocument.h"
#include "docshare/viewer/DvApp.h"

#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// Writes the low byte first whatever the host's byte order: 0x00000105 becomes 05 01 00 00.
void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Builds a message as a 32-bit count, then for each name a 32-bit length and its bytes without a
// terminator. List({"x.dvd"}) is 4 + 4 + 5 = 13 bytes, and the tests below damage such messages at
// known offsets.
Bytes List(const std::vector<std::string>& names)
{
    Bytes b;
    PutU32(b, static_cast<uint32_t>(names.size()));
    for (const std::string& s : names) {
        PutU32(b, static_cast<uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    return b;
}

TEST(DvCourseMaterials, TakenInOrderAndReplacedWhole)
{
    CDvApp app{0};
    EXPECT_EQ(0, app.GetCourseMaterialSize());
    // The literal is split after \xbc because a hex escape takes in every hex digit that follows,
    // and the "b" of "bung" is one.
    const Bytes two = List({"/tmp/a.dvd", "/srv/Kurs \xc3\xbc" "bung.dvd"});
    ASSERT_EQ(1, app.SetCourseMaterials(two.data(), static_cast<uint32_t>(two.size())));
    ASSERT_EQ(2, app.GetCourseMaterialSize());
    EXPECT_STREQ("/tmp/a.dvd", app.GetCourseMaterialName(0));
    EXPECT_STREQ("/srv/Kurs \xc3\xbc" "bung.dvd", app.GetCourseMaterialName(1));
    // Valid indexes run from 0 to size - 1; one past the end and a negative index both give null.
    EXPECT_EQ(nullptr, app.GetCourseMaterialName(2));
    EXPECT_EQ(nullptr, app.GetCourseMaterialName(-1));

    // Trailing bytes behind the last entry are not an entry.
    Bytes one = List({""});
    one.push_back(0x55);
    ASSERT_EQ(1, app.SetCourseMaterials(one.data(), static_cast<uint32_t>(one.size())));
    ASSERT_EQ(1, app.GetCourseMaterialSize());
    EXPECT_STREQ("", app.GetCourseMaterialName(0));

    // An empty list is still a message, four zero bytes, so it is accepted and replaces the entry
    // taken before.
    const Bytes none = List({});
    EXPECT_EQ(1, app.SetCourseMaterials(none.data(), static_cast<uint32_t>(none.size())));
    EXPECT_EQ(0, app.GetCourseMaterialSize());
    // Releasing succeeds even when the list is already empty.
    EXPECT_EQ(1, app.ReleaseCourseMaterials());
    EXPECT_EQ(0, app.IsPreDownloadDoc(0x20000));
}

TEST(DvCourseMaterials, LongNamesCutAt259Bytes)
{
    struct Case {
        const char* name;
        std::string strIn;
        size_t nKept;
    } const kCases[] = {
        {"259 bytes kept whole", std::string(259, 'a'), 259},
        {"260 bytes cut to 259", std::string(260, 'a'), 259},
        {"a two-byte character across byte 259", std::string(258, 'a') + "\xc3\xa4" + "b", 259},
        {"a two-byte character ending at byte 259", std::string(257, 'a') + "\xc3\xa4" + "b", 259},
        {"a four-byte character across byte 259", std::string(256, 'a') + "\xf0\x9f\x98\x80", 259},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CDvApp app{0};
        const Bytes b = List({c.strIn});
        ASSERT_EQ(1, app.SetCourseMaterials(b.data(), static_cast<uint32_t>(b.size())));
        // The limit counts bytes, not characters: 258 'a' and a two-byte character are expected to
        // keep 259 bytes, the last being the character's first byte.
        EXPECT_EQ(c.strIn.substr(0, c.nKept), app.GetCourseMaterialName(0));
    }
}

TEST(DvCourseMaterials, MessagesThatDoNotFitAreRefused)
{
    const Bytes good = List({"x.dvd", "y.dvd"});
    Bytes wrapping;
    PutU32(wrapping, 1);
    PutU32(wrapping, 0xFFFFFFFC); // length + 5 wraps to 1
    // Only two bytes follow the huge length, so a check on the wrapped sum 1 would accept it.
    wrapping.insert(wrapping.end(), {'a', 'b'});
    Bytes countTooHigh = List({"x.dvd"});
    // Byte 0 is the low byte of the count: the message now claims two entries, but its bytes end
    // after the first.
    countTooHigh[0] = 2;
    Bytes nameCut = List({"x.dvd"});
    // The length still says 5 while 4 bytes of the name remain.
    nameCut.pop_back();
    Bytes lengthCut = List({"x.dvd"});
    // Six bytes hold the whole count and only two of the four length bytes.
    lengthCut.resize(6);
    Bytes manyEntries;
    PutU32(manyEntries, 0xFFFFFFFF);
    struct Case {
        const char* name;
        Bytes bytes;
    } const kCases[] = {
        {"a length that would wrap", wrapping},
        {"more entries than the message holds", countTooHigh},
        {"a name cut short", nameCut},
        {"a length cut short", lengthCut},
        {"a count of 2^32 - 1 with no entries", manyEntries},
        {"a count cut short", Bytes{1, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CDvApp app{0};
        // A good list goes in first; otherwise the size of 0 checked after the refusal would prove
        // nothing.
        ASSERT_EQ(1, app.SetCourseMaterials(good.data(), static_cast<uint32_t>(good.size())));
        EXPECT_EQ(0, app.SetCourseMaterials(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())));
        // The old list went before the message was read.
        EXPECT_EQ(0, app.GetCourseMaterialSize());
    }
    // No message at all leaves the list as it is.
    CDvApp app{0};
    ASSERT_EQ(1, app.SetCourseMaterials(good.data(), static_cast<uint32_t>(good.size())));
    // A null pointer with a size and a valid pointer with size 0 are both refused before the list
    // is released, so both entries remain.
    EXPECT_EQ(0, app.SetCourseMaterials(nullptr, 8));
    EXPECT_EQ(0, app.SetCourseMaterials(good.data(), 0));
    EXPECT_EQ(2, app.GetCourseMaterialSize());
}

TEST(DvDocList, LookupOrderAndClearing)
{
    CDvApp app{0};
    // The application's own built-in documents set aside: the list alone
    // is looked in first.
    CPDDoc* const pOwnInfo = app.m_pInfoDoc;
    CPDDoc* const pOwnZp = app.m_pZpDoc;
    app.m_pInfoDoc = app.m_pZpDoc = nullptr;
    CPDDocument info(&app);
    info.SetDocID(0x10000);
    CPDDocument zp(&app);
    zp.SetDocID(0xFFE0000);
    EXPECT_EQ(0, app.AddDocument(nullptr));
    auto* pA = new CPDDocument(&app);
    pA->SetDocID(0x20000);
    auto* pB = new CPDDocument(&app);
    pB->SetDocID(0x20000);
    // Shares its id with info, to show which of the two a lookup finds first.
    auto* pShadow = new CPDDocument(&app);
    pShadow->SetDocID(0x10000);
    ASSERT_EQ(1, app.AddDocument(pA));
    ASSERT_EQ(1, app.AddDocument(pB));
    ASSERT_EQ(1, app.AddDocument(pShadow));
    EXPECT_EQ(3, app.GetDocumentCount());
    EXPECT_EQ(pB, app.GetDocAt(1));
    EXPECT_EQ(nullptr, app.GetDocAt(3));

    EXPECT_EQ(pA, app.GetDocByDocID(0x20000)); // the first of two
    EXPECT_EQ(pShadow, app.GetDocByDocID(0x10000));
    // Constructing zp with the application does not register it; it is found only once m_pZpDoc
    // points to it.
    EXPECT_EQ(nullptr, app.GetDocByDocID(0xFFE0000));
    app.m_pInfoDoc = &info;
    app.m_pZpDoc = &zp;
    EXPECT_EQ(&info, app.GetDocByDocID(0x10000)); // before the list
    EXPECT_EQ(&zp, app.GetDocByDocID(0xFFE0000));
    EXPECT_EQ(nullptr, app.GetDocByDocID(0x30000));

    // Makes a listed document the active one, so that clearing has a pointer to reset.
    app.m_pActiveDoc = pB;
    EXPECT_EQ(1, app.ClearAllDocuments());
    EXPECT_EQ(0, app.GetDocumentCount());
    EXPECT_EQ(nullptr, app.m_pActiveDoc);
    // The built-in documents are not part of the list, so clearing leaves them findable.
    EXPECT_EQ(&info, app.GetDocByDocID(0x10000));
    EXPECT_EQ(nullptr, app.GetDocByDocID(0x20000));
    // info and zp are destroyed before app, which was declared earlier, so its pointers must not
    // still refer to them at that point.
    app.m_pInfoDoc = pOwnInfo;
    app.m_pZpDoc = pOwnZp;
}

} // namespace
