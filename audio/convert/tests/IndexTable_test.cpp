// Index records, key and user records and the time-to-offset lookup of one
// table and across the manager's tables. Record bytes are built by python3's
// struct module.
#include "audio/convert/IndexManager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "audio/convert/tests/PyVector.h"

namespace {

using rvn_test::PyBytes;

// The four outputs of a lookup, preset to 0xAAAA so that a value the table did not write can be
// recognized.
struct Range
{
    DWORD offset = 0xAAAA, len = 0xAAAA, start = 0xAAAA, end = 0xAAAA;
};

// Returns whatever GetOffset stored; outputs it leaves alone come back as 0xAAAA.
Range Lookup(CIndexTable& t, DWORD time)
{
    Range r;
    t.GetOffset(time, r.offset, r.len, r.start, r.end);
    return r;
}

void Append(CIndexTable& t, const std::vector<uint8_t>& bytes)
{
    t.Append(static_cast<DWORD>(bytes.size()), bytes.data());
}

TEST(IndexTable, KeyDescriptionFromPythonVectors)
{
    struct Case
    {
        const char* name;
        const char* python;  // leaves one index block in `out`
        bool valid;
        // The three expected values after `valid` are compared only in valid rows. The zeros in
        // the refused rows are fillers, since the loop goes on before reaching them.
        WORD randomLen;
        // The first form carries no IV, yet its keys are expected to report a length of 16.
        DWORD ivLen;
        BYTE version;
    } const kCases[] = {
        {"first form, no random number", "out = rec(19, 10, 0, key1(3, 7, 8, 9, b''))", true, 0, 16, 1},
        {"first form, 512 random bytes", "out = rec(19, 10, 0, key1(3, 7, 8, 9, bytes(range(256)) * 2))", true, 512,
         16, 1},
        {"first form, 513 random bytes", "out = rec(19, 10, 0, key1(3, 7, 8, 9, b'r' * 513))", false, 0, 0, 0},
        {"second form, IV of 16", "out = rec(21, 10, 0, key2(3, 7, 8, 9, b'abc', bytes(range(16))))", true, 3, 16, 2},
        {"second form, IV of 17", "out = rec(21, 10, 0, key2(3, 7, 8, 9, b'abc', bytes(range(17))))", false, 0, 0, 0},
        {"second form cut inside the IV",
         "k = key2(3, 7, 8, 9, b'abc', bytes(range(16)))[:-4]\nout = rec(21, 10, 0, k)", false, 0, 0, 0},
        {"info size beyond the record",
         "r = bytearray(rec(19, 10, 0, key1(3, 7, 8, 9, b'xy')))\nr[19:23] = struct.pack('<I', 5000)\nout = "
         "bytes(r)",
         true, 2, 16, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CIndexTable table(1);
        Append(table, PyBytes(c.python));
        Encrypt_Key* key = nullptr;
        ASSERT_EQ(table.GetEncryptKey(key), c.valid ? 1 : 0);
        // This is checked ahead of the validity test on purpose: a key record whose description is
        // refused still counts as a point, with its time of 10.
        EXPECT_EQ(table.GetFirstTime(), 10u);  // a key record is a point too
        if (!c.valid)
            continue;
        EXPECT_EQ(key->bEncryption, 3);
        EXPECT_EQ(key->dwMeetingKey, 7u);
        EXPECT_EQ(key->dwSiteID, 8u);
        EXPECT_EQ(key->dwConfID, 9u);
        EXPECT_EQ(key->dwRandomNumLen, c.randomLen);
        EXPECT_EQ(key->dwIVLen, c.ivLen);
        EXPECT_EQ(key->byVersion, c.version);
        // The random bytes are 0 to 255 twice over, so place 511 holds 511 - 256 = 255. Checking
        // the last byte shows that the copy ran to its full length.
        if (c.randomLen == 512) {
            EXPECT_EQ(key->pRandomNum[511], 255);
        }
        if (c.version == 2) {
            EXPECT_EQ(key->pIV[15], 15);
        }
    }
}

TEST(IndexTable, UserRecordsAreDecodedAndNeverPoints)
{
    CIndexTable table(1);
    // The user records come first, with times 5 and 6, so a first time of 900 below can only come
    // from the data record after them.
    Append(table, PyBytes("out = rec(20, 5, 0, user(77, 1234, b'N' * 300)) + rec(20, 6, 0, user(1, 2, b'')) + "
                          "rec(16, 900, 40)"));
    DWORD node = 0;
    std::string name;
    // The lookup goes by the second number of the record, 1234, and hands back the first, 77, with
    // the name.
    ASSERT_EQ(table.GetMeetingUserInfo(1234, node, name), 1);
    EXPECT_EQ(node, 77u);
    // The 300 characters of the record are cut to 254.
    EXPECT_EQ(name, std::string(254, 'N'));
    // The string still holds the long name from the call before, so an empty name has to replace
    // it and not merely be skipped.
    ASSERT_EQ(table.GetMeetingUserInfo(2, node, name), 1);
    EXPECT_EQ(name, "");
    EXPECT_EQ(table.GetMeetingUserInfo(99, node, name), 0);
    EXPECT_EQ(table.GetFirstTime(), 900u);
}

TEST(IndexTable, DirectUserDecoderCutsToCapacityAndToTheBytesGiven)
{
    const std::vector<uint8_t> block = PyBytes("out = user(5, 6, b'abcdef')");
    char name[4];
    // The capacity goes in counting the terminator and comes back as the number of characters
    // kept: 4 gives "abc" and 3.
    WORD cap = sizeof(name);
    DWORD node = 0, uid = 0;
    int len = static_cast<int>(block.size());
    ASSERT_EQ(CAudioUserinfoRVNIndex::decode_user_info(block.data(), len, node, uid, cap, name), 1);
    EXPECT_EQ(cap, 3);
    EXPECT_STREQ(name, "abc");
    // The name runs past the bytes vouched for: cut to them.
    char wide[32];
    // The call above left 3 in cap, so the capacity has to be set again before the next decode.
    cap = sizeof(wide);
    // Ten bytes come before the name, so 12 bytes leave room for two of its characters, "ab". With
    // 9 bytes even the part before the name is incomplete and the record is refused.
    len = 12;
    ASSERT_EQ(CAudioUserinfoRVNIndex::decode_user_info(block.data(), len, node, uid, cap, wide), 1);
    EXPECT_STREQ(wide, "ab");
    len = 9;
    EXPECT_EQ(CAudioUserinfoRVNIndex::decode_user_info(block.data(), len, node, uid, cap, wide), 0);
    // No bytes: refused; no place for the name: the numbers without it.
    len = static_cast<int>(block.size());
    // Clearing both numbers makes the refusal visible, as earlier calls had already stored 5 and 6
    // in them.
    node = uid = 0;
    EXPECT_EQ(CAudioUserinfoRVNIndex::decode_user_info(nullptr, len, node, uid, cap, wide), 0);
    EXPECT_EQ(node, 0u);
    ASSERT_EQ(CAudioUserinfoRVNIndex::decode_user_info(block.data(), len, node, uid, cap, nullptr), 1);
    EXPECT_EQ(node, 5u);
    EXPECT_EQ(uid, 6u);
}

TEST(IndexItem, FramingAndByteOrderHelpers)
{
    constexpr BYTE kBigEndian64[] = {0, 0, 0, 1, 0, 0, 0, 2};
    EXPECT_EQ(ReadInt64(kBigEndian64), 0x0000000100000002ll);
    // Each field has different bytes, so a swapped or shifted read shows up. The offset also has
    // its top bit set, which checks that it is read as an unsigned number.
    const std::vector<uint8_t> r = PyBytes("out = rec(16, 0x01020304, 0xA0B0C0D0, flag=0x1234)");
    CIndexItem item(static_cast<DWORD>(r.size()), r.data());
    EXPECT_EQ(item.GetLength(), 19u);
    EXPECT_EQ(item.GetOffset(), 0xA0B0C0D0u);
    EXPECT_EQ(item.GetFlag(), 0x1234);
    EXPECT_EQ(item.GetTimeStamp(), 0x01020304u);
    EXPECT_EQ(item.GetTagPayLoad()[4], RVN_INDEX_PLAIN);
}

TEST(IndexTable, OffsetLookup)
{
    CIndexTable table(1);
    Append(table, PyBytes("out = rec(16, 1000, 0) + rec(16, 2000, 500) + rec(16, 3000, 900)"));
    struct Case
    {
        // A time equal to a point opens the window at that point: 2000 gives offset 500 and length
        // 900 - 500 = 400. The last point is the exception: 3000 closes the window before it, and
        // only a later time such as 5000 gets the last offset, with length and end 0.
        DWORD time;
        DWORD offset, len, start, end;
    } const kCases[] = {
        {2000, 500, 400, 2000, 3000}, {1000, 0, 500, 1000, 2000}, {1500, 0, 500, 1000, 2000},
        {3000, 500, 400, 2000, 3000}, {5000, 900, 0, 3000, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.time);
        const Range r = Lookup(table, c.time);
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(r.len, c.len);
        EXPECT_EQ(r.start, c.start);
        EXPECT_EQ(r.end, c.end);
    }
    // Bytes announced without a pointer add nothing.
    CIndexTable none(5);
    none.Append(20, nullptr);
    EXPECT_EQ(Lookup(none, 1000).offset, 0xAAAAu) << "an empty table writes nothing";
    EXPECT_EQ(none.GetFirstTime(), 0u);

    // Time 10 lies before the first point, 1000. The offset is then set to 0xFFFFFFFF and the
    // start is not written, so a caller has to preset the start to tell.
    const Range before = Lookup(table, 10);
    EXPECT_EQ(before.offset, 0xFFFFFFFFu);
    EXPECT_EQ(before.start, 0xAAAAu);

    // The key record stands at the first data record's time and offset: a
    // window ending there still spans that record.
    CIndexTable keyed(3);
    // From the key record to the first data record the offset does not move, 72 - 72 = 0. The
    // expected window runs on to the next point instead, 90 - 72 = 18 bytes from time 1000 to
    // 1010.
    Append(keyed, PyBytes("out = rec(19, 1000, 72, key1(1, 2, 3, 4, b'k')) + rec(16, 1000, 72) + rec(16, 1010, 90) + "
                          "rec(16, 1020, 108)"));
    for (DWORD t : {1000u, 1005u}) {
        const Range r = Lookup(keyed, t);
        EXPECT_EQ(r.offset, 72u);
        EXPECT_EQ(r.len, 18u);
        EXPECT_EQ(r.start, 1000u);
        EXPECT_EQ(r.end, 1010u);
    }

    // With the key record and one data record the first point visited is the
    // pair itself: a time equal to both is bracketed by them, spanning
    // nothing, as a time equal to a last record's is; a later time is past
    // the last record.
    CIndexTable pair(4);
    Append(pair, PyBytes("out = rec(19, 1000, 72, key1(1, 2, 3, 4, b'k')) + rec(16, 1000, 72)"));
    struct PairCase
    {
        DWORD time;
        // An end of 0 means that no later point closes the window, while an end of 1000 means that
        // the second record of the pair does.
        DWORD len, start, end;
    } const kPairCases[] = {{1000, 0, 1000, 1000}, {1005, 0, 1000, 0}};
    for (const PairCase& c : kPairCases) {
        SCOPED_TRACE(c.time);
        const Range r = Lookup(pair, c.time);
        EXPECT_EQ(r.offset, 72u);
        EXPECT_EQ(r.len, c.len);
        EXPECT_EQ(r.start, c.start);
        EXPECT_EQ(r.end, c.end);
    }

    CIndexTable one(2);
    Append(one, PyBytes("out = rec(16, 4000, 77)"));
    // A table with a single point gives that point for times before, at and after it. Time 0 does
    // not get the 0xFFFFFFFF that a longer table gives for a time before its first point.
    for (DWORD t : {0u, 4000u, 90000u}) {
        const Range r = Lookup(one, t);
        EXPECT_EQ(r.offset, 77u);
        EXPECT_EQ(r.len, 0u);
        EXPECT_EQ(r.end, 0u);
    }
}

TEST(IndexTable, WalkStopsAtBrokenRecords)
{
    struct Case
    {
        const char* name;
        const char* python;
        // The lookup uses 0x7FFFFFFF, which is later than the points in these rows, so the start
        // it returns is the time of the last point the walk kept.
        DWORD lastTime;  // time of the last kept point, by a lookup far ahead
    } const kCases[] = {
        {"second length exceeds what remains",
         "out = rec(16, 100, 1) + struct.pack('<I', 999) + rec(16, 200, 2)[4:]", 100},
        {"zero-length record ends the walk", "out = rec(16, 100, 1) + b'\\0' * 23 + rec(16, 200, 2)", 100},
        {"record too short for its type", "out = rec(16, 100, 1) + struct.pack('<I', 12) + b'\\0' * 8", 100},
        {"negative timestamp is not a point but a key still counts",
         "out = rec(16, 100, 1) + rec(19, 0x80000000, 5, key1(1, 2, 3, 4, b'k'))", 100},
        {"a short tail is dropped", "out = rec(16, 100, 1) + rec(16, 300, 2) + b'\\1\\2\\3'", 300},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CIndexTable table(1);
        Append(table, PyBytes(c.python));
        EXPECT_EQ(Lookup(table, 0x7FFFFFFF).start, c.lastTime);
    }
    CIndexTable keyed(1);
    // The timestamp has its top bit set, so the record adds a key but no point, and the first time
    // stays 0 as in an empty table.
    Append(keyed, PyBytes("out = rec(19, 0x80000000, 5, key1(1, 2, 3, 4, b'k'))"));
    Encrypt_Key* key = nullptr;
    EXPECT_EQ(keyed.GetEncryptKey(key), 1);
    EXPECT_EQ(keyed.GetFirstTime(), 0u);

    CIndexTable tiny(1);
    // Three bytes cannot hold even the four-byte length that opens a record.
    const uint8_t three[3] = {4, 0, 0};
    tiny.Append(3, three);
    EXPECT_EQ(tiny.GetFirstTime(), 0u);
}

TEST(IndexTable, LaterKeyWithLongerRandomNumberFails)
{
    CIndexTable table(1);
    // The second random number has three bytes where the first left a length of two. The
    // first-form decoder stores the fixed fields before it checks R against the capacity, which
    // fits the outcome below: random number "ab" with meeting key 20.
    Append(table, PyBytes("out = rec(19, 1, 0, key1(1, 10, 11, 12, b'ab')) + rec(19, 2, 0, key1(5, 20, 21, 22, "
                          "b'xyz'))"));
    Encrypt_Key* key = nullptr;
    ASSERT_EQ(table.GetEncryptKey(key), 1);
    EXPECT_EQ(key->dwRandomNumLen, 2);
    EXPECT_EQ(std::memcmp(key->pRandomNum, "ab", 2), 0);
    EXPECT_EQ(key->dwMeetingKey, 20u);  // header fields of the second record stay
}

// Builds one plain record for each time, with a tenth of the time as its offset: 60000 gets offset
// 6000. The records keep the order of the list.
std::vector<uint8_t> Points(std::initializer_list<DWORD> times)
{
    std::string py = "out = b''";
    for (DWORD t : times)
        py += " + rec(16, " + std::to_string(t) + ", " + std::to_string(t / 10) + ")";
    return PyBytes(py);
}

void Feed(CIndexManager& m, DWORD id, const std::vector<uint8_t>& bytes)
{
    m.Append(static_cast<DWORD>(bytes.size()), bytes.data(), id);
}

// The manager's outputs in the order the braces of the tests fill them: offset, length, file id,
// start and end.
struct Answer
{
    DWORD off, len, id, start, end;
};

// The manager's answer for time t, the outputs preset as given.
Answer Query(CIndexManager& m, DWORD t, Answer preset)
{
    // The preset is taken by value, so the outputs land in this copy, and fields the manager
    // leaves alone return as they were given.
    m.GetOffset(t, preset.off, preset.len, preset.id, preset.start, preset.end);
    return preset;
}

TEST(IndexManager, TablesInFileIdOrderAndOffsetAcrossThem)
{
    CIndexManager m;
    // The blocks arrive as files 3, 1 and 2, so the next-file times below hold only if the tables
    // are ordered by id and not by arrival.
    Feed(m, 3, Points({120000, 130000}));
    Feed(m, 1, Points({0, 10000}));
    Feed(m, 2, Points({60000}));
    Feed(m, 2, Points({65000}));  // joins table 2
    EXPECT_EQ(m.GetNextFileTime(1), 60000u);
    EXPECT_EQ(m.GetNextFileTime(2), 120000u);
    // No table follows file 3, and that is answered with 0.
    EXPECT_EQ(m.GetNextFileTime(3), 0u);

    struct Case
    {
        // A time in the gap between two files belongs to the earlier one: 70000 is past the last
        // point of table 2, 65000, but before table 3 begins at 120000. Time 62000 falls between
        // the two blocks fed to table 2 and shows that they form one table.
        DWORD time;
        DWORD fileId, start;
    } const kCases[] = {{70000, 2, 65000}, {200000, 3, 130000}, {10, 1, 0}, {62000, 2, 60000}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.time);
        const Answer r = Query(m, c.time, {0, 0, 0, 0, 0});
        EXPECT_EQ(r.id, c.fileId);
        EXPECT_EQ(r.start, c.start);
    }
}

TEST(IndexManager, QueriesThatNoTableCovers)
{
    // Before every table with the real start preset to 0: the first table
    // answers for its own first time.
    CIndexManager m;
    Feed(m, 1, Points({5000, 6000}));
    const Answer before = Query(m, 1000, {0, 0, 0, 0, 0});
    EXPECT_EQ(before.id, 1u);
    EXPECT_EQ(before.start, 5000u);
    EXPECT_EQ(before.end, 6000u);

    // An empty block still makes its table; being empty it answers without
    // writing anything but the file id.
    CIndexManager empty;
    empty.Append(0, nullptr, 4);
    // The presets differ from one another and from 0, so each output that was left alone can be
    // recognized.
    const Answer none = Query(empty, 100, {1, 2, 0, 3, 4});
    EXPECT_EQ(none.id, 4u);
    EXPECT_EQ(none.off, 1u);
    EXPECT_EQ(none.start, 3u);
}

TEST(IndexManager, KeyFromTheFirstTableThatHasOne)
{
    CIndexManager m;
    // The first table has no key, so the search must go on to table 2 and stop there: key 42 is
    // expected, not the 43 of table 3.
    Feed(m, 1, Points({0}));
    Feed(m, 2, PyBytes("out = rec(19, 5, 0, key1(1, 42, 3, 4, b'z'))"));
    Feed(m, 3, PyBytes("out = rec(19, 5, 0, key1(1, 43, 3, 4, b'z')) + rec(20, 1, 0, user(8, 9, b'bob'))"));
    Encrypt_Key* key = nullptr;
    ASSERT_EQ(m.GetEncryptKey(key), 1);
    EXPECT_EQ(key->dwMeetingKey, 42u);
    DWORD node = 0;
    std::string name;
    // User 9 is recorded only in the third table, so the user lookup has to pass the two before
    // it.
    ASSERT_EQ(m.GetMeetingUserInfo(9, node, name), 1);
    EXPECT_EQ(name, "bob");
    CIndexManager none;
    EXPECT_EQ(none.GetEncryptKey(key), 0);
    // A null pointer given to the one-argument form must be accepted; the test asks only that the
    // call returns.
    none.Append(nullptr);
}

}  // namespace
