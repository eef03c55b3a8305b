// The room-video mode: the statistics or output pass over the data file, and
// the per-record decoding, reassembly and byte-sum check in front of the
// video converter.
#include "tools/converter/rl/RlRawHandler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/BigEndian.h"
#include "t120/McsDataPacket.h"
#include "t120/McsDomain.h"
#include "t120/McsSendData.h"
#include "t120/T120ByteStream.h"
#include "tools/converter/FilePtr.h"
#include "tools/converter/ToolLog.h"
#include "tools/converter/video/SpliceInfo.h"
#include "tools/converter/video/VideoRecords.h"

namespace {

// Longer action words are cut to this many characters in the constructor, before start() compares
// them.
constexpr size_t kRlArgMax = 150;
// What a record's PDU head counts for in the bytes used.
constexpr DWORD kRlPduHead = 132;
// Records this far apart (or any step back) refresh the paused time.
constexpr DWORD kRlPauseRefreshMs = 1499;
// A record with this frame tag carries no payload to decode; it makes handle_sdin_h264 move the
// converter on to a new output file.
constexpr uint32_t kRlNewFileTag = 128;

// Drops the one reference a T.120 object was given on creation.
struct CT120Release
{
    void operator()(T120_Object* object) const { object->release_reference(); }
};

}  // namespace

// The sum wraps modulo 2^32, and a null pointer gives 0 whatever the length. For the bytes FF 01
// it is 255 + 1 = 256, since a byte counts as unsigned.
DWORD RlByteSum(const BYTE* data, DWORD length)
{
    DWORD sum = 0;
    for (DWORD i = 0; data && i < length; ++i)
        sum += data[i];
    return sum;
}

namespace {

constexpr BYTE kStartCode[4] = {0, 0, 0, 1};

// Whether a unit already begins with an Annex-B start code (4 or 3 bytes).
bool HasStartCode(const BYTE* unit, DWORD length)
{
    // The length test comes first so that a unit shorter than the start code is not read past its
    // end.
    if (length >= 4 && std::memcmp(unit, kStartCode, 4) == 0)
        return true;
    return length >= 3 && std::memcmp(unit, kStartCode + 1, 3) == 0;
}

}  // namespace

// Worst-case output size of RlUnpackNals. A unit of n bytes takes n + 2 bytes of payload and at
// most n + 4 of output, which never exceeds 2 * (n + 2). Doubling the payload length is therefore
// enough however short the units are. The widening to size_t comes before the product, so it does
// not wrap at 32 bits where size_t is wider.
size_t RlUnpackedRoom(DWORD length)
{
    return 2 * static_cast<size_t>(length);
}

// Example: the 9 bytes 00 00 00 07, 00 03, 65 88 84 give seq 7. At offset 4 the length reads 3,
// the unit starts at 6, and a start code goes in front, so total is 7 and units is 1. A null
// payload or one under 4 bytes returns the empty walk, with seq 0 and bad not set.
CRlNalWalk RlUnpackNals(const BYTE* payload, DWORD length, BYTE* out)
{
    CRlNalWalk walk;
    if (!payload || length < 4)
        return walk;
    walk.seq = BeRead32(payload);
    DWORD offset = 4;
    // The strict comparison asks for at least one byte after the 2-byte length, so up to two bytes
    // left at the end are passed over without setting bad.
    while (offset + 2 < length) {
        const DWORD unit = BeRead16(payload + offset);
        offset += 2;
        // Compared by subtraction, which cannot wrap because offset is below length here. This
        // check has to stand before the copy, as unit comes straight from the recording.
        if (unit > length - offset) {
            walk.bad = true;
            walk.badLength = unit;
            walk.badOffset = offset;
            break;
        }
        // Recorded units come with or without their start code; the stream
        // handed on is Annex-B either way.
        if (unit > 0 && !HasStartCode(payload + offset, unit)) {
            // A zero-length unit gets no start code and adds no bytes, though it still counts in
            // units.
            std::memcpy(out + walk.total, kStartCode, sizeof kStartCode);
            walk.total += sizeof kStartCode;
        }
        std::memcpy(out + walk.total, payload + offset, unit);
        offset += unit;
        walk.total += unit;
        ++walk.units;
    }
    return walk;
}

RlRawHandler::RlRawHandler(const char* index, const char* data, const char* prefix, const char* word, int height,
                           int width)
    : m_pIndexReader(new RawIndexReader(index, RVN_SESSION_RL)),
      m_pDataReader(new RawDataReader(data)),
      m_szPrefix(prefix ? prefix : ""),
      m_szArg(word ? std::string(word).substr(0, kRlArgMax) : std::string()),
      m_nHeight(height),
      m_nWidth(width)
{
}

RlRawHandler::~RlRawHandler() = default;

int RlRawHandler::init()
{
    // Room video is never encrypted: the index file is read, its key is not.
    ForgetReadKey();
    if (m_pIndexReader->init() != 0)
        return 1;
    if (m_pDataReader->init() != 0)
        return 1;
    // Both readers must be initialised before the index is handed over. The index reader stays a
    // member, so it lives as long as the data reader that was given it.
    m_pDataReader->setRecordIndex(*m_pIndexReader);
    return 0;
}

// Runs one pass of the data reader over a session that lives on this stack frame. The statistics
// pass leaves its answer as the name of an otherwise empty file; the other pass writes video and
// takes its status from session.result(). The success line at the end is reached by both.
int RlRawHandler::start()
{
    RlSessionHandler session(m_szPrefix.c_str(), m_nHeight, m_nWidth);
    if (m_szArg == kRlResolutionWord) {
        if (session.init(OUTPUT_STAT_INFO, m_pDataReader.get()) != 0) {
            rvntool::FailLine("init RLSession hanler failed");
            return RVN_EXIT_SETUP;
        }
        if (!m_pDataReader->readAll(&session)) {
            RVN_FAIL("read RL raw data failed.");
            return 1;
        }
        int height = 0;
        int width = 0;
        // No usable picture size ends the run here. The number of payloads fed goes along, so that
        // the failure report can take it into account.
        if (session.getScaleByStat(height, width) != 0)
            return NoPictureSizeFailure(m_pDataReader->path(), "room-video", session.fed(), 0, nullptr);
        session.finish();
        char name[64];
        // The width comes first in the name although getScaleByStat fills the height first: 720
        // high and 1280 wide gives "/resolution_1280_720".
        std::snprintf(name, sizeof name, "/resolution_%d_%d", width, height);
        const std::string path = rvntool::PrefixDir(m_szPrefix.c_str()) + name;
        rvntool::CFilePtr fp = rvntool::OpenOutputFile(path);
        if (!fp) {
            RVN_LOCATION();
            rvntool::OutputFailed("creating", path, errno);
            return RVN_EXIT_OUTPUT;
        }
        // Nothing was written to the file, but closing is still checked, so a failure at this
        // point also ends in the output status.
        if (!rvntool::CloseOutput(fp, path))
            return RVN_EXIT_OUTPUT;
    } else {
        const int rv = session.init(OUTPUT_DATA, m_pDataReader.get());
        // A status of 1 means the converter could not be set up and is reported here. Other
        // non-zero values, such as RVN_EXIT_OUTPUT, go back unchanged so that the caller can tell
        // them apart.
        if (rv == 1) {
            rvntool::FailLine("init Rl raw handler failed!");
            return 1;
        }
        if (rv != 0)
            return rv;
        std::printf("starting transcoding...\n");
        if (!m_pDataReader->readAll(&session)) {
            RVN_FAIL("read rl raw data failed.\n");
            return 1;
        }
        // finish() has to come before result(): it reports the payloads still open and flushes the
        // converter, whose state result() then judges.
        session.finish();
        const int result = session.result();
        if (result != 0)
            return result;
    }
    std::printf("Succesfully finished RL conversion.\n");
    return 0;
}

RlSessionHandler::RlSessionHandler(const char* prefix, int height, int width)
    : m_nMode(-1),
      m_szPrefix(prefix ? prefix : ""),
      m_dwLastRawTs(0),
      m_dwPausedTime(0),
      m_keyDesc(),
      m_pReader(nullptr),
      m_bSpliceGaveUp(false),
      m_nFrameTagCount(0),
      m_nHeight(height),
      m_nWidth(width)
{
    // Not encrypted; the lengths are those the converter copies.
    m_keyDesc.dwRandomNumLen = ENCRYPT_RANDOM_NUM_LEN;
    m_keyDesc.dwIVLen = IV_LENGTH;
}

// Pending packets are raw pointers on which the list holds a reference, so they must be released
// by hand; clearing the vector alone would leak them.
RlSessionHandler::~RlSessionHandler()
{
    drop_user_packets();
}

// Must run before the reader delivers records. The converter is created once and dropped again if
// its own init fails, so the m_pConverter checks elsewhere stay meaningful. Statistics mode
// returns before an output file is opened, while output mode opens its first one here.
int RlSessionHandler::init(int mode, RawDataReader* reader)
{
    m_nMode = mode;
    m_pReader = reader;
    m_splice = rvntool::CSpliceRun::FromEnv();
    m_pauseTime.load_pause_ts(m_szPrefix.c_str());
    std::printf("new output %s\n", m_szPrefix.c_str());
    if (!m_pConverter) {
        m_pConverter.reset(new VideoConverter(VIDEO_KIND_RL, m_szPrefix.c_str(), 0, 0));
        if (reader)
            m_pConverter->setSource(reader->path());
        if (m_pConverter->init(&m_keyDesc) != 0) {
            RVN_FAIL("VideoConverter init failed.");
            m_pConverter.reset();
            return 1;
        }
    }
    if (mode == OUTPUT_STAT_INFO) {
        if (m_pConverter->init_params(OUTPUT_STAT_INFO, 0, 0) != 0)
            return 1;
        std::printf("RLSession Handler will run as OUTPUT_STAT_INFO mode\n");
        return 0;
    }
    if (m_pConverter->init_params(OUTPUT_DATA, m_nHeight, m_nWidth) != 0) {
        RVN_FAIL("init_params failed");
        return 1;
    }
    if (m_pConverter->switch_new_outfile(true) != 0) {
        RVN_FAIL("VideoConverter switch_new_outfile failed.");
        // Tells a file that could not be written from other failures, because start() handles the
        // two statuses differently.
        return m_pConverter->outputFailed() ? RVN_EXIT_OUTPUT : 1;
    }
    return 0;
}

// Meant to be called after finish(). A failure noted during the pass in m_nFailure takes
// precedence over the check for an empty conversion.
int RlSessionHandler::result() const
{
    // A recording without a room-video payload (another session's, or no
    // recording at all) converts to nothing: that is no success. A run of a
    // spliced conversion may find its share empty.
    if (m_nMode == OUTPUT_DATA && m_nFailure == 0 && m_dwFed == 0 && m_splice.total < 2) {
        RVN_LOCATION();
        rvntool::FailLine("no room-video payload in the recording: nothing was converted.");
        return RVN_EXIT_NO_PICTURE;
    }
    // Outside output mode no converter is passed, so the statistics pass is not judged by the
    // frames it wrote.
    return OutputPassResult(m_nFailure, m_nMode == OUTPUT_DATA ? m_pConverter.get() : nullptr, m_dwFed);
}

// The time is that of the last record with the pause taken out, computed as in consume(). With a
// last record at 10000 and 4000 paused it is 6000; if the pause is larger than the time, the time
// stays as it is. The packets remain in the list and are released by the destructor.
void RlSessionHandler::finish()
{
    // A payload still open at the end never got its last segment.
    lostPayload(m_dwPausedTime > m_dwLastRawTs ? m_dwLastRawTs : m_dwLastRawTs - m_dwPausedTime,
                "never got their last segment; left out", m_vecUserPackets.size());
    if (m_pConverter)
        m_pConverter->flush(false);
}

// Reports the loss and also marks the picture as damaged. Use noteLoss alone where no such mark is
// wanted, as for an undecodable record. finish() calls this even with nothing pending, so a count
// of 0 must not mark damage.
void RlSessionHandler::lostPayload(DWORD t, const char* why, size_t count)
{
    noteLoss(t, "video payload", "video payloads", why, count);
    // The frames after it build on a picture that never came.
    if (m_pConverter && count > 0)
        m_pConverter->markDamage();
}

void RlSessionHandler::noteLoss(DWORD t, const char* one, const char* many, const char* why, size_t count) const
{
    // The statistics pass of the "resolution" run writes no video.
    // t has the pause time before it left out; the line names the recording
    // time, as the damaged stretches of the data file do.
    if (m_nMode == OUTPUT_DATA && m_pReader)
        rvntool::NoteLoss(m_pReader->path(), one, many, why, rvntool::RecordedTime(t, m_dwPausedTime), count);
}

int RlSessionHandler::getScaleByStat(int& height, int& width)
{
    return m_pConverter ? m_pConverter->getScaleByStat(height, width, false) : 1;
}

void RlSessionHandler::update_paused_time(DWORD time)
{
    m_dwPausedTime = m_pauseTime.get_pause_time(time);
}

// The split times and the gave-up flag are members because they have to carry over from one record
// to the next.
bool RlSessionHandler::check_skip(DWORD t)
{
    return rvntool::SpliceCheckSkip(m_pReader, m_splice, m_szPrefix, "R_L", t, m_vecSplitTs, m_bSpliceGaveUp);
}

int RlSessionHandler::load_split_ts()
{
    return rvntool::ListFlagTimes(rvntool::PrefixDir(m_szPrefix.c_str()), "R_L", m_vecSplitTs) ? 1 : 0;
}

// Finds the pending payload a segment belongs to. Segments of several senders may interleave, so
// the packet itself decides the match, not its place in the list. The result is borrowed: the list
// keeps its reference, and null means nothing is pending for this segment.
MCS_User_Data_Packet* RlSessionHandler::get_user_packet(const MCS_Pdu_SDrq_H264_Data* sdin) const
{
    for (MCS_User_Data_Packet* packet : m_vecUserPackets) {
        if (packet->is_child_sdin_h264(sdin))
            return packet;
    }
    return nullptr;
}

// The list takes a reference of its own, which remove_user_packet and drop_user_packets give back.
void RlSessionHandler::add_user_packet(MCS_User_Data_Packet* packet)
{
    packet->add_reference();
    m_vecUserPackets.push_back(packet);
}

void RlSessionHandler::remove_user_packet(MCS_User_Data_Packet* packet)
{
    for (auto it = m_vecUserPackets.begin(); it != m_vecUserPackets.end(); ++it) {
        if (*it == packet) {
            // The erase invalidates the iterator, so the loop must end here. The release may
            // destroy the packet, so the caller must not touch it afterwards unless it holds
            // another reference.
            m_vecUserPackets.erase(it);
            packet->release_reference();
            return;
        }
    }
}

void RlSessionHandler::drop_user_packets()
{
    for (MCS_User_Data_Packet* packet : m_vecUserPackets)
        packet->release_reference();
    m_vecUserPackets.clear();
}

// Entry point for each record of a pass: work out the pause-free time, skip what is outside this
// run's share, decode the PDU, and pass its send-data part on. Damaged or foreign records return 0
// and the pass goes on; kSessionStop is returned once output can no longer be written.
DWORD RlSessionHandler::consume(WORD /*type*/, DWORD time, BYTE* data, DWORD length)
{
    // The difference is unsigned, so a step back wraps to a huge value and refreshes as well. From
    // 5000, a record at 6499 keeps the paused time, while one at 6500 or at 4999 looks it up
    // again.
    if (time - m_dwLastRawTs > kRlPauseRefreshMs)
        update_paused_time(time);
    m_dwLastRawTs = time;
    // Guards the subtraction against wrapping: when the paused time exceeds the record time, the
    // time is used as it is.
    const DWORD t = m_dwPausedTime > time ? time : time - m_dwPausedTime;
    if (check_skip(t))
        return length;

    // The reference is taken by hand right after creation, and the deleter gives it back on every
    // way out, including the early returns below. The PDU read from the domain must not be used
    // once it is gone.
    std::unique_ptr<MCS_Pdu_Domain, CT120Release> domain(new MCS_Pdu_Domain);
    domain->add_reference();
    bool decoded = false;
    try {
        T120_Byte_Stream stream(data, 0, length);
        // Null or empty data is never decoded and counts as not decoded.
        decoded = data && length > 0 && domain->decode_h264(stream, nullptr);
    } catch (...) {
        std::printf("error: exception catched...\n");
        noteLoss(t, "record", "records", "no T.120 PDU that decodes; left out");
        return 0;
    }
    if (!decoded && domain->choice != 80 && domain->choice != 81) {
        std::printf("error pdu type[%d] with len=%d. Skipped!\n", domain->choice, static_cast<int>(length));
        return 0;
    }
    // PDUs of another type give null here and are passed over without a loss being noted.
    const auto* sdin = dynamic_cast<const MCS_Pdu_SDrq_H264_Data*>(domain->get_pdu());
    if (!sdin)
        return 0;
    std::printf("choice=%u timestamp=%u data_len=%u, sdin->user_data.length=%u\n", domain->choice, t, length,
                sdin->user_data.length);
    const DWORD used = handle_sdin_h264(t, sdin);
    // A pair that cannot be written ends the conversion.
    if (m_pConverter && m_pConverter->outputFailed()) {
        m_nFailure = RVN_EXIT_OUTPUT;
        return kSessionStop;
    }
    return used;
}

// Sorts a record by its segmentation flags: both set is a complete payload, BEGIN alone opens a
// packet, and the rest join a pending one, with END completing it. Payloads of 3000 bytes might
// arrive as BEGIN 1400, neither flag 1400 and END 200. The return value is the bytes used, 0 where
// the record was dropped.
DWORD RlSessionHandler::handle_sdin_h264(DWORD t, const MCS_Pdu_SDrq_H264_Data* sdin)
{
    if (sdin->frame_tag == kRlNewFileTag) {
        ++m_nFrameTagCount;
        if (m_pConverter)
            m_pConverter->switch_new_outfile(false);
        return 0;
    }
    const bool begin = (sdin->segmentation & MCS_SEGMENTATION_BEGIN) != 0;
    const bool end = (sdin->segmentation & MCS_SEGMENTATION_END) != 0;
    const DWORD length = sdin->user_data.length;
    if (begin && end) {
        if (length == 0) {
            std::printf("handle_sdin_h264 ignore, data length is 0\n");
            return 0;
        }
        // The sum is tested before the bytes reach the converter, so a damaged payload is left out
        // whole rather than fed in part.
        if (RlByteSum(sdin->user_data.data, length) != sdin->check_sum) {
            std::printf("handle_sdin_h264 check sum error\n");
            lostPayload(t, "failed their byte sum (damaged); left out");
            return 0;
        }
        if (!sdin->user_data.data) {
            std::printf("temp_data is null\n");
        } else {
            DWORD seq = 0, nalBytes = 0, nalCount = 0;
            feed_payload(t, sdin->user_data.data, length, seq, nalBytes, nalCount);
            std::printf("uSeq=%u uLenSum=%u temp_data_len=%u tmpNalCnt=%u single\n", seq, nalBytes, length, nalCount);
        }
        return kRlPduHead + length;
    }
    if (begin) {
        // A new first segment means the sender's earlier payload can no longer be completed. The
        // old packet has to go before the new one is added, or later segments could match the
        // stale one.
        if (MCS_User_Data_Packet* stale = get_user_packet(sdin)) {
            std::printf("handle_sdin_h264, remove last unfinished segments\n");
            remove_user_packet(stale);
            lostPayload(t, "never got their last segment; left out");
        }
        MCS_User_Data_Packet* packet = new MCS_User_Data_Packet;
        add_user_packet(packet);
        // A segment the packet refuses (an announced length it cannot hold)
        // leaves it pending without a sender: the later segments find no
        // packet to join and are left out.
        packet->append_sdin_h264_data(sdin);
        return kRlPduHead + length;
    }
    MCS_User_Data_Packet* packet = get_user_packet(sdin);
    if (!packet) {
        // Here the first segment never arrived or its packet was already dropped, so there is
        // nowhere to put the data.
        std::printf("handle_sdin_h264, error user_packet==NULL\n");
        noteLoss(t, "record", "records", "a segment of a video payload whose first segment was lost; left out");
        return 0;
    }
    if (!packet->append_sdin_h264_data(sdin)) {
        std::printf("handle_sdin_h264, error remove unfinished segments\n");
        remove_user_packet(packet);
        lostPayload(t, "ran past the length they announced; left out");
        return 0;
    }
    if (!end)
        return kRlPduHead + length;
    return handle_last_segment(t, packet);
}

// The list's reference goes away with the removal, so one is taken first to keep the packet alive
// until the end of this method. Removing it before the checks means that a payload failing them is
// not left pending and reported again by finish().
DWORD RlSessionHandler::handle_last_segment(DWORD t, MCS_User_Data_Packet* packet)
{
    packet->add_reference();
    remove_user_packet(packet);
    DWORD used = 0;
    // Length before sum: the sum runs over the full announced length, so a short payload would
    // otherwise bring in bytes that no segment filled. If 3000 were announced and 2800 arrived, it
    // stops here.
    if (packet->offset != packet->data_length) {
        std::printf("handle_sdin_h264 error, data length not match\n");
        lostPayload(t, "came short of the length they announced; left out");
    } else if (RlByteSum(packet->data, packet->data_length) != packet->check_sum) {
        std::printf("handle_sdin_h264 check sum error\n");
        lostPayload(t, "failed their byte sum (damaged); left out");
    } else {
        if (!packet->data) {
            std::printf("temp_data is null\n");
        } else {
            DWORD seq = 0, nalBytes = 0, nalCount = 0;
            feed_payload(t, packet->data, packet->data_length, seq, nalBytes, nalCount);
            std::printf("uSeq=%u uLenSum=%u temp_data_len=%u tmpNalCnt=%u multiple\n", seq, nalBytes,
                        packet->data_length, nalCount);
        }
        used = kRlPduHead + packet->data_length;
    }
    packet->release_reference();
    return used;
}

// Called for single-record and reassembled payloads alike, after their byte sum has matched.
void RlSessionHandler::feed_payload(DWORD t, const BYTE* payload, DWORD length, DWORD& seq, DWORD& nalBytes,
                                    DWORD& nalCount)
{
    // The buffer is kept between payloads and only grows, which saves an allocation for each
    // frame.
    if (m_pBuf.size() < RlUnpackedRoom(length))
        m_pBuf.resize(RlUnpackedRoom(length));
    const CRlNalWalk walk = RlUnpackNals(payload, length, m_pBuf.data());
    if (walk.bad) {
        std::printf("handle_sdin_h264, The data is not correct! uLen=%u temp_data_len=%u offset=%u\n",
                    walk.badLength, length, walk.badOffset);
        lostPayload(t, "held a NAL unit running past their end; fed up to it (the rest left out)");
    }
    seq = walk.seq;
    nalBytes = walk.total;
    nalCount = walk.units;
    if (m_pConverter) {
        // Set ahead of inputData, since t no longer contains the pauses and the converter is told
        // separately how much was removed.
        m_pConverter->setPausedBefore(m_dwPausedTime);
        m_pConverter->inputData(t, m_pBuf.empty() ? nullptr : m_pBuf.data(), walk.total, false);
        ++m_dwFed;
    }
}
