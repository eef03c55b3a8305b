// The audio mode's pieces in process: the configuration reader, the VoIP
// record walker with its decryption, the WAV header walk, and the handler's
// window loop over a fake converter.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "audio/convert/VoipUnpack.h"
#include "tools/converter/RVNTool.h"
#include "tools/converter/audio/AudioConverter.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "testing/TestChild.h"

namespace {
// While set, the converter factory hands this one out.
IRVNAudioConvert* g_pFakeAudioConvert = nullptr;
}  // namespace

// Takes the place of librvnaudconv's factory in this program, so that the
// audio handler can be run over a fake converter; without a fake it is the
// library's.
int MMCreateAudioConvert(IRVNAudioConvert*& pCtrl)
{
    if (g_pFakeAudioConvert) {
        pCtrl = g_pFakeAudioConvert;
        return 1;
    }
    using Create = int (*)(IRVNAudioConvert*&);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "MMCreateAudioConvert"));
    return real ? real(pCtrl) : 0;
}

namespace rvn_test {
namespace {

// Records what the walker hands over; everything else does nothing.
class RecordingConverter : public IRVNAudioConvert
{
public:
    void OnInitWAVCount(int) override {}
    bool OnInitIndexVoIP(char*, int, DWORD, tagEncrypt_key_info&) override { return false; }
    void OnInitIndexWAV(char*, int, DWORD) override {}
    void OnInitWAVDuration(WAVSessionInfo*, int) override {}
    void OnInitFinished() override {}
    bool NotifyRequestData(DWORD, DWORD, DWORD, DWORD&, DWORD&, tagReqAudioFileInfo*, int&) override { return false; }
    void OnDataIndication(DWORD kind, DWORD timestamp, char* data, int length) override
    {
        EXPECT_EQ(kind, static_cast<DWORD>(RVN_SESSION_VOIP));
        EXPECT_EQ(timestamp, 777u);
        packets.emplace_back(data, static_cast<size_t>(length));
    }
    void OnDataFinished(DWORD, DWORD, std::vector<_time_span_t>&, bool) override {}
    bool GetRawDataBuffer(char*&, int&) override { return false; }
    void OnDataEnd(DWORD, std::vector<_time_span_t>&, bool) override {}
    int GetLostSenders(tagLostSender*, int) override { return 0; }

    std::vector<std::string> packets;
};

// The key description as the converter hands it to the walker.
tagEncrypt_key_info KeyInfo(const KeyDescription& key)
{
    tagEncrypt_key_info info{};
    info.bEncryption = key.bEncryption;
    info.dwMeetingKey = key.dwMeetingKey;
    info.dwSiteID = key.dwSiteID;
    info.dwConfID = key.dwConfID;
    info.dwRandomNumLen = static_cast<WORD>(key.random.size());
    std::copy(key.random.begin(), key.random.end(), info.pRandomNum);
    info.byVersion = key.withIV ? 2 : 1;
    info.dwIVLen = static_cast<DWORD>(key.iv.size());
    std::copy(key.iv.begin(), key.iv.end(), info.iv);
    return info;
}

std::string Bytes(size_t n, char seed)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>(seed + i * 3);
    return s;
}

// Sets the handler up and walks one record of the packets at 777 ms
// through it; false when it refuses its key. printed: what both said.
bool InitAndWalk(VOIPSessionHandler& handler, const std::vector<std::string>& packets, std::string& printed)
{
    std::string bytes = VoipDataPayload(packets);
    CapturedOutput capture;
    capture.Start();
    const bool ready = handler.init() == 0;
    if (ready)
        handler.consume(0x40, 777, reinterpret_cast<BYTE*>(&bytes[0]), static_cast<DWORD>(bytes.size()));
    capture.Stop();
    printed = capture.out();
    return ready;
}

TEST(AudioVoipWalkTest, RecordsArePacketsBehindTheirLengths)
{
    const std::string p1 = Bytes(100, 1), p2 = Bytes(50, 7);
    const std::string two = VoipDataPayload({p1, p2});
    struct Case
    {
        const char* name;
        WORD type;
        std::string payload;
        DWORD walked;
        size_t packets;
    } const kCases[] = {
        {"two packets", 0x40, two, 181, 2},
        {"a type without bit 0x40", 0x01, two, 0, 0},
        {"no H", 0x40, "X" + two.substr(1), 0, 0},
        {"the second length runs past the end", 0x40, two.substr(0, 170), 127, 1},
        {"shorter than the first length", 0x40, two.substr(0, 20), 0, 0},
        {"an empty payload", 0x40, "", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingConverter converter;
        VOIPSessionHandler handler(&converter, KeyInfo(MakeKey(8, 0, 0)));
        CapturedOutput capture;
        capture.Start();
        ASSERT_EQ(handler.init(), 0);
        std::string bytes = c.payload;
        EXPECT_EQ(handler.consume(c.type, 777, reinterpret_cast<BYTE*>(&bytes[0]), static_cast<DWORD>(bytes.size())),
                  c.walked);
        capture.Stop();
        ASSERT_EQ(converter.packets.size(), c.packets);
        if (c.packets > 0) {
            EXPECT_EQ(converter.packets[0], p1);
        }
        if (c.packets > 1) {
            EXPECT_EQ(converter.packets[1], p2);
        }
        EXPECT_EQ(capture.out().find("error pdu type[88]") != std::string::npos, std::string(c.name) == "no H");
    }
    // An empty record reads no byte, also where its bytes would begin with
    // an "H".
    RecordingConverter converter;
    VOIPSessionHandler handler(&converter, KeyInfo(MakeKey(8, 0, 0)));
    std::string bytes = two;
    CapturedOutput capture;
    capture.Start();
    ASSERT_EQ(handler.init(), 0);
    EXPECT_EQ(handler.consume(0x40, 777, reinterpret_cast<BYTE*>(&bytes[0]), 0), 0u);
    capture.Stop();
    EXPECT_TRUE(converter.packets.empty());
    EXPECT_NE(capture.out().find("error pdu type[-1]"), std::string::npos) << capture.out();
}

TEST(AudioVoipWalkTest, PacketsAreDecryptedBehindSeventeenClearBytes)
{
    for (bool withIV : {true, false}) {
        SCOPED_TRACE(withIV);
        ConfigureDefaultIV(!withIV);
        const KeyDescription key = MakeKey(24, withIV ? 16 : 0);
        VoipRecording rec(key, DefaultIV());
        const std::string plain = Bytes(90, 3), shortOne = Bytes(17, 9);
        const std::string cipher = rec.Protect(plain);
        ASSERT_NE(cipher, plain);
        EXPECT_EQ(cipher.substr(0, 17), plain.substr(0, 17));
        EXPECT_EQ(rec.Protect(shortOne), shortOne);
        RecordingConverter converter;
        VOIPSessionHandler handler(&converter, KeyInfo(key));
        CapturedOutput capture;
        capture.Start();
        ASSERT_EQ(handler.init(), 0);
        // A damaged packet (a ciphertext cut short) is reported and dropped.
        std::string bytes = VoipDataPayload({cipher, shortOne, cipher.substr(0, 30)});
        handler.consume(0x40, 777, reinterpret_cast<BYTE*>(&bytes[0]), static_cast<DWORD>(bytes.size()));
        capture.Stop();
        ConfigureDefaultIV(false);
        ASSERT_EQ(converter.packets.size(), 2u);
        EXPECT_EQ(converter.packets[0], plain);
        EXPECT_EQ(converter.packets[1], shortOne);
        EXPECT_NE(capture.out().find("Successfully get key from index file!"), std::string::npos);
        EXPECT_NE(capture.out().find("decrpt error for timestamp[777] dataLen[30]!"), std::string::npos);
    }
}

// A key description is used within its arrays: a random number length
// past them takes the first 512 bytes, an IV length past them the first 16,
// which are the key the sender's cipher used.
TEST(AudioVoipWalkTest, KeyLengthsPastTheirArraysTakeWhatTheArraysHold)
{
    ConfigureDefaultIV(true);
    const KeyDescription given = MakeKey(600, 20);
    KeyDescription used = given;
    used.random.resize(ENCRYPT_RANDOM_NUM_LEN);
    used.iv.resize(ENCRYPT_INFO_IV_LEN);
    ASSERT_NE(used.iv, DefaultIV());
    const std::string plain = Bytes(90, 5);
    const std::string cipher = VoipRecording(used, DefaultIV()).Protect(plain);

    tagEncrypt_key_info info = KeyInfo(MakeKey(0, 0));
    std::copy(used.random.begin(), used.random.end(), info.pRandomNum);
    info.dwRandomNumLen = static_cast<WORD>(given.random.size());
    std::copy(used.iv.begin(), used.iv.end(), info.iv);
    info.dwIVLen = static_cast<DWORD>(given.iv.size());
    info.byVersion = 2;
    RecordingConverter converter;
    VOIPSessionHandler handler(&converter, info);
    std::string printed;
    const bool ready = InitAndWalk(handler, {cipher}, printed);
    ConfigureDefaultIV(false);
    ASSERT_TRUE(ready) << printed;
    ASSERT_EQ(converter.packets.size(), 1u) << printed;
    EXPECT_EQ(converter.packets[0], plain);
}

// A key description without a key version gives a cipher without a key: it
// is taken, and every packet after it is reported and left out.
TEST(AudioVoipWalkTest, AKeyWithoutAVersionDeciphersNothing)
{
    const KeyDescription key = MakeKey(24, 16);
    tagEncrypt_key_info info = KeyInfo(key);
    info.byVersion = 0;
    RecordingConverter converter;
    VOIPSessionHandler handler(&converter, info);
    const std::string cipher = VoipRecording(key, DefaultIV()).Protect(Bytes(90, 3));
    std::string printed;
    ASSERT_TRUE(InitAndWalk(handler, {cipher, Bytes(17, 9)}, printed)) << printed;
    EXPECT_TRUE(converter.packets.empty());
    EXPECT_NE(printed.find("Successfully get key from index file!"), std::string::npos) << printed;
    EXPECT_NE(printed.find("decrpt error for timestamp[777] dataLen[" + std::to_string(cipher.size()) + "]!"),
              std::string::npos);
    EXPECT_NE(printed.find("decrpt error for timestamp[777] dataLen[17]!"), std::string::npos);
}

// The writer's record forms read back by the converter's unpackers.
TEST(AudioVoipWalkTest, WriterFormsMatchTheUnpackers)
{
    auto be16 = [](const BYTE* p) { return (p[0] << 8) | p[1]; };
    auto be32 = [](const BYTE* p) {
        return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | static_cast<uint32_t>(p[3]);
    };
    BYTE first[VOIP_PLAIN_RTP_MAX], second[VOIP_PACKET_BUFFER];
    int l1 = 0, l2 = 0;
    DWORD user = 0, ts = 0;
    WORD seq = 0;
    BYTE pt = 0;

    // Pair form: 24- and 4-byte payloads, sequence s gives 2s and 2s+1.
    const std::string pair = VoipPairRecord(300, 5000, 42, 4, std::string(24, 'a'), std::string(4, 'b'));
    ASSERT_EQ(CVoipUnpack::UnPack2VoipData(reinterpret_cast<const BYTE*>(pair.data()), pair.size(), first, l1,
                                           second, l2, user, seq),
              1);
    EXPECT_EQ(l1, 36);
    EXPECT_EQ(l2, 16);
    EXPECT_EQ(be16(first + 2), 600);
    EXPECT_EQ(be32(first + 4), 5000u - 240);
    EXPECT_EQ(seq, 601);
    EXPECT_EQ(user, 42u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(second) + 12, 4), "bbbb");

    // Counted form 0xA with two packets of iLBC: the second 240 later.
    const std::string payload2(50, 'd');
    const std::string counted = VoipCountedRecord(0xA, RtpPacketBytes(102, 7, 960, 43, std::string(50, 'c')), &payload2);
    ASSERT_TRUE(CVoipUnpack::UnPack2VoipData_Ex(reinterpret_cast<const BYTE*>(counted.data()),
                                                static_cast<WORD>(counted.size()), first, l1, second, l2, user, ts,
                                                seq, pt));
    EXPECT_EQ(l1, 62);
    EXPECT_EQ(l2, 62);
    EXPECT_EQ(pt, 102);
    EXPECT_EQ(be32(second + 4), 960u + 240);
    EXPECT_EQ(be16(second + 2), 15);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(second) + 12, 50), payload2);

    // Multi-frame form: each frame rebuilt as an RTP packet of the sender.
    const std::string multi = VoipMultiFrameRecord(44, 1000, {{0, 1000, 9, std::string(160, 'e')},
                                                              {0, 1160, 10, std::string(160, 'f')}});
    tagVoIPPacket_V1 frames{};
    ASSERT_TRUE(CVoipUnpack::UnPackVoipData_V1(reinterpret_cast<const BYTE*>(multi.data()),
                                               static_cast<int>(multi.size()), frames));
    ASSERT_EQ(frames.ValidFrameNumber, 2);
    EXPECT_EQ(frames.SSRC, 44u);
    EXPECT_EQ(frames.FrameSize[1], 172);
    const BYTE* f1 = reinterpret_cast<const BYTE*>(frames.FrameData[1]);
    EXPECT_EQ(be16(f1 + 2), 10);
    EXPECT_EQ(be32(f1 + 4), 1160u);
    EXPECT_EQ(be32(f1 + 8), 44u);
}

// A RIFF WAVE header: fmt (size fmtSize), optional extra chunks, data head.
std::string WavHead(WORD tag, DWORD rate, WORD bits, DWORD dataSize, DWORD fmtSize = 16,
                    const std::string& extra = "")
{
    ByteWriter w;
    w.raw("RIFF").le32(0).raw("WAVE").raw("fmt ").le32(fmtSize).le16(tag).le16(1).le32(rate);
    w.le32(rate * bits / 8).le16(bits / 8).le16(bits).fill(fmtSize - 16, 0).raw(extra);
    w.raw("data").le32(dataSize);
    return w.str();
}

TEST(AudioWavHeaderTest, ChunksAreWalkedToTheData)
{
    const std::string fact = ByteWriter().raw("fact").le32(4).le32(8000).str();
    const std::string list = ByteWriter().raw("LIST").le32(26).raw("INFOICMT").le32(14).raw(std::string("telephone leg\0", 14)).str();
    struct Case
    {
        const char* name;
        std::string head;
        bool ok;
        size_t headerLen;
        WORD tag;
        DWORD durationMs;
    } const kCases[] = {
        {"16 kHz 16-bit mono, 320000 bytes", WavHead(1, 16000, 16, 320000), true, 44, 1, 10000},
        {"an 18-byte format chunk and fact", WavHead(7, 8000, 8, 16000, 18, fact), true, 58, 7, 2000},
        {"a LIST chunk before the data", WavHead(6, 8000, 8, 8000, 16, list), true, 78, 6, 1000},
        {"no data chunk", WavHead(7, 8000, 8, 100).substr(0, 36), false, 0, 0, 0},
        {"data before fmt", "RIFF\\0\\0\\0\\0WAVEdata\\x10\\0\\0\\0", false, 0, 0, 0},
        {"not RIFF", "RIFX" + WavHead(7, 8000, 8, 100).substr(4), false, 0, 0, 0},
        {"a chunk size that leaps past the end", WavHead(7, 8000, 8, 100, 16, ByteWriter().raw("junk").le32(0xFFFFFFF0u).str()), false, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SimpleWavReader::CWavLayout layout;
        const bool ok = SimpleWavReader::ParseHeader(reinterpret_cast<const BYTE*>(c.head.data()), c.head.size(),
                                                     layout);
        EXPECT_EQ(ok, c.ok);
        if (!ok)
            continue;
        EXPECT_EQ(layout.headerLen, c.headerLen);
        EXPECT_EQ(layout.formatTag, c.tag);
        EXPECT_EQ(layout.bytesPerMs == 0 ? 0 : layout.dataSize / layout.bytesPerMs, c.durationMs);
    }
}

// Records every piece of telephone audio handed over.
class WavReadConverter : public RecordingConverter
{
public:
    struct Call
    {
        DWORD kind;
        DWORD timestamp;
        std::string bytes;
    };
    void OnDataIndication(DWORD kind, DWORD timestamp, char* data, int length) override
    {
        calls.push_back({kind, timestamp, std::string(data, static_cast<size_t>(length))});
    }

    std::vector<Call> calls;
};

// A file cut short, or one whose data size was never written, holds less
// audio than its header claims: its span is that of the bytes it holds.
TEST(AudioWavReaderTest, DurationIsThatOfTheBytesTheFileHolds)
{
    const std::string path = NewTestDir("wav_duration") + "/tel.wav";
    struct Case
    {
        const char* name;
        DWORD claimed;
        size_t held;
        DWORD durationMs;
    } const kCases[] = {
        {"whole", 16000, 16000, 2000},
        {"cut short", 16000, 8000, 1000},
        {"a data size never written", 0xFFFFFFFF, 8000, 1000},
        {"more bytes than claimed", 8000, 16000, 1000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, WavHead(7, 8000, 8, c.claimed) + std::string(c.held, '\xD5'));
        RecordingConverter converter;
        SimpleWavReader reader(&converter, path, 1);
        CapturedOutput capture;
        capture.Start();
        ASSERT_EQ(reader.init(), 0);
        DWORD duration = 0;
        const bool read = reader.readHeader(duration);
        capture.Stop();
        ASSERT_TRUE(read) << capture.out();
        EXPECT_EQ(duration, c.durationMs);
        EXPECT_EQ(reader.getDurationMs(), c.durationMs);
    }
}

// Each read the plan asks for reaches the converter once, with the bytes
// found at its offset: fewer at the end of the file, none past it or when
// none are asked for.
TEST(AudioWavReaderTest, EveryReadIsHandedOverWithTheBytesItFound)
{
    const std::string path = NewTestDir("wav_read") + "/tel.wav";
    const std::string head = WavHead(6, 8000, 8, 100);
    const std::string audio = Bytes(100, 1);
    WriteFile(path, head + audio);
    struct Case
    {
        const char* name;
        DWORD offset;
        DWORD length;
        std::string bytes;
    } const kCases[] = {
        {"inside the data", 44, 40, audio.substr(0, 40)},
        {"running past the end", 124, 40, audio.substr(80)},
        {"none asked for", 50, 0, ""},
        {"past the end of the file", 1000, 40, ""},
        {"from the middle after the end", 64, 10, audio.substr(20, 10)},
    };
    ASSERT_EQ(head.size(), 44u);
    WavReadConverter converter;
    SimpleWavReader reader(&converter, path, 1);
    ASSERT_EQ(reader.init(), 0);
    DWORD timestamp = 1000;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        converter.calls.clear();
        reader.read(++timestamp, c.offset, c.length);
        ASSERT_EQ(converter.calls.size(), 1u);
        EXPECT_EQ(converter.calls[0].kind, static_cast<DWORD>(RVN_SESSION_TEL));
        EXPECT_EQ(converter.calls[0].timestamp, timestamp);
        EXPECT_EQ(converter.calls[0].bytes, c.bytes);
    }
}

// Reads a configuration written in dir (the working directory for the
// call), with the pause file given.
class AudioConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = NewTestDir("audio_config");
        std::filesystem::create_directories(dir + "/cfg");
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override { std::filesystem::current_path(old); }

    bool Read(const std::string& path, const std::string& json, rvn_audio_rawdata_s& record, bool pause = false)
    {
        WriteFile(path, json);
        RVNTool tool(RVN_MODE_AUDIO);
        if (pause) {
            WritePauseFile(dir, {{1000, 3000}});
            tool.has_pause = tool.pause.load_pause_ts((dir + "/out").c_str()) == 1;
        }
        CapturedOutput capture;
        capture.Start();
        const bool ok = tool.parseJson(path.c_str(), record);
        capture.Stop();
        printed = capture.out();
        return ok;
    }

    std::string dir;
    std::filesystem::path old;
    std::string printed;
};

TEST_F(AudioConfigTest, PathsTimesAndOrder)
{
    rvn_audio_rawdata_s r;
    ASSERT_TRUE(Read("cfg/audiocfg.json",
                     R"({"recording_starttime":"1000","recording_endtime":" 9000 ",
                         "wav_files":[{"filename":"2.wav","starttime":"1500"},{"filename":"1.wav","starttime":"1000"},
                                      {"filename":"/abs/3.wav","starttime":"1500"}],
                         "voip_files":[{"idx_filename":"a.idx","dat_filename":"/r/voip.dat"},
                                       {"idx_filename":"b.idx","dat_filename":"/r/voip_1000.dat"},
                                       {"idx_filename":"c.idx","dat_filename":"/r/voip.qmv.20.dat_0"},
                                       {"idx_filename":"d.idx","dat_filename":"/r/voip_200.dat"}],
                         "other":"ignored"})",
                     r));
    EXPECT_EQ(r.recordingStart, 1000);
    EXPECT_EQ(r.recordingEnd, 9000);
    ASSERT_EQ(r.wavFiles.size(), 3u);
    // Ascending start; equal starts keep the file's order.
    EXPECT_EQ(r.wavFiles[0].path, dir + "/cfg//1.wav");
    EXPECT_EQ(r.wavFiles[0].offset, 0u);
    EXPECT_EQ(r.wavFiles[1].path, dir + "/cfg//2.wav");
    EXPECT_EQ(r.wavFiles[1].offset, 500u);
    EXPECT_EQ(r.wavFiles[2].path, "/abs/3.wav");
    ASSERT_EQ(r.voipFiles.size(), 4u);
    EXPECT_EQ(r.voipFiles[0].datPath, "/r/voip_200.dat");
    EXPECT_EQ(r.voipFiles[0].idxPath, dir + "/cfg//d.idx");
    EXPECT_EQ(r.voipFiles[1].datPath, "/r/voip_1000.dat");
    // Names the number cannot be read from sort last, in file order.
    EXPECT_EQ(r.voipFiles[2].datPath, "/r/voip.dat");
    EXPECT_EQ(r.voipFiles[3].datPath, "/r/voip.qmv.20.dat_0");
    EXPECT_EQ(r.voipFiles[3].getTimestamp(), 0xFFFFFFFFu);
}

// The sort key is the digits right after the last "_" and nothing else: no
// white space or sign before them, kept in 32 bits as they wrap.
TEST(AudioVoipOrderTest, KeyIsTheDigitsAfterTheLastUnderscore)
{
    struct Case
    {
        const char* name;
        const char* datPath;
        uint32_t key;
    } const kCases[] = {
        {"a number", "/r/voip_12.dat", 12},
        {"a sign before it", "/r/voip_-1.dat", 0},
        {"a plus before it", "/r/voip_+12.dat", 0},
        {"white space before it", "/r/voip_ 12.dat", 0},
        {"digits then a letter", "/r/voip_12x3.dat", 12},
        {"past 32 bits", "/r/voip_4294967298.dat", 2},
        {"a millisecond time past 32 bits", "/r/voip_1342158382918.dat", 2128586566u},
        {"past 64 bits", "/r/voip_99999999999999999999.dat", 1661992959u},
        {"the last underscore counts", "/r/a_7_voip_9.dat", 9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        rvn_audio_voip_rawdata voip;
        voip.datPath = c.datPath;
        EXPECT_EQ(c.key, voip.getTimestamp());
    }
}

TEST_F(AudioConfigTest, LooseValuesReadAsNothing)
{
    rvn_audio_rawdata_s r;
    // A name without "/" resolves against "."; a missing name reads as
    // empty, a list of another kind as no list.
    ASSERT_TRUE(Read("audiocfg.json",
                     R"({"recording_starttime":"-5","recording_endtime":"+1000",
                         "wav_files":[{"filename":"1.wav","starttime":"0"},{"starttime":"2"}],
                         "voip_files":{"idx_filename":"x"}})",
                     r));
    EXPECT_EQ(r.recordingStart, -5);
    EXPECT_EQ(r.recordingEnd, 1000);
    ASSERT_EQ(r.wavFiles.size(), 2u);
    EXPECT_EQ(r.wavFiles[0].path, dir + "/./1.wav");
    EXPECT_EQ(r.wavFiles[0].offset, 5u);
    EXPECT_EQ(r.wavFiles[1].path, dir + "/./");
    EXPECT_TRUE(r.voipFiles.empty());
}

// Times that are missing or cannot be read, and spans that cannot be a
// recording's, are refused naming the value: read as 0 or as a part of their
// text they would convert a wrong span, up to decades of silence.
TEST_F(AudioConfigTest, TimesThatCannotBeRightAreRefused)
{
    const std::string wav = R"(,"wav_files":[{"filename":"a.wav","starttime":)";
    struct Case
    {
        const char* name;
        std::string json;
        const char* says;
    } const kCases[] = {
        {"no times", "{}", "\"recording_starttime\" is missing"},
        {"no end", R"({"recording_starttime":"1000"})", "\"recording_endtime\" is missing"},
        {"letters", R"({"recording_starttime":"abc","recording_endtime":"1000"})",
         "\"recording_starttime\" is \"abc\", not a number of milliseconds"},
        {"digits then letters", R"({"recording_starttime":"1000","recording_endtime":"9000x"})",
         "\"recording_endtime\" is \"9000x\", not a number"},
        {"empty", R"({"recording_starttime":"","recording_endtime":"1000"})", "is \"\", not a number"},
        {"a JSON number", R"({"recording_starttime":1000,"recording_endtime":"2000"})",
         "\"recording_starttime\" is 1000, not a JSON string"},
        {"23 digits", R"({"recording_starttime":"1000","recording_endtime":"12345678901234567890123"})",
         "more digits than a time in milliseconds has"},
        {"end before start", R"({"recording_starttime":"2000","recording_endtime":"1000"})",
         "the recording's end (\"recording_endtime\" 1000) does not lie after its start"},
        {"end at start", R"({"recording_starttime":"2000","recording_endtime":"2000"})", "does not lie after"},
        {"eight days", R"({"recording_starttime":"0","recording_endtime":"691200000"})",
         "lies 691200000 ms after \"recording_starttime\" 0, more than the 604800000 ms (7 days)"},
        {"a WAV without a start", R"({"recording_starttime":"0","recording_endtime":"9000")" + wav + "\"\"}]}",
         "\"wav_files[0].starttime\" is \"\""},
        {"a WAV entry that is no object", R"({"recording_starttime":"0","recording_endtime":"9000","wav_files":[7]})",
         "\"wav_files[0].starttime\" is missing"},
        {"a WAV eight days on", R"({"recording_starttime":"0","recording_endtime":"9000")" + wav + "\"691200000\"}]}",
         "\"wav_files[0].starttime\" 691200000 lies more than 7 days after the recording's start"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        rvn_audio_rawdata_s r;
        WriteFile("audiocfg.json", c.json);
        RVNTool tool(RVN_MODE_AUDIO);
        CapturedOutput capture;
        capture.Start();
        EXPECT_FALSE(tool.parseJson("audiocfg.json", r));
        capture.Stop();
        EXPECT_EQ(tool.jsonError.rfind("audiocfg.json: ", 0), 0u) << tool.jsonError;
        EXPECT_NE(tool.jsonError.find(c.says), std::string::npos) << tool.jsonError;
        // Said on standard output too, as a line.
        EXPECT_EQ(capture.out(), "audio configuration " + tool.jsonError + ".\n");
    }
    // Seven days are accepted.
    rvn_audio_rawdata_s r;
    EXPECT_TRUE(Read("audiocfg.json", R"({"recording_starttime":"0","recording_endtime":"604800000"})", r));
}

TEST_F(AudioConfigTest, WavStartsMoveOntoThePauseFreeTimeLine)
{
    rvn_audio_rawdata_s r;
    ASSERT_TRUE(Read("audiocfg.json",
                     R"({"recording_starttime":"100000","recording_endtime":"200000",
                         "wav_files":[{"filename":"a.wav","starttime":"105000"},{"filename":"b.wav","starttime":"102000"}]})",
                     r, true));
    ASSERT_EQ(r.wavFiles.size(), 2u);
    EXPECT_EQ(r.wavFiles[0].offset, 1000u);
    EXPECT_EQ(r.wavFiles[1].offset, 3000u);
}

TEST_F(AudioConfigTest, RefusedConfigurations)
{
    rvn_audio_rawdata_s r;
    EXPECT_FALSE(Read("audiocfg.json",
                      R"({"recording_starttime":"1000","recording_endtime":"9000",
                          "wav_files":[{"filename":"a.wav","starttime":"999"}]})",
                      r));
    EXPECT_EQ(printed, "ERROR! wav[" + dir + "/./a.wav] starttime[999] < recording start time[1000]. Please check "
                       "your audio.json.\n");
    EXPECT_FALSE(Read("audiocfg.json", "[1, 2]", r));
    EXPECT_FALSE(Read("audiocfg.json", "{\"recording_starttime\": \"1\"", r));
    EXPECT_FALSE(Read("audiocfg.json",
                      "{\"recording_starttime\":\"0\",\"recording_endtime\":\"9\",\"wav_files\":[{\"filename\":\"" +
                          std::string(5000, 'n') + "\",\"starttime\":\"0\"}]}",
                      r));
    EXPECT_NE(printed.find("wav file name too long"), std::string::npos) << printed;
    RVNTool tool(RVN_MODE_AUDIO);
    EXPECT_FALSE(tool.parseJson("no_such.json", r));
}

// A converter whose plan ends each window one millisecond behind where the
// window starts, as a plan stuck on an index point would.
class LaggingConverter : public RecordingConverter
{
public:
    bool NotifyRequestData(DWORD, DWORD from, DWORD, DWORD& realFrom, DWORD& realTo, tagReqAudioFileInfo*,
                           int& count) override
    {
        realFrom = from;
        realTo = from > 0 ? from - 1 : 0;
        count = 0;
        return true;
    }
};

// The windows move on whatever the converter's plan says: a real end behind
// the current time still lets the conversion end. The run is a child of the
// test, so that a loop that does not end is stopped at the bound.
TEST(AudioConverterTest, APlanBehindTheWindowStillEnds)
{
    const std::string dir = NewTestDir("audio_lagging_plan");
    WriteFile(dir + "/tel.wav", WavHead(7, 8000, 8, 8000) + std::string(8000, '\xff'));  // 1 s of mu-law silence
    rvn_audio_rawdata_s config;
    config.recordingStart = 0;
    config.recordingEnd = 60000;
    rvn_audio_wav_rawdata wav;
    wav.path = dir + "/tel.wav";
    config.wavFiles.push_back(wav);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        LaggingConverter fake;
        g_pFakeAudioConvert = &fake;
        AudioConverter converter(config, dir + "/out");
        const int rv = converter.init() == RVN_EXIT_OK ? converter.start() : 100;
        std::fflush(nullptr);
        _exit(rv);  // the converter is the fake's: it is not destroyed
    }
    int status = 0;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        TestStopChild(pid, false, 0);
        FAIL() << "the conversion did not end within 20 s";
    }
    ASSERT_EQ(pid, ended);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(RVN_EXIT_OK, WEXITSTATUS(status));
    EXPECT_TRUE(std::filesystem::exists(dir + "/out_0.pcm"));
}

}  // namespace
}  // namespace rvn_test
