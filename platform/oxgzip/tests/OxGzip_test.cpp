// The compression module as the document-share module loads it, checked
// against the gzip command line and Python's gzip module.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/gormdec/tests/FfmpegTool.h"

using gormtest::CScratchDir;

namespace {

// Calls the module's two entry points through pointers of this one shared signature and lets
// independent tools judge the bytes. Streams go both ways: the module's output is unpacked by gzip
// and Python, and streams made by those tools are unpacked by the module. The size argument
// carries the capacity in and the produced size out, so it has to be set again before each call.
// Damaged, cut or oversized input must give -1 and no output.
typedef int (*PFN_GZIP)(unsigned char*, unsigned char*, uint32_t, uint32_t*);

// Standard output of a command line made of our own fixed arguments and
// scratch paths; the test fails when the command does.
std::vector<uint8_t> Capture(const std::string& command)
{
    std::vector<uint8_t> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        // Records the failure without leaving the test, since this function has to return a value.
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    unsigned char buf[4096];
    size_t n;
    // Reads until fread gives 0 and appends by count, so zero bytes in binary output survive.
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
        out.insert(out.end(), buf, buf + n);
    // pclose waits for the command and returns its status; for a pipeline the shell reports that
    // of the last command.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

// Opens the module anew for each test and closes it afterwards. The function pointers are valid
// only between SetUp and TearDown.
class OxGzipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Ok());
        m_hModule = dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_hModule, nullptr) << dlerror();
        m_pfnCompress = reinterpret_cast<PFN_GZIP>(dlsym(m_hModule, "Compress"));
        m_pfnDecompress = reinterpret_cast<PFN_GZIP>(dlsym(m_hModule, "Decompress"));
        ASSERT_TRUE(m_pfnCompress && m_pfnDecompress);
    }
    void TearDown() override
    {
        if (m_hModule)
            dlclose(m_hModule);
    }

    // Runs Decompress with a capacity; the result and what it produced.
    int Inflate(std::vector<uint8_t> in, uint32_t dwCapacity, std::vector<uint8_t>& out)
    {
        // The buffer is exactly as large as the capacity handed over. With a capacity of 0 its
        // data pointer may be null, which Decompress accepts in that case.
        out.assign(dwCapacity, 0);
        uint32_t dwSize = dwCapacity;
        int rc = m_pfnDecompress(in.data(), out.data(), static_cast<uint32_t>(in.size()), &dwSize);
        EXPECT_LE(dwSize, dwCapacity);
        // A failed call reports size 0, so the vector ends up empty and callers can test for that.
        out.resize(dwSize);
        return rc;
    }

    // Repeatable data with values from 0 to 63, so it compresses: index 10 gives 100 / 7 = 14, and
    // index 30 gives 128, which the mask turns into 0.
    static std::vector<uint8_t> Sample(size_t n)
    {
        std::vector<uint8_t> data(n);
        for (size_t i = 0; i < n; ++i)
            data[i] = static_cast<uint8_t>((i * i / 7) & 0x3F);
        return data;
    }

    CScratchDir m_dir;
    void* m_hModule = nullptr;
    PFN_GZIP m_pfnCompress = nullptr;
    PFN_GZIP m_pfnDecompress = nullptr;
};

TEST_F(OxGzipTest, ExportsOnlyItsTwoEntryPoints)
{
    // Lists the dynamic symbols the library itself defines; awk keeps the last column, the name.
    const std::vector<uint8_t> listed = Capture(std::string("nm -D --defined-only ") + MODULE_PATH + " | awk '{print $NF}'");
    std::set<std::string> names;
    std::string text(listed.begin(), listed.end());
    size_t start = 0;
    // Cuts the text at line ends; the set makes the order of nm's listing irrelevant.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        names.insert(text.substr(start, end - start));
    EXPECT_EQ(names, (std::set<std::string>{"Compress", "Decompress"}));
}

TEST_F(OxGzipTest, OutputPassesGzipAndPython)
{
    const std::vector<uint8_t> data = Sample(100000);
    // The capacity equals the input size, which is enough because six-bit values shrink.
    std::vector<uint8_t> packed(data.size());
    uint32_t dwSize = static_cast<uint32_t>(packed.size());
    // The entry point takes a non-const input pointer, hence the cast.
    ASSERT_EQ(m_pfnCompress(const_cast<uint8_t*>(data.data()), packed.data(), static_cast<uint32_t>(data.size()),
                            &dwSize),
              0);
    ASSERT_GT(dwSize, 0u);
    packed.resize(dwSize);
    const std::string gz = m_dir / "ours.gz";
    gormtest::WriteFile(gz, packed);
    EXPECT_TRUE(gormtest::Run("gzip -t " + gz));
    // Two separate decoders must return the original bytes, which rules out a stream that only the
    // module itself can read.
    EXPECT_EQ(Capture("gzip -dc " + gz), data);
    EXPECT_EQ(Capture("python3 -c \"import gzip,sys; sys.stdout.buffer.write(gzip.decompress(open(sys.argv[1],"
                      "'rb').read()))\" " + gz),
              data);

    // Too small a capacity: -1 and no size beyond it.
    std::vector<uint8_t> small(dwSize - 1);
    uint32_t dwSmall = static_cast<uint32_t>(small.size());
    EXPECT_EQ(m_pfnCompress(const_cast<uint8_t*>(data.data()), small.data(), static_cast<uint32_t>(data.size()),
                            &dwSmall),
              -1);
    EXPECT_EQ(dwSmall, 0u);
}

TEST_F(OxGzipTest, ReadsGzipCommandLineStreams)
{
    const std::vector<uint8_t> data = Sample(70000);
    const std::string raw = m_dir / "data.bin";
    gormtest::WriteFile(raw, data);
    const std::vector<uint8_t> one = Capture("gzip -c " + raw);
    ASSERT_FALSE(one.empty());

    std::vector<uint8_t> out;
    ASSERT_EQ(Inflate(one, static_cast<uint32_t>(data.size()), out), 0);
    EXPECT_EQ(out, data);

    std::vector<uint8_t> both = data;
    both.insert(both.end(), data.begin(), data.end());
    // Two members back to back must unpack as one payload of 140000 bytes, which takes Decompress
    // through its reset between members.
    std::vector<uint8_t> two = one;
    two.insert(two.end(), one.begin(), one.end());
    ASSERT_EQ(Inflate(two, static_cast<uint32_t>(both.size()), out), 0);
    EXPECT_EQ(out, both);

    std::vector<uint8_t> badCrc = one;
    // A gzip stream ends with a 4-byte CRC and a 4-byte length, so the sixth byte from the end
    // belongs to the CRC.
    badCrc[badCrc.size() - 6] ^= 1;
    // Removes the 8-byte trailer and the last byte of compressed data.
    std::vector<uint8_t> cut(one.begin(), one.end() - 9);
    std::vector<uint8_t> trailing = one;
    // A single zero byte cannot start another member, so the whole input is refused although the
    // first member is intact.
    trailing.push_back(0);
    std::vector<uint8_t> body = one;
    body[one.size() / 2] ^= 0xFF;
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        uint32_t capacity;
    } const kCases[] = {
        {"check value wrong", badCrc, static_cast<uint32_t>(data.size())},
        {"stream cut", cut, static_cast<uint32_t>(data.size())},
        {"bytes after the stream", trailing, static_cast<uint32_t>(data.size())},
        {"damaged body", body, static_cast<uint32_t>(data.size())},
        {"capacity one short", one, static_cast<uint32_t>(data.size() - 1)},
        {"not gzip", std::vector<uint8_t>{'a', 'b', 'c'}, 16},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The same out vector serves all cases; Inflate refills it, so nothing carries over from
        // an earlier one.
        EXPECT_EQ(Inflate(c.input, c.capacity, out), -1);
        EXPECT_TRUE(out.empty());
    }
}

// zlib streams, as Python's zlib module writes them, inflate as well; a
// damaged check value or a cut stream does not.
TEST_F(OxGzipTest, ReadsZlibStreams)
{
    const std::vector<uint8_t> data = Sample(50000);
    const std::string raw = m_dir / "zdata.bin";
    gormtest::WriteFile(raw, data);
    const std::vector<uint8_t> packed =
        Capture("python3 -c 'import sys, zlib; sys.stdout.buffer.write(zlib.compress(open(sys.argv[1], \"rb\").read(), 9))' " + raw);
    ASSERT_GT(packed.size(), 2u);
    // 0x78 is the usual first byte of a zlib stream, where gzip has 0x1F, so this confirms that
    // the other header is being tested.
    ASSERT_EQ(packed[0], 0x78);
    std::vector<uint8_t> out;
    ASSERT_EQ(Inflate(packed, static_cast<uint32_t>(data.size()), out), 0);
    EXPECT_EQ(out, data);

    std::vector<uint8_t> badAdler = packed;
    // The last four bytes are the Adler-32 check value; the second input loses three of them.
    badAdler.back() ^= 1;
    std::vector<uint8_t> cut(packed.begin(), packed.end() - 3);
    for (const auto* input : {&badAdler, &cut}) {
        EXPECT_EQ(Inflate(*input, static_cast<uint32_t>(data.size()), out), -1);
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(OxGzipTest, EmptyPayloadAndBadArguments)
{
    unsigned char packed[64];
    uint32_t dwSize = sizeof(packed);
    unsigned char none = 0;
    // Even an empty payload yields a stream with header and trailer, which 64 bytes hold easily.
    ASSERT_EQ(m_pfnCompress(&none, packed, 0, &dwSize), 0);
    std::vector<uint8_t> out;
    // Unpacking to nothing with a capacity of 0 is a success, not a lack of room.
    EXPECT_EQ(Inflate(std::vector<uint8_t>(packed, packed + dwSize), 0, out), 0);
    EXPECT_EQ(m_pfnCompress(&none, packed, 1, nullptr), -1);
    uint32_t dwEmpty = 16;
    EXPECT_EQ(m_pfnDecompress(nullptr, packed, 0, &dwEmpty), -1);
}

}  // namespace
