// The panel without a window, as the engine drives it: the meeting's times
// and the camera index in, data windows answered with ranges of the data
// files, an ffmpeg-made H.264 stream in RTP packets decoded picture by picture
// through the shipped decoder module, and a skip that waits for the next key
// picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/rvnvid/RvnVidPanel.h"
#include "platform/trvbase/TRVStream.h"
#include "player/engine/rvn_pse_pdu.h"
#include "testing/TestTempFolder.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "video/codec/MvxModule.h"

namespace {

// The engine's face, recording what the panel asks of it.
struct VidEngineDouble : IRVNCCPSECtl {
    struct Asked {
        uint32_t id, session, start, end, code;
        std::vector<ReqFileInfo> entries;
    };
    std::vector<Asked> asked;
    int ready = 0;
    int32_t OnDataRequest(uint32_t id, uint32_t session, uint32_t start, uint32_t end, uint32_t code, uint32_t len,
                          const uint8_t* data) override
    {
        Asked a{id, session, start, end, code, {}};
        if (len && data) {
            CRequestPSERawPDU pdu;
            TRVMemoryInputStream in(data, len);
            TRVDataStream ds(in);
            if (pdu.SerializeFrom(ds))
                a.entries.assign(pdu.GetFileInfo(), pdu.GetFileInfo() + pdu.GetFileCount());
        }
        asked.push_back(a);
        return 0;
    }
    uint32_t OnPlayReady(uint32_t) override { return ++ready; }
    uint32_t GetCurPlayTime() override { return 0; }
    uint32_t NeedWait4MoreData(uint32_t) override { return 0; }
    uint32_t AllocNewRequestId(uint32_t) override { return 0; }
    void SetTeleParam(uint32_t, TelephoneFileInfo*) override {}
    void NotifyDataError(uint32_t, uint32_t, uint32_t) override {}
};

std::vector<uint8_t> VidSerialize(CRVNPduObject& pdu)
{
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    EXPECT_TRUE(pdu.SerializeTo(ds));
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    return std::vector<uint8_t>(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
}

void VidSend(CRvnVidPanel& panel, uint32_t cmd, uint32_t type, CRVNPduObject& pdu)
{
    const std::vector<uint8_t> bytes = VidSerialize(pdu);
    panel.OnDataIndication(21, cmd, type, uint32_t(bytes.size()), bytes.data());
}

void VidSendPacket(CRvnVidPanel& panel, uint32_t cmd, uint32_t time, const std::string& rtp)
{
    CPSESendRawPDU pdu;
    pdu.SetRawInfo(21, time, 0);
    pdu.SetDataInfo(rtp.data(), uint32_t(rtp.size()));
    VidSend(panel, cmd, RVN_PSE_SEND_CC_RAW_DATA, pdu);
}

// A baseline stream (Annex-B) of ffmpeg's test picture with a key picture
// every `gop` pictures.
std::string VidStream(int frames, int gop)
{
    const CTestTempFolder folder("rvnvid");
    const std::string path = folder.Path() + "/stream.h264";
    const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=15 -frames:v " +
                            std::to_string(frames) + " -c:v libx264 -profile:v baseline -g " + std::to_string(gop) +
                            " -pix_fmt yuv420p -f h264 " + path;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// That stream as RTP packets per picture.
std::vector<std::vector<std::string>> VidPackets(int frames, int gop)
{
    rvn_test::RtpPacketizer rtp(98, 0x11223344);
    std::vector<std::vector<std::string>> out;
    uint32_t ts = 90000;
    for (const std::vector<std::string>& frame : rvn_test::SplitFrames(VidStream(frames, gop))) {
        std::vector<std::string> packets;
        for (size_t i = 0; i < frame.size(); ++i)
            for (const std::string& p : rtp.Packetize(frame[i], ts, i + 1 == frame.size(), 400))
                packets.push_back(p);
        out.push_back(packets);
        ts += 6000;
    }
    return out;
}

class RvnVidPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MvxSetModuleDir((std::string(RVNVID_MODULE_DIR) + "/").c_str());
        panel.reset(new CRvnVidPanel(0));
        ASSERT_TRUE(panel->IsReady());
        panel->SetSink(&engine, nullptr);
        CPSESendUserPDU user;
        user.SetTimes(1000, 1000, 60000, 1000, 60000);
        VidSend(*panel, RVN_PSE_CTRL_CMD_INIT_DATA, RVN_PSE_SEND_CC_USER_DATA, user);
    }
    void TearDown() override
    {
        panel.reset();
        MvxSetModuleDir(nullptr);
    }

    // Pictures from to to of frames, picture f at record time 4000 + 66 f.
    void PlayFrames(const std::vector<std::vector<std::string>>& frames, size_t from, size_t to, uint32_t cmd)
    {
        for (size_t f = from; f < to; ++f)
            for (const std::string& p : frames[f])
                VidSendPacket(*panel, cmd, 4000 + uint32_t(f) * 66, p);
    }

    VidEngineDouble engine;
    std::unique_ptr<CRvnVidPanel> panel;
};

// The panel reads a camera record in place: the packet it passes on points
// into the record's bytes, and the reading agrees with the engine's own
// reader of the record over whole records, each cut short at every length,
// and records whose packet is empty or claims more bytes than follow.
TEST(RvnVidRawRecordTest, ReadsInPlaceAsTheEnginesReaderDoes)
{
    std::vector<std::vector<uint8_t>> records;
    for (const std::string& packet : {std::string("\x80\x60rtp"), std::string(700, '\x5A'), std::string()}) {
        CPSESendRawPDU pdu;
        pdu.SetRawInfo(21, 4321, 3);
        pdu.SetDataInfo(packet.data(), uint32_t(packet.size()));
        TRVMemoryOutputStream out;
        TRVDataStream ds(out);
        pdu.SerializeTo(ds);
        const TRVStreamBuffer* b = out.GetOutputStreamBuffer();
        const std::vector<uint8_t> whole(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
        for (size_t n = 0; n <= whole.size(); ++n)
            records.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        std::vector<uint8_t> longer = whole;
        longer.push_back(0x77);
        records.push_back(longer);
    }
    std::vector<uint8_t> claims = records.back();
    claims[16] = 0xFF; // the packet's length, little-endian, past the end
    records.push_back(claims);
    size_t read = 0;
    for (const std::vector<uint8_t>& r : records) {
        SCOPED_TRACE(r.size());
        CPSESendRawPDU engine;
        TRVMemoryInputStream in(r.data(), r.size());
        TRVDataStream ds(in);
        const bool expected = engine.SerializeFrom(ds) != 0;
        CRvnVidRawRecord record;
        ASSERT_EQ(RvnVidReadRawRecord(r.data(), uint32_t(r.size()), record), expected);
        if (!expected)
            continue;
        ++read;
        EXPECT_EQ(record.dwTime, engine.GetTimeStamp());
        ASSERT_EQ(record.dwLen, engine.GetDataLen());
        EXPECT_GE(record.pPacket, r.data());
        EXPECT_LE(record.pPacket + record.dwLen, r.data() + r.size()) << "the packet is in the record's bytes";
        EXPECT_TRUE(std::equal(record.pPacket, record.pPacket + record.dwLen, engine.GetData()));
    }
    EXPECT_EQ(read, 4u) << "the two packets, whole and with a byte behind";
}

TEST_F(RvnVidPanelTest, AnswersWindowsFromTheCameraIndex)
{
    // No index yet: the empty answer.
    EXPECT_EQ(panel->NotifyRequestData(7, 21, 4000, 8000, 0), uint32_t(RVN_VID_NO_DATA));
    ASSERT_EQ(engine.asked.size(), 1u);
    EXPECT_TRUE(engine.asked[0].entries.empty());

    rvn_test::IdxWriter idx;
    idx.KeyRecord(0x40, 18, 4000, rvn_test::MakeKey(16, 0, 0).Encode()).Point(4000, 72).Point(4066, 372).Point(4133, 700);
    // The engine hands the records without the file's 72-byte header.
    const std::string records = idx.bytes().substr(72);
    CPSESendInitPDU index;
    index.SetInitInfo(21, 5000, 1);
    index.SetDataInfo(records.data(), uint32_t(records.size()));
    VidSend(*panel, RVN_PSE_CTRL_CMD_INIT_DATA, RVN_PSE_SEND_CC_INDEX_DATA, index);
    EXPECT_EQ(panel->GetIndex().GetPointCount(), 3u);

    EXPECT_EQ(panel->NotifyRequestData(8, 21, 4050, 4100, 0), uint32_t(RVN_VID_OK));
    ASSERT_EQ(engine.asked.size(), 2u);
    const VidEngineDouble::Asked& a = engine.asked[1];
    EXPECT_EQ(a.id, 8u);
    EXPECT_EQ(a.code, uint32_t(RVN_CC_REQUEST_PSE_RAW_DATA));
    EXPECT_EQ(a.start, 4000u);
    EXPECT_EQ(a.end, 4133u);
    ASSERT_EQ(a.entries.size(), 1u);
    EXPECT_EQ(a.entries[0].dwFileId, 5000u);
    EXPECT_EQ(a.entries[0].dwOffset, 72u);
    EXPECT_EQ(a.entries[0].dwLength, 628u);
    // Other sessions are not the panel's.
    EXPECT_EQ(panel->NotifyRequestData(9, 20, 4050, 4100, 0), uint32_t(RVN_VID_NO_DATA));
    EXPECT_EQ(engine.asked.size(), 2u);
}

TEST_F(RvnVidPanelTest, DecodesRecordedPacketsAndWaitsForAKeyAfterASkip)
{
    const std::vector<std::vector<std::string>> frames = VidPackets(20, 10);
    ASSERT_EQ(frames.size(), 20u);
    uint32_t time = 4000;
    for (size_t f = 0; f < 5; ++f, time += 66)
        for (const std::string& p : frames[f])
            VidSendPacket(*panel, RVN_PSE_CTRL_CMD_DISPLAY_DATA, time, p);
    EXPECT_EQ(panel->GetPictureCount(), 5u);

    // A skip to picture 7: its packets, and those up to the key picture at
    // 10, are not decodable alone and are passed over.
    EXPECT_EQ(panel->HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 20000), RVN_VID_OK);
    for (size_t f = 7; f < 14; ++f, time += 66)
        for (const std::string& p : frames[f])
            VidSendPacket(*panel, RVN_PSE_CTRL_CMD_BUFFER_DATA, time, p);
    EXPECT_EQ(panel->GetPictureCount(), 5u + 4u);
    // The skip's data end: the engine hears that the panel is ready.
    panel->OnDataIndication(21, RVN_PSE_CTRL_CMD_BUFFER_END_DATA, RVN_PSE_SEND_CC_RAW_DATA, 0, nullptr);
    EXPECT_EQ(engine.ready, 1);
    EXPECT_EQ(panel->HandlePlayCmd(RVN_PFW_CC_CMD_RESUME, 0), RVN_VID_OK);

    // Damaged packets are dropped without harm.
    const std::string whole = frames[14][0];
    for (size_t cut : {size_t(5), size_t(12), size_t(13), whole.size() / 2})
        VidSendPacket(*panel, RVN_PSE_CTRL_CMD_DISPLAY_DATA, time, whole.substr(0, cut));
    std::string badVersion = whole;
    badVersion[0] = 0x40;
    VidSendPacket(*panel, RVN_PSE_CTRL_CMD_DISPLAY_DATA, time, badVersion);
    EXPECT_EQ(panel->HandlePlayCmd(999, 0), RVN_VID_UNKNOWN);
}

TEST_F(RvnVidPanelTest, PlaysAgainAfterTheEndAndSkipsBack)
{
    const std::vector<std::vector<std::string>> frames = VidPackets(20, 10);
    ASSERT_EQ(frames.size(), 20u);
    auto play = [&](size_t from, size_t to, uint32_t cmd) { PlayFrames(frames, from, to, cmd); };
    // Played to the end and stopped there.
    play(0, 20, RVN_PSE_CTRL_CMD_DISPLAY_DATA);
    EXPECT_EQ(panel->GetPictureCount(), 20u);
    EXPECT_EQ(panel->HandlePlayCmd(RVN_PFW_CC_CMD_STOP, 0), RVN_VID_OK);
    // Played again from the start: the same packets once more.
    EXPECT_EQ(panel->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 1000), RVN_VID_OK);
    play(0, 15, RVN_PSE_CTRL_CMD_DISPLAY_DATA);
    EXPECT_EQ(panel->GetPictureCount(), 35u);
    // A skip back to the key picture at 10, behind what was shown last.
    EXPECT_EQ(panel->HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 4660), RVN_VID_OK);
    play(10, 13, RVN_PSE_CTRL_CMD_BUFFER_DATA);
    EXPECT_EQ(panel->GetPictureCount(), 38u);
}

TEST_F(RvnVidPanelTest, ShowsPicturesHandedOverAheadWhenTheClockReachesThem)
{
    const std::vector<std::vector<std::string>> frames = VidPackets(20, 10);
    ASSERT_EQ(frames.size(), 20u);
    auto play = [&](size_t from, size_t to, uint32_t cmd) { PlayFrames(frames, from, to, cmd); };
    // Untold, the panel shows every picture as it comes.
    play(0, 2, RVN_PSE_CTRL_CMD_DISPLAY_DATA);
    EXPECT_EQ(panel->GetPictureCount(), 2u);
    // Told the clock: a picture due within the engine's 20 ms look-ahead
    // shows at once, the later ones wait for their time.
    panel->SetCurPlayTime(4112);
    play(2, 6, RVN_PSE_CTRL_CMD_DISPLAY_DATA);
    EXPECT_EQ(panel->GetPictureCount(), 3u);
    EXPECT_EQ(panel->GetHeldCount(), 3u);
    panel->SetCurPlayTime(4177);  // 4198 is one millisecond off
    EXPECT_EQ(panel->GetPictureCount(), 3u);
    panel->SetCurPlayTime(4178);
    EXPECT_EQ(panel->GetPictureCount(), 4u);
    // A pause holds them; the clock moving on past two shows both.
    EXPECT_EQ(panel->HandlePlayCmd(RVN_PFW_CC_CMD_PAUSE, 4178), RVN_VID_OK);
    EXPECT_EQ(panel->HandlePlayCmd(RVN_PFW_CC_CMD_RESUME, 4178), RVN_VID_OK);
    EXPECT_EQ(panel->GetHeldCount(), 2u);
    panel->SetCurPlayTime(4310);
    EXPECT_EQ(panel->GetPictureCount(), 6u);
    EXPECT_EQ(panel->GetHeldCount(), 0u);
    // A picture due now shows after those held before it, never before.
    play(6, 8, RVN_PSE_CTRL_CMD_DISPLAY_DATA);
    EXPECT_EQ(panel->GetHeldCount(), 2u);
    play(8, 9, RVN_PSE_CTRL_CMD_BUFFER_DATA);
    EXPECT_EQ(panel->GetPictureCount(), 9u);
    EXPECT_EQ(panel->GetHeldCount(), 0u);
    // At most eight wait: more shows the oldest at once.
    play(9, 19, RVN_PSE_CTRL_CMD_DISPLAY_DATA);
    EXPECT_EQ(panel->GetHeldCount(), 8u);
    EXPECT_EQ(panel->GetPictureCount(), 11u);
    // A skip drops what waits; the skip's pictures show as they come.
    EXPECT_EQ(panel->HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 4660), RVN_VID_OK);
    EXPECT_EQ(panel->GetHeldCount(), 0u);
    play(10, 13, RVN_PSE_CTRL_CMD_BUFFER_DATA);
    EXPECT_EQ(panel->GetPictureCount(), 14u);
    // So after a stop, also in play until the clock is told again.
    panel->SetCurPlayTime(4000);
    play(13, 15, RVN_PSE_CTRL_CMD_DISPLAY_DATA);
    EXPECT_EQ(panel->GetHeldCount(), 2u);
    EXPECT_EQ(panel->HandlePlayCmd(RVN_PFW_CC_CMD_STOP, 0), RVN_VID_OK);
    EXPECT_EQ(panel->GetHeldCount(), 0u);
    EXPECT_EQ(panel->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 1000), RVN_VID_OK);
    play(0, 3, RVN_PSE_CTRL_CMD_DISPLAY_DATA);
    EXPECT_EQ(panel->GetPictureCount(), 17u);
}

TEST_F(RvnVidPanelTest, DeciphersPicturesWithTheCameraIndexKey)
{
    // The stream as the camera sender ciphers it (each unit past its first
    // bytes), recorded with the key description in the camera index.
    const std::string annexB = VidStream(6, 10);
    struct Case {
        const char* name;
        rvn_test::KeyDescription key;
        bool own;  // the index carries the stream's own key
        uint32_t pictures;
    } const cases[] = {
        {"key with its IV", rvn_test::MakeKey(16, 16), true, 6},
        {"another meeting's key", rvn_test::MakeKey(16, 16), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        rvn_test::KeyDescription indexKey = c.key;
        if (!c.own)
            indexKey.dwMeetingKey ^= 0x5A5A;
        const std::vector<uint32_t> times{4000, 4066, 4133, 4200, 4266, 4333};
        const std::vector<rvn_test::CameraRecord> records =
            rvn_test::MakeCameraRecords(annexB, c.key, std::string(16, '\0'), 'P', times);
        const rvn_test::CameraRecording rec = rvn_test::WriteCameraRecording(records, indexKey);
        const std::string index = rec.idx.bytes().substr(72);
        CPSESendInitPDU pdu;
        pdu.SetInitInfo(21, 1000, 1);
        pdu.SetDataInfo(index.data(), uint32_t(index.size()));
        VidSend(*panel, RVN_PSE_CTRL_CMD_INIT_DATA, RVN_PSE_SEND_CC_INDEX_DATA, pdu);
        ASSERT_NE(panel->GetCipher(), nullptr);
        // The session reader hands over the packet behind the record's head.
        for (const rvn_test::CameraRecord& r : records)
            VidSendPacket(*panel, RVN_PSE_CTRL_CMD_DISPLAY_DATA, r.ms, r.payload.substr(27));
        EXPECT_EQ(panel->GetPictureCount(), c.pictures);
        EXPECT_EQ(panel->GetCipher()->GetRefused() > 0, !c.own);
    }
}

}  // namespace
