// The arithmetic coder, the colour tree and the run code: the published byte
// vectors, and 10^4 random operation sequences against a Python model
// (dlc_coder_model.py, numpy float32) that must give the same bytes.
#include "appshare/protocol/dlc/ColorTreeCompressor.h"
#include "appshare/protocol/dlc/LosslessCompressor.h"
#include "appshare/protocol/dlc/MQCoder.h"
#include "appshare/protocol/dlc/RunLengthCompressor.h"
#include "testing/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace appshare {
namespace {

// Checks the coder in both directions: bits, colours or run codes go into a CMQCoder, Finish
// closes it and takes the bytes, and most tests compare them with fixed bytes, a second coder or
// the model's. Several tests then decode. That takes a fixed order: StartDecompress, read four
// bytes, SetBase, then the same calls with the same parameters as the encoder made. The colour
// tree and run compressors hold no coder of their own here; they work through the one in their
// CLosslessCompressor, so tests that mix them share one stream.
std::vector<uint8_t> Finish(CMQCoder& coder)
{
    // EXPECT, not ASSERT: gtest's fatal assertions need a function returning void, and this one
    // returns the bytes.
    EXPECT_EQ(coder.FinishCompress(), 1);
    // The length is read before the hand-over, which gives the array to the caller; from then on
    // it has to be freed with delete[].
    std::vector<uint8_t> out(coder.Buffer().GetDataLength());
    uint8_t* p = coder.Buffer().HandOverBuffer();
    std::copy(p, p + out.size(), out.begin());
    delete[] p;
    return out;
}

TEST(MQCoder, PublishedVectors)
{
    // The last eight bytes are two big-endian registers, base and then range. With nothing coded
    // they are 0 and 0x40000000. Coding a 1 adds 0x1D5818DD to the base and leaves the rest as the
    // range: 0x40000000 - 0x1D5818DD = 0x22A7E723. Coding a 0 keeps the base and makes 0x1D5818DD
    // the range.
    struct Case {
        const char* name;
        std::vector<uint32_t> bits;
        std::vector<uint8_t> bytes;
        // The context's state after the bits: from 0, a 1 leads to 2 and a 0 to 1.
        uint32_t state;
    } const kCases[] = {
        {"nothing coded", {}, {0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}, 0},
        // MPS in state 0: the LPS size ExponentTable[55] = 0x1D5818DD is added.
        {"one 1", {1}, {0x1D, 0x58, 0x18, 0xDD, 0x22, 0xA7, 0xE7, 0x23}, 2},
        {"one 0", {0}, {0x00, 0x00, 0x00, 0x00, 0x1D, 0x58, 0x18, 0xDD}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CMQCoder coder;
        ASSERT_EQ(coder.StartCompress(16), 1);
        TPriorityTableIndex ctx;
        for (uint32_t b : c.bits)
            ASSERT_EQ(coder.CompressOneBit(&ctx, b, 0), 1);
        EXPECT_EQ(ctx.priorityTableIndex, c.state);
        EXPECT_EQ(Finish(coder), c.bytes);
    }
}

TEST(MQCoder, Tables)
{
    // The nonzero entries checked here fit 2^(22 + i/8), so eight steps double the size. Entry 64
    // is 2^30, the range a coder starts with, and entry 55 is 2^28.875 = 492312797 = 0x1D5818DD.
    EXPECT_EQ(ExponentTable[0], 1u << 22);
    EXPECT_EQ(ExponentTable[64], 1u << 30);
    EXPECT_EQ(ExponentTable[65], 0u);
    EXPECT_EQ(ExponentTable[55], 0x1D5818DDu);
    EXPECT_EQ(ExponentTable[kExponentMin], 0u);
    // The most skewed states keep on an MPS; an LPS from 85 leads to 65.
    EXPECT_EQ(PriorityTable[85].nextIndex_MPS, 85);
    EXPECT_EQ(PriorityTable[85].nextIndex_LPS, 65);
    // Counted in the table's steps of an eighth, -128 is a factor of 2^-16, and the -8 of state 45
    // below is one half.
    EXPECT_EQ(PriorityTable[85].exponent_probability, -128);
    EXPECT_EQ(PriorityTable[125].nextIndex_MPS, 125);
    EXPECT_EQ(PriorityTable[45].Is_1_MPS, 0);
    EXPECT_EQ(PriorityTable[45].exponent_probability, -8);
}

TEST(MQCoder, StateLadder)
{
    CMQCoder coder;
    ASSERT_EQ(coder.StartCompress(16), 1);
    // In state 85 the likely bit is 1: coding a 1 stays there, and one 0 drops the context to 65.
    // This takes the table's two transitions through the coder itself.
    TPriorityTableIndex ctx{85};
    ASSERT_EQ(coder.CompressOneBit(&ctx, 1, 0), 1);
    EXPECT_EQ(ctx.priorityTableIndex, 85u);
    ASSERT_EQ(coder.CompressOneBit(&ctx, 0, 0), 1);
    EXPECT_EQ(ctx.priorityTableIndex, 65u);
}

// Found by a search over the Python model: a carry arrives while three 0xFF
// bytes wait behind the pending byte 0xBF.
TEST(MQCoder, CarryThroughThreeFF)
{
    struct Step {
        uint32_t bit;
        // Both are in eighths of a power of two. The pairs are fixed: -8 goes with -11, -20 with
        // -4 and -127 with -2, so adjust nears zero as e gets smaller.
        int32_t e, adjust;
    } const kSteps[] = {
        {1, -20, -4}, {1, -10, -9}, {1, -40, -2}, {1, -10, -9}, {1, -16, -5}, {1, -8, -11},  {1, -8, -11},
        {1, -8, -11}, {1, -12, -7}, {1, -127, -2}, {1, -20, -4}, {1, -90, -2}, {1, -20, -4}, {1, -40, -2},
        {1, -16, -5}, {1, -90, -2}, {1, -60, -2}, {1, -30, -2}, {1, -127, -2}, {1, -40, -2}, {1, -60, -2},
        {1, -90, -2}, {1, -30, -2}, {1, -127, -2}, {1, -127, -2}, {1, -40, -2}, {1, -90, -2}, {1, -127, -2},
        {1, -40, -2}, {1, -40, -2}, {1, -127, -2}, {1, -60, -2}, {1, -127, -2}, {1, -90, -2}, {1, -30, -2},
        {1, -60, -2}, {1, -127, -2}, {1, -60, -2}, {1, -30, -2}, {1, -90, -2}, {1, -127, -2}, {1, -40, -2},
        {0, -90, -2}, {0, -9, -9},  {1, -10, -9}, {0, -20, -4}, {1, -8, -11}, {1, -20, -4}, {0, -30, -2},
        {1, -9, -9},  {1, -20, -4}, {0, -20, -4}, {1, -20, -4}, {1, -30, -2}, {1, -9, -9},  {0, -9, -9},
        {0, -40, -2}, {1, -40, -2}, {1, -8, -11}, {1, -9, -9},  {1, -9, -9},
    };
    // 3F, then the carried C0 00 00 and the pending 00, then the registers.
    const std::vector<uint8_t> kBytes = {0x3F, 0xC0, 0x00, 0x00, 0x00, 0x06, 0x8F,
                                         0x76, 0x41, 0x0B, 0x4D, 0x60, 0xBF};
    CMQCoder coder;
    // The result is 13 bytes, so the 4 given here does not limit the output. The carry itself
    // turns BF FF FF FF into C0 00 00 00.
    ASSERT_EQ(coder.StartCompress(4), 1);
    for (const Step& s : kSteps)
        ASSERT_EQ(coder.CompressOneBit2(s.bit, s.e, s.adjust, 1), 1);
    std::vector<uint8_t> out = Finish(coder);
    EXPECT_EQ(out, kBytes);

    CMQCoder decoder;
    ASSERT_EQ(decoder.StartDecompress(out.data(), uint32_t(out.size())), 1);
    uint8_t base[4];
    // Read takes the wanted count in n and puts the count delivered back into it.
    uint32_t n = 4;
    ASSERT_EQ(decoder.Read(base, &n), 1);
    // The first byte is widened before the shift; as a promoted int, a value of 0x80 or more
    // shifted by 24 would not fit. The base has to be set before the first bit is decoded.
    decoder.SetBase(uint32_t(base[0]) << 24 | base[1] << 16 | base[2] << 8 | base[3]);
    for (const Step& s : kSteps) {
        // 2 is neither bit, so a decoder that reports success without storing a result fails the
        // comparison.
        uint32_t bit = 2;
        ASSERT_EQ(decoder.DecompressOneBit2(&bit, s.e, s.adjust, 1), 1);
        EXPECT_EQ(bit, s.bit);
    }
    EXPECT_EQ(decoder.FinishDecompress(), 1);
}

TEST(MQCoder, BufferReadsWhatRemains)
{
    const uint8_t kBytes[] = {1, 2, 3};
    CCoderBuffer buffer;
    buffer.AssignBuffer(kBytes, sizeof kBytes);
    uint8_t out[8] = {};
    uint32_t n = 8;
    EXPECT_EQ(buffer.Read(out, &n), 1);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(out[2], 3);
    // Writing to a view takes an own array.
    EXPECT_EQ(buffer.Write(kBytes, 2), 1);
    // 2 and not 5: the three bytes of the former view do not count towards the new array.
    EXPECT_EQ(buffer.GetDataLength(), 2u);
    // A view is the caller's: it is never written into, even with room, nor
    // handed over to be freed.
    uint8_t caller[4] = {9, 9, 9, 9};
    CCoderBuffer view;
    view.AssignBuffer(caller, sizeof caller);
    EXPECT_EQ(view.HandOverBuffer(), nullptr);
    // Assigned anew, so that the write below starts from a view whatever the hand-over left
    // behind.
    view.AssignBuffer(caller, sizeof caller);
    EXPECT_EQ(view.Write(kBytes, 2), 1);
    EXPECT_EQ(std::vector<uint8_t>(caller, caller + 4), std::vector<uint8_t>(4, 9));
    // After the write the buffer has an array of its own, so this hand-over does pass ownership,
    // and the unique_ptr frees it with delete[].
    std::unique_ptr<uint8_t[]> own(view.HandOverBuffer());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own[1], 2);
}

// The decoder stops for good at the end of its input instead of letting the
// exponent fall below the table.
TEST(MQCoder, DecoderStopsAtInputEnd)
{
    const uint8_t kBytes[] = {0, 0, 0, 0, 0, 0, 0, 0};
    CMQCoder decoder;
    ASSERT_EQ(decoder.StartDecompress(kBytes, sizeof kBytes), 1);
    uint32_t n = 4;
    uint8_t base[4];
    decoder.Read(base, &n);
    decoder.SetBase(0);
    int ok = 1;
    uint32_t bit = 0;
    // The bound turns a decoder that never stops into a failed test instead of an endless loop.
    for (int i = 0; i < 10000 && ok; ++i)
        ok = decoder.DecompressOneBit2(&bit, -127, -2, 1);
    EXPECT_EQ(ok, 0);
    // A different, milder pair is refused as well, so the failure does not depend on the arguments
    // of the call that met the end.
    EXPECT_EQ(decoder.DecompressOneBit2(&bit, -8, -11, 1), 0);
    EXPECT_EQ(decoder.FinishDecompress(), 0);
    // Three bytes cannot even fill the four-byte base.
    EXPECT_EQ(decoder.StartDecompress(kBytes, 3), 0);
}

TEST(ColorTree, ExponentOfAFreshNode)
{
    CColorTreeNode node;
    EXPECT_EQ(node.GetExponentShift(), -8);
    // The adjust value for a shift of -8 is stored without its sign: 11 here, -11 in the calls to
    // the coder.
    EXPECT_EQ(Shift2AdjustTable[8], 11);
    EXPECT_EQ(node.m_bMPS_Bit1, 0);
    // A 0 followed by a 1 leaves 1 as the likely bit, though a fresh node starts with 0. A decoder
    // stays in step by making the same updates in the same order.
    node.AdjustWeight(0);
    node.AdjustWeight(1);
    EXPECT_EQ(node.m_bMPS_Bit1, 1);
    // 0.957603 is 2^(-1/16), halfway in the exponent between shifts of 0 and -1 eighths. The last
    // entry, -1, is a value no probability can fall below.
    EXPECT_FLOAT_EQ(Probability2ShiftTable[0], 0.957603276f);
    EXPECT_FLOAT_EQ(Probability2ShiftTable[127], -1.0f);
}

// Bits coded for a colour: the size of the code compared with and without
// the colour.
uint32_t CodedBytes(const std::vector<uint32_t>& table, const std::vector<uint32_t>& picture)
{
    // The tree codes into its owner's coder. The owner is declared first and so is destroyed after
    // the tree that points to it.
    CLosslessCompressor owner;
    CMQCoder& coder = owner.Coder();
    EXPECT_EQ(coder.StartCompress(16), 1);
    CColorTreeCompressor tree(&owner);
    tree.Initialize();
    // The total is set before any colour is coded, since the tree takes its table as complete once
    // that many different colours have gone in.
    tree.SetTotalColors(uint32_t(table.size()));
    for (uint32_t c : table)
        EXPECT_EQ(tree.CompressOneColor(c), 1);
    for (uint32_t c : picture)
        EXPECT_EQ(tree.CompressOneColor(c), 1);
    // The size includes the cost of the table and the closing registers, not just the picture.
    return uint32_t(Finish(coder).size());
}

TEST(ColorTree, KnownTableCostsOnlyBranchingLevels)
{
    CLosslessCompressor owner;
    CMQCoder& coder = owner.Coder();
    ASSERT_EQ(coder.StartCompress(16), 1);
    CColorTreeCompressor tree(&owner);
    tree.Initialize();
    tree.SetTotalColors(2);
    // The two colours differ in their lowest bit alone, so the tree branches at a single level.
    ASSERT_EQ(tree.CompressOneColor(0x123456), 1);
    EXPECT_EQ(tree.RootColors(), 1u);
    ASSERT_EQ(tree.CompressOneColor(0x123457), 1);
    EXPECT_EQ(tree.RootColors(), 2u);
    // A colour outside a complete table cannot be coded.
    EXPECT_EQ(tree.CompressOneColor(0x654321), 0);
    // 2000 colours of the table cost about one bit each (the last level).
    std::vector<uint32_t> picture(2000);
    // 7919 leaves 2 when divided by 3, so the condition holds when i is a multiple of 3: 667
    // pixels are 0x123457 and 1333 are 0x123456.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = 0x123456 | uint32_t(i * 7919 % 3 == 0);
    uint32_t bytes = CodedBytes({0x123456, 0x123457}, picture);
    // One bit a pixel is 250 bytes, and 40 more allow for the table, the adaptation and the end.
    // At odds of one to two a pixel carries about 0.92 bits, some 230 bytes, so falling under 125
    // would mean that pixels were lost.
    EXPECT_LT(bytes, 2000u / 8 + 40);
    EXPECT_GT(bytes, 2000u / 8 / 2);
}

TEST(RunLength, TruncatedBinaryCodeOfFive)
{
    // prevRun 5: k 3, t 3; n 0..4 are 00, 01, 10, 110, 111.
    EXPECT_EQ(CRunLengthCompressor::BitsOfRun(5), 3u);
    // The result is the smallest k with 2^k at least the run: 1 needs no bits, and 8193 just
    // passes 2^13, so it needs 14 like 16384.
    EXPECT_EQ(CRunLengthCompressor::BitsOfRun(1), 0u);
    EXPECT_EQ(CRunLengthCompressor::BitsOfRun(2), 1u);
    EXPECT_EQ(CRunLengthCompressor::BitsOfRun(16384), 14u);
    EXPECT_EQ(CRunLengthCompressor::BitsOfRun(8193), 14u);
    // t is 2^3 - 5 = 3. An n below 3 is sent as it is in two bits; the others are sent as n + 3 in
    // three bits, so 3 becomes 110 and 4 becomes 111.
    const char* kCodes[] = {"00", "01", "10", "110", "111"};
    for (uint32_t n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        // The code's bits, through a coder whose output shows them: each bit
        // alone against a reference coder fed with the expected bits.
        CLosslessCompressor owner;
        CMQCoder& a = owner.Coder();
        CMQCoder b;
        ASSERT_EQ(a.StartCompress(8), 1);
        ASSERT_EQ(b.StartCompress(8), 1);
        CRunLengthCompressor run(&owner);
        ASSERT_EQ(run.GolombEncoder(3, 5, n), 1);
        for (const char* p = kCodes[n]; *p; ++p)
            ASSERT_EQ(b.CompressOneBit2(*p == '1', -11, -8, 0), 1);
        EXPECT_EQ(Finish(a), Finish(b));
    }
    // And the run lengths to n: curRun 0..4 give n 0, 2, 4, 3, 1 (sent as
    // 00, 10, 111, 110, 01).
    const uint32_t kN[] = {0, 2, 4, 3, 1};
    // The run of 7s above is 5 long. The line below has its first 8 at curRun, so its run is
    // shorter and the length must be sent.
    uint32_t above[6] = {7, 7, 7, 7, 7, 9};
    for (uint32_t curRun = 0; curRun < 5; ++curRun) {
        SCOPED_TRACE(curRun);
        uint32_t line[6] = {7, 7, 7, 7, 7, 8};
        line[curRun] = 8;
        CLineReader lines;
        lines.Initialize(6);
        // The order matters: the line copied last is the current one, and the one before it
        // becomes the line above.
        lines.CopyOneLineImage(above);
        lines.CopyOneLineImage(line);
        CLosslessCompressor ownerA, ownerB;
        CMQCoder& a = ownerA.Coder();
        CMQCoder& b = ownerB.Coder();
        ASSERT_EQ(a.StartCompress(8), 1);
        ASSERT_EQ(b.StartCompress(8), 1);
        CRunLengthCompressor run(&ownerA), ref(&ownerB);
        uint32_t x = 0;
        EXPECT_EQ(run.PredictRunLength(&x, 6, &lines, 0), 0);
        EXPECT_EQ(x, curRun);
        TPriorityTableIndex ctx;
        // The expected stream starts with an adaptive 0 bit from a fresh context, which marks a
        // run unlike the one above; the code for n follows.
        ASSERT_EQ(b.CompressOneBit(&ctx, 0, 0), 1);
        ASSERT_EQ(ref.GolombEncoder(3, 5, kN[curRun]), 1);
        std::vector<uint8_t> bytes = Finish(a);
        EXPECT_EQ(bytes, Finish(b));

        CLosslessCompressor ownerD;
        CMQCoder& d = ownerD.Coder();
        ASSERT_EQ(d.StartDecompress(bytes.data(), uint32_t(bytes.size())), 1);
        uint8_t base[4];
        uint32_t n = 4;
        d.Read(base, &n);
        d.SetBase(uint32_t(base[0]) << 24 | base[1] << 16 | base[2] << 8 | base[3]);
        CRunLengthCompressor dec(&ownerD);
        // The call moves x on by the run, so it goes back to the start column first.
        x = 0;
        EXPECT_EQ(dec.DecodePredictRunLength(&x, 6, &lines, 0), 0);
        EXPECT_EQ(x, curRun);
    }
}

// One operation of the model's sequences.
struct Op {
    char kind;
    // Signed 64 bits hold both unsigned 32-bit colours and negative exponents. What a field means
    // depends on kind, as the switches in the model test show; fields not given stay 0.
    int64_t a, b, c, d;
};

struct Sequence {
    std::vector<Op> ops;
    std::vector<uint8_t> bytes;
};

// Each line is one sequence: operations separated by semicolons, then an equals sign and the
// expected bytes in hex. "A0 1;C5=1D58" would give two operations and the bytes 1D 58. A file that
// cannot be opened gives an empty list, which the caller's count check catches.
std::vector<Sequence> ReadSequences(const std::string& path)
{
    std::vector<Sequence> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        Sequence s;
        const char* p = line.c_str();
        while (*p && *p != '=') {
            Op o{};
            o.kind = *p++;
            int64_t* fields[] = {&o.a, &o.b, &o.c, &o.d};
            for (int64_t* f : fields) {
                char* end = nullptr;
                long long v = std::strtoll(p, &end, 10);
                // strtoll leaves end at p when no number follows, which ends an operation with
                // fewer than four fields.
                if (end == p)
                    break;
                *f = v;
                p = end;
            }
            s.ops.push_back(o);
            if (*p == ';')
                ++p;
        }
        if (*p == '=')
            ++p;
        for (; p[0] && p[1]; p += 2) {
            // Two digits are copied out and terminated, as strtoul would otherwise run on through
            // the rest of the line.
            char hex[3] = {p[0], p[1], 0};
            s.bytes.push_back(uint8_t(std::strtoul(hex, nullptr, 16)));
        }
        out.push_back(std::move(s));
    }
    return out;
}

TEST(MQCoder, AgreesWithPythonModel)
{
    const CTestTempFolder folder("dlc_model_");
    std::string path = folder.Path() + "/sequences.txt";
    std::string cmd = std::string("/usr/bin/python3 ") + DLC_TEST_SCRIPTS + "/dlc_coder_model.py --count 10000 --out " + path;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<Sequence> sequences = ReadSequences(path);
    std::remove(path.c_str());
    // Catches output that is missing or cut short, which would otherwise pass with fewer
    // comparisons.
    ASSERT_EQ(sequences.size(), 10000u);

    int failures = 0;
    // Stops after five differing sequences, so that one fault in the coder does not flood the log.
    for (size_t i = 0; i < sequences.size() && failures < 5; ++i) {
        const Sequence& s = sequences[i];
        SCOPED_TRACE(i);
        CLosslessCompressor owner;
        CMQCoder& coder = owner.Coder();
        ASSERT_EQ(coder.StartCompress(64), 1);
        CColorTreeCompressor tree(&owner);
        tree.Initialize();
        CRunLengthCompressor run(&owner);
        // An 'A' operation picks one of these by its first field, which must therefore be 0 to 3.
        // They start afresh with each sequence.
        TPriorityTableIndex contexts[4];
        for (const Op& o : s.ops) {
            switch (o.kind) {
            case 'A': ASSERT_EQ(coder.CompressOneBit(&contexts[o.a], uint32_t(o.b), 0), 1); break;
            case 'B': ASSERT_EQ(coder.CompressOneBit2(uint32_t(o.a), int32_t(o.b), int32_t(o.c), uint32_t(o.d)), 1); break;
            case 'T': tree.SetTotalColors(uint32_t(o.a)); break;
            case 'C': ASSERT_EQ(tree.CompressOneColor(uint32_t(o.a)), 1); break;
            case 'G': ASSERT_EQ(run.GolombEncoder(uint32_t(o.a), uint32_t(o.b), uint32_t(o.c)), 1); break;
            default: FAIL() << o.kind;
            }
        }
        std::vector<uint8_t> bytes = Finish(coder);
        if (bytes != s.bytes) {
            ++failures;
            ADD_FAILURE() << "sequence " << i << " codes differently";
            // Bytes that differ from the model's are not decoded, as errors from that would only
            // repeat the first.
            continue;
        }

        CLosslessCompressor decoderOwner;
        CMQCoder& decoder = decoderOwner.Coder();
        ASSERT_EQ(decoder.StartDecompress(bytes.data(), uint32_t(bytes.size())), 1);
        uint8_t base[4];
        uint32_t n = 4;
        decoder.Read(base, &n);
        decoder.SetBase(uint32_t(base[0]) << 24 | base[1] << 16 | base[2] << 8 | base[3]);
        CColorTreeCompressor dtree(&decoderOwner);
        dtree.Initialize();
        CRunLengthCompressor drun(&decoderOwner);
        TPriorityTableIndex dcontexts[4];
        // The decoder replays the same list. Contexts, exponents, k and the previous run come from
        // the operation, while the bit, colour or n has to come out of the bytes.
        for (const Op& o : s.ops) {
            uint32_t v = 0;
            // No default is needed: the encoding loop has already ended the test on an unknown
            // kind.
            switch (o.kind) {
            case 'A': ASSERT_EQ(decoder.DecompressOneBit(&dcontexts[o.a], &v, 0), 1); EXPECT_EQ(v, o.b); break;
            case 'B': ASSERT_EQ(decoder.DecompressOneBit2(&v, int32_t(o.b), int32_t(o.c), uint32_t(o.d)), 1); EXPECT_EQ(v, o.a); break;
            case 'T': dtree.SetTotalColors(uint32_t(o.a)); break;
            case 'C': ASSERT_EQ(dtree.DecompressOneColor(&v), 1); EXPECT_EQ(v, o.a); break;
            case 'G': ASSERT_EQ(drun.GolombDecoder(uint32_t(o.a), uint32_t(o.b), &v), 1); EXPECT_EQ(v, o.c); break;
            }
        }
        EXPECT_EQ(decoder.FinishDecompress(), 1);
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace appshare
