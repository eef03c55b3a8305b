// Writes a whole recorded meeting as the provider delivers it to the engine:
// conference records made with the T.120 library's encoders (conference,
// roster, host, sessions, recording start, pause, resume and end, record
// version), index records with titled tag events, and VoIP records of the
// session PDUs the session data reader decodes.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "player/engine/tests/PseIntakeSupport.h"
#include "t120/GccPdu.h"

namespace pse_meeting {

typedef std::vector<uint8_t> Bytes;

// The wire bytes of a conference PDU with this body (which it takes over).
inline Bytes Conference(uint16_t choice, GCC_Pdu* body)
{
    GCC_Conference_Pdu pdu;
    pdu.conference_id = 4242;
    pdu.attach_pdu(choice, body);
    Bytes out(pdu.calc_encode_buf_size() + 16);
    T120_Byte_Stream s(out.data(), 0, static_cast<uint32_t>(out.size()));
    if (!pdu.encode(s))
        return {};
    out.resize(s.tell());
    return out;
}

inline GCC_Resource* Parameter(const char* id, const std::string& value)
{
    auto* r = new GCC_Resource;
    strncpy(r->rsc_key.rsc_id, id, sizeof r->rsc_key.rsc_id - 1);
    r->rsc_key.rsc_type = 3;
    r->u.parameter.length = uint32_t(value.size());
    r->u.parameter.data = new uint8_t[value.size()];
    memcpy(r->u.parameter.data, value.data(), value.size());
    return r;
}

inline Bytes Created()
{
    auto* p = new GCC_Pdu_Conf_Create_Req;
    strcpy(p->conference_name, "Weekly review");
    strcpy(p->conference_key, "123456789");
    p->conference_id = 4242;
    p->site_id = 7;
    p->user_id = 99;
    strcpy(p->user_name, "recorder");
    return Conference(48, p);
}

inline Bytes Roster(const std::vector<std::string>& names, uint32_t firstId)
{
    auto* p = new GCC_Pdu_CRUin;
    for (size_t i = 0; i < names.size(); ++i) {
        std::unique_ptr<GCC_Node_Record> n(new GCC_Node_Record);
        n->node_id = firstId + uint32_t(i);
        strncpy(n->node_name, names[i].c_str(), sizeof n->node_name - 1);
        p->added_list.push_back(std::move(n));
    }
    return Conference(18, p);
}

inline Bytes HostChanged(uint32_t node)
{
    auto* p = new GCC_Pdu_CHAin;
    p->recipient_node_id = node;
    return Conference(13, p);
}

inline Bytes SessionCreated(uint16_t type)
{
    auto* p = new GCC_Pdu_SCRin;
    p->session_key.application_protocol_type = type;
    p->session_key.session_id = 300 + type;
    return Conference(22, p);
}

inline Bytes SessionClosed(uint16_t type)
{
    auto* p = new GCC_Pdu_SCLin;
    p->session_key.application_protocol_type = type;
    p->session_key.session_id = 300 + type;
    return Conference(25, p);
}

// A conference parameter: the record version or the recording's status.
inline Bytes ConferenceParameter(const char* id, const std::string& value)
{
    auto* p = new GCC_Pdu_RRSrq;
    auto* rec = new GCC_Resource_Update_Record;
    rec->rsc = Parameter(id, value);
    rec->action = GCC_Resource_Action_Parameter;
    p->srur_list.push_back(rec);
    return Conference(30, p);
}

// Combined VoIP packets of the older release (type 52), big-endian.
inline Bytes VoipPackets(const std::vector<Bytes>& packets)
{
    Bytes b{52, uint8_t(0x80 | packets.size()), 0, 0, 0, 0x55, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};
    for (const Bytes& p : packets) {
        const uint32_t n = uint32_t(p.size());
        b.insert(b.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

// G.711 µ-law code of a 16-bit sample.
inline uint8_t MuLaw(int sample)
{
    const int sign = sample < 0 ? 0x80 : 0;
    int magnitude = std::min(sample < 0 ? -sample : sample, 32635) + 0x84;
    int exponent = 7;
    for (int mask = 0x4000; !(magnitude & mask) && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return uint8_t(~(sign | (exponent << 4) | mantissa));
}

// Recorded voice blocks of the combined form (0xC0 and the frame count,
// source, sync time stamp, then per frame its length, payload type, time
// stamp, sequence number and payload), big-endian: µ-law frames (payload
// type 0) of 20 ms each, frame f of the samples sample(n) for n from f * 160.
template <typename Sample>
Bytes VoiceBlockOf(uint32_t first, uint32_t frames, Sample sample)
{
    Bytes b{uint8_t(0xC0 | frames), 0, 0, 0x5E, 0xED, 0, 0, 0, 0};
    for (uint32_t f = first; f < first + frames; ++f) {
        const uint32_t ts = f * 160;
        b.insert(b.end(), {uint8_t(7 + 160), 0, uint8_t(ts >> 24), uint8_t(ts >> 16), uint8_t(ts >> 8), uint8_t(ts),
                           uint8_t(f >> 8), uint8_t(f)});
        for (uint32_t i = 0; i < 160; ++i)
            b.push_back(MuLaw(sample(ts + i)));
    }
    return b;
}

// The meeting's voice: a 400 Hz tone rising and falling in level three
// times a second, from frame first on.
inline Bytes VoiceBlock(uint32_t first, uint32_t frames)
{
    return VoiceBlockOf(first, frames, [](uint32_t n) {
        const double t = double(n) / 8000.0;
        const double level = 4000.0 + 3000.0 * std::sin(2 * M_PI * 3 * t);
        return int(level * std::sin(2 * M_PI * 400 * t));
    });
}

// A VoIP index point: the 14-byte head with the record's data offset, then
// the info size 0, the type 16 and an empty text.
inline Bytes VoipIndexPoint(uint32_t stamp, uint32_t dataOffset)
{
    const Bytes tag = PseTag(16, "");
    return Le().u32(uint32_t(tag.size() + 14)).u32(dataOffset).u16(0).u32(stamp).raw(tag).b;
}

// Camera video as SVC engine data (type 80, sub type 0), big-endian: record
// flag, source, channel, send type, session id, payload length and payload.
inline Bytes CameraFrame(const Bytes& payload)
{
    Bytes b{80, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0x01, 0x15, 1, 0, 0, 0, 21};
    b.push_back(uint8_t(payload.size() >> 8));
    b.push_back(uint8_t(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// One recorded camera RTP packet as SVC engine data of sub type 1, the
// form the converter's camera mode reads ("P": the packet's length at 25,
// the packet at 27), big-endian: record flag 0 (clear), source, channel,
// send type, session id, the 7-byte feed information, flow type, length and
// packet.
inline Bytes CameraPacket(const Bytes& rtp)
{
    Bytes b{80, 1, 0, 0, 0, 0, 0, 7, 0, 0, 0x01, 0x15, 1, 0, 0, 0, 21, 0, 0, 0, 0, 0, 0, 0, 200};
    b.push_back(uint8_t(rtp.size() >> 8));
    b.push_back(uint8_t(rtp.size()));
    b.insert(b.end(), rtp.begin(), rtp.end());
    return b;
}

// A camera index point (event 16 of version 0x40) at a record's place in
// the data file.
inline Bytes CameraIndexPoint(uint32_t stamp, uint32_t dataOffset)
{
    const Bytes tag = PseTag(0x40, "");
    return Le().u32(uint32_t(tag.size() + 14)).u32(dataOffset).u16(0).u32(stamp).raw(tag).b;
}

// Document sharing of a meeting (sessions 6 and 99), as
// docshare/playback/tests/DvMeetingRecording.h makes it of a scene: the
// index records of session 6 at their record times, the cache index records
// of session 99 with their offsets in the cache file as it lies in the
// recording (behind its 72-byte file header), the cache file of recorded
// cache PDUs, and the content key they are enciphered with, which the
// conference announces; the session is open from start to end.
struct DocumentSharing {
    Bytes index, cacheIndex, cache, contentKey;
    uint32_t start = 0, end = 0;
};

// The conference's content key.
inline Bytes ContentKey(const Bytes& key)
{
    auto* p = new GCC_Pdu_CKey;
    p->message_length = uint32_t(key.size());
    p->message = new uint8_t[key.size()];
    std::copy(key.begin(), key.end(), p->message);
    return Conference(33, p);
}

// The meeting: recorded 1000 to 60000 with a pause from 20000 to 25000;
// Ann and Bob, Bob the host; audio from 2000 to 55000 with packets from
// 3000; camera video from 2200 to 50000 with frames from 4000; a chat
// session without data; two shared documents, or the document sharing
// given. A later end (past 60000) makes a longer recording: the conference
// session closes then; a later media end (past 50000) keeps the chat and
// the camera to it, the audio 5000 longer. Application-sharing sessions
// (session 4), each a start and an end, are created and closed in the
// conference; their index and data are the caller's.
struct Meeting {
    Bytes conference, audioIndex, documentIndex, voip, videoIndex, camera, documentCacheIndex, documentCache;
    explicit Meeting(uint32_t end = 60000, uint32_t mediaEnd = 50000, const DocumentSharing* docs = nullptr,
                     const std::vector<std::pair<uint32_t, uint32_t>>& sharing = {})
    {
        std::vector<std::pair<uint32_t, Bytes>> records = {
            {1000, Created()},
            {1000, SessionCreated(50)},
            {1000, Roster({"Ann", "Bob"}, 100)},
            {1500, HostChanged(101)},
            {1500, ConferenceParameter("RVN2_RECORD_VERSION", "1.91")},
            {2000, SessionCreated(20)},
            {2200, SessionCreated(21)},
            {2500, SessionCreated(1)},
            {20000, ConferenceParameter("RSC_PLAYER_STATUS", "RVN_PAUSE")},
            {25000, ConferenceParameter("RSC_PLAYER_STATUS", "RVN_PLAY")},
            {mediaEnd, SessionClosed(1)},
            {mediaEnd, SessionClosed(21)},
            {mediaEnd + 5000, SessionClosed(20)},
            {end, SessionClosed(50)},
        };
        // The document session's records go before the first later one.
        auto insert = [&](uint32_t t, Bytes b) {
            auto at = std::find_if(records.begin(), records.end(),
                                   [t](const std::pair<uint32_t, Bytes>& r) { return r.first > t; });
            records.insert(at, {t, std::move(b)});
        };
        if (docs) {
            insert(1000, ContentKey(docs->contentKey));
            insert(docs->start, SessionCreated(6));
            insert(docs->end, SessionClosed(6));
        }
        for (const auto& session : sharing) {
            insert(session.first, SessionCreated(4));
            insert(session.second, SessionClosed(4));
        }
        Le c;
        for (const auto& r : records)
            c.raw(PseRecord(r.second, r.first));
        conference = c.b;
        // 900 ms of voice in three blocks of 15 frames, in records marked
        // as voice (0x40).
        voip = Le()
                   .raw(PseRecord(VoipPackets({VoiceBlock(0, 15), VoiceBlock(15, 15)}), 3000, 0x40))
                   .raw(PseRecord(VoipPackets({VoiceBlock(30, 15)}), 3600, 0x40))
                   .b;
        // Plain VoIP index points (type 16) at their records' places in the
        // data file, past its 72-byte header.
        audioIndex = Le().raw(VoipIndexPoint(3000, 72)).raw(VoipIndexPoint(40000, 72 + uint32_t(voip.size()))).b;
        if (docs) {
            documentIndex = docs->index;
            documentCacheIndex = docs->cacheIndex;
            documentCache = docs->cache;
        } else {
            documentIndex = Le()
                                .raw(PseIndexRecord(5000, PseTag(20, "Slide 1")))
                                .raw(PseIndexRecord(30000, PseTag(20, "Budget.ppt")))
                                .b;
        }
        videoIndex = Le().raw(PseIndexRecord(4000, PseTag(0, ""))).b;
        camera = Le()
                     .raw(PseRecord(CameraFrame(Bytes(300, 0x44)), 4000))
                     .raw(PseRecord(CameraFrame(Bytes(200, 0x45)), 4066))
                     .b;
    }
    // The init data in the order the provider sends them, the last saying
    // all are in.
    std::vector<Bytes> InitDeliveries() const
    {
        return {PseDelivery(3, 1, {{100, 0, 0, conference}}),
                PseDelivery(2, 1, {{20, 1, 0, audioIndex}, {21, 3, 0, videoIndex}, {6, 2, 1, documentIndex}}),
                Bytes{1}};
    }
    // The audio and video the modules ask for once the init data are in.
    std::vector<Bytes> MediaDeliveries() const
    {
        return {PseDelivery(3, 9, {{20, 0, 1, voip}}), PseDelivery(3, 10, {{21, 0, 1, camera}})};
    }
};

inline std::string HexOf(const Bytes& b)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += kDigits[c >> 4];
        s += kDigits[c & 15];
    }
    return s;
}

inline bool Contains(const Bytes& hay, const std::string& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}


// Plays the meeting's deliveries through an engine with the shipped readers
// (loaded by the engine by name, found because this loads them first) and
// checks the init state, blobs and module records the meeting makes.
inline void PlayMeeting(const std::vector<Bytes>& initDeliveries, const std::vector<Bytes>& mediaDeliveries)
{
    // The readers the engine loads by name.
    void* arm = dlopen(RVNARM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void* sess = dlopen(RVNSESS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(arm && sess) << dlerror();
    PseFakeFeeder::Get().Reset(0, 1000);
    PseEngineHarness::Clock() = 1000000;
    CRVNPSECtrl ctrl;
    ASSERT_EQ(ctrl.Initialize(0), 1);
    CRVNPSEApp* app = ctrl.GetApp();
    app->SetClock(&PseEngineHarness::ReadClock);
    PseBlobSink pfw;
    ctrl.SetPlayPSESink(&pfw);
    CRVNDATAParser* parser = static_cast<CRVNDATAParser*>(app->GetDataParser());
    ASSERT_NE(*parser->GetARMReaderPointer(), nullptr);
    ASSERT_NE(*parser->GetMMSReader(), nullptr);

    tagRVNPSESessionInfo info{};
    char addr[] = "recording";
    info.pszAddr = addr;
    app->JoinRVNProvider(info, 1);
    PseFakeFeeder::Get().Queue("join 0");
    for (const Bytes& d : initDeliveries)
        PseFakeFeeder::Get().Queue(("data " + HexOf(d)).c_str());
    PseByteModule audio, chat, doc, video;
    tagCCPSESinks sinks[] = {{20, &audio}, {1, &chat}, {6, &doc}, {21, &video}};
    auto tick = [&](int n) {
        for (int i = 0; i < n; ++i) {
            PseEngineHarness::Clock() += RVN_PSE_TICK_MS;
            app->OnIdle();
        }
    };
    tick(12);
    ASSERT_EQ(parser->IsGetAllInitData(), 1);
    ctrl.SetCCPSESink(4, sinks);
    for (const Bytes& d : mediaDeliveries)
        PseFakeFeeder::Get().Queue(("data " + HexOf(d)).c_str());
    tick(12);
    EXPECT_EQ(app->GetWorkStatus(), RVN_PSE_STATUS_INITED);
    EXPECT_TRUE(pfw.With("error").empty());
    EXPECT_EQ(app->GetRecordStartTime(), 1000u);
    EXPECT_EQ(app->GetRecordEndTime(), 60000u);
    EXPECT_EQ(app->GetRecordPauseCount(), 1u);

    // Three voice blocks decoded by the session reader, each a raw record
    // marked as voice.
    const auto raw = std::count_if(audio.pdus.begin(), audio.pdus.end(), [](const PseByteModule::Pdu& p) {
        return p.type == RVN_PSE_SEND_CC_RAW_DATA && p.bytes.size() == 20 + 9 + 15 * 168;
    });
    EXPECT_EQ(raw, 3);
    // The camera frames are buffered for the video module until played.
    EXPECT_EQ(parser->IsEmptySession(21), 0);
    // Init records to every module, the record version to the chat panel.
    EXPECT_EQ(std::count_if(chat.pdus.begin(), chat.pdus.end(), [](const PseByteModule::Pdu& p) {
                  return p.type == RVN_PSE_SEND_CC_RECORD_VERSION_DATA;
              }),
              1);
    EXPECT_EQ(std::count_if(doc.pdus.begin(), doc.pdus.end(), [](const PseByteModule::Pdu& p) {
                  return p.type == RVN_PSE_SEND_CC_USER_DATA && p.cmd == RVN_PSE_CTRL_CMD_INIT_DATA;
              }),
              1);

    // The meeting with its host, the audio's activity from its first data,
    // the contents with the documents' titles on the play time line.
    ASSERT_EQ(pfw.blobs[5003].size(), 1u);
    EXPECT_TRUE(Contains(pfw.blobs[5003][0], "Bob"));
    ASSERT_EQ(pfw.blobs[5002].size(), 1u);
    EXPECT_EQ(pfw.blobs[5002][0], Le()
                                      .u32(64).u32(1000).u32(1000).u32(60000).u32(2).u32(24)
                                      .u32(20).u32(20).u32(0).u32(3000).u32(55000)
                                      .u32(20).u32(21).u32(0).u32(4000).u32(50000)
                                      .b);
    ASSERT_EQ(pfw.blobs[5001].size(), 1u);
    TRVMemoryInputStream in(pfw.blobs[5001][0].data(), pfw.blobs[5001][0].size());
    TRVDataStream ds(in);
    CRVNTocInfo toc;
    ASSERT_TRUE(toc.SerializeFrom(ds));
    std::vector<uint32_t> docTimes;
    for (uint32_t i = 0; i < toc.GetTocInfoItemCount(); ++i)
        if (toc.GetTocInfoItem(i)->dwSessionType == 6)
            docTimes.push_back(toc.GetTocInfoItem(i)->dwEventTime);
    // The documents' record times: the player places them on its time line.
    EXPECT_EQ(docTimes, (std::vector<uint32_t>{5000, 30000}));
    EXPECT_TRUE(Contains(pfw.blobs[5001][0], "Budget.ppt"));
    EXPECT_EQ(pfw.blobs[5007].size(), 1u);
    ASSERT_EQ(pfw.blobs[5008].size(), 1u);
    EXPECT_TRUE(Contains(pfw.blobs[5008][0], "1.91"));
    EXPECT_EQ(pfw.blobs[5005][0], Le().u32(1).u32(101).u32(1500).b);
}

}  // namespace pse_meeting
