// Compressed blocks in archives through the compression module: streams that
// Python's gzip module and the gzip command line read and write, raw blocks,
// and damaged blocks, which give null and a line in the module trace.
#include "base/tests/OXTestSupport.h"
#include "docshare/object/PDArchive.h"
#include "docshare/object/PDCompressBlock.h"
#include "docshare/object/tests/ObjectTestUtil.h"
#include "docshare/common/tests/PDTraceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using object_test::OpenSparseFile;
using object_test::WidePath;

namespace {

// Repeats a 15-byte text and raises each byte by one for every 500 bytes passed, so index 0 gives
// 'd' and index 510, again at the start of the text, gives 'e'. The data compresses well, but
// bytes put back in the wrong place still show in a comparison.
std::vector<unsigned char> Compressible(size_t n)
{
    std::vector<unsigned char> data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = static_cast<unsigned char>("document share "[i % 15] + (i / 500));
    return data;
}

// A block as the archive stores it: both sizes, then the bytes.
std::vector<unsigned char> Block(uint32_t dwRaw, uint32_t dwStored, const std::vector<unsigned char>& body)
{
    // The sizes and the body are independent, so a caller can build a block whose header disagrees
    // with what follows. The result is copied out because the archive, and with it the buffer,
    // ends with the function.
    CPDMemArchive ar;
    ar << dwRaw << dwStored;
    if (!body.empty())
        ar.Write(body.data(), static_cast<DWORD>(body.size()));
    return std::vector<unsigned char>(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize());
}

// Reads one block; the data (empty for null) and the size output.
std::vector<unsigned char> ReadBlock(std::vector<unsigned char> bytes, DWORD& dwSize, bool& bNull)
{
    // The archive reads from the by-value copy, which outlives it here, so the caller's block is
    // never touched.
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    unsigned char* p = PDCompressBlock::DecompressFromArchive(ar, dwSize);
    // An empty vector alone could also mean a non-null result of size zero; the flag keeps the two
    // apart.
    bNull = p == nullptr;
    std::vector<unsigned char> data;
    if (p)
        data.assign(p, p + dwSize);
    // The caller owns the returned array and must release it with delete[], which does nothing for
    // null.
    delete[] p;
    return data;
}

// Takes the written stream out of the block and lets an independent reader inflate it, so a fault
// shared by the module's own writer and reader cannot hide. Only then is the block read back
// through the module.
TEST(PDCompressBlock, CompressibleDataBecomesAGzipStream)
{
    std::vector<unsigned char> data = Compressible(3000);
    CPDMemArchive ar;
    ASSERT_EQ(PDCompressBlock::CompressToArchive(ar, data.data(), 3000), 1);
    // Writing leaves the position at the end, so the sizes can be read only after going back to
    // the start.
    ar.Seek(PDSEEK_BEGIN, 0);
    uint32_t dwRaw = 0;
    uint32_t dwStored = 0;
    ar >> dwRaw >> dwStored;
    EXPECT_EQ(dwRaw, 3000u);
    // A stored size of 0 marks raw bytes and 1 does not inflate, so a real stream has to be larger
    // than 1, and smaller than the data to be worth storing.
    ASSERT_GT(dwStored, 1u);
    ASSERT_LT(dwStored, 3000u);
    ASSERT_EQ(ar.GetArchiveSize(), 8 + dwStored);

    const std::string path = OXTestHome() + "/block_stream.gz";
    // The first 8 bytes are the two 32-bit sizes; the gzip stream proper starts after them.
    ASSERT_TRUE(OXTestWriteFile(path, ar.GetBuffer() + 8, dwStored));
    std::string restored;
    ASSERT_EQ(OXTestRun("python3 -c \"import gzip,sys; sys.stdout.buffer.write(gzip.decompress(open(sys.argv[1],"
                        "'rb').read()))\" " + path,
                        &restored),
              0);
    EXPECT_EQ(restored, std::string(data.begin(), data.end()));

    ar.Seek(PDSEEK_BEGIN, 0);
    DWORD dwSize = 0;
    unsigned char* p = PDCompressBlock::DecompressFromArchive(ar, dwSize);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(p, p + dwSize), data);
    delete[] p;
}

// Two reasons keep data raw: 2048 bytes is too small even though the text would compress, and 5000
// bytes of noise would not shrink.
TEST(PDCompressBlock, SmallAndIncompressibleDataStayRaw)
{
    std::vector<unsigned char> small = Compressible(2048);
    std::vector<unsigned char> noise(5000);
    uint32_t x = 12345;
    for (auto& b : noise) {
        // A linear congruential generator with a fixed start gives the same noise on each run. The
        // top byte is taken because the low bits of such a generator repeat after very short
        // periods.
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 24);
    }
    for (const auto* data : {&small, &noise}) {
        SCOPED_TRACE(data->size());
        CPDMemArchive ar;
        ASSERT_EQ(PDCompressBlock::CompressToArchive(ar, const_cast<unsigned char*>(data->data()),
                                                static_cast<DWORD>(data->size())),
                  1);
        // The raw form is the length, a zero and the data unchanged: 2048 bytes make a block of
        // 2056.
        EXPECT_EQ(std::vector<unsigned char>(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize()),
                  Block(static_cast<uint32_t>(data->size()), 0, *data));
    }
    CPDMemArchive ar;
    // Null data and zero length both return 0, and neither may leave even a header behind.
    EXPECT_EQ(PDCompressBlock::CompressToArchive(ar, nullptr, 10), 0);
    EXPECT_EQ(PDCompressBlock::CompressToArchive(ar, small.data(), 0), 0);
    EXPECT_EQ(ar.GetArchiveSize(), 0u);

    // A stored size of 1 is a one-byte stream, not raw bytes: it does not
    // inflate.
    DWORD dwSize = 0;
    bool bNull = false;
    EXPECT_TRUE(ReadBlock(Block(5, 1, {'a', 'b', 'c', 'd', 'e'}), dwSize, bNull).empty());
    EXPECT_TRUE(bNull);
}

// A memory archive that takes no more than its cap: a full disk's stand-in.
class CappedArchive : public CPDMemArchive {
public:
    explicit CappedArchive(DWORD dwCap) : m_dwCap(dwCap) {}
    DWORD Write(const unsigned char* lpData, DWORD dwLength) override
    {
        const DWORD dwEnd = static_cast<DWORD>(Tell());
        // The test before the subtraction keeps the unsigned value from wrapping once the position
        // is at or past the cap. With a cap of 107 and the position at 8, a write of 100 bytes has
        // room for 99 and comes back short.
        const DWORD dwRoom = dwEnd < m_dwCap ? m_dwCap - dwEnd : 0;
        return CPDMemArchive::Write(lpData, std::min(dwLength, dwRoom));
    }

private:
    DWORD m_dwCap;
};

TEST(PDCompressBlock, BlockTheArchiveCannotTakeWholeIsNotWritten)
{
    std::vector<unsigned char> raw = Compressible(100);
    std::vector<unsigned char> gz = Compressible(9000);
    // An uncapped run measures the compressed block first, so the caps below can sit exactly at
    // its size and one byte under it.
    CPDMemArchive whole;
    ASSERT_EQ(PDCompressBlock::CompressToArchive(whole, gz.data(), 9000), 1);
    const DWORD dwGzBlock = whole.GetArchiveSize();
    ASSERT_LT(dwGzBlock, 9000u);
    // Caps for the 100-byte raw block stop before the sizes, between them, after them, and one
    // byte short of the data; 108 just fits. The stream is tried with room for the sizes only, one
    // byte short, and exactly whole. One missing byte is enough for a result of 0.
    struct Case {
        std::vector<unsigned char>* data;
        DWORD cap;
        int result;
    } const kCases[] = {
        {&raw, 0, 0},           {&raw, 4, 0},     {&raw, 8, 0},
        {&raw, 8 + 99, 0},      {&raw, 8 + 100, 1}, {&gz, 8, 0},
        {&gz, dwGzBlock - 1, 0}, {&gz, dwGzBlock, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.data->size() << " bytes, cap " << c.cap);
        CappedArchive ar(c.cap);
        EXPECT_EQ(PDCompressBlock::CompressToArchive(ar, c.data->data(), static_cast<DWORD>(c.data->size())),
                  c.result);
    }
}

// The opposite direction to the Python check: a stream made elsewhere is wrapped in a block. By
// default gzip also records the input file's name in the header, an optional field the reader has
// to get past.
TEST(PDCompressBlock, ReadsAGzipCommandLineStream)
{
    std::vector<unsigned char> data = Compressible(20000);
    const std::string path = OXTestHome() + "/plain.bin";
    ASSERT_TRUE(OXTestWriteFile(path, data.data(), data.size()));
    std::string gz;
    ASSERT_EQ(OXTestRun("gzip -9 -c " + path, &gz), 0) << "gzip is needed";
    DWORD dwSize = 0;
    bool bNull = true;
    EXPECT_EQ(ReadBlock(Block(20000, static_cast<uint32_t>(gz.size()), std::vector<unsigned char>(gz.begin(), gz.end())),
                        dwSize, bNull),
              data);
    EXPECT_EQ(dwSize, 20000u);
}

TEST(PDCompressBlock, DamagedBlocksGiveNull)
{
    std::vector<unsigned char> data = Compressible(3000);
    CPDMemArchive good;
    ASSERT_EQ(PDCompressBlock::CompressToArchive(good, data.data(), 3000), 1);
    std::vector<unsigned char> stream(good.GetBuffer() + 8, good.GetBuffer() + good.GetArchiveSize());
    std::vector<unsigned char> corrupt = stream;
    corrupt[stream.size() / 2] ^= 0x55;
    std::vector<unsigned char> badCrc = stream;
    // A gzip stream ends with a 4-byte CRC and a 4-byte length, so the eighth byte from the end is
    // the first of the CRC. The compressed data stays intact and only the check can fail.
    badCrc[stream.size() - 8] ^= 1;

    // Each block breaks one rule. Deflate cannot expand beyond about 1032 to 1, so 10 stored bytes
    // can give at most 10320 and a claim of 10321 is impossible. The 2 GiB claim is one more than
    // a signed 32-bit value holds, and the cut header has 5 of its 8 bytes.
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
    } const kCases[] = {
        {"corrupt stream", Block(3000, static_cast<uint32_t>(stream.size()), corrupt)},
        {"wrong check value", Block(3000, static_cast<uint32_t>(stream.size()), badCrc)},
        {"stream shorter than its size", Block(3001, static_cast<uint32_t>(stream.size()), stream)},
        {"stream longer than its size", Block(2999, static_cast<uint32_t>(stream.size()), stream)},
        {"not gzip", Block(3000, 3, {1, 2, 3})},
        {"stream cut", Block(3000, static_cast<uint32_t>(stream.size()) + 10, stream)},
        {"raw data cut", Block(100, 0, {1, 2, 3})},
        {"size beyond 1032 times the stream", Block(1032 * 10 + 1, 10, std::vector<unsigned char>(10, 0x1F))},
        {"size of 2 GiB", Block(0x80000000u, 0, std::vector<unsigned char>(16))},
        {"header cut", {3, 0, 0, 0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // 77 is a marker: a refused block must leave the caller's size as it was.
        DWORD dwSize = 77;
        bool bNull = false;
        EXPECT_TRUE(ReadBlock(c.block, dwSize, bNull).empty());
        EXPECT_TRUE(bNull);
        EXPECT_EQ(dwSize, 77u);
    }
    const std::string trace = PDTestModuleTrace();
    EXPECT_NE(trace.find(OXTestHex("ZivArirad", 9)), std::string::npos) << trace;
    // The size in this text ties the line to the one case that claims 3001 bytes for a 3000-byte
    // stream. The sizeof counts the closing null, which is not searched for.
    const char kLine[] = "PDCompress::DecompressFromArchive, stream inflates to another size: size=3001";
    EXPECT_NE(trace.find(OXTestHex(kLine, sizeof(kLine) - 1)), std::string::npos) << trace;
}

// A block a file archive holds can claim more than a signed 32-bit move
// reaches; refused, it is passed over forward whole.
TEST(PDCompressBlock, RefusedBlocksPastTwoGigabytesArePassedOver)
{
    const std::string path = OXTestHome() + "/sparse_blocks.bin";
    // Widened before the shift, since 3 << 30 does not fit a 32-bit int. At 3 GiB the file holds
    // both bodies whole.
    constexpr off_t kFileSize = off_t(3) << 30;
    // With a stored size of 0 the body is as long as the raw size; otherwise it is as long as the
    // stored size. The stream's claim is under twice its stored size, so the 1032 limit is not
    // what refuses it.
    struct Case {
        const char* name;
        uint32_t dwRaw;
        uint32_t dwStored;
        uint32_t nBody;
    } const kCases[] = {
        {"raw bytes", 0xA0000000u, 0, 0xA0000000u},
        {"stream", 0xF0000000u, 0x90000000u, 0x90000000u},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDFileArchive ar;
        ASSERT_TRUE(OpenSparseFile(ar, path, kFileSize));
        ar << c.dwRaw << c.dwStored;
        ar.Seek(PDSEEK_BEGIN, 0);
        DWORD dwSize = 77;
        EXPECT_EQ(PDCompressBlock::DecompressFromArchive(ar, dwSize), nullptr);
        // For the raw case the position must be 8 + 2684354560 = 2684354568, above the signed
        // 32-bit limit of 2147483647, hence the unsigned comparison. A block following a refused
        // one could then still be read.
        EXPECT_EQ(static_cast<uint32_t>(ar.Tell()), 8 + c.nBody);
    }
    std::remove(path.c_str());
}

// Both reads give null, but the size tells them apart: with no header to read it keeps its 77,
// while a complete block of zero length sets it to 0.
TEST(PDCompressBlock, EmptyArchivesAndEmptyBlocks)
{
    CPDMemArchive empty;
    DWORD dwSize = 77;
    EXPECT_EQ(PDCompressBlock::DecompressFromArchive(empty, dwSize), nullptr);
    EXPECT_EQ(dwSize, 77u);
    bool bNull = false;
    ReadBlock(Block(0, 0, {}), dwSize, bNull);
    EXPECT_TRUE(bNull);
    EXPECT_EQ(dwSize, 0u);
}

TEST(PDCompressBlock, FilesThroughBlocks)
{
    std::vector<unsigned char> data = Compressible(9000);
    const std::string source = OXTestHome() + "/source.bin";
    const std::string target = OXTestHome() + "/target.bin";
    ASSERT_TRUE(OXTestWriteFile(source, data.data(), data.size()));
    // An older, longer file at the target is replaced whole.
    std::vector<unsigned char> older(12000, 'o');
    // At 12000 bytes the old file is 3000 longer than the new data, so writing over it without
    // truncating would leave a tail that the comparison catches.
    ASSERT_TRUE(OXTestWriteFile(target, older.data(), older.size()));

    CPDMemArchive ar;
    ASSERT_TRUE(PDCompressBlock::CompressFileToArchive(ar, WidePath(source).c_str()));
    EXPECT_LT(ar.GetArchiveSize(), 9000u);
    ar.Seek(PDSEEK_BEGIN, 0);
    ASSERT_TRUE(PDCompressBlock::DecompressFileFromArchive(ar, WidePath(target).c_str()));
    EXPECT_EQ(OXTestReadFile(target), data);

    // Nothing more in the archive: no block read, the file stays.
    EXPECT_FALSE(PDCompressBlock::DecompressFileFromArchive(ar, WidePath(target).c_str()));
    EXPECT_EQ(OXTestReadFile(target), data);
    // The position is at the archive's end here, so anything this failed call wrote would be
    // appended and would show up as remaining bytes in the last check.
    EXPECT_FALSE(PDCompressBlock::CompressFileToArchive(ar, L"/nonexistent/dir/file"));
    // A file that cannot be opened: the block is read all the same.
    ar.Seek(PDSEEK_BEGIN, 0);
    EXPECT_FALSE(PDCompressBlock::DecompressFileFromArchive(ar, L"/nonexistent/dir/file"));
    // Consuming the block despite the failed open keeps the archive in step for whatever is read
    // next.
    EXPECT_EQ(ar.Remaining(), 0u);
}

// The engine's own names for the block calls write and read the same blocks,
// over any of the archives, files included.
TEST(PDCompressBlock, TheEnginesBlockCallsAreTheArchivesBlocks)
{
    // The two lengths lie on either side of the point where compression starts, so both block
    // forms pass through these calls.
    const std::vector<unsigned char> small = Compressible(2048);
    const std::vector<unsigned char> large = Compressible(3000);
    struct Case {
        const char* name;
        const std::vector<unsigned char>* data;
        bool bGzip;
    } const kCases[] = {
        {"2048 bytes stay raw", &small, false},
        {"3000 compressible bytes become a stream", &large, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDMemArchive ar;
        ASSERT_EQ(PDCompress::CompressToArchive(ar, const_cast<unsigned char*>(c.data->data()),
                                                static_cast<DWORD>(c.data->size())),
                  1);
        ar.Seek(PDSEEK_BEGIN, 0);
        uint32_t dwRaw = 0;
        uint32_t dwStored = 0;
        ar >> dwRaw >> dwStored;
        EXPECT_EQ(dwRaw, c.data->size());
        EXPECT_EQ(dwStored > 1, c.bGzip);
        ar.Seek(PDSEEK_BEGIN, 0);
        DWORD dwSize = 0;
        unsigned char* p = PDCompress::DecompressFromArchive(ar, dwSize);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::vector<unsigned char>(p, p + dwSize), *c.data);
        delete[] p;
    }
    CPDMemArchive none;
    EXPECT_EQ(PDCompress::CompressToArchive(none, nullptr, 10), 0);
    EXPECT_EQ(none.GetArchiveSize(), 0u);

    // This block is built by hand, so the read does not depend on the matching write call.
    std::vector<unsigned char> raw5 = Block(5, 0, {'a', 'b', 'c', 'd', 'e'});
    CPDMemArchive stored(raw5.data(), static_cast<DWORD>(raw5.size()), 0);
    DWORD dwSize = 0;
    unsigned char* p = PDCompress::DecompressFromArchive(stored, dwSize);
    ASSERT_NE(p, nullptr);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(std::vector<unsigned char>(p, p + dwSize), (std::vector<unsigned char>{'a', 'b', 'c', 'd', 'e'}));
    delete[] p;

    const std::string source = OXTestHome() + "/engine_source.bin";
    const std::string target = OXTestHome() + "/engine_target.bin";
    ASSERT_TRUE(OXTestWriteFile(source, large.data(), large.size()));
    CPDMemArchive files;
    ASSERT_TRUE(PDCompress::CompressFileToArchive(files, WidePath(source).c_str()));
    files.Seek(PDSEEK_BEGIN, 0);
    ASSERT_TRUE(PDCompress::DecompressFileFromArchive(files, WidePath(target).c_str()));
    EXPECT_EQ(OXTestReadFile(target), large);
    // The first read used up the only block, so a second one finds nothing and reports failure.
    EXPECT_FALSE(PDCompress::DecompressFileFromArchive(files, WidePath(target).c_str()));
}

}  // namespace
