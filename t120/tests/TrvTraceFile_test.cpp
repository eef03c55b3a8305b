// Binary trace image and archive: layouts and ring wrap rules, read back by
// an independent Python reader (trvtrace_reader.py).
#include "t120/TrvTraceFile.h"

#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The reader's "path=value" lines of a file.
std::map<std::string, std::string> ReadBack(const char* kind, const std::string& path)
{
    std::string out;
    EXPECT_EQ(0, OXTestRun("python3 '" + OXTestScript("trvtrace_reader.py") + "' " + kind + " '" + path + "'", &out));
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

std::map<std::string, std::string> ReadImage(const CTrvTraceFile& file)
{
    std::vector<uint8_t> image(file.GetFileSize());
    EXPECT_TRUE(file.GetTraceBuffer(image.data(), static_cast<uint32_t>(image.size())));
    const std::string path = OXTestHome() + "/image.bin";
    EXPECT_TRUE(OXTestWriteFile(path, image.data(), image.size()));
    return ReadBack("image", path);
}

}  // namespace

TEST(TrvTraceFileTest, ReaderImageLayout)
{
    CTrvTraceFile file(1, 1, 1, 131072, 16384);
    ASSERT_TRUE(file.IsWritable());
    EXPECT_EQ(16528u, file.GetStartOffset());
    EXPECT_EQ(163985u, file.GetFileSize());
    EXPECT_TRUE(file.WriteStaticByte(0, 0x5A));
    EXPECT_FALSE(file.WriteStaticByte(1, 0x5A));

    auto v = ReadImage(file);
    EXPECT_EQ("112", v["table"]);
    EXPECT_EQ("3", v["version"]);
    EXPECT_EQ("4", v["areas"]);
    EXPECT_EQ("4", v["threads"]);
    EXPECT_EQ(std::to_string(getpid()), v["pid"]);
    EXPECT_EQ("327680", v["size"]);
    EXPECT_EQ("163985", v["used"]);
    EXPECT_EQ("1", v["area[1].version"]);
    EXPECT_EQ("16528", v["area[1].start"]);
    EXPECT_EQ("1", v["area[1].static"]);
    EXPECT_EQ("16372", v["area[1].log_ring.capacity"]);
    EXPECT_EQ("131060", v["area[1].trace_ring.capacity"]);
    EXPECT_EQ(0u, v.count("area[0].start"));
    uint8_t image[163985];
    ASSERT_TRUE(file.GetTraceBuffer(image, sizeof(image)));
    EXPECT_EQ(0x5A, image[16528]);
    EXPECT_EQ(16372u, BSReadULong(image, 16529));
    EXPECT_EQ(131060u, BSReadULong(image, 32913));
    EXPECT_FALSE(file.GetTraceBuffer(image, sizeof(image) - 1));
}

TEST(TrvTraceFileTest, AreaSizesAreCutToTheRoomLeft)
{
    constexpr uint32_t kRoom = 327680 - 16528;
    struct Case
    {
        const char* name;
        uint32_t static_size, trace_size, log_size;
        uint32_t want_static, want_trace, want_log;
    } const kCases[] = {
        {"trace takes the rest", 1000, 400000, 2000, 1000, kRoom - 3000, 2000},
        {"trace dropped", kRoom - 100 - 500, 4000, 100, kRoom - 600, 0, 100},
        {"log takes the rest", kRoom - 2000, 4000, 4000, kRoom - 2000, 0, 2000},
        {"log dropped", kRoom - 600, 4000, 4000, kRoom - 600, 0, 0},
        {"everything dropped", kRoom + 1, 4000, 4000, 0, 0, 0},
        {"defaults", 0, 0, 0, 0, 32768, 1024},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CTrvTraceFile file(2, 7, c.static_size, c.trace_size, c.log_size);
        ASSERT_TRUE(file.IsWritable());
        EXPECT_EQ(c.want_static, file.GetStaticSize());
        EXPECT_EQ(c.want_trace, file.GetTraceSize());
        EXPECT_EQ(c.want_log, file.GetLogSize());
        EXPECT_EQ(16528 + c.want_static + c.want_trace + c.want_log, file.GetFileSize());
    }
    CTrvTraceFile bad(4, 1, 1, 1, 1);
    EXPECT_FALSE(bad.IsOpen());
    EXPECT_EQ(0u, bad.GetFileSize());
    // Its used part is no bytes, copied into any room; a missing buffer
    // that claims room is refused.
    uint8_t untouched[4] = {1, 2, 3, 4};
    EXPECT_TRUE(bad.GetTraceBuffer(untouched, sizeof(untouched)));
    EXPECT_EQ(1, untouched[0]);
    EXPECT_TRUE(bad.GetTraceBuffer(nullptr, 0));
    EXPECT_FALSE(bad.GetTraceBuffer(nullptr, 4));
    CTrvTraceFile reader;
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.Open(1234));
}

TEST(TrvTraceFileTest, LogRingDropsOldestRecords)
{
    CTrvTraceFile file(0, 1, 4, 2048, 112);  // log ring of capacity 100
    ASSERT_TRUE(file.IsWritable());
    for (uint32_t i = 0; i < 7; ++i) {
        CTrvTraceFormator body;
        body.AddULong(i).AddULong(i * 10);
        ASSERT_EQ(8, body.GetSize());
        ASSERT_TRUE(file.WriteTrace(1, 2, static_cast<uint8_t>(40 + i), body));
        if (i == 0) {
            auto v = ReadImage(file);
            EXPECT_EQ("20", v["area[0].log_ring.head"]);
            EXPECT_EQ("0", v["area[0].log_ring.tail"]);
        }
    }
    auto v = ReadImage(file);
    EXPECT_EQ("100", v["area[0].log_ring.capacity"]);
    EXPECT_EQ("40", v["area[0].log_ring.head"]);
    EXPECT_EQ("60", v["area[0].log_ring.tail"]);
    ASSERT_EQ("4", v["area[0].log_ring.records.count"]);
    for (int k = 0; k < 4; ++k) {
        const std::string rec = "area[0].log_ring.records[" + std::to_string(k) + "]";
        EXPECT_EQ("20", v[rec + ".length"]);
        EXPECT_EQ("2", v[rec + ".level"]);
        EXPECT_EQ(std::to_string(43 + k), v[rec + ".event"]);
        EXPECT_EQ("5", v[rec + ".format"]);
        EXPECT_EQ(std::to_string(3 + k) + "," + std::to_string((3 + k) * 10), v[rec + ".fields"]);
    }
    EXPECT_EQ("0", v["area[0].trace_ring.records.count"]);
}

TEST(TrvTraceFileTest, RecordLimitsAndStringFields)
{
    CTrvTraceFile file(3, 1, 8, 4096, 0);
    ASSERT_TRUE(file.IsWritable());
    const std::string big(1011, 'x');
    CTrvTraceFormator too_long;
    too_long.AddBytes(big.data(), 1011);  // 12 + 2 + 1011 = 1025 bytes
    EXPECT_FALSE(file.WriteTrace(0, 0, 0, too_long));
    CTrvTraceFormator longest;
    longest.AddBytes(big.data(), 1010);
    EXPECT_TRUE(file.WriteTrace(0, 0, 0, longest));
    EXPECT_FALSE(file.WriteTrace(2, 0, 0, longest));  // no such area

    // Fields past the eighth are kept but never written.
    CTrvTraceFormator many;
    many.AddString("first");
    for (uint32_t i = 1; i < 10; ++i)
        many.AddULong(i);
    EXPECT_EQ(10, many.GetCount());
    EXPECT_EQ(2 + 5 + 7 * 4, many.GetSize());
    EXPECT_EQ(0x5556, many.GetFormat());
    EXPECT_TRUE(file.WriteTrace(0, 9, 1, many));

    auto v = ReadImage(file);
    ASSERT_EQ("2", v["area[3].trace_ring.records.count"]);
    EXPECT_EQ("1024", v["area[3].trace_ring.records[0].length"]);
    EXPECT_EQ(big.substr(0, 1010), v["area[3].trace_ring.records[0].fields"]);
    EXPECT_EQ("first,1,2,3,4,5,6,7", v["area[3].trace_ring.records[1].fields"]);
    EXPECT_EQ("1024", v["area[3].log"]);  // a log size of 0 takes the default
}

// A record that cannot fit is refused and leaves the image byte for byte as
// it was: one longer than its ring, and a body whose size passes what the
// record's 16-bit size can say (counted as the most it can say, not wrapped).
TEST(TrvTraceFileTest, RecordsThatCannotFitLeaveTheImageAsItWas)
{
    const std::vector<uint8_t> big(65000, 'y');
    struct Case
    {
        const char* name;
        uint32_t area;
        std::vector<uint32_t> lengths;  // of the body's string fields
        uint16_t size;                  // the body's size as counted
    } const kCases[] = {
        {"longer than the log ring of capacity 100", 1, {200}, 202},
        {"body of 65546 bytes", 0, {65000, 542}, 0xFFFF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CTrvTraceFile file(0, 1, 4, 2048, 112);
        ASSERT_TRUE(file.IsWritable());
        CTrvTraceFormator small;
        small.AddULong(7);
        ASSERT_TRUE(file.WriteTrace(c.area, 1, 1, small));
        CTrvTraceFormator body;
        for (uint32_t length : c.lengths)
            body.AddBytes(big.data(), length);
        EXPECT_EQ(c.size, body.GetSize());
        std::vector<uint8_t> before(file.GetFileSize()), after(file.GetFileSize());
        ASSERT_TRUE(file.GetTraceBuffer(before.data(), static_cast<uint32_t>(before.size())));
        EXPECT_FALSE(file.WriteTrace(c.area, 2, 2, body));
        ASSERT_TRUE(file.GetTraceBuffer(after.data(), static_cast<uint32_t>(after.size())));
        EXPECT_TRUE(before == after);
    }
}

// A ring of 12 bytes or less is no more than its header, or not even that:
// it takes no record, in either area, and the image stays as it was.
TEST(TrvTraceFileTest, RingsWithoutRoomTakeNoRecord)
{
    CTrvTraceFormator small;
    small.AddULong(7);
    for (uint32_t size = 1; size <= 12; ++size) {
        for (uint32_t area : {0u, 1u}) {
            SCOPED_TRACE("ring of " + std::to_string(size) + " bytes in area " + std::to_string(area));
            CTrvTraceFile file(0, 1, 4, area == 0 ? size : 2048, area == 1 ? size : 2048);
            ASSERT_TRUE(file.IsWritable());
            std::vector<uint8_t> before(file.GetFileSize()), after(file.GetFileSize());
            ASSERT_TRUE(file.GetTraceBuffer(before.data(), static_cast<uint32_t>(before.size())));
            EXPECT_FALSE(file.WriteTrace(area, 1, 1, small));
            ASSERT_TRUE(file.GetTraceBuffer(after.data(), static_cast<uint32_t>(after.size())));
            EXPECT_TRUE(before == after);
            EXPECT_TRUE(file.WriteTrace(1 - area, 1, 1, small));
        }
    }
}

TEST(TrvTraceFileTest, StaticWritesStayInsideTheBlock)
{
    CTrvTraceFile file(1, 1, 16, 0, 0);
    ASSERT_NE(nullptr, file.LockStatic());
    EXPECT_FALSE(file.WriteStaticDWord(13, 1));
    EXPECT_TRUE(file.WriteStaticDWord(12, 0x01020304));
    EXPECT_TRUE(file.WriteStaticDWordUpd(12, -5));
    EXPECT_TRUE(file.WriteStaticWord(0, 0xFFFF));
    EXPECT_TRUE(file.WriteStaticWordUpd(0, 2));
    EXPECT_TRUE(file.WriteStaticByte(2, 0x10));
    EXPECT_TRUE(file.WriteStaticByteOr(2, 0x01));
    EXPECT_TRUE(file.WriteStaticByteUpd(2, -1));
    EXPECT_TRUE(file.WriteStaticString(4, "abcdefg"));
    EXPECT_FALSE(file.WriteStaticString(9, "abcdefg"));
    EXPECT_TRUE(file.WriteStaticString(11, nullptr));
    const uint8_t* block = file.LockStatic();
    EXPECT_EQ(0x01020304u - 5, BSReadULong(block, 12));
    EXPECT_EQ(1, BSReadUShort(block, 0));
    EXPECT_EQ(0x10, block[2]);
    EXPECT_STREQ("abcdefg", reinterpret_cast<const char*>(block + 4));
    EXPECT_EQ(0, block[11]);

    CTrvTraceFile closed(9, 1, 16, 0, 0);
    EXPECT_EQ(nullptr, closed.LockStatic());
    EXPECT_FALSE(closed.WriteStaticByte(0, 1));
}

TEST(TrvTraceFileTest, CallStackOverflowCounts)
{
    CTrvTraceFile file(0, 1, 0, 0, 0);
    for (int i = 0; i < 65; ++i)
        file.FuncEnter(("function_" + std::to_string(i) + std::string(70, 'z')).c_str());
    auto v = ReadImage(file);
    EXPECT_EQ("64", v["thread[0].depth"]);
    EXPECT_EQ("1", v["thread[0].overflow"]);
    file.FuncLeave();
    v = ReadImage(file);
    EXPECT_EQ("64", v["thread[0].depth"]);
    EXPECT_EQ("0", v["thread[0].overflow"]);
    EXPECT_EQ(("function_63" + std::string(52, 'z')), v["thread[0].names[63]"]);
    for (int i = 0; i < 64; ++i)
        file.FuncLeave();
    v = ReadImage(file);
    EXPECT_EQ("0", v["thread[0].tid"]);
    EXPECT_EQ("0", v["thread[0].depth"]);
}

TEST(TrvTraceFileTest, ArchiveRecords)
{
    const std::string path = OXTestHome() + "/archive.dat";
    {
        CTrvTraceArchive archive(path.c_str());
        ASSERT_TRUE(archive.IsOpen());
        CTrvTraceFormator body;
        body.AddString("join").AddULong(77);
        EXPECT_EQ(0, archive.WriteTrace(5, 1, 2, body));
        const std::string big(1011, 'q');
        CTrvTraceFormator too_long;
        too_long.AddBytes(big.data(), 1011);
        EXPECT_EQ(1, archive.WriteTrace(5, 1, 2, too_long));
    }
    auto v = ReadBack("archive", path);
    EXPECT_EQ("TRVARC", v["magic"]);
    EXPECT_EQ(std::to_string(getpid()), v["pid"]);
    ASSERT_EQ("1", v["records.count"]);
    EXPECT_EQ("5", v["records[0].type"]);
    EXPECT_EQ("join,77", v["records[0].fields"]);
    EXPECT_EQ("22", v["records[0].length"]);

    CTrvTraceArchive nowhere((OXTestHome() + "/missing/a.dat").c_str());
    CTrvTraceFormator body;
    EXPECT_EQ(1, nowhere.WriteTrace(0, 0, 0, body));
}

TEST(TrvTraceFileTest, RegistryAndHelpers)
{
    CTrvTraceMgrFile mgr;
    EXPECT_FALSE(mgr.IsOpen());
    for (uint32_t pid = 1; pid <= 150; ++pid) {
        const TrvTraceMgrItem item = {pid};
        ASSERT_TRUE(mgr.Add(&item));  // earlier slots count as dead
    }
    EXPECT_TRUE(mgr.IsOpen());
    EXPECT_EQ(150u, BSReadULong(mgr.GetBuffer(), 0));
    uint32_t table[4];
    EXPECT_EQ(0u, mgr.GetList(table, 4));

    CTrvMapFile block;
    EXPECT_EQ(0, block.Open(nullptr, 4));
    EXPECT_EQ(0, block.Open("x", 0));
    const std::string path = OXTestHome() + "/block.bin";
    ASSERT_EQ(1, block.Open(path.c_str(), 4));
    BSWriteULong(block.Lock(0), 0, 0xA1B2C3D4);
    block.Close();
    EXPECT_EQ((std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}), OXTestReadFile(path));
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    EXPECT_TRUE(InitTimer());
    char file[512];
    FindFile(file);
    EXPECT_EQ(OXTestHome() + "/logs/trvtrc.dat", file);
}

// The swaps, and the bytes the numbers are stored as, whatever the host.
TEST(TrvTraceFileTest, ByteOrderHelpers)
{
    EXPECT_EQ(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, MyBSIsLittleEndian());
    const struct {
        const char* name;
        uint32_t value;
        uint32_t reversed;
        bool wide;
    } kCases[] = {
        {"16 bits", 0x1234, 0x3412, false},
        {"16 bits, one byte set", 0x00FF, 0xFF00, false},
        {"32 bits", 0x12345678, 0x78563412, true},
        {"32 bits, the top byte set", 0xFF000000, 0x000000FF, true},
        {"32 bits, all set", 0xFFFFFFFF, 0xFFFFFFFF, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        uint8_t stored[4] = {};
        uint32_t swapped, plain, chosen, read;
        if (c.wide) {
            swapped = MyBSLittelEndianSwap(c.value);
            plain = MyBSBigEndianSwap(c.value);
            chosen = MyBSSwap(c.value);
            BSWriteULong(stored, 0, c.value);
            read = BSReadULong(stored, 0);
            EXPECT_EQ((std::vector<uint8_t>{static_cast<uint8_t>(c.value >> 24), static_cast<uint8_t>(c.value >> 16),
                                            static_cast<uint8_t>(c.value >> 8), static_cast<uint8_t>(c.value)}),
                      std::vector<uint8_t>(stored, stored + 4));
        } else {
            const auto v = static_cast<uint16_t>(c.value);
            swapped = MyBSLittelEndianSwap(v);
            plain = MyBSBigEndianSwap(v);
            chosen = MyBSSwap(v);
            BSWriteUShort(stored, 0, v);
            read = BSReadUShort(stored, 0);
            EXPECT_EQ((std::vector<uint8_t>{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}),
                      std::vector<uint8_t>(stored, stored + 2));
        }
        EXPECT_EQ(c.reversed, swapped);
        EXPECT_EQ(c.value, plain);
        EXPECT_EQ(MyBSIsLittleEndian() ? c.reversed : c.value, chosen);
        EXPECT_EQ(c.value, read);
    }
}
