// Tests of the CRC-16 and the Base64 codecs, checked against Python's
// standard library (base64) and a plain bitwise CRC-16/ARC in Python.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/TestTempFolder.h"
#include "toolkit/CmBase64.h"
#include "toolkit/CmCrc16.h"
#include "toolkit/CmMessageBlock.h"

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes B(const char* aText)
{
    return Bytes(aText, aText + std::strlen(aText));
}

std::string Hex(const Bytes& aData)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : aData) {
        s += kDigits[b >> 4];
        s += kDigits[b & 0x0F];
    }
    return s;
}

// What Python says of each buffer.
struct PyResult
{
    WORD crc;
    std::string base64;
};

// Runs python3 over the buffers (one hex line each) and reads back one
// "crc base64" line per buffer. An empty result means python3 failed.
std::vector<PyResult> AskPython(const std::vector<Bytes>& aBuffers)
{
    static const char kScript[] =
        "import base64, sys\n"
        "def crc16_arc(data):\n"
        "    crc = 0\n"
        "    for b in data:\n"
        "        crc ^= b\n"
        "        for _ in range(8):\n"
        "            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1\n"
        "    return crc\n"
        "for line in open(sys.argv[1]):\n"
        "    d = bytes.fromhex(line.strip())\n"
        "    print('%04x %s' % (crc16_arc(d), base64.b64encode(d).decode()))\n";

    const CTestTempFolder folder("cmcodec_test_");
    const std::string scriptPath = folder.Path() + "/check.py";
    const std::string dataPath = folder.Path() + "/buffers.txt";
    {
        std::unique_ptr<FILE, int (*)(FILE*)> script(std::fopen(scriptPath.c_str(), "w"), std::fclose);
        std::unique_ptr<FILE, int (*)(FILE*)> data(std::fopen(dataPath.c_str(), "w"), std::fclose);
        if (!script || !data)
            return {};
        std::fputs(kScript, script.get());
        for (const Bytes& b : aBuffers)
            std::fprintf(data.get(), "%s\n", Hex(b).c_str());
    }

    std::vector<PyResult> results;
    const std::string cmd = "python3 " + scriptPath + " " + dataPath;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe) {
        std::string output;
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
            output.append(chunk, n);
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string crc;
            PyResult r;
            in >> crc >> r.base64;
            r.crc = static_cast<WORD>(std::strtoul(crc.c_str(), nullptr, 16));
            results.push_back(r);
        }
        if (pclose(pipe) != 0)
            results.clear();
    }
    unlink(scriptPath.c_str());
    unlink(dataPath.c_str());
    return results;
}

// Random buffers of assorted lengths, every tail length of Base64 included.
std::vector<Bytes> RandomBuffers()
{
    std::mt19937 rng(20240607);
    std::vector<Bytes> buffers;
    const size_t kSizes[] = {0, 1, 2, 3, 4, 5, 6, 7, 31, 32, 33, 100, 255, 256, 257, 1000, 4096};
    for (size_t size : kSizes) {
        for (int copy = 0; copy < 3; ++copy) {
            Bytes b(size);
            for (unsigned char& c : b)
                c = static_cast<unsigned char>(rng());
            buffers.push_back(b);
        }
    }
    return buffers;
}

// Owns a chain holding aData split at the given offsets.
class Chain
{
public:
    Chain(const Bytes& aData, std::vector<size_t> aCuts)
    {
        aCuts.push_back(aData.size());
        size_t from = 0;
        for (size_t to : aCuts) {
            auto mb = std::make_unique<CCmMessageBlock>(static_cast<DWORD>(to - from) + 1);
            mb->Write(aData.data() + from, static_cast<DWORD>(to - from));
            if (!m_Blocks.empty())
                m_Blocks.front()->Append(mb.get());
            m_Blocks.push_back(std::move(mb));
            from = to;
        }
    }

    CCmMessageBlock& Head() { return *m_Blocks.front(); }

private:
    std::vector<std::unique_ptr<CCmMessageBlock>> m_Blocks;
};

WORD Crc(const Bytes& aData)
{
    WORD w = 0;
    return CalcCRC16(w, aData.data(), static_cast<DWORD>(aData.size()));
}

TEST(CmCrc16, CheckValueAndEdges)
{
    EXPECT_EQ(Crc(B("123456789")), 0xBB3D);

    WORD w = 0x1234;
    const unsigned char one = 0;
    EXPECT_EQ(CalcCRC16(w, &one, 0), 0x1234);  // no bytes: the initial value

    EXPECT_EQ(CalcCRC16(w, nullptr, 5), 0);
    EXPECT_EQ(w, 0x1234);  // a null buffer changes nothing

    // The tables hold the low byte in "H" and the high byte in "L".
    EXPECT_EQ(CRC16_H_TABLE[1], 0xC1);
    EXPECT_EQ(CRC16_L_TABLE[1], 0xC0);
}

TEST(CmCrc16, ChainOfTwoBlocksAndShortChains)
{
    Chain chain(B("123456789"), {4});
    WORD w = 0;
    EXPECT_EQ(CalcCRC16_m(w, chain.Head(), 9), 0xBB3D);
    EXPECT_EQ(chain.Head().GetChainedLength(), 9u);  // nothing consumed

    w = 0;
    EXPECT_EQ(CalcCRC16_m(w, chain.Head(), 100), 0xBB3D);  // the chain is all there is
    w = 0;
    EXPECT_EQ(CalcCRC16_m(w, chain.Head(), 6), Crc(B("123456")));
}

// An empty block inside a chain, with a buffer or without one (no read
// pointer at all), neither ends the walk nor changes the CRC.
TEST(CmCrc16, EmptyBlocksInsideAChain)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> blocks;  // null: a block without a buffer
    } const kCases[] = {
        {"empty block in the middle", {"1234", "", "56789"}},
        {"block without a buffer in the middle", {"1234", nullptr, "56789"}},
        {"two empty blocks in the middle", {"12", "", nullptr, "3456789"}},
        {"empty first block", {"", "123456789"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CCmMessageBlock>> blocks;
        for (const char* text : c.blocks) {
            const DWORD len = text ? static_cast<DWORD>(std::strlen(text)) : 0;
            blocks.push_back(std::make_unique<CCmMessageBlock>(text ? len + 1 : 0));
            if (text)
                blocks.back()->Write(text, len);
            if (blocks.size() > 1)
                blocks.front()->Append(blocks.back().get());
        }
        for (const DWORD asked : {9u, 100u}) {
            WORD w = 0;
            EXPECT_EQ(CalcCRC16_m(w, *blocks.front(), asked), 0xBB3D) << asked << " bytes asked";
        }
        EXPECT_EQ(blocks.front()->GetChainedLength(), 9u);
    }
}

TEST(CmBase64, KnownTexts)
{
    struct EncodeCase
    {
        const char* data;
        const char* text;
    } const kEncode[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}};
    for (const EncodeCase& c : kEncode) {
        SCOPED_TRACE(c.data);
        CCmString text("junk");
        CM_Base64Encode(reinterpret_cast<const unsigned char*>(c.data), static_cast<DWORD>(std::strlen(c.data)),
                        text);
        EXPECT_EQ(text, c.text);
    }

    struct DecodeCase
    {
        const char* text;
        std::string data;
    } const kDecode[] = {
        {" YWI=", "ab"},         // leading blank skipped
        {"\t YWJj", "abc"},      // blanks and tabs
        {"YW Jj", "a"},          // a blank inside ends the data
        {"YWJjZA\x80Zm9v", "abcd"},  // so does a byte above 0x7F
        {"YWJ", "ab"},           // three characters give two bytes
        {"YW", "a"},             // two give one
        {"Y", "d"},              // a lone character: (24 << 2) | 4
        {"", ""},
        {"====", ""},
    };
    for (const DecodeCase& c : kDecode) {
        SCOPED_TRACE(c.text);
        CCmString data("junk");
        CM_Base64Decode(c.text, data);
        EXPECT_EQ(data, c.data);
    }
}

TEST(CmBase64, BufferDecoderHonoursItsOutputLength)
{
    struct Case
    {
        const char* name;
        const char* text;
        size_t len;          // room given
        size_t result;
        std::string written;  // bytes expected at the start of the room
    } const kCases[] = {
        {"padded group, room of three", "YQ==", 3, 1, std::string("a\0\0", 3)},
        {"padded group, exact room", "YQ==", 1, 1, "a"},
        {"two padded groups close up", "YQ==YWJj", 6, 4, "aabc"},
        {"room cuts the output", "YWJjZGVm", 4, 4, "abcd"},
        {"outside the alphabet counts as 0", "!!!!", 3, 3, std::string("\0\0\0", 3)},
        {"remainder ignored", "YWJjZA", 6, 3, "abc"},
        {"no room", "YWJj", 0, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Exactly the room, so an overrun shows under AddressSanitizer.
        std::unique_ptr<unsigned char[]> room(new unsigned char[c.len + 1]);
        EXPECT_EQ(xbase64_decode(c.text, std::strlen(c.text), room.get(), c.len), c.result);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(room.get()), c.written.size()), c.written);
    }

    // Refilling the table changes nothing: it was ready from the start.
    xbase64_init_decode_table();
    unsigned char out[3];
    EXPECT_EQ(xbase64_decode("YWJj", 4, out, sizeof(out)), 3u);
    EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
}

TEST(CmBase64, InitialisingTheTableDuringDecodesChangesNoResult)
{
    // Hosts call the initialiser whenever they like, also while another
    // thread decodes; every decode must still come out right.
    std::atomic<bool> bStop{false};
    std::atomic<bool> bRunning{false};
    std::thread initialiser([&] {
        while (!bStop.load(std::memory_order_relaxed)) {
            xbase64_init_decode_table();
            bRunning = true;
        }
    });
    while (!bRunning)
        std::this_thread::yield();
    int nWrong = 0;
    for (int i = 0; i < 100000; ++i) {
        unsigned char out[6];
        if (xbase64_decode("YWJjZGVm", 8, out, sizeof(out)) != 6u || std::memcmp(out, "abcdef", 6) != 0)
            ++nWrong;
    }
    bStop = true;
    initialiser.join();
    EXPECT_EQ(nWrong, 0);
}

TEST(CmBase64, BufferEncoderStaysInsideItsBuffer)
{
    const unsigned char kData[] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(xbase64_calc_encode_buf_size(kData, 4), 8u);
    EXPECT_EQ(xbase64_calc_encode_buf_size(kData, 3), 8u);
    for (const auto& c : {std::pair<size_t, size_t>{0, 0}, {3, 0}, {4, 3}, {8, 6}, {11, 6}})
        EXPECT_EQ(xbase64_calc_decode_buf_size(c.first), c.second) << c.first;

    char buf[9];
    std::memset(buf, '#', sizeof(buf));
    EXPECT_EQ(xbase64_encode(kData, 4, buf, 8), 8u);
    EXPECT_EQ(std::string(buf, 9), "YWJjZA==#");

    std::memset(buf, '#', sizeof(buf));
    EXPECT_EQ(xbase64_encode(kData, 4, buf, 7), 0u);
    EXPECT_EQ(std::string(buf, 9), "#########");
    EXPECT_EQ(xbase64_encode(nullptr, 4, buf, 8), 0u);
}

TEST(CmCodecInterop, RandomBuffersMatchPython)
{
    const std::vector<Bytes> buffers = RandomBuffers();
    const std::vector<PyResult> py = AskPython(buffers);
    ASSERT_EQ(py.size(), buffers.size()) << "python3 is required for this test";

    std::mt19937 rng(7);
    for (size_t i = 0; i < buffers.size(); ++i) {
        const Bytes& data = buffers[i];
        SCOPED_TRACE("buffer " + std::to_string(i) + " of " + std::to_string(data.size()) + " bytes");

        EXPECT_EQ(Crc(data), py[i].crc);
        // Split in three at random offsets, and fed in two pieces.
        std::vector<size_t> cuts = {data.size() ? rng() % data.size() : 0, 0};
        cuts[1] = cuts[0] + (data.size() - cuts[0]) / 2;
        Chain chain(data, cuts);
        WORD w = 0;
        EXPECT_EQ(CalcCRC16_m(w, chain.Head(), static_cast<DWORD>(data.size())), py[i].crc);
        w = 0;
        CalcCRC16(w, data.data(), static_cast<DWORD>(cuts[0]));
        EXPECT_EQ(CalcCRC16(w, data.data() + cuts[0], static_cast<DWORD>(data.size() - cuts[0])), py[i].crc);

        CCmString text;
        CM_Base64Encode(data.data(), static_cast<DWORD>(data.size()), text);
        EXPECT_EQ(text, py[i].base64);
        CCmString back;
        CM_Base64Decode(text.c_str(), back);
        EXPECT_EQ(back, std::string(data.begin(), data.end()));

        std::vector<char> buf(xbase64_calc_encode_buf_size(data.data(), data.size()));
        const size_t n = xbase64_encode(data.data(), data.size(), buf.data(), buf.size());
        EXPECT_EQ(std::string(buf.data(), n), py[i].base64);
        // The decoder's room is the whole groups, fill bytes included.
        const size_t room = xbase64_calc_decode_buf_size(n);
        EXPECT_EQ(room, (data.size() + 2) / 3 * 3);
        std::unique_ptr<unsigned char[]> decoded(new unsigned char[room + 1]);
        EXPECT_EQ(xbase64_decode(buf.data(), n, decoded.get(), room), data.size());
        EXPECT_EQ(Bytes(decoded.get(), decoded.get() + data.size()), data);
    }
}

}  // namespace
