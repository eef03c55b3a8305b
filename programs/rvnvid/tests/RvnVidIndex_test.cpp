// The camera index: which records become points, and the data ranges a
// window of recording time asks for, within one file and across files.
#include <gtest/gtest.h>

#include <vector>

#include "common/LittleEndian.h"
#include "programs/rvnvid/RvnVidIndex.h"

namespace {

typedef std::vector<uint8_t> VidBytes;

// An index record: length, data offset, flag, time, then the tag (size word,
// event byte, info size) and info bytes.
VidBytes VidRecord(uint32_t time, uint32_t offset, uint8_t event, uint32_t info = 0)
{
    VidBytes b;
    LeAppend32(b, 23 + info);
    LeAppend32(b, offset);
    b.push_back(0);
    b.push_back(0);
    LeAppend32(b, time);
    LeAppend32(b, 5 + info);
    b.push_back(event);
    LeAppend32(b, info);
    b.insert(b.end(), info, 0x5A);
    return b;
}

VidBytes VidJoin(const std::vector<VidBytes>& parts)
{
    VidBytes out;
    for (const VidBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(RvnVidIndex, KeepsPlainPointsAndStopsAtABadLength)
{
    CRvnVidIndex index;
    // A key record (version 4, event 18) with its description, two points of
    // version 4 and two of the engine's own tag form (event 0).
    // A point at offset 0 (in the data file's header) is not a record's.
    const VidBytes file = VidJoin({VidRecord(1000, 0, 0x42, 40), VidRecord(1000, 72, 0x40),
                                   VidRecord(1066, 372, 0x40), VidRecord(1133, 600, 0x00), VidRecord(1200, 0, 0x00)});
    EXPECT_EQ(index.Append(1000, file.data(), uint32_t(file.size())), 3u);
    CRvnVidIndex::Key key;
    ASSERT_TRUE(index.GetKey(key));
    EXPECT_EQ(key.byEvent, 18);
    EXPECT_EQ(key.description, VidBytes(40, 0x5A));
    // A key record of another version, or one whose description runs past
    // the record, carries no key.
    for (const VidBytes& bad : {VidRecord(1000, 0, 0x12, 40), VidRecord(1000, 0, 0x44, 0)}) {
        CRvnVidIndex other;
        other.Append(1000, bad.data(), uint32_t(bad.size()));
        EXPECT_FALSE(other.GetKey(key));
    }

    // A length below the head, or past the bytes, ends the walk there.
    struct Case {
        const char* name;
        uint32_t claimed;
    } const cases[] = {{"zero", 0}, {"below the head", 13}, {"past the end", 999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRvnVidIndex bad;
        VidBytes broken = VidJoin({VidRecord(2000, 72, 0x40), VidRecord(2066, 300, 0x40), VidRecord(2133, 500, 0x40)});
        const size_t second = 23;
        broken[second] = uint8_t(c.claimed);
        broken[second + 1] = uint8_t(c.claimed >> 8);
        EXPECT_EQ(bad.Append(1000, broken.data(), uint32_t(broken.size())), 1u);
        // A cut record is not read past the bytes given.
        EXPECT_EQ(bad.Append(2000, broken.data(), 30), 1u);
    }
    EXPECT_EQ(index.Append(3000, nullptr, 10), 0u);
    EXPECT_EQ(index.GetPointCount(), 3u);
}

TEST(RvnVidIndex, WindowsBecomeRangesOfTheDataFiles)
{
    CRvnVidIndex index;
    const VidBytes first = VidJoin({VidRecord(4000, 72, 0x40), VidRecord(4066, 400, 0x40), VidRecord(4133, 800, 0x40),
                                    VidRecord(4200, 1100, 0x40)});
    const VidBytes second = VidJoin({VidRecord(9000, 72, 0x40), VidRecord(9066, 500, 0x40)});
    index.Append(1000, first.data(), uint32_t(first.size()));
    index.Append(2000, second.data(), uint32_t(second.size()));

    struct Case {
        const char* name;
        uint32_t start, end;
        bool found;
        std::vector<ReqFileInfo> entries;
        uint32_t realStart, realEnd;
    } const cases[] = {
        {"inside one picture", 4070, 4100, true, {{1000, 400, 400}}, 4066, 4133},
        {"across pictures", 4000, 4140, true, {{1000, 72, 1028}}, 4000, 4200},
        {"before the first point", 3000, 4010, true, {{1000, 72, 328}}, 4000, 4066},
        {"to the end of a file", 4150, 8000, true, {{1000, 800, 0}}, 4133, 9000},
        {"across files", 4150, 9010, true, {{1000, 800, 0}, {2000, 72, 428}}, 4133, 9066},
        {"past the last point", 9050, 20000, true, {{2000, 72, 0}}, 9000, 60000},
        {"before every point", 1000, 3000, false, {}, 0, 0},
        {"reversed", 5000, 4000, false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRvnVidIndex::Request r;
        ASSERT_EQ(index.GetRequest(c.start, c.end, 60000, r), c.found);
        if (!c.found)
            continue;
        ASSERT_EQ(r.entries.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(r.entries[i].dwFileId, c.entries[i].dwFileId);
            EXPECT_EQ(r.entries[i].dwOffset, c.entries[i].dwOffset);
            EXPECT_EQ(r.entries[i].dwLength, c.entries[i].dwLength);
        }
        EXPECT_EQ(r.dwRealStart, c.realStart);
        EXPECT_EQ(r.dwRealEnd, c.realEnd);
    }
}

}  // namespace
