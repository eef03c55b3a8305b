// G.711: the conversion functions at their edges, every code decoded as
// Python's audioop and ffmpeg decode it (through the adapter), the encoders
// against audioop over all 65536 samples, and the code conversion tables
// against spandsp's.
#include "audio/codecs/G711.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "audio/aqe/tests/AqeTestTools.h"
#include "audio/codecs/TrvAeCodecG711.h"
#include "audio/codecs/tests/CodecTestTools.h"

using namespace codectest;

namespace {

// Python's audioop, run once: both laws' decoding of every code, then both
// laws' encoding of every 16-bit sample.
struct Audioop
{
    // The decoded tables hold 512 bytes, one 16-bit sample per code; the encoded ones hold 65536
    // codes, with sample s at index s + 32768.
    Bytes ulawDecoded, alawDecoded, ulawEncoded, alawEncoded;
};

// The interpreter runs on the first call, and later calls share its tables. If it fails or its
// output has the wrong size, the tables stay empty and the tests that compare with them fail.
const Audioop& AudioopTables()
{
    static const Audioop tables = [] {
        const std::string command =
            PythonCommand() +
            " -W ignore -c \"import audioop, sys, array; codes = bytes(range(256)); "
            "samples = array.array('h', range(-32768, 32768)).tobytes(); "
            "sys.stdout.buffer.write(audioop.ulaw2lin(codes, 2) + audioop.alaw2lin(codes, 2) + "
            "audioop.lin2ulaw(samples, 2) + audioop.lin2alaw(samples, 2))\"";
        std::string out;
        EXPECT_EQ(0, aqetest::RunCommand(command, &out)) << command;
        Audioop t;
        // Two decodings of 512 bytes and two encodings of 65536 make 132096 bytes.
        if (out.size() == 2 * 512 + 2 * 65536) {
            const Bytes all(out.begin(), out.end());
            // The cuts follow the order in which the command joins its four results.
            t.ulawDecoded.assign(all.begin(), all.begin() + 512);
            t.alawDecoded.assign(all.begin() + 512, all.begin() + 1024);
            t.ulawEncoded.assign(all.begin() + 1024, all.begin() + 1024 + 65536);
            t.alawEncoded.assign(all.begin() + 1024 + 65536, all.end());
        }
        return t;
    }();
    return tables;
}

}  // namespace

TEST(G711, EdgeValues)
{
    EXPECT_EQ(0xFF, linear2ulaw(0));
    EXPECT_EQ(0, ulaw2linear(0xFF));
    // A-law has no level at zero: 0 takes the smallest positive step, which decodes to 8, whereas
    // u-law gives 0 back exactly.
    EXPECT_EQ(0xD5, linear2alaw(0));
    EXPECT_EQ(8, alaw2linear(0xD5));
    EXPECT_EQ(0x80, linear2ulaw(32767));
    EXPECT_EQ(0xAA, linear2alaw(32767));
    // The extremes of the two signs differ in the top bit alone, 0xAA against 0x2A, as for u-law
    // with 0x80 and 0x00.
    EXPECT_EQ(0x2A, linear2alaw(-32768));
    EXPECT_EQ(0x00, linear2ulaw(-32768));
    EXPECT_EQ(0xD5, ulaw2alaw(0xFF));
    // The smallest negative samples code as the smallest negative step, not
    // as -248.
    for (int s = -8; s <= -1; s++)
        EXPECT_EQ(-8, alaw2linear(linear2alaw(s))) << s;

    // search is expected to return the first index whose entry is not below the value, so an equal
    // entry counts. A value beyond the last entry gives the table's size, 3.
    const short table[] = {1, 5, 9};
    EXPECT_EQ(0, search(-4, table, 3));
    EXPECT_EQ(1, search(5, table, 3));
    EXPECT_EQ(3, search(10, table, 3));
}

TEST(G711, EveryCodeDecodesAsAudioopAndFfmpeg)
{
    ASSERT_TRUE(aqetest::HaveTool("ffmpeg")) << "ffmpeg is missing";
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    Bytes codes(256);
    for (int i = 0; i < 256; i++)
        codes[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(WriteFile(dir.File("codes.raw"), codes));

    // The audioop member is a reference; it stays valid because the tables are static.
    struct Case {
        const char* name;
        TRVAE_G711_TYPE law;
        const Bytes& audioop;
        const char* ffmpegFormat;
    } const kCases[] = {
        {"u-law", TRVAE_G711_TYPE_U_LAW, AudioopTables().ulawDecoded, "mulaw"},
        {"A-law", TRVAE_G711_TYPE_A_LAW, AudioopTables().alawDecoded, "alaw"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // 256 codes in one payload: longer than the largest frame, decoded whole.
        CTrvAeCodecG711 codec(c.law);
        // Decoding at 8000 Hz, the rate of G.711 itself, keeps one sample per code, so the output
        // can be compared directly.
        ASSERT_EQ(0, codec.InitializeDecode(DecodePara(8000)));
        Decoded ours = Decode(&codec, codes);
        ASSERT_EQ(0, ours.result);
        ASSERT_EQ(256u, ours.pcm.size());

        // An empty table from a failed interpreter run differs from the 256 samples and fails
        // here.
        EXPECT_EQ(ToSamples(c.audioop), ours.pcm);

        std::string out;
        const std::string command = std::string("ffmpeg -v error -f ") + c.ffmpegFormat + " -ar 8000 -ac 1 -i '" +
                                    dir.File("codes.raw") + "' -f s16le -";
        // Raw output without a header, so its bytes are the samples themselves.
        ASSERT_EQ(0, aqetest::RunCommand(command, &out)) << command;
        EXPECT_EQ(ToSamples(Bytes(out.begin(), out.end())), ours.pcm);
    }
}

TEST(G711, EncodersAgreeWithAudioopBeyondNegativeRounding)
{
    const Bytes& ulaw = AudioopTables().ulawEncoded;
    const Bytes& alaw = AudioopTables().alawEncoded;
    ASSERT_EQ(65536u, ulaw.size());
    ASSERT_EQ(65536u, alaw.size());
    // audioop drops the low bits before it adds the bias; where that rounds a
    // negative sample to the neighbouring step, the two codes are adjacent.
    int differing = 0;
    // A pair of equal codes passes at once. Differing codes are decoded, and their levels must
    // enclose or touch the sample within one step: for levels -8 and -24 the step is 16, and a
    // sample of -16 lies 8 from both.
    for (int s = -32768; s <= 32767; s++) {
        // Sample -32768 is at index 0 and sample 0 at index 32768.
        const size_t i = static_cast<size_t>(s + 32768);
        const int ours[2] = {linear2ulaw(s), linear2alaw(s)};
        const int theirs[2] = {ulaw[i], alaw[i]};
        for (int law = 0; law < 2; law++) {
            if (ours[law] == theirs[law])
                continue;
            differing++;
            // Samples from zero upwards must agree exactly.
            EXPECT_LT(s, 0) << "law " << law;
            const int a = law ? alaw2linear(static_cast<unsigned char>(ours[law])) : ulaw2linear(static_cast<unsigned char>(ours[law]));
            const int b = law ? alaw2linear(static_cast<unsigned char>(theirs[law]))
                              : ulaw2linear(static_cast<unsigned char>(theirs[law]));
            // Neighbouring levels, both no further from s than one step.
            EXPECT_LE(std::abs(a - s), std::abs(a - b)) << s;
            EXPECT_LE(std::abs(b - s), std::abs(a - b)) << s;
        }
    }
    // Caps the tolerated differences over both laws, out of 131072 comparisons.
    EXPECT_LT(differing, 1500);
}

TEST(G711, CodeConversionsMatchSpandsp)
{
    std::string out;
    // The harness writes two bytes per code, hence the 512 checked next.
    ASSERT_EQ(0, aqetest::RunCommand(SPANDSP_G711_HARNESS, &out));
    ASSERT_EQ(512u, out.size());
    for (int code = 0; code < 256; code++) {
        // Even bytes are A-law to u-law and odd ones the reverse: code 3 is checked against bytes
        // 6 and 7.
        EXPECT_EQ(static_cast<uint8_t>(out[2 * code]), alaw2ulaw(static_cast<unsigned char>(code))) << code;
        EXPECT_EQ(static_cast<uint8_t>(out[2 * code + 1]), ulaw2alaw(static_cast<unsigned char>(code))) << code;
    }
}

TEST(G711, AdapterEncodesLikeTheFunctions)
{
    for (TRVAE_G711_TYPE law : {TRVAE_G711_TYPE_U_LAW, TRVAE_G711_TYPE_A_LAW}) {
        CTrvAeCodecG711 codec(law);
        ASSERT_EQ(0, codec.InitializeEncode(EncodePara(8000, 20)));
        // The ramp runs from -30000 to 29943, so it covers both signs without wrapping.
        const std::vector<int16_t> pcm = Ramp(160, -30000, 377);
        // 160 samples at 8000 Hz need no resampling and give one byte each.
        Encoded e = Encode(&codec, pcm, 240);
        ASSERT_EQ(0, e.result);
        ASSERT_EQ(160u, e.payload.size());
        for (size_t i = 0; i < pcm.size(); i++)
            EXPECT_EQ(law == TRVAE_G711_TYPE_U_LAW ? linear2ulaw(pcm[i]) : linear2alaw(pcm[i]), e.payload[i]);
    }
}
