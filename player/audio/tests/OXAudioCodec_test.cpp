// The codec family: sizes, markers and results of each member; G.711 against
// sox, its decoding bounded by the caller's buffer; the
// G.723.1 silence marker and silent-frame run; GSM 06.10 against sox; the
// block operations through recording doubles of the play and record channels.
#include "player/audio/OXAudioCodec.h"

#include <dlfcn.h>
#include <gsm.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "player/audio/OXFloatG723Codec.h"
#include "player/audio/OXG711Codec.h"
#include "player/audio/OXGSM610Codec.h"
#include "player/audio/tests/CodecTestTools.h"

using audcodectest::Bytes;

namespace {

// While set, libgsm gives no coder state, as when it cannot allocate one.
bool g_bNoGsmState = false;

}  // namespace

// Defined in the test program under the library's own name, so with libgsm linked as a shared
// library the codec's calls to gsm_create arrive here first.
extern "C" gsm gsm_create()
{
    if (g_bNoGsmState)
        return nullptr;
    using Create = gsm (*)();
    // RTLD_NEXT finds the next definition after this one, the library's own; a plain lookup by
    // name could come back to this function and recurse. The lookup runs once, on the first call
    // that gets past the flag.
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "gsm_create"));
    return real ? real() : nullptr;
}

namespace {

// The samples as the bytes EncodeBuf takes.
const unsigned char* SampleBytes(const std::vector<int16_t>& samples)
{
    // Only the pointer type changes: the bytes stay in the machine's own order, and the result is
    // valid only as long as the vector is neither resized nor destroyed.
    return reinterpret_cast<const unsigned char*>(samples.data());
}

// Hands out buffers of a given size, one per call, and records what is played.
class RecordingPlayChannel : public COXAudioPlayChannel
{
public:
    // The size is in bytes and is what each buffer reports, not what it can hold; some tests pass
    // sizes that do not fit the real area.
    RecordingPlayChannel(size_t buffers, uint32_t size) : m_pool(buffers)
    {
        for (COXBufferWave& b : m_pool)
            b.SetSize(size);
    }
    // Each buffer goes out once and never comes back to the pool. After the last one the result is
    // null, which a codec sees as having no buffer.
    COXBufferWave* GetNextBuffer() override { return m_next < m_pool.size() ? &m_pool[m_next++] : nullptr; }
    short GetLatestSample() override { return latest; }
    // What the buffers hold before a codec writes them.
    void Fill(short value)
    {
        for (COXBufferWave& b : m_pool)
            std::fill(b.GetPointer(), b.GetPointer() + COXBufferWave::kAreaSamples, value);
    }
    int PlayWaveBuffer(COXBufferWave* buffer, int bytes, uint32_t timestamp) override
    {
        // The samples are copied at once, two bytes each, so later changes to the buffer do not
        // alter the record. The entry is made even when answer reports a failure.
        played.emplace_back(buffer->GetPointer(), buffer->GetPointer() + bytes / 2);
        stamps.push_back(timestamp);
        return answer;
    }

    std::vector<std::vector<int16_t>> played;
    std::vector<uint32_t> stamps;
    short latest = 0;
    int answer = 0;

private:
    std::vector<COXBufferWave> m_pool;
    size_t m_next = 0;
};

// Gives out prepared blocks in order and notes how a codec asks for them and hands them back.
class RecordingRecordChannel : public COXAudioRecordChannel
{
public:
    explicit RecordingRecordChannel(std::vector<std::vector<int16_t>> blocks) : m_blocks(std::move(blocks)) {}
    const short* GetRecordedBuffer(int bytes) override
    {
        asked.push_back(bytes);
        // The size asked for is noted but not checked against the block, so a test must supply
        // blocks as long as the codec reads. Past the last block the answer is null, as when
        // nothing has been recorded.
        return m_next < m_blocks.size() ? m_blocks[m_next++].data() : nullptr;
    }
    int ReuseWaveBufferForRecording() override
    {
        reused++;
        return 0;
    }

    std::vector<int> asked;
    int reused = 0;

private:
    std::vector<std::vector<int16_t>> m_blocks;
    size_t m_next = 0;
};

// The two markers differ only in their fourth byte, so a codec has to compare all four to tell
// them apart.
const uint8_t kSilence[] = {0x77, 0x27, 0x89, 0xCF};
const uint8_t kNoData[] = {0x77, 0x27, 0x89, 0xD0};

// Samples at 8000 a second starting from zero: 400 Hz repeats every 20 samples. The amplitude must
// stay within 16 bits for the cast to hold.
std::vector<int16_t> Sine(size_t n, double amplitude, double hz)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / 8000));
    return v;
}

}  // namespace

TEST(OXAudioCodec, SizesAndSingleSampleOperations)
{
    COXFloatG723Codec g723;
    COXFloatG723Codec g723low(0), g723high(1);
    COXG711Codec g711;
    COXGSM610Codec gsm;
    struct Case
    {
        const char* name;
        COXAudioCodec* codec;
        // Bytes of a coded pack, bytes of its 16-bit PCM, and microseconds. For G.711, 160 codes
        // give 320 bytes, and 160 samples at 8000 Hz last 20000. The G.723.1 time of 90000 does
        // not follow from its 480 bytes, which are 240 samples or 30 ms, so it must not be derived
        // from the size.
        int encoded, decoded, micros;
    } const kCases[] = {{"G.723.1", &g723, 24, 480, 90000},   {"G.723.1 rate 0", &g723low, 20, 480, 90000},
                        {"G.723.1 rate 1", &g723high, 24, 480, 90000}, {"G.711", &g711, 160, 320, 20000},
                        {"GSM", &gsm, 33, 320, 20000}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.encoded, c.codec->GetEncodedPackSize());
        EXPECT_EQ(c.decoded, c.codec->GetDecodedPackSize());
        EXPECT_EQ(c.micros, c.codec->GetEncodedPackTimeLength());
        EXPECT_EQ(0, c.codec->OutputPlaybackVolume());
        EXPECT_EQ(0, c.codec->OutputRecordVolume());
    }
    // The frame codecs have no meaning for a single sample and give one fixed value for both
    // directions; only G.711 really converts here.
    EXPECT_EQ(-32637, g723.Encode(100));
    EXPECT_EQ(-32637, g723.Decode(100));
    EXPECT_EQ(-32637, gsm.Encode(100));
    EXPECT_EQ(-32637, gsm.Decode(100));
    EXPECT_EQ(0xFF, g711.Encode(0));
    EXPECT_EQ(0, g711.Decode(0xFF));
    // 0x100 is cut to code 0x00, the most negative step. Callers may therefore pass an int that
    // has run past 255.
    EXPECT_EQ(-32124, g711.Decode(0x100));  // the low byte only
    int outLen = 77;
    unsigned char out[4] = {1, 2, 3, 4};
    const std::vector<int16_t> pcm(160, 1000);
    // For G.711 this operation reports success yet produces nothing: the length keeps its 77 and
    // the output its first byte.
    EXPECT_EQ(0, g711.EncodeBuf(SampleBytes(pcm), outLen, out));
    EXPECT_EQ(77, outLen);
    EXPECT_EQ(1, out[0]);

    // Markers: whatever the length from four bytes on, never past a short block.
    const uint8_t speech[] = {0x77, 0x27, 0x89, 0xCE, 0x00};
    EXPECT_EQ(OX_BLOCK_SILENCE, g711.PreprocessDataBlockForDecoding(kSilence, 4));
    EXPECT_EQ(OX_BLOCK_SILENCE, g711.PreprocessDataBlockForDecoding(kSilence, 4000));
    EXPECT_EQ(OX_BLOCK_NODATA, gsm.PreprocessDataBlockForDecoding(kNoData, 4));
    // A null block counts as no data whatever length comes with it.
    EXPECT_EQ(OX_BLOCK_NODATA, gsm.PreprocessDataBlockForDecoding(nullptr, 24));
    EXPECT_EQ(OX_BLOCK_SPEECH, g723.PreprocessDataBlockForDecoding(speech, 5));
    // Three bytes of the marker are not enough to recognise it, so the block is taken as speech.
    EXPECT_EQ(OX_BLOCK_SPEECH, g723.PreprocessDataBlockForDecoding(kSilence, 3));

    // Encoding side: the mean absolute value, silence only while detection is on.
    const short quiet[] = {0, -32768, 10, -20, 30, 5, 5, 5, 5, 5};
    unsigned int mean = 99;
    EXPECT_EQ(OX_BLOCK_NODATA, g711.PreprocessDataBlockForEncoding(nullptr, 10, &mean));
    EXPECT_EQ(OX_BLOCK_SPEECH, g711.PreprocessDataBlockForEncoding(quiet, 10, &mean));
    // The other nine magnitudes add up to 85, and 85 / 10 is cut to 8. So -32768 adds nothing to
    // the mean; counted as 32768 it would have given 3285.
    EXPECT_EQ(8u, mean);
    g711.SetSilenceDetect(1);
    // Nine quiet samples of ten are not more than nine tenths; ten are.
    EXPECT_EQ(OX_BLOCK_SPEECH, g711.PreprocessDataBlockForEncoding(quiet, 10, &mean));
    // Starting two samples in leaves out 0 and -32768. The remaining eight have magnitudes from 5
    // to 30, so all of them count as quiet.
    EXPECT_EQ(OX_BLOCK_SILENCE, g711.PreprocessDataBlockForEncoding(quiet + 2, 8, &mean));
    EXPECT_EQ(OX_BLOCK_SPEECH, g711.PreprocessDataBlockForEncoding(pcm.data(), 160, &mean));
    EXPECT_EQ(1000u, mean);

    short buf[3] = {1, 2, 3};
    // Only the high byte of the value is used, and it fills both halves of each sample: 0xAB12
    // becomes 0xABAB. The count is in samples, so the third one stays 3.
    EXPECT_EQ(0, COXAudioCodec::SetBufData(buf, 2, static_cast<short>(0xAB12)));
    EXPECT_EQ(static_cast<short>(0xABAB), buf[0]);
    EXPECT_EQ(static_cast<short>(0xABAB), buf[1]);
    EXPECT_EQ(3, buf[2]);
    EXPECT_EQ(0, COXAudioCodec::SetBufSilent(buf, 3));
    EXPECT_EQ(0, buf[2]);
    // The result is the largest magnitude, not a sum, and -32768 is passed over here too: ten
    // samples give 30, and the first two alone give 0.
    EXPECT_EQ(30, COXAudioCodec::GetPCMEnergy(quiet, 10));
    EXPECT_EQ(0, COXAudioCodec::GetPCMEnergy(quiet, 2));

    RecordingPlayChannel play(1, 320);
    EXPECT_EQ(0, g711.AttachPlayChannel(&play));
    // A null channel is refused and the earlier one stays attached, which the playing below
    // depends on.
    EXPECT_EQ(1, g711.AttachPlayChannel(nullptr));
    const short one[160] = {};
    EXPECT_EQ(0, g711.OnPlayWaveBuffer(one, 320));
    EXPECT_EQ(1u, play.played.size());
    // Lets go of the play channel, so the same request now fails with 1.
    EXPECT_EQ(0, g711.Destory());
    EXPECT_EQ(1, g711.OnPlayWaveBuffer(one, 320));
}

TEST(OXAudioCodec, G711MatchesSox)
{
    ASSERT_TRUE(audcodectest::HaveTools({"sox"}));
    COXG711Codec g711;
    aqetest::ScratchFile codesFile(".ul"), samplesFile(".raw");
    Bytes codes(256);
    for (int i = 0; i < 256; i++)
        codes[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(audcodectest::WriteBytes(codesFile.Path(), codes));
    const std::vector<int16_t> decoded =
        aqetest::Pcm("sox -t raw -r 8000 -e u-law -b 8 -c 1 '" + codesFile.Path() + "' " + aqetest::Raw(8000) + " -");
    // One sample for each of the 256 codes, so the loop below covers the whole decoding table.
    ASSERT_EQ(256u, decoded.size());
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(decoded[i], g711.Decode(i)) << i;

    // Every 16-bit value once, with index i standing for sample i - 32768: index 0 is -32768 and
    // index 32768 is 0.
    std::vector<int16_t> all(65536);
    for (int i = 0; i < 65536; i++)
        all[i] = static_cast<int16_t>(i - 32768);
    ASSERT_TRUE(samplesFile.Write(all));
    std::string sox;
    // The -D option turns off sox's dithering, which would otherwise add noise and make the codes
    // differ from run to run.
    ASSERT_EQ(0, aqetest::RunCommand("sox -D " + aqetest::Raw(8000) + " '" + samplesFile.Path() +
                                         "' -t raw -e u-law -b 8 - 2>/dev/null",
                                     &sox));
    ASSERT_EQ(65536u, sox.size());
    int differing = 0;
    for (int i = 0; i < 65536; i++) {
        const int sample = i - 32768;
        // Both sides are cut to an unsigned byte first, since a char or a short could turn codes
        // from 0x80 up negative and upset the comparison.
        const int ours = static_cast<uint8_t>(g711.Encode(static_cast<short>(sample)));
        const int theirs = static_cast<uint8_t>(sox[i]);
        if (theirs != ours) {
            // sox (like audioop) rounds to 14 bits before the bias: within
            // two of a step's edge its code may be the neighbouring one, and
            // the smallest negative samples become its positive zero.
            differing++;
            // The second condition is for the two zeros: 0x7F and 0xFF are 128 apart as codes but
            // both decode to 0.
            EXPECT_TRUE(std::abs(ours - theirs) == 1 || g711.Decode(ours) == g711.Decode(theirs)) << sample;
        }
    }
    // Fewer than 1024 of 65536, about 1.6 percent, may differ. Without this limit, an encoder that
    // was one code off everywhere would still pass the check above.
    EXPECT_LT(differing, 1024);
}

TEST(OXAudioCodec, G711DecodeBufStaysInTheCallersBuffer)
{
    COXG711Codec g711;
    Bytes codes(400);
    // 37 is odd, so the low byte runs through all 256 codes before repeating, and neighbours
    // differ; a decoder that skipped or doubled a code would show.
    for (size_t i = 0; i < codes.size(); i++)
        codes[i] = static_cast<uint8_t>(i * 37);
    struct Case
    {
        const char* name;
        // len is in codes, room in bytes and decoded in samples. A sample needs two bytes, so a
        // room of 7 takes three samples and its last byte stays untouched.
        int len, room, decoded;
    } const kCases[] = {{"160 codes", 160, 320, 160}, {"80 codes", 80, 320, 80}, {"400 codes, room for 160", 400, 320, 160},
                        {"400 codes, room for 400", 400, 800, 400}, {"odd room", 10, 7, 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The 16 bytes beyond the room are a guard area: any write past the stated size changes
        // the 0xA5 pattern.
        Bytes out(static_cast<size_t>(c.room) + 16, 0xA5);
        // The result is 320 in each case, however many codes were decoded, so a caller cannot
        // learn the written length from it.
        EXPECT_EQ(320, g711.DecodeBuf(codes.data(), c.len, out.data(), c.room));
        for (int i = 0; i < c.decoded; i++) {
            short s;
            // Copied byte by byte because out is a byte buffer, with no promise of being aligned
            // for short.
            std::memcpy(&s, out.data() + 2 * i, 2);
            ASSERT_EQ(g711.Decode(codes[i]), s) << i;
        }
        // Begins right after the last decoded sample, so it also shows that spare room is not
        // cleared: with 80 codes, bytes 160 to 319 keep their pattern.
        for (size_t i = static_cast<size_t>(2 * c.decoded); i < out.size(); i++)
            ASSERT_EQ(0xA5, out[i]) << i;
    }
    Bytes out(200, 0xA5);
    // Silence fills the stated room of 100 bytes and not a whole 320-byte pack; byte 100 shows
    // where it stops.
    EXPECT_EQ(320, g711.DecodeBuf(kSilence, 4, out.data(), 100));
    EXPECT_EQ(Bytes(100, 0), Bytes(out.begin(), out.begin() + 100));
    EXPECT_EQ(0xA5, out[100]);
    EXPECT_EQ(320, g711.DecodeBuf(codes.data(), 0, out.data(), 100));
    EXPECT_EQ(OX_CODEC_E_ARGUMENT, g711.DecodeBuf(nullptr, 4, out.data(), 100));
    EXPECT_EQ(OX_CODEC_E_ARGUMENT, g711.DecodeBuf(codes.data(), 4, nullptr, 100));

    // Two codes a byte, the earlier in the low nibble.
    COXG711Codec nibbles(4);
    // Taken low nibble first, 0x21 gives codes 1 and 2, and 0x43 gives 3 and 4, so the expected
    // samples are those of codes 1 to 4 in order.
    const uint8_t packed[] = {0x21, 0x43};
    short pcm[4];
    EXPECT_EQ(320, nibbles.DecodeBuf(packed, 2, reinterpret_cast<unsigned char*>(pcm), sizeof(pcm)));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(g711.Decode(i + 1), pcm[i]);
    // Other widths: the count of codes and the silence marker come first,
    // only codes to decode fail; a width of 0, which gives no count, fails.
    struct WidthCase
    {
        const char* name;
        int width;
        const uint8_t* in;
        // Two bytes hold 16 bits, which is five codes of width 3, and these cannot be decoded. One
        // byte holds no whole code of width 16, so there is nothing to refuse and the usual 320
        // comes back.
        int len, result;
        bool silenced;
    } const kWidths[] = {{"width 3, codes", 3, packed, 2, 1, false},
                         {"width 3, no codes", 3, packed, 0, 320, false},
                         {"width 16, less than a code", 16, packed, 1, 320, false},
                         {"width 3, silence marker", 3, kSilence, 4, 320, true},
                         {"width 0", 0, packed, 2, 1, false}};
    for (const WidthCase& c : kWidths) {
        SCOPED_TRACE(c.name);
        COXG711Codec other(c.width);
        Bytes room(8, 0xA5);
        EXPECT_EQ(c.result, other.DecodeBuf(c.in, c.len, room.data(), 8));
        // A refused or empty block must leave the room as it was; only the marker may write zeros.
        EXPECT_EQ(c.silenced ? Bytes(8, 0) : Bytes(8, 0xA5), room);
    }

    // GetWaveForm stops at a silence marker.
    Bytes frames(480, 0x10);
    // Byte 320 is the start of the third 160-byte frame, so two frames are decoded and the third
    // is the marker.
    std::memcpy(frames.data() + 320, kSilence, 4);
    std::vector<short> wave(480, 7);
    EXPECT_EQ(0, g711.GetWaveForm(frames.data(), 3, wave.data()));
    EXPECT_EQ(g711.Decode(0x10), wave[319]);
    // The rest of the caller's buffer keeps its old contents: silence here ends the decoding and
    // writes no zeros.
    EXPECT_EQ(7, wave[320]);
    EXPECT_EQ(OX_CODEC_E_ARGUMENT, g711.GetWaveForm(frames.data(), 0, wave.data()));
}

TEST(OXAudioCodec, G711BlockOperations)
{
    COXG711Codec g711;
    Bytes codes(300);
    for (size_t i = 0; i < codes.size(); i++)
        codes[i] = static_cast<uint8_t>(i);
    // With no play channel at all the error is about the argument; below, a channel that yields no
    // buffer gives a different one. Callers can tell the two apart.
    EXPECT_EQ(OX_CODEC_E_ARGUMENT, g711.DecodeBlock(codes.data(), 300, 5));
    COXAudioPlayChannel inert;
    g711.AttachPlayChannel(&inert);
    EXPECT_EQ(OX_CODEC_E_NOBUFFER, g711.DecodeBlock(codes.data(), 300, 5));
    EXPECT_EQ(OX_CODEC_E_NOBUFFER, g711.OnPlayWaveBuffer(reinterpret_cast<const short*>(codes.data()), 2));

    // Buffers of 128 samples: 300 codes go in 128, 128 and 44, each stamped alike.
    RecordingPlayChannel play(4, 256);
    g711.AttachPlayChannel(&play);
    EXPECT_EQ(0, g711.DecodeBlock(codes.data(), 300, 5));
    ASSERT_EQ(3u, play.played.size());
    EXPECT_EQ(44u, play.played[2].size());
    // The last code, index 299, was stored as 299 - 256 = 43. Decode also uses only the low byte,
    // so passing 299 compares the same code.
    EXPECT_EQ(g711.Decode(299), play.played[2][43]);
    EXPECT_EQ(std::vector<uint32_t>(3, 5), play.stamps);
    EXPECT_GT(g711.OutputPlaybackVolume(), 0);

    // A silent block: whole silent buffers, four samples of input each time.
    RecordingPlayChannel silent(4, 256);
    g711.AttachPlayChannel(&silent);
    EXPECT_EQ(0, g711.DecodeBlock(kSilence, 4, 9));
    ASSERT_EQ(1u, silent.played.size());
    EXPECT_EQ(std::vector<int16_t>(128, 0), silent.played[0]);

    // Another width: a silence marker still plays as silent buffers, codes
    // are refused once a buffer is had, and no width decodes nothing.
    struct BlockWidthCase
    {
        const char* name;
        int width;
        const uint8_t* in;
        int len;
        bool buffers;
        int result;
        // How many buffers the marker gives depends on the width: its four bytes are 32 bits, or
        // ten codes of width 3. With four taken off per buffer, ten run out after three buffers,
        // while at width 8 the four codes are gone after one.
        size_t played;
    } const kBlockWidths[] = {{"width 3, silence marker", 3, kSilence, 4, true, 0, 3},
                              {"width 3, codes", 3, codes.data(), 300, true, 1, 0},
                              {"width 3, no buffer", 3, codes.data(), 300, false, OX_CODEC_E_NOBUFFER, 0},
                              {"width 0", 0, kSilence, 4, true, 1, 0}};
    for (const BlockWidthCase& c : kBlockWidths) {
        SCOPED_TRACE(c.name);
        COXG711Codec other(c.width);
        RecordingPlayChannel widthPlay(4, 256);
        if (c.buffers)
            other.AttachPlayChannel(&widthPlay);
        else
            other.AttachPlayChannel(&inert);
        EXPECT_EQ(c.result, other.DecodeBlock(c.in, c.len, 9));
        ASSERT_EQ(c.played, widthPlay.played.size());
        for (const std::vector<int16_t>& b : widthPlay.played)
            EXPECT_EQ(std::vector<int16_t>(128, 0), b);
    }

    // Oversized and refused play requests.
    std::vector<short> big(COXBufferWave::kAreaSamples + 1, 1);
    // The first two sizes are one byte and one whole sample more than a buffer's area can hold.
    // They must be refused before any copying, and the play count must stay at 1.
    for (int bytes : {static_cast<int>(COXBufferWave::kAreaBytes) + 1, static_cast<int>(big.size() * 2), 0, -1}) {
        EXPECT_EQ(1, g711.OnPlayWaveBuffer(big.data(), bytes)) << bytes;
        EXPECT_EQ(1u, silent.played.size()) << bytes;
    }
    // The channel's own non-zero answer is not passed on: 4 comes back as 1.
    silent.answer = 4;
    EXPECT_EQ(1, g711.OnPlayWaveBuffer(big.data(), 20));

    // Recording: 160 codes, or the silence marker while detection is on.
    const std::vector<int16_t> tone = Sine(160, 8000, 400);
    // The tone shows encoding and the zeros show the marker. The third request then finds no block
    // left.
    RecordingRecordChannel rec({tone, std::vector<int16_t>(160, 0)});
    unsigned char out[160];
    int outLen = 0;
    EXPECT_EQ(OX_CODEC_E_ARGUMENT, g711.EncodeBlock(out, outLen, nullptr));
    g711.AttachRecordChannel(&rec);
    g711.SetSilenceDetect(1);
    EXPECT_EQ(0, g711.EncodeBlock(out, outLen, nullptr));
    EXPECT_EQ(160, outLen);
    EXPECT_EQ(g711.Encode(tone[17]), out[17]);
    // The tone peaks at 8000 and its mean magnitude is about 5093, so the limit of 4000 is passed
    // by either measure.
    EXPECT_GT(g711.OutputRecordVolume(), 4000);
    EXPECT_EQ(0, g711.EncodeBlock(out, outLen, nullptr));
    EXPECT_EQ(4, outLen);
    EXPECT_EQ(0, std::memcmp(out, kSilence, 4));
    EXPECT_EQ(1, g711.EncodeBlock(out, outLen, nullptr));
    EXPECT_EQ((std::vector<int>{320, 320, 320}), rec.asked);
    // Three requests but only two returns: a buffer is handed back only when one was received.
    EXPECT_EQ(2, rec.reused);
}

// Recorded PCM in two codes a byte: 160 samples fill 80 bytes, the earlier
// code in the low nibble, and nothing after them is written.
TEST(OXAudioCodec, G711NibbleBlockIsEightyBytes)
{
    COXG711Codec nibbles(4);
    const std::vector<int16_t> tone = Sine(160, 8000, 400);
    RecordingRecordChannel rec({tone});
    nibbles.AttachRecordChannel(&rec);
    // At a byte a code the block would take 160 bytes. One more than that leaves space to catch
    // both an unpacked block and a write beyond it.
    Bytes out(161, 0xA5);
    int outLen = 0;
    ASSERT_EQ(0, nibbles.EncodeBlock(out.data(), outLen, nullptr));
    EXPECT_EQ(80, outLen);
    // Byte i joins samples 2i and 2i + 1, so byte 0 has sample 0 in its low half and sample 1 in
    // its high half. The mask keeps the low four bits, since Encode may return more.
    for (int i = 0; i < 80; i++)
        ASSERT_EQ((nibbles.Encode(tone[2 * i]) & 0x0F) | ((nibbles.Encode(tone[2 * i + 1]) & 0x0F) << 4), out[i]) << i;
    for (size_t i = 80; i < out.size(); i++)
        ASSERT_EQ(0xA5, out[i]) << i;
}

// Play buffers that report a size of no whole sample, or more than their
// area: every decoding ends, plays what it was given in buffers no larger
// than the area, and never counts below nothing left.
TEST(OXAudioCodec, DecodeBlockKeepsToTheBuffersArea)
{
    constexpr int kArea = COXBufferWave::kAreaSamples;
    COXG711Codec g711;
    COXGSM610Codec gsm;
    Bytes codes(2000);
    for (size_t i = 0; i < codes.size(); i++)
        codes[i] = static_cast<uint8_t>(i * 37);
    // Twelve frames whose first byte, 0xD5, has libgsm's magic 0xD in its high half, so the
    // decoder accepts them.
    const Bytes speech(12 * 33, 0xD5);
    const Bytes silence(kSilence, kSilence + 4);
    // Two frames' bytes behind a silence and a no-data marker.
    Bytes silentPair(silence);
    // The marker is recognised by its first four bytes, while the length still decides the amount:
    // 66 bytes are two frames of 33, so 320 samples are due.
    silentPair.resize(66, 0xD5);
    Bytes noDataPair(kNoData, kNoData + 4);
    noDataPair.resize(66, 0xD5);
    // Two frames without libgsm's frame magic, which it refuses.
    const Bytes damagedPair(66, 0x00);
    struct Case
    {
        const char* name;
        COXAudioCodec* codec;
        const Bytes* block;
        // What the buffers claim to hold. 4000 bytes would be 2000 samples, more than the area, so
        // the codec must take the smaller of the two; 0 or 1 byte holds no sample, and it must
        // still move forward.
        uint32_t reportedBytes;
        // G.711 reports 0 for success, while GSM reports the samples it played, so twelve frames
        // give 1920.
        int result;
        // G.711 falls back to one sample a buffer, but GSM never splits a frame: it plays 160
        // samples even into a buffer that claims 319 bytes. With the full area it packs eight
        // frames, then the other four.
        std::vector<size_t> played;  // samples of each buffer played
        bool silent;
    } const kCases[] = {
        {"G.711, buffers of 0 bytes", &g711, &codes, 0, 0, std::vector<size_t>(2000, 1), false},
        {"G.711, buffers of 1 byte", &g711, &codes, 1, 0, std::vector<size_t>(2000, 1), false},
        {"G.711, buffers of 4000 bytes", &g711, &codes, 4000, 0, {size_t(kArea), 2000 - size_t(kArea)}, false},
        {"G.711 silence, buffers of 4000 bytes", &g711, &silence, 4000, 0, {size_t(kArea)}, true},
        {"G.711 silence, buffers of 0 bytes", &g711, &silence, 0, 0, {1}, true},
        {"GSM, buffers of 0 bytes", &gsm, &speech, 0, 12 * 160, std::vector<size_t>(12, 160), false},
        {"GSM, buffers of 319 bytes", &gsm, &speech, 319, 12 * 160, std::vector<size_t>(12, 160), false},
        {"GSM, buffers of 4000 bytes", &gsm, &speech, 4000, 12 * 160, {8 * 160, 4 * 160}, false},
        {"GSM silence, buffers of 4000 bytes", &gsm, &silence, 4000, 160, {160}, true},
        {"GSM silence of two frames", &gsm, &silentPair, 4000, 320, {320}, true},
        {"GSM no data of two frames", &gsm, &noDataPair, 4000, 320, {320}, true},
        {"GSM damaged frames", &gsm, &damagedPair, 4000, 320, {320}, true},
        {"GSM damaged frames, buffers of 0 bytes", &gsm, &damagedPair, 0, 320, {160, 160}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // 2000 codes played one at a time need 2000 buffers. With 2100 in the pool, the decoding
        // has to end because its input is used up, not because buffers ran out.
        RecordingPlayChannel play(2100, c.reportedBytes);
        // A noticeable pattern beforehand proves that silence is written by the codec and is not
        // just what the buffer happened to hold.
        play.Fill(0x5A5A);
        c.codec->AttachPlayChannel(&play);
        EXPECT_EQ(c.result,
                  c.codec->DecodeBlock(c.block->data(), static_cast<int>(c.block->size()), 3));
        // Only the sizes are compared with the table; the contents are checked just for the cases
        // that must be silent.
        std::vector<size_t> played;
        for (const std::vector<int16_t>& b : play.played) {
            played.push_back(b.size());
            if (c.silent) {
                EXPECT_EQ(std::vector<int16_t>(b.size(), 0), b);
            }
        }
        EXPECT_EQ(c.played, played);
        c.codec->AttachPlayChannel(nullptr);
    }
}

TEST(OXAudioCodec, G723SilenceMarkerAndSilentRun)
{
    COXFloatG723Codec g723;
    Bytes out(480, 0xA5);
    // The result names the kind of block here: 4 for silence, 0 for a null block and 1 for a
    // decoded frame, including the no-data one below.
    EXPECT_EQ(4, g723.DecodeBuf(kSilence, 4, out.data(), 480));
    EXPECT_EQ(Bytes(480, 0), out);
    EXPECT_EQ(0, g723.DecodeBuf(nullptr, 4, out.data(), 480));
    // A no-data block is an untransmitted frame: comfort noise of gain 0.
    EXPECT_EQ(1, g723.DecodeBuf(kNoData, 4, out.data(), 480));
    EXPECT_EQ(Bytes(480, 0), out);

    // Zero frames: the first are still speech (the detector's hangover),
    // then three write nothing, then the silence marker.
    const std::vector<int16_t> zeros(240, 0);
    std::vector<int> lens;
    for (int i = 0; i < 30; i++) {
        unsigned char frame[24];
        // Reset for every frame, so an entry of -1 in lens means that the call succeeded without
        // setting a length. A caller has to preset it in the same way to notice such frames.
        int outLen = -1;
        EXPECT_EQ(0, g723.EncodeBuf(SampleBytes(zeros), outLen, frame));
        lens.push_back(outLen);
    }
    size_t first = 0;
    // Counts the leading full frames of 24 bytes; first then points at the first frame that was
    // held to be silent.
    while (first < lens.size() && lens[first] == 24)
        first++;
    ASSERT_GE(first, 8u);
    // The two checks below slice four entries from first on, so a run of speech that is too long
    // must stop the test here and not read past the vector.
    ASSERT_LE(first + 4, lens.size()) << ::testing::PrintToString(lens);
    EXPECT_EQ((std::vector<int>{-1, -1, -1, 4}), std::vector<int>(lens.begin() + first, lens.begin() + first + 4));
    // From the fourth silent frame to the end each one gives the marker. If 10 of the 30 frames
    // were speech, entries 13 to 29 would be checked, which is 17 of them.
    EXPECT_EQ(std::vector<int>(lens.size() - first - 3, 4), std::vector<int>(lens.begin() + first + 3, lens.end()));
    EXPECT_EQ(0, g723.OutputRecordVolume());
    // Speech ends the run at once.
    const std::vector<int16_t> tone = Sine(240, 12000, 300);
    unsigned char frame[24];
    int outLen = -1;
    EXPECT_EQ(0, g723.EncodeBuf(SampleBytes(tone), outLen, frame));
    EXPECT_EQ(24, outLen);
    // In G.723.1 the two lowest bits of the first byte give the frame type; 0 is the 24-byte frame
    // of the higher rate.
    EXPECT_EQ(0, frame[0] & 3);
    EXPECT_GT(g723.OutputRecordVolume(), 0);
    EXPECT_EQ(1, g723.EncodeBuf(nullptr, outLen, frame));

    // At 5.3 kbit/s the coder cannot encode: reported, nothing produced.
    COXFloatG723Codec low(0);
    outLen = -1;
    EXPECT_EQ(1, low.EncodeBuf(SampleBytes(tone), outLen, frame));
    // Here the length is set to 0 on failure, unlike the silent frames above, which leave it
    // alone.
    EXPECT_EQ(0, outLen);
}

TEST(OXAudioCodec, G723BlockOperations)
{
    COXFloatG723Codec g723;
    const std::vector<int16_t> tone = Sine(240, 12000, 300);
    RecordingRecordChannel rec({tone});
    g723.AttachRecordChannel(&rec);
    unsigned char frame[24];
    int outLen = -1;
    std::vector<short> copy(240);
    // The third argument receives the recorded samples as they were before coding; passing null,
    // as below, leaves that copy out.
    EXPECT_EQ(0, g723.EncodeBlock(frame, outLen, copy.data()));
    EXPECT_EQ(24, outLen);
    EXPECT_EQ(tone, std::vector<int16_t>(copy.begin(), copy.end()));
    EXPECT_EQ(1, g723.EncodeBlock(frame, outLen, nullptr));

    // Each buffer has room for 1326 samples, more than five frames, yet speech and silence each
    // play one frame of 240.
    RecordingPlayChannel play(3, 2652);
    // Asked before a play channel is attached, so the valid frame is refused.
    EXPECT_EQ(OX_CODEC_E_ARGUMENT, g723.DecodeBlock(frame, 24, 7));
    g723.AttachPlayChannel(&play);
    // The results are those of DecodeBuf: 1 for a speech frame and 4 for the silence marker.
    EXPECT_EQ(1, g723.DecodeBlock(frame, 24, 7));
    EXPECT_EQ(4, g723.DecodeBlock(kSilence, 4, 8));
    ASSERT_EQ(2u, play.played.size());
    EXPECT_EQ(240u, play.played[0].size());
    EXPECT_EQ(std::vector<int16_t>(240, 0), play.played[1]);
    EXPECT_EQ(0, g723.OutputPlaybackVolume());

    // GetWaveForm at the fixed frame step.
    Bytes two(frame, frame + 24);
    two.insert(two.end(), frame, frame + 24);
    std::vector<short> wave(480);
    // Gives the samples written, two frames of 240, where G.711 and GSM return 0 for the same
    // operation.
    EXPECT_EQ(480, g723.GetWaveForm(two.data(), 2, wave.data()));
    EXPECT_EQ(OX_CODEC_E_ARGUMENT, g723.GetWaveForm(two.data(), 0, wave.data()));
}

TEST(OXAudioCodec, GsmMatchesSox)
{
    ASSERT_TRUE(audcodectest::HaveTools({"espeak-ng", "sox"}));
    aqetest::ScratchFile wav(".wav"), gsmFile(".gsm");
    ASSERT_EQ(0, aqetest::RunCommand("espeak-ng -w '" + wav.Path() + "' 'Recorded telephone audio plays back.'"));
    ASSERT_EQ(0, aqetest::RunCommand("sox '" + wav.Path() + "' -r 8000 '" + gsmFile.Path() + "'"));
    // sox decodes the very file that the codec is given below, so the samples must agree exactly
    // and no tolerance is needed.
    const std::vector<int16_t> expected = aqetest::Pcm("sox '" + gsmFile.Path() + "' -t raw -");
    const Bytes gsm = audcodectest::ReadBytes(gsmFile.Path());
    ASSERT_EQ(0u, gsm.size() % 33);
    const int frames = static_cast<int>(gsm.size() / 33);
    ASSERT_GT(frames, 20);
    // Each 33-byte frame stands for 160 samples. Should this not hold, the comparisons below would
    // run over buffers of the wrong length, so the test stops here.
    ASSERT_EQ(static_cast<size_t>(frames) * 160, expected.size());

    COXGSM610Codec waveCodec;
    std::vector<short> wave(expected.size());
    EXPECT_EQ(0, waveCodec.GetWaveForm(gsm.data(), frames, wave.data()));
    EXPECT_TRUE(std::vector<int16_t>(wave.begin(), wave.end()) == expected);

    // A GSM decoder carries state from one frame to the next, so each way of decoding starts with
    // a new codec. Reusing the first one would begin from the end of the recording and change the
    // samples.
    COXGSM610Codec bufCodec;
    std::vector<int16_t> viaBuf;
    for (int f = 0; f < frames; f++) {
        unsigned char out[320];
        // The result is the number of input bytes used, 33, not the number of bytes written.
        EXPECT_EQ(33, bufCodec.DecodeBuf(gsm.data() + 33 * f, 33, out, 320));
        const std::vector<int16_t> pcm = audcodectest::ToSamples(Bytes(out, out + 320));
        viaBuf.insert(viaBuf.end(), pcm.begin(), pcm.end());
    }
    EXPECT_TRUE(viaBuf == expected);

    // Block decoding: eight frames to a full buffer, the volume of the last.
    COXGSM610Codec blockCodec;
    // 2652 bytes are 1326 samples, which hold eight whole frames, 1280 samples, but not a ninth.
    // Ten frames therefore fill one buffer with 1280 samples and a second with 320.
    RecordingPlayChannel play(4, 2652);
    blockCodec.AttachPlayChannel(&play);
    EXPECT_EQ(160 * 10, blockCodec.DecodeBlock(gsm.data(), 33 * 10, 3));
    ASSERT_EQ(2u, play.played.size());
    EXPECT_EQ(1280u, play.played[0].size());
    EXPECT_EQ(320u, play.played[1].size());
    EXPECT_TRUE(std::vector<int16_t>(expected.begin(), expected.begin() + 1280) == play.played[0]);
}

TEST(OXAudioCodec, GsmFramesAndBlocks)
{
    COXGSM610Codec gsm;
    const std::vector<int16_t> tone = Sine(160, 6000, 500);
    unsigned char frame[33];
    int outLen = 0;
    EXPECT_EQ(0, gsm.EncodeBuf(SampleBytes(tone), outLen, frame));
    EXPECT_EQ(33, outLen);
    EXPECT_EQ(0xD0, frame[0] & 0xF0);  // libgsm's frame magic
    // Kept aside because frame is overwritten by the calls that follow, and a valid frame is
    // needed again for the wave form.
    const Bytes good(frame, frame + 33);
    EXPECT_EQ(1, gsm.EncodeBuf(nullptr, outLen, frame));
    // Stays on until it is switched off before the last recording; zeros now give the 4-byte
    // marker in place of a 33-byte frame.
    gsm.SetSilenceDetect(1);
    const std::vector<int16_t> zeros(160, 0);
    EXPECT_EQ(0, gsm.EncodeBuf(SampleBytes(zeros), outLen, frame));
    EXPECT_EQ(4, outLen);
    EXPECT_EQ(0, std::memcmp(frame, kSilence, 4));

    // Short or damaged frames never reach the decoder: silence, result 0.
    unsigned char out[320];
    // A frame of zeros has no magic in its first byte, so it is refused even at the full length.
    const Bytes bad(33, 0x00);
    EXPECT_EQ(0, gsm.DecodeBuf(bad.data(), 32, out, 320));
    EXPECT_EQ(0, gsm.DecodeBuf(bad.data(), 33, out, 320));
    EXPECT_EQ(Bytes(320, 0), Bytes(out, out + 320));
    EXPECT_EQ(4, gsm.DecodeBuf(kSilence, 4, out, 320));
    // One byte less than a frame's 320 is too little room; with 320 the same call would have
    // cleared the buffer.
    EXPECT_EQ(0, gsm.DecodeBuf(bad.data(), 33, out, 319));
    // A 10-byte block alone in its allocation: nothing read past it.
    std::unique_ptr<unsigned char[]> ten(new unsigned char[10]);
    // The bytes carry the right magic, so only the length of 10 can keep the block from the
    // decoder. A memory checker would notice a read of the full 33.
    std::memset(ten.get(), 0xD5, 10);
    std::memset(out, 0x5A, sizeof(out));
    EXPECT_EQ(0, gsm.DecodeBuf(ten.get(), 10, out, 320));
    EXPECT_EQ(Bytes(320, 0), Bytes(out, out + 320));
    // A wave form of a good frame and a damaged one: the damaged one's place
    // is silent, not what the caller's buffer held.
    Bytes pair(good);
    pair.insert(pair.end(), bad.begin(), bad.end());
    std::vector<short> wave(320, 0x5A5A);
    // A damaged frame does not make the whole wave form fail: the result is still 0, so a caller
    // cannot learn of it that way.
    EXPECT_EQ(0, gsm.GetWaveForm(pair.data(), 2, wave.data()));
    EXPECT_NE(std::vector<short>(160, 0x5A5A), std::vector<short>(wave.begin(), wave.begin() + 160));
    EXPECT_EQ(std::vector<short>(160, 0), std::vector<short>(wave.begin() + 160, wave.end()));

    Bytes speech(34, 0xD5);
    EXPECT_EQ(OX_CODEC_E_ARGUMENT, gsm.DecodeBlock(speech.data(), 34, 0));
    // A length of 33 is valid, so the same answer for 34 and 33 shows that the lacking channel is
    // noticed before the length is judged.
    EXPECT_EQ(OX_CODEC_E_ARGUMENT, gsm.DecodeBlock(speech.data(), 33, 0));
    COXAudioPlayChannel inert;
    gsm.AttachPlayChannel(&inert);
    // Once a channel is attached, the length has to be a whole number of 33-byte frames and more
    // than 0.
    EXPECT_EQ(OX_CODEC_E_LENGTH, gsm.DecodeBlock(speech.data(), 34, 0));
    EXPECT_EQ(OX_CODEC_E_LENGTH, gsm.DecodeBlock(speech.data(), 0, 0));
    EXPECT_EQ(OX_CODEC_E_NOBUFFER, gsm.DecodeBlock(speech.data(), 33, 0));

    // A no-data block repeats the last sample's high byte.
    RecordingPlayChannel play(2, 2652);
    // The low byte is dropped, so 0x1234 is repeated as 0x1212 and not as the sample itself.
    play.latest = 0x1234;
    gsm.AttachPlayChannel(&play);
    // The four marker bytes are not a multiple of 33 but are accepted, and they stand for one
    // frame of 160 samples.
    EXPECT_EQ(160, gsm.DecodeBlock(kNoData, 4, 0));
    ASSERT_EQ(1u, play.played.size());
    EXPECT_EQ(std::vector<int16_t>(160, 0x1212), play.played[0]);

    RecordingRecordChannel rec({tone});
    gsm.AttachRecordChannel(&rec);
    gsm.SetSilenceDetect(0);
    std::vector<short> copy(160);
    EXPECT_EQ(0, gsm.EncodeBlock(frame, outLen, copy.data()));
    EXPECT_EQ(33, outLen);
    EXPECT_EQ(tone, std::vector<int16_t>(copy.begin(), copy.end()));
    EXPECT_EQ(1, gsm.EncodeBlock(frame, outLen, nullptr));
}

// A codec whose coder state could not be made encodes and decodes nothing:
// every operation reports it, and the outputs are silence or left alone.
TEST(OXAudioCodec, GsmWithoutACoderState)
{
    // The flag is up only while the codec is constructed. Cleared straight after, it cannot affect
    // the coders of other tests, and this codec is still without a state for all that follows.
    g_bNoGsmState = true;
    COXGSM610Codec gsm;
    g_bNoGsmState = false;
    const std::vector<int16_t> tone = Sine(160, 6000, 500);
    Bytes frame(33, 0xA5);
    int outLen = 77;
    EXPECT_EQ(1, gsm.EncodeBuf(SampleBytes(tone), outLen, frame.data()));
    EXPECT_EQ(77, outLen);
    EXPECT_EQ(Bytes(33, 0xA5), frame);
    RecordingRecordChannel rec({tone});
    gsm.AttachRecordChannel(&rec);
    // The state is looked at before the record channel, so asked stays empty and the recorded
    // block is not used up.
    EXPECT_EQ(OX_CODEC_E_ARGUMENT, gsm.EncodeBlock(frame.data(), outLen, nullptr));
    EXPECT_EQ(77, outLen);
    EXPECT_TRUE(rec.asked.empty());

    const Bytes speech(33, 0xD5);
    Bytes out(320, 0xA5);
    // The frame has a valid length and magic, so only the lacking state explains the result 0. The
    // room is still cleared, which lets a caller play it regardless.
    EXPECT_EQ(0, gsm.DecodeBuf(speech.data(), 33, out.data(), 320));
    EXPECT_EQ(Bytes(320, 0), out);
    std::vector<short> wave(160, 0x5A5A);
    EXPECT_EQ(OX_CODEC_E_ARGUMENT, gsm.GetWaveForm(speech.data(), 1, wave.data()));
    RecordingPlayChannel play(1, 2652);
    // Makes sure that the zeros found below were written by the codec.
    play.Fill(0x5A5A);
    gsm.AttachPlayChannel(&play);
    // Playing goes on with silence of the same length, 160 samples for the one frame, where
    // GetWaveForm above refuses outright.
    EXPECT_EQ(160, gsm.DecodeBlock(speech.data(), 33, 0));
    ASSERT_EQ(1u, play.played.size());
    EXPECT_EQ(std::vector<int16_t>(160, 0), play.played[0]);
}
