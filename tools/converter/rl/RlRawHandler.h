// Mode t: a recorded room-video session, T.120 send-data PDUs carrying
// segmented H.264 payloads, converted to H.264 output pairs, or only its
// most frequent picture size found.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/convert/EncryptInfo.h"
#include "tools/converter/DataHandler.h"
#include "tools/converter/PauseTime.h"
#include "tools/converter/RawDataReader.h"
#include "tools/converter/RawIndexReader.h"
#include "tools/converter/video/SpliceInfo.h"
#include "tools/converter/video/VideoConverter.h"

class MCS_Pdu_SDrq_H264_Data;
class MCS_User_Data_Packet;

// The action word that asks for the statistics pass alone.
constexpr const char* kRlResolutionWord = "resolution";

class RlRawHandler : public IDataHandler
{
public:
    // word "resolution" runs the statistics pass; any other word the
    // conversion at height x width.
    RlRawHandler(const char* index, const char* data, const char* prefix, const char* word, int height, int width);

    int init() override;
    // 0, 1 when a data pass failed, -1 when the statistics set-up failed.
    int start() override;
    ~RlRawHandler() override;

private:
    std::unique_ptr<RawIndexReader> m_pIndexReader;
    std::unique_ptr<RawDataReader> m_pDataReader;
    std::string m_szPrefix;
    std::string m_szArg;
    int m_nHeight;
    int m_nWidth;
};

// Decodes each record's send-data PDU, reassembles segmented payloads,
// checks their byte sums and hands the NAL units to the room-video
// converter, with the pauses taken out of the times and within this run's
// share of a spliced conversion.
class RlSessionHandler : public ISessionHandler
{
public:
    RlSessionHandler(const char* prefix, int height, int width);
    ~RlSessionHandler() override;

    RlSessionHandler(const RlSessionHandler&) = delete;
    RlSessionHandler& operator=(const RlSessionHandler&) = delete;

    // 0; 1 when the converter cannot be set up; RVN_EXIT_OUTPUT when the
    // first pair cannot be created.
    int init(int mode, RawDataReader* reader);
    void finish();
    // The status of the output pass: 0, RVN_EXIT_OUTPUT when a pair could not
    // be written, RVN_EXIT_NO_PICTURE when payloads went in and no frame came
    // out.
    int result() const;
    // Room-video payloads given to the converter in the pass.
    DWORD fed() const { return m_dwFed; }
    DWORD consume(WORD type, DWORD time, BYTE* data, DWORD length) override;
    bool check_skip(DWORD t);
    int load_split_ts();
    void update_paused_time(DWORD time);
    // The most frequent picture size the statistics pass saw: 0, or 1.
    int getScaleByStat(int& height, int& width);
    int getFrameTagCount() const { return m_nFrameTagCount; }

private:
    MCS_User_Data_Packet* get_user_packet(const MCS_Pdu_SDrq_H264_Data* sdin) const;
    void add_user_packet(MCS_User_Data_Packet* packet);
    void remove_user_packet(MCS_User_Data_Packet* packet);
    void drop_user_packets();
    DWORD handle_sdin_h264(DWORD t, const MCS_Pdu_SDrq_H264_Data* sdin);
    DWORD handle_last_segment(DWORD t, MCS_User_Data_Packet* packet);
    // count things of the output pass left out for why at the time t.
    void noteLoss(DWORD t, const char* one, const char* many, const char* why, size_t count = 1) const;
    // count video payloads (frames) left out.
    void lostPayload(DWORD t, const char* why, size_t count = 1);
    // Unpacks the payload's NAL units into m_pBuf and feeds them; the
    // sequence number, unit bytes and unit count come back for the report.
    void feed_payload(DWORD t, const BYTE* payload, DWORD length, DWORD& seq, DWORD& nalBytes, DWORD& nalCount);

    int m_nMode;
    std::string m_szPrefix;
    std::vector<BYTE> m_pBuf;
    DWORD m_dwLastRawTs;
    DWORD m_dwPausedTime;
    tagEncrypt_key_info m_keyDesc;
    std::vector<MCS_User_Data_Packet*> m_vecUserPackets;
    RawDataReader* m_pReader;
    rvntool::CSpliceRun m_splice;
    CPauseTime m_pauseTime;
    std::vector<DWORD> m_vecSplitTs;
    bool m_bSpliceGaveUp;
    int m_nFrameTagCount;
    int m_nHeight;
    int m_nWidth;
    std::unique_ptr<VideoConverter> m_pConverter;
    int m_nFailure = 0;
    // Payloads given to the converter.
    DWORD m_dwFed = 0;
};

// The byte sum a send-data PDU's check value carries: every byte as an
// unsigned 8-bit value, added in 32 bits.
DWORD RlByteSum(const BYTE* data, DWORD length);

// The NAL payload's units, each copied after the last into out (which must
// hold RlUnpackedRoom(length) bytes): the 4-byte sequence number, then units
// with a 2-byte big-endian length each. A unit that does not begin with a
// start code gets a 4-byte one in front, so that out is an Annex-B stream
// whichever form the sender recorded (total counts those bytes too). A
// length past the payload ends the walk (bad is set, with the offending
// length and offset); the units before it stay.
struct CRlNalWalk
{
    DWORD seq = 0;
    DWORD total = 0;
    DWORD units = 0;
    bool bad = false;
    DWORD badLength = 0;
    DWORD badOffset = 0;
};
size_t RlUnpackedRoom(DWORD length);
CRlNalWalk RlUnpackNals(const BYTE* payload, DWORD length, BYTE* out);
