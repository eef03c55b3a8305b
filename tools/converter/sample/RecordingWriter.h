// Writes synthetic recordings for the converter's tests and its sample
// maker (and the player's tests and meeting writers), from the file
// formats alone: index files with key records (both type-byte readings),
// data files with the camera record forms and room-video send-data PDUs,
// payloads encrypted as the media payload cipher does it (through OpenSSL),
// pause files, and H.264 content made by ffmpeg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rvn_test {

// NAL unit type of SEI messages, which the payload cipher leaves in the clear.
constexpr uint8_t kNalSei = 6;

// Byte string with the appenders the recording formats need.
class ByteWriter
{
public:
    ByteWriter& u8(uint32_t v);
    ByteWriter& le16(uint32_t v);
    ByteWriter& le32(uint32_t v);
    ByteWriter& be16(uint32_t v);
    ByteWriter& be32(uint32_t v);
    ByteWriter& raw(const std::string& bytes);
    ByteWriter& fill(size_t count, uint8_t value);

    const std::string& str() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
};

// A key description: big-endian, the second form (with an IV length and
// IV) when withIV is set.
struct KeyDescription
{
    uint8_t bEncryption = 6;
    uint32_t dwMeetingKey = 0x01020304;
    uint32_t dwSiteID = 0x0A0B0C0D;
    uint32_t dwConfID = 0xA1B2C3D4;
    std::string random;
    bool withIV = false;
    std::string iv;

    std::string Encode() const;
};

// A key description with a random number of `randomLen` bytes and, when
// ivLen > 0, the second form with an IV of that many bytes.
KeyDescription MakeKey(size_t randomLen, size_t ivLen, uint8_t bEncryption = 6);

// Index file: a 72-byte header, then records of a 19-byte head (length,
// data offset, flag, timestamp, payload size, type byte) and a payload.
class IdxWriter
{
public:
    IdxWriter();

    // A record with the type byte as given.
    IdxWriter& Record(uint8_t type, uint32_t timestamp, const std::string& payload, uint32_t dataOffset = 0);
    // Camera and shared-screen reading: version in the high nibble, event
    // less 16 in the low one; payload [skipped block] + le32 length + key.
    IdxWriter& KeyRecord(uint8_t version, int event, uint32_t timestamp, const std::string& description,
                         const std::string* svsBlock = nullptr);
    // VoIP reading: the whole type byte (19 first form, 21 second form),
    // then le32 info size and the key description.
    IdxWriter& VoipKeyRecord(uint8_t type, uint32_t timestamp, const std::string& description);
    // A plain index point (event 16 of version 0x40).
    IdxWriter& Point(uint32_t timestamp, uint32_t dataOffset);

    const std::string& bytes() const { return m_out.str(); }
    void Save(const std::string& path) const;

private:
    ByteWriter m_out;
};

// Data file: a 72-byte header, then records of a 10-byte head (payload
// length, timestamp, type) and the payload.
class DatWriter
{
public:
    DatWriter();

    // Returns the record's offset in the file.
    uint32_t Record(uint16_t type, uint32_t timestamp, const std::string& payload);
    // A record head whose length claims more than follows it.
    void TruncatedRecord(uint16_t type, uint32_t timestamp, uint32_t claimedLength, const std::string& present);
    // Rewrites the time field of the record at offset (a damaged record time).
    void SetTime(uint32_t offset, uint32_t timestamp);

    const std::string& bytes() const { return m_out.str(); }
    void Save(const std::string& path) const;

private:
    ByteWriter m_out;
};

// A 72-byte recording file header: eighteen little-endian words, the file
// format version at byte 8, the base time stamp at byte 52, the others
// numbered 0xF000 + word so they are told apart.
std::string RecordingFileHeader(uint32_t version, uint32_t cbTimeStamp);

// A saved-recording container: a 24-byte header (format mark 2, create time,
// total length, high word 0, entry count, index mode), 32-byte index entries
// (tag, kind 7 for a file or 3 for a group, sequence, length, 0, offset, 0,
// next entry, 0), then the files' bytes back to back in entry order. In index
// mode 1 the first entry stands at 24 and the others follow it in reverse
// order, each reached through the next-entry field of the one before.
class SvkWriter
{
public:
    SvkWriter& File(uint16_t tag, uint32_t sequence, const std::string& bytes);
    // A file of this length whose bytes the caller writes after Head(), in
    // entry order with the others: a long recording need not be in memory.
    SvkWriter& Extent(uint16_t tag, uint32_t sequence, uint32_t length);
    SvkWriter& Group(uint16_t tag, uint32_t files);
    // An entry slot left zero (tag 0); in index mode 1 it ends the chain.
    SvkWriter& Blank();

    // The container's header and entry table: what comes before the files.
    std::string Head(uint32_t indexMode = 0, uint32_t createTime = 0x5F000000) const;
    // Head() and the files' bytes (an Extent's bytes are the caller's).
    std::string Build(uint32_t indexMode = 0, uint32_t createTime = 0x5F000000) const;
    // Where the n-th file's bytes start in the built container.
    uint32_t FileOffset(size_t n) const;
    void Save(const std::string& path, uint32_t indexMode = 0) const;

private:
    struct Entry
    {
        uint16_t tag;
        uint16_t kind;
        uint32_t sequence;
        uint32_t length;  // 1 for a group
        uint32_t offset;  // number of files for a group
        bool file;
        std::string bytes;
    };
    std::vector<Entry> m_entries;
};

// Camera record payload around one RTP packet: 'P' (length at 25, packet
// at 27) or the later 'G' (length at 26, packet at 28).
std::string CameraPayload(char form, const std::string& rtp);

// The media payload cipher of a recording in block mode: AES-128-CBC over
// [pad count][data][pad zero bytes]; the key is the first 16 bytes of the
// SHA-256 (key with IV) or SHA-1 (key without) of random number, meeting
// key, conference id and site id; a key without a 16-byte IV uses the
// configured default IV.
class PayloadCipher
{
public:
    PayloadCipher(const KeyDescription& key, const std::string& defaultIV);
    std::string Encrypt(const std::string& plain) const;

private:
    std::string m_key;
    std::string m_iv;
};

// NAL units of an Annex-B stream, without their start codes.
std::vector<std::string> SplitAnnexB(const std::string& stream);
// Those units by frame: each frame's units end with its slice (one slice per
// picture, as x264 writes these small streams); units after the last slice
// are left out.
std::vector<std::vector<std::string>> SplitFrames(const std::string& annexB);
// A NAL unit as the camera sender ciphers it: with a 4-byte start code in
// front, units longer than 16 bytes that are not SEI keep 16 bytes clear
// and have the rest encrypted. Returned without the start code.
std::string EncryptNal(const PayloadCipher& cipher, const std::string& nal);

// RTP packets of H.264 (single NAL unit packets, FU-A above the MTU).
class RtpPacketizer
{
public:
    RtpPacketizer(uint8_t payloadType, uint32_t ssrc, uint16_t firstSeq = 1000);
    std::vector<std::string> Packetize(const std::string& nal, uint32_t rtpTimestamp, bool lastOfFrame,
                                       size_t mtu = 1200);

private:
    std::string Header(uint32_t rtpTimestamp, bool marker);

    uint8_t m_pt;
    uint32_t m_ssrc;
    uint16_t m_seq;
};

// A camera recording of an H.264 stream: frame i at firstMs + i * frameMs,
// each RTP packet one data record in the given form, and an index with the
// key record (event 20 with an IV, 18 without) and one point per frame.
struct CameraRecording
{
    IdxWriter idx;
    DatWriter dat;
    int frames = 0;
    int packets = 0;
};
CameraRecording MakeCameraRecording(const std::string& annexB, const KeyDescription& key,
                                    const std::string& defaultIV, char form, uint32_t firstMs, uint32_t frameMs);
// The same with frame i at frameMs[i] (the stream's frames beyond the list are
// left out) and the given RTP source.
CameraRecording MakeCameraRecordingAt(const std::string& annexB, const KeyDescription& key,
                                      const std::string& defaultIV, char form, const std::vector<uint32_t>& frameMs,
                                      uint32_t ssrc = 0x11223344);

// One record of a camera recording before it is written: the frame its RTP
// packet belongs to, the record time and the record payload. Tests that damage
// a recording drop, reorder or restamp these.
struct CameraRecord
{
    int frame = 0;
    uint32_t ms = 0;
    std::string payload;
};
// The records MakeCameraRecordingAt writes, with RTP packets of at most mtu
// payload bytes.
std::vector<CameraRecord> MakeCameraRecords(const std::string& annexB, const KeyDescription& key,
                                            const std::string& defaultIV, char form,
                                            const std::vector<uint32_t>& frameMs, uint32_t ssrc = 0x11223344,
                                            size_t mtu = 1200);
// A recording of those records in their order: the key record, one data
// record each, an index point at the first record of each frame.
CameraRecording WriteCameraRecording(const std::vector<CameraRecord>& records, const KeyDescription& key);

// Shared-screen record payloads: a media record (0xD1, RTP length at 25, the
// packet at 27), an application record of the given kind at byte 14, and a
// sharing action ("U": flags at 35 as stored little-endian, the action at 47
// big-endian; 0 start, 1 stop, 2 pause).
std::string SvsMediaPayload(const std::string& rtp);
std::string SvsAppPayload(char kind);
std::string SvsActionPayload(uint32_t action, uint32_t flags);

// Data-file record types of a shared-screen recording: bit 0x40 marks media.
constexpr uint16_t kSvsMediaType = 0x40;
constexpr uint16_t kSvsAppType = 0x01;

// A shared-screen recording built record by record: the index with the key
// (event 21 with an IV, 17 without, behind the block the reader skips),
// H.264 video as RTP packets of payload type 98, G.722 audio of payload type 9
// (payloads encrypted whole when the key says so) and sharing actions.
class SvsRecording
{
public:
    SvsRecording(const KeyDescription& key, const std::string& defaultIV);

    // One access unit (Annex-B) at ms; returns the packets written.
    int Video(uint32_t ms, const std::string& accessUnit);
    // One G.722 payload at ms with the given RTP sequence number.
    void Audio(uint32_t ms, uint16_t seq, const std::string& g722);
    void Action(uint32_t ms, uint32_t action, uint32_t flags = 0);
    void App(uint32_t ms, char kind);
    void Save(const std::string& idxPath, const std::string& datPath) const;

    IdxWriter idx;
    DatWriter dat;

private:
    bool m_bEncrypted;
    PayloadCipher m_cipher;
    RtpPacketizer m_video;
    uint32_t m_dwVideoFrames;
};

// Room video. A NAL payload is a 4-byte big-endian sequence number, then
// each NAL unit behind its 2-byte big-endian length; the units carry their
// 4-byte start codes, or come bare without startCodes.
std::string RlNalPayload(uint32_t seq, const std::vector<std::string>& units, bool startCodes = true);

// One payload as the MCS send-data PDUs of the H.264 kind (domain type
// choice, 80 or 81) that carry it, cut into segments of at most segment
// bytes: BEGIN on the first with the whole length and the byte sum of the
// payload, END on the last (both on a single segment).
struct RlSender
{
    uint32_t initiator = 7;
    uint32_t channel = 1001;
    uint16_t priority = 2;
};
std::vector<std::string> RlSendDataPdus(const std::string& payload, size_t segment, uint32_t frameTag = 0,
                                        uint16_t choice = 80, const RlSender& sender = RlSender());
// The byte sum of a payload as the PDUs carry it.
uint32_t RlByteSum(const std::string& payload);

// A room-video recording of an Annex-B stream: access unit i in one payload
// at frameMs[i] (units beyond the list are left out), each PDU one data
// record, an index of one point per unit; a PDU with frame tag 128 (a new
// output pair) goes before each unit whose number is in newPairBefore. The
// NAL units carry start codes unless startCodes is false.
struct RlRecording
{
    IdxWriter idx;
    DatWriter dat;
    int units = 0;
    int records = 0;
};
RlRecording MakeRlRecording(const std::string& annexB, const std::vector<uint32_t>& frameMs, size_t segment,
                            const std::vector<int>& newPairBefore = {}, bool startCodes = true);

// An RTP packet: version 2, no padding, extension or CSRC.
std::string RtpPacketBytes(uint8_t payloadType, uint16_t seq, uint32_t timestamp, uint32_t ssrc,
                           const std::string& payload, bool marker = false);

// VoIP records, the five forms the recorded-audio converter unpacks (the
// form in the high four bits of the first byte):
// pair form 0x0: the form byte (0x02 first packet 36 bytes, else 16; 0x01
// second packet 36 bytes, else 16), the first packet whole, the second's
// payload (it shares the first's header); the payloads must be 4 or 24 bytes.
std::string VoipPairRecord(uint16_t seq, uint32_t timestamp, uint32_t ssrc, uint8_t payloadType,
                           const std::string& payload1, const std::string& payload2);
// Counted forms 0xA and 0xB: the form byte with the packet count (1 or 2),
// little-endian 16-bit packet lengths, the first packet, and the second
// packet's payload (it shares the first's header).
std::string VoipCountedRecord(uint8_t form, const std::string& firstPacket, const std::string* secondPayload = nullptr);
// Multi-frame form 0xC: 0xC0 | count, big-endian sender and time, then each
// frame as a size byte (7 + payload), payload type, big-endian timestamp and
// sequence number, and the payload.
struct VoipFrame
{
    uint8_t payloadType = 0;
    uint32_t timestamp = 0;
    uint16_t seq = 0;
    std::string payload;
};
std::string VoipMultiFrameRecord(uint32_t ssrc, uint32_t timestamp, const std::vector<VoipFrame>& frames);
// Plain RTP form 0x8 is the RTP packet itself.

// A VoIP data-record payload: "H", 22 bytes the tool does not read, then
// each packet behind its big-endian 32-bit length.
std::string VoipDataPayload(const std::vector<std::string>& packets);

// A VoIP session recording: data records of type 0x40 carrying VoIP records,
// each encrypted behind its first 17 bytes when the key says so; the index
// holds the key record (type 21 with an IV, 19 without) and one point per
// data record, and a last point at the end of the data.
class VoipRecording
{
public:
    VoipRecording(const KeyDescription& key, const std::string& defaultIV);

    // One data record at ms carrying the given VoIP records.
    void Add(uint32_t ms, const std::vector<std::string>& records);
    // Encrypted as the recording would carry it (unchanged when clear).
    std::string Protect(const std::string& record) const;
    // The n-th data record's time field becomes ms; its index point keeps
    // the time it was added with.
    void Restamp(size_t n, uint32_t ms);
    // indexUntilMs cuts the index short: it names only the data records up
    // to that time and no end point, as an index that stopped being written.
    void Save(const std::string& idxPath, const std::string& datPath, uint32_t indexUntilMs = UINT32_MAX) const;

    DatWriter dat;

private:
    KeyDescription m_key;
    PayloadCipher m_cipher;
    std::vector<std::pair<uint32_t, uint32_t>> m_points;  // time, offset
    uint32_t m_dwLastMs = 0;
};

// "pause_time.txt" in dir with one "t1<TAB>t2" line per span.
void WritePauseFile(const std::string& dir, const std::vector<std::pair<uint32_t, uint32_t>>& spans);

// A small H.264 Annex-B stream from ffmpeg's test source with libx264.
// Returns false when ffmpeg fails.
bool MakeH264(const std::string& path, int frames, int width = 64, int height = 48);

}  // namespace rvn_test
