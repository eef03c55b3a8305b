// Redundant audio payloads against an RFC 2198 codec written apart in Python:
// what we build it decodes, what it encodes we parse, and the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio/engine/TrvAeRedStream.h"

namespace {

// Two lowercase digits per byte, high half first: 0x28 becomes "28". An empty block becomes "-",
// so that it still fills a field in the space-separated lines exchanged with the codec.
std::string Hex(const BYTE* p, size_t n)
{
    if (n == 0)
        return "-";
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

// The inverse of Hex, with "-" giving an empty vector. A pair that does not start with a hex digit
// makes std::stoi throw, so an answer that is not hex ends the test with an exception.
std::vector<BYTE> Unhex(const std::string& s)
{
    std::vector<BYTE> out;
    if (s == "-")
        return out;
    // Written as i + 1 < size, since size - 1 would wrap round for an empty string. An odd last
    // digit is ignored.
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<BYTE>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return out;
}

// Runs the Python codec over request lines and returns its answer lines.
std::vector<std::string> RunCodec(const std::vector<std::string>& requests)
{
    // mkstemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/rfc2198_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    {
        // The braces close the stream, which flushes every request to disk before the shell opens
        // the file as the codec's input.
        std::ofstream out(path);
        for (const std::string& r : requests)
            out << r << "\n";
    }
    // -S keeps Python from importing its site module at start-up.
    const std::string cmd = std::string("python3 -S ") + RFC2198_CODEC + " < " + path;
    std::vector<std::string> answers;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::string line;
        // An int, because a char could not tell EOF from a byte of 0xFF.
        int c;
        while ((c = std::fgetc(p)) != EOF) {
            // A line counts only once its newline has come. An unfinished last line is dropped,
            // and the count check at the end then reports it.
            if (c == '\n') {
                answers.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        // pclose waits for the command to end and returns its exit status, so a codec that stops
        // with an error fails here even if it printed answers.
        EXPECT_EQ(pclose(p), 0);
    }
    close(fd);
    std::remove(path);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. Callers
    // must therefore check the number of answers before indexing them.
    EXPECT_EQ(answers.size(), requests.size()) << "is python3 installed?";
    return answers;
}

// One test case: a primary block and at most one redundant block. With redPt at -1 the helpers
// below ignore offset and red.
struct Blocks
{
    int primaryPt;
    std::vector<BYTE> primary;
    int redPt;  // -1: no redundant block
    int offset;
    std::vector<BYTE> red;
};

// Entry 0 of the record is the primary block, entry 1 the redundant one. Without a redundant block
// entry 1 stays as the record's constructor left it. The copies check no bounds, so blocks must
// fit the record's fixed arrays.
TrvAERedStruct ToStruct(const Blocks& b)
{
    TrvAERedStruct r;
    r.fragmentationPlType[0] = static_cast<uint8_t>(b.primaryPt);
    r.fragmentationDataLength[0] = static_cast<uint16_t>(b.primary.size());
    std::copy(b.primary.begin(), b.primary.end(), r.fragmentatonData[0]);
    if (b.redPt >= 0) {
        r.fragmentationPlType[1] = static_cast<uint8_t>(b.redPt);
        r.fragmentationTimeDiff[1] = static_cast<uint16_t>(b.offset);
        r.fragmentationDataLength[1] = static_cast<uint16_t>(b.red.size());
        std::copy(b.red.begin(), b.red.end(), r.fragmentatonData[1]);
    }
    return r;
}

// Returns the payload alone: the builder's buffer has 12 bytes in front of it, and dwLen counts
// them too. The buffer belongs to the caller and is freed here. If the build is refused, the
// expectation fails and the result is empty.
std::vector<BYTE> Build(const Blocks& b)
{
    BYTE* pOut = nullptr;
    DWORD dwLen = 0;
    EXPECT_EQ(BuildRedStream(ToStruct(b), FALSE, pOut, dwLen), 0);
    std::vector<BYTE> payload;
    if (pOut && dwLen >= 12)
        payload.assign(pOut + 12, pOut + dwLen);
    delete[] pOut;
    return payload;
}

// The same seed gives the same bytes on each call, which lets cases be rebuilt instead of stored.
std::vector<BYTE> Bytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<BYTE> v(n);
    for (BYTE& b : v)
        b = static_cast<BYTE>(rng());
    return v;
}

// Called afresh by Answers and by the tests, which match cases and answers by index, so each call
// must give the same list. The third fixed case sits at the ends of the header fields: 16383 is
// the largest 14-bit offset, 1023 the largest 10-bit length.
std::vector<Blocks> Cases()
{
    std::vector<Blocks> cases = {
        {101, Bytes(60, 1), 101, 960, Bytes(40, 2)},
        {0, Bytes(160, 3), -1, 0, {}},
        {102, Bytes(1000, 4), 102, 16383, Bytes(1023, 5)},
        {103, Bytes(1, 6), -1, 0, {}},
    };
    std::mt19937 rng(2198);
    for (int i = 0; i < 40; ++i) {
        // About three cases in four get a redundant block. Its length is 1 to 1023, never 0, and
        // the primary block has 1 to 900 bytes.
        const bool red = rng() % 4 != 0;
        cases.push_back({static_cast<int>(rng() % 128), Bytes(1 + rng() % 900, rng()),
                         red ? static_cast<int>(rng() % 128) : -1, red ? static_cast<int>(rng() % 16384) : 0, red ? Bytes(1 + rng() % 1023, rng()) : std::vector<BYTE>()});
    }
    return cases;
}

// The primary block comes first in a request, although it comes last in the payload and in the
// decode answer that Expected spells out.
std::string EncodeRequest(const Blocks& b)
{
    std::string r = "encode " + std::to_string(b.primaryPt) + " " + Hex(b.primary.data(), b.primary.size());
    if (b.redPt >= 0)
        r += " " + std::to_string(b.redPt) + " " + std::to_string(b.offset) + " " + Hex(b.red.data(), b.red.size());
    return r;
}

// A second redundant header: valid RFC 2198, beyond what the engine takes.
const char kTwoRedundantBlocks[] = "encode 101 aabbcc 101 1920 0102 101 960 0304";

// The codec's answers for every case, from one run of the interpreter:
// decodes of our payloads, then its encodings, then kTwoRedundantBlocks.
struct CodecAnswers
{
    // Entry i of both vectors belongs to entry i of Cases(). This one holds text in the form
    // Expected builds, the next one payloads in hex.
    std::vector<std::string> decoded;
    std::vector<std::string> encoded;
    std::string twoRedundant;
};

const CodecAnswers& Answers()
{
    // A function-local static: the first test to ask pays for the codec run, and the others share
    // its result.
    static const CodecAnswers s_answers = [] {
        const std::vector<Blocks> cases = Cases();
        std::vector<std::string> requests;
        for (const Blocks& b : cases) {
            const std::vector<BYTE> payload = Build(b);
            requests.push_back("decode " + Hex(payload.data(), payload.size()));
        }
        for (const Blocks& b : cases)
            requests.push_back(EncodeRequest(b));
        requests.push_back(kTwoRedundantBlocks);
        const std::vector<std::string> all = RunCodec(requests);
        CodecAnswers a;
        // With answers missing, the slices below would run past the end. The fields stay empty
        // instead, and the size checks in the tests stop them. For the 44 cases there are 89
        // requests: 0 to 43 decode, 44 to 87 encode, and 88 is the extra one.
        if (all.size() == requests.size()) {
            a.decoded.assign(all.begin(), all.begin() + cases.size());
            a.encoded.assign(all.begin() + cases.size(), all.begin() + 2 * cases.size());
            a.twoRedundant = all.back();
        }
        return a;
    }();
    return s_answers;
}

// The number of redundant blocks, then the blocks in payload order, the primary one last. The
// first case reads "ok 1 101 960 <hex> 101 <hex>".
std::string Expected(const Blocks& b)
{
    std::ostringstream s;
    s << "ok " << (b.redPt >= 0 ? 1 : 0);
    if (b.redPt >= 0)
        s << " " << b.redPt << " " << b.offset << " " << Hex(b.red.data(), b.red.size());
    s << " " << b.primaryPt << " " << Hex(b.primary.data(), b.primary.size());
    return s.str();
}

}  // namespace

TEST(TrvAeRedStream, OurPayloadsDecodeWithTheIndependentCodec)
{
    const std::vector<Blocks> cases = Cases();
    const std::vector<std::string>& answers = Answers().decoded;
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(answers[i], Expected(cases[i])) << "case " << i;

    // The header of a 40-byte block 960 units back, byte for byte.
    const std::vector<BYTE> first = Build(cases[0]);
    ASSERT_GE(first.size(), 5u);
    // The top bit says that another block header follows; the low seven bits are the payload type.
    EXPECT_EQ(first[0], 0x80 | 101);
    // The next three bytes hold 14 bits of offset and 10 bits of length: 960 << 10 | 40 is
    // 0x0F0028.
    EXPECT_EQ(first[1], 0x0F);
    EXPECT_EQ(first[2], 0x00);
    EXPECT_EQ(first[3], 0x28);
    // The last header is this single byte with its top bit clear; block data starts right after
    // it.
    EXPECT_EQ(first[4], 101);
}

TEST(TrvAeRedStream, IndependentPayloadsParseAndRoundTrip)
{
    const std::vector<Blocks> cases = Cases();
    const std::vector<std::string>& answers = Answers().encoded;
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const Blocks& b = cases[i];
        const std::vector<BYTE> payload = Unhex(answers[i]);
        // Both encoders must agree byte for byte, before the parser is tried on the same payload.
        EXPECT_EQ(payload, Build(b));
        TrvAERedStruct got;
        ASSERT_EQ(PharseRedStreaming(payload.data(), static_cast<int>(payload.size()), &got), 0);
        EXPECT_EQ(got.fragmentationPlType[0], b.primaryPt);
        EXPECT_TRUE(got.fragmentationBePrimary[0]);
        EXPECT_EQ(got.fragmentationTimeDiff[0], 0);
        EXPECT_EQ(Hex(got.fragmentatonData[0], got.fragmentationDataLength[0]), Hex(b.primary.data(), b.primary.size()));
        if (b.redPt >= 0) {
            EXPECT_EQ(got.fragmentationPlType[1], b.redPt);
            EXPECT_EQ(got.fragmentationTimeDiff[1], b.offset);
            EXPECT_FALSE(got.fragmentationBePrimary[1]);
            EXPECT_EQ(Hex(got.fragmentatonData[1], got.fragmentationDataLength[1]), Hex(b.red.data(), b.red.size()));
        } else {
            EXPECT_EQ(got.fragmentationDataLength[1], 0);
            // 255 does not fit the seven-bit type field, so it cannot be mistaken for a type read
            // from a payload.
            EXPECT_EQ(got.fragmentationPlType[1], 255);
        }
    }
}

// A refused payload leaves in the record what was read before the refusal:
// the redundant type before a second header, the redundant block before an
// empty primary one; both lengths are 0 after the other refusals. Offsets
// are left as the caller had them.
TEST(TrvAeRedStream, RefusalsLeaveWhatWasReadBeforeThem)
{
    const std::vector<BYTE> twoRed = Unhex(Answers().twoRedundant);
    // Two 4-byte redundant headers, one primary header byte, then 2 + 2 + 3 bytes of data. This
    // also stops the test when the codec gave no answer.
    ASSERT_EQ(twoRed.size(), 16u);
    ASSERT_TRUE(twoRed[0] & 0x80);
    const int twoRedType = twoRed[0] & 0x7F;

    TrvAERedStruct r;
    struct Case
    {
        const char* name;
        std::vector<BYTE> payload;
        // The record expected after the refusal. An offset1 of 160 is the value set beforehand;
        // the others were read from the payload. In the fourth row 0x000402 is 1 << 10 | 2: offset
        // 1, length 2. In the last row one of the 1026 bytes is the header, which leaves 1025 of
        // data.
        int len0, len1, pt0, pt1, offset1;
    } const kCases[] = {
        {"second redundant header", twoRed, 0, 0, 255, twoRedType, 160},
        {"redundant header cut short", {0x8F, 0x00, 0x28}, 0, 0, 255, 255, 160},
        {"redundant block past the payload", {0xE5, 0x0F, 0x00, 0x28, 0x65, 1, 2, 3}, 0, 0, 101, 101, 960},
        {"empty primary behind a redundant block", {0xE5, 0x00, 0x04, 0x02, 0x65, 1, 2}, 0, 2, 101, 101, 1},
        {"single block over 1024 bytes", std::vector<BYTE>(1026, 0x65), 0, 0, 101, 255, 160},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case with types, lengths and an offset of its own, so that fields the
        // parser resets can be told from those it leaves alone.
        r = ToStruct({9, Bytes(50, 1), 9, 160, Bytes(20, 2)});
        EXPECT_EQ(PharseRedStreaming(c.payload.data(), static_cast<int>(c.payload.size()), &r),
                  TRVAE_ERROR_RED_PAYLOAD);
        EXPECT_EQ(r.fragmentationDataLength[0], c.len0);
        EXPECT_EQ(r.fragmentationDataLength[1], c.len1);
        EXPECT_EQ(r.fragmentationPlType[0], c.pt0);
        EXPECT_EQ(r.fragmentationPlType[1], c.pt1);
        EXPECT_EQ(r.fragmentationTimeDiff[1], c.offset1);
        if (c.len1) {
            EXPECT_FALSE(r.fragmentationBePrimary[1]);
            // The data starts at byte 5, after the 4-byte redundant header and the single primary
            // header byte.
            EXPECT_EQ(0, std::memcmp(r.fragmentatonData[1], &c.payload[5], static_cast<size_t>(c.len1)));
        }
    }

    // A lone header byte without data is accepted as an empty primary block, unlike an empty
    // primary block behind a redundant one.
    const BYTE kOne[] = {0x65};
    ASSERT_EQ(PharseRedStreaming(kOne, 1, &r), 0);
    EXPECT_EQ(r.fragmentationPlType[0], 101);
    EXPECT_EQ(r.fragmentationDataLength[0], 0);
    EXPECT_TRUE(r.fragmentationBePrimary[0]);
    EXPECT_EQ(r.fragmentationPlType[1], 255);

    EXPECT_EQ(PharseRedStreaming(nullptr, 4, &r), TRVAE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(PharseRedStreaming(kOne, 0, &r), TRVAE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(PharseRedStreaming(kOne, 1, nullptr), TRVAE_ERROR_OUT_OF_RANGE);
}

TEST(TrvAeRedStream, BuildRefusesBlocksThatDoNotFit)
{
    BYTE* pOut = new BYTE[4];
    // Starts non-zero, as pOut starts non-null, so that the checks after the refusal show both
    // being reset.
    DWORD dwLen = 99;
    TrvAERedStruct r;
    r.fragmentationDataLength[0] = 1024;
    r.fragmentationDataLength[1] = 1024;
    EXPECT_EQ(BuildRedStream(r, FALSE, pOut, dwLen), TRVAE_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(pOut, nullptr);
    EXPECT_EQ(dwLen, 0u);

    r.fragmentationDataLength[0] = 10;
    r.fragmentationDataLength[1] = 1025;
    EXPECT_EQ(BuildRedStream(r, FALSE, pOut, dwLen), TRVAE_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(pOut, nullptr);

    // The length field has 10 bits: a 1024-byte redundant block cannot be written.
    r.fragmentationDataLength[0] = 100;
    r.fragmentationDataLength[1] = 1024;
    EXPECT_EQ(BuildRedStream(r, FALSE, pOut, dwLen), TRVAE_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(pOut, nullptr);
    EXPECT_EQ(dwLen, 0u);

    // The largest pair that fits: 2047 bytes of blocks.
    r.fragmentationDataLength[0] = 1024;
    r.fragmentationDataLength[1] = 1023;
    r.fragmentationTimeDiff[1] = 16384 + 5;
    ASSERT_EQ(BuildRedStream(r, FALSE, pOut, dwLen), 0);
    // The parts are the 12 leading bytes, the redundant header, the primary header and the data.
    // The 24 bits after the first header byte hold offset and length, so shifting out the 10
    // length bits leaves the offset.
    EXPECT_EQ(dwLen, 12u + 4 + 1 + 2047);
    // 14 bits of offset: 16389 keeps 5.
    EXPECT_EQ(BufferToUWord24(pOut + 13) >> 10, 5u);
    delete[] pOut;
}

TEST(TrvAeRedStream, RedundantBlocksAtTheLengthFieldsEndsComeBack)
{
    for (uint16_t redLen : {uint16_t(1), uint16_t(1023)}) {
        SCOPED_TRACE(redLen);
        TrvAERedStruct r;
        r.fragmentationPlType[0] = 111;
        r.fragmentationDataLength[0] = 100;
        r.fragmentationPlType[1] = 96;
        r.fragmentationDataLength[1] = redLen;
        r.fragmentationTimeDiff[1] = 960;
        for (int i = 0; i < TRVAE_RED_BLOCK_SIZE; ++i) {
            // The two patterns start at 1 and 5 and advance by different steps, so swapped or
            // shifted blocks do not compare equal.
            r.fragmentatonData[0][i] = static_cast<BYTE>(i * 7 + 1);
            r.fragmentatonData[1][i] = static_cast<BYTE>(i * 13 + 5);
        }
        BYTE* pOut = nullptr;
        DWORD dwLen = 0;
        ASSERT_EQ(BuildRedStream(r, FALSE, pOut, dwLen), 0);
        TrvAERedStruct back;
        ASSERT_EQ(PharseRedStreaming(pOut + 12, static_cast<int>(dwLen) - 12, &back), 0);
        // Freed before the comparisons, so they depend on what the parser copied into the record.
        delete[] pOut;
        EXPECT_EQ(back.fragmentationPlType[0], 111);
        EXPECT_EQ(back.fragmentationPlType[1], 96);
        EXPECT_EQ(back.fragmentationTimeDiff[1], 960);
        ASSERT_EQ(back.fragmentationDataLength[0], 100);
        ASSERT_EQ(back.fragmentationDataLength[1], redLen);
        EXPECT_EQ(0, std::memcmp(back.fragmentatonData[0], r.fragmentatonData[0], 100));
        EXPECT_EQ(0, std::memcmp(back.fragmentatonData[1], r.fragmentatonData[1], redLen));
    }
}

TEST(TrvAeRedStream, WordHelpers)
{
    unsigned char b[4] = {};
    // Only the low 24 bits are written, highest byte first: 0x34, 0x56, 0x78. The leading 0x12 is
    // dropped, which is why reading back gives 0x345678.
    AssignUWord24ToBuffer(b, 0x12345678u);
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(b[2], 0x78);
    EXPECT_EQ(BufferToUWord24(b), 0x345678u);
    AssignUWord32ToBuffer(b, 0xA1B2C3D4u);
    EXPECT_EQ(BufferToUWord32(b), 0xA1B2C3D4u);
    AssignUWord16ToBuffer(b, 0xBEEF);
    EXPECT_EQ(BufferToUWord16(b), 0xBEEF);
}
