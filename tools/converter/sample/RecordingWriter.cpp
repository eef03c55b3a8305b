// The synthetic-recording writer of the converter's tests.
#include "tools/converter/sample/RecordingWriter.h"

#include <openssl/evp.h>

#include "t120/McsDomain.h"
#include "t120/McsSendData.h"
#include "t120/T120ByteStream.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace rvn_test {

namespace {

// Builds synthetic recordings as byte strings in memory and writes them to disk only on a save.
// Media content starts as an Annex-B stream, is split into NAL units and grouped into frames,
// encrypted where the key asks for it, cut into RTP packets or send-data PDUs, and wrapped in a
// record payload. A data record has to be appended before its index point, because the append
// returns the file offset that the point stores. Encryption comes before packetizing, so one
// cipher run can span several RTP fragments. The container writer is separate: it gathers entries
// first and works out all offsets when the head is built.
constexpr size_t kFileHeader = 72;
constexpr size_t kNalClear = 16;  // start code and the first 12 bytes of a unit

void SaveBytes(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps 0x0A bytes from being expanded on Windows, which would shift the offsets
    // stored in the index. The temporary stream closes at the end of this statement.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A recognisable header; the tool never reads it.
std::string FileHeader(const char* tag)
{
    std::string header(kFileHeader, '\0');
    // The tag overwrites as many zero bytes as it has characters, so the header stays 72 bytes:
    // "synthetic index" takes 15 and leaves 57 zeros. A tag has to fit in the header for this to
    // hold.
    header.replace(0, std::char_traits<char>::length(tag), tag);
    return header;
}

std::string Digest(const EVP_MD* md, const std::string& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), out, &len, md, nullptr) != 1)
        std::abort();
    return std::string(reinterpret_cast<char*>(out), len);
}

}  // namespace

ByteWriter& ByteWriter::u8(uint32_t v)
{
    // Only the low byte is kept, so the wider appenders can pass shifted values without masking
    // them first.
    m_bytes += static_cast<char>(v & 0xFF);
    return *this;
}

ByteWriter& ByteWriter::le16(uint32_t v)
{
    // The low byte goes first: 0x1234 is written as 34 12.
    return u8(v).u8(v >> 8);
}

ByteWriter& ByteWriter::le32(uint32_t v)
{
    return le16(v).le16(v >> 16);
}

ByteWriter& ByteWriter::be16(uint32_t v)
{
    return u8(v >> 8).u8(v);
}

ByteWriter& ByteWriter::be32(uint32_t v)
{
    // Passing v unshifted the second time works because be16 drops everything above its low 16
    // bits: 0x01020304 becomes 01 02 03 04.
    return be16(v >> 16).be16(v);
}

ByteWriter& ByteWriter::raw(const std::string& bytes)
{
    m_bytes += bytes;
    return *this;
}

ByteWriter& ByteWriter::fill(size_t count, uint8_t value)
{
    m_bytes.append(count, static_cast<char>(value));
    return *this;
}

std::string KeyDescription::Encode() const
{
    ByteWriter w;
    // The fixed part is 15 bytes, then the random number. With 16 random bytes and a 16-byte IV
    // the description is 15 + 16 + 4 + 16 = 51 bytes. The site id comes before the conference id
    // here, the reverse of the order PayloadCipher hashes them in.
    w.u8(bEncryption).be32(dwMeetingKey).be32(dwSiteID).be32(dwConfID).be16(static_cast<uint32_t>(random.size()));
    w.raw(random);
    if (withIV)
        w.be32(static_cast<uint32_t>(iv.size())).raw(iv);
    return w.str();
}

KeyDescription MakeKey(size_t randomLen, size_t ivLen, uint8_t bEncryption)
{
    KeyDescription key;
    key.bEncryption = bEncryption;
    // The bytes follow a fixed pattern (11, 48, 85, ... modulo 256), so two calls with the same
    // arguments give the same key and tests can repeat their results.
    for (size_t i = 0; i < randomLen; ++i)
        key.random += static_cast<char>(i * 37 + 11);
    // The second form is chosen by any non-zero length, not just 16, which allows keys whose IV
    // the cipher will not use.
    key.withIV = ivLen > 0;
    for (size_t i = 0; i < ivLen; ++i)
        key.iv += static_cast<char>(0xF0 - i * 7);
    return key;
}

IdxWriter::IdxWriter()
{
    m_out.raw(FileHeader("synthetic index"));
}

IdxWriter& IdxWriter::Record(uint8_t type, uint32_t timestamp, const std::string& payload, uint32_t dataOffset)
{
    // The record length counts its own 19-byte head (4 + 4 + 2 + 4 + 4 + 1), while the later size
    // field counts the payload alone. An empty payload gives 19 and 0.
    const uint32_t length = static_cast<uint32_t>(19 + payload.size());
    m_out.le32(length).le32(dataOffset).le16(0).le32(timestamp).le32(static_cast<uint32_t>(payload.size()));
    m_out.u8(type).raw(payload);
    return *this;
}

IdxWriter& IdxWriter::KeyRecord(uint8_t version, int event, uint32_t timestamp, const std::string& description,
                                const std::string* svsBlock)
{
    ByteWriter payload;
    // The optional block goes in front of the key with its own length, so a reader can step over
    // it without knowing its content.
    if (svsBlock)
        payload.le32(static_cast<uint32_t>(svsBlock->size())).raw(*svsBlock);
    payload.le32(static_cast<uint32_t>(description.size())).raw(description);
    // With version 0x40, event 20 gives type byte 0x44 and event 17 gives 0x41. Event 16 would
    // give 0x40, the type of a plain index point.
    return Record(static_cast<uint8_t>((version & 0xF0) | ((event - 16) & 0x0F)), timestamp, payload.str());
}

IdxWriter& IdxWriter::VoipKeyRecord(uint8_t type, uint32_t timestamp, const std::string& description)
{
    ByteWriter payload;
    payload.le32(static_cast<uint32_t>(description.size())).raw(description);
    return Record(type, timestamp, payload.str());
}

IdxWriter& IdxWriter::Point(uint32_t timestamp, uint32_t dataOffset)
{
    return Record(0x40, timestamp, std::string(), dataOffset);
}

void IdxWriter::Save(const std::string& path) const
{
    SaveBytes(path, bytes());
}

DatWriter::DatWriter()
{
    m_out.raw(FileHeader("synthetic data"));
}

uint32_t DatWriter::Record(uint16_t type, uint32_t timestamp, const std::string& payload)
{
    // The offset is taken before the append, so it names the record's head and not its payload.
    // The first record stands at 72, right after the file header.
    const uint32_t offset = static_cast<uint32_t>(m_out.size());
    m_out.le32(static_cast<uint32_t>(payload.size())).le32(timestamp).le16(type).raw(payload);
    return offset;
}

void DatWriter::TruncatedRecord(uint16_t type, uint32_t timestamp, uint32_t claimedLength,
                                const std::string& present)
{
    // The claimed length is written as given, with no tie to the size of the bytes that follow.
    m_out.le32(claimedLength).le32(timestamp).le16(type).raw(present);
}

void DatWriter::SetTime(uint32_t offset, uint32_t timestamp)
{
    // ByteWriter can only append, so the whole buffer is copied, patched and put back. Four bytes
    // replace four, so offsets already handed out stay valid.
    std::string bytes = m_out.str();
    ByteWriter time;
    time.le32(timestamp);
    // The time field lies 4 bytes into the record head, behind the payload length. The offset must
    // be one that Record returned.
    bytes.replace(offset + 4, 4, time.str());
    m_out = ByteWriter();
    m_out.raw(bytes);
}

void DatWriter::Save(const std::string& path) const
{
    SaveBytes(path, bytes());
}

std::string CameraPayload(char form, const std::string& rtp)
{
    ByteWriter w;
    w.u8(static_cast<uint8_t>(form));
    // The form byte and this filler put the packet length at 25, or at 26 for 'G'. Any form other
    // than 'G' gets the shorter filler.
    w.fill(form == 'G' ? 25 : 24, 0x5A);
    w.be16(static_cast<uint32_t>(rtp.size())).raw(rtp);
    return w.str();
}

PayloadCipher::PayloadCipher(const KeyDescription& key, const std::string& defaultIV)
{
    ByteWriter material;
    // The hash input has no length fields, so the order of these four parts alone decides the key.
    material.raw(key.random).be32(key.dwMeetingKey).be32(key.dwConfID).be32(key.dwSiteID);
    const bool version2 = key.withIV;
    // Either digest is long enough for an AES-128 key: SHA-1 gives 20 bytes and SHA-256 gives 32,
    // of which the first 16 are kept.
    m_key = Digest(version2 ? EVP_sha256() : EVP_sha1(), material.str()).substr(0, 16);
    // The digest follows withIV but the IV follows its size. A key with an 8-byte IV is therefore
    // hashed with SHA-256 and still uses the default IV.
    m_iv = (key.withIV && key.iv.size() == 16) ? key.iv : defaultIV;
}

std::string PayloadCipher::Encrypt(const std::string& plain) const
{
    const size_t n = plain.size();
    // The count byte is part of the padded length. 15 data bytes need no padding and fill one
    // block; 16 make 17 with the count, so 15 zeros follow and the result is 32 bytes. Empty input
    // still gives one full block.
    const size_t pad = (n + 1) % 16 == 0 ? 0 : 16 - (n + 1) % 16;
    std::string block(1, static_cast<char>(pad));
    block += plain;
    block.append(pad, '\0');

    std::string out(block.size(), '\0');
    // Each call starts again from the same key and IV, so units are encrypted independently and
    // equal input gives equal output.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    int fin = 0;
    // The checks stop at the first failure, so a null context or an IV that is not 16 bytes long
    // never reaches the cipher. OpenSSL's own padding is turned off because the block is already a
    // multiple of 16; left on, it would add 16 bytes that the output buffer has no room for.
    const bool ok =
        ctx && m_iv.size() == 16 &&
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(m_key.data()),
                           reinterpret_cast<const unsigned char*>(m_iv.data())) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(&out[0]), &len,
                          reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(&out[0]) + len, &fin) == 1;
    // Freeing a null context is allowed, so this also covers a failed allocation.
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        std::abort();
    out.resize(static_cast<size_t>(len + fin));
    return out;
}

std::vector<std::string> SplitAnnexB(const std::string& stream)
{
    std::vector<std::string> units;
    // npos means that no start code has been seen yet; bytes in front of the first one belong to
    // no unit and are dropped.
    size_t start = std::string::npos;
    size_t i = 0;
    // The sum is kept on the left because size() - 3 would wrap around for streams shorter than
    // three bytes.
    while (i + 3 <= stream.size()) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            if (start != std::string::npos) {
                // In 00 00 01 67 00 00 00 01 68 the second match is at 5, but the byte at 4
                // belongs to the longer start code, so the end moves back to 4 and the unit is
                // just 67.
                size_t end = i;
                // A 4-byte start code leaves its leading zero behind.
                if (end > start && stream[end - 1] == 0)
                    --end;
                units.push_back(stream.substr(start, end - start));
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    // The last unit has no start code behind it and runs to the end of the stream. A start code at
    // the very end adds no unit.
    if (start != std::string::npos && start < stream.size())
        units.push_back(stream.substr(start));
    return units;
}

std::vector<std::vector<std::string>> SplitFrames(const std::string& annexB)
{
    std::vector<std::vector<std::string>> frames;
    std::vector<std::string> frame;
    for (const std::string& nal : SplitAnnexB(annexB)) {
        // Parameter sets and SEI units that come before a slice are collected into that slice's
        // frame. Unit types 7 8 6 5 1 give two frames: 7 8 6 5 and 1.
        frame.push_back(nal);
        // A slice ends the frame: x264 writes one slice per picture here.
        const uint8_t type = static_cast<uint8_t>(nal[0]) & 0x1F;
        // Type 1 is a slice of a non-IDR picture and type 5 a slice of an IDR picture.
        if (type == 1 || type == 5) {
            frames.push_back(frame);
            frame.clear();
        }
    }
    return frames;
}

std::string EncryptNal(const PayloadCipher& cipher, const std::string& nal)
{
    const size_t withStartCode = 4 + nal.size();
    // A 12-byte unit counts as 16 with its start code and stays clear. A 13-byte unit has one byte
    // to encrypt, which becomes a 16-byte block, so the result is 28 bytes long.
    if (withStartCode <= kNalClear || nal.empty() || (static_cast<uint8_t>(nal[0]) & 0x1F) == kNalSei)
        return nal;
    const size_t clear = kNalClear - 4;
    return nal.substr(0, clear) + cipher.Encrypt(nal.substr(clear));
}

RtpPacketizer::RtpPacketizer(uint8_t payloadType, uint32_t ssrc, uint16_t firstSeq)
    : m_pt(payloadType), m_ssrc(ssrc), m_seq(firstSeq)
{
}

std::string RtpPacketizer::Header(uint32_t rtpTimestamp, bool marker)
{
    ByteWriter w;
    // 0x80 is RTP version 2 with no padding, extension or CSRC. The marker shares a byte with the
    // payload type, so type 98 becomes 0xE2 when marked. The sequence number moves on with each
    // header and wraps from 65535 to 0.
    w.u8(0x80).u8((marker ? 0x80 : 0) | (m_pt & 0x7F)).be16(m_seq++).be32(rtpTimestamp).be32(m_ssrc);
    return w.str();
}

std::vector<std::string> RtpPacketizer::Packetize(const std::string& nal, uint32_t rtpTimestamp, bool lastOfFrame,
                                                  size_t mtu)
{
    std::vector<std::string> packets;
    // The limit covers the RTP payload only; the 12-byte RTP header comes on top of it.
    if (nal.size() <= mtu) {
        packets.push_back(Header(rtpTimestamp, lastOfFrame) + nal);
        return packets;
    }
    const uint8_t header = static_cast<uint8_t>(nal[0]);
    // The indicator keeps the top three bits of the NAL header and replaces the type with 28
    // (FU-A). For header 0x65 it is 0x7C.
    const uint8_t indicator = static_cast<uint8_t>((header & 0xE0) | 28);
    // The NAL header byte itself is not sent: the indicator and the FU header carry its bits
    // between them.
    size_t pos = 1;
    while (pos < nal.size()) {
        // Two bytes of each packet go to the indicator and FU header, so mtu must be above 2 for
        // the loop to advance. A 3000-byte unit at 1200 is sent as 1198, 1198 and 603 bytes.
        const size_t take = std::min(mtu - 2, nal.size() - pos);
        const bool first = pos == 1;
        const bool last = pos + take == nal.size();
        // For header 0x65 the first fragment has 0x85, middle ones 0x05 and the last 0x45. A unit
        // over the limit yields at least two fragments, so the start and end bits never meet in
        // one packet.
        const uint8_t fu = static_cast<uint8_t>((first ? 0x80 : 0) | (last ? 0x40 : 0) | (header & 0x1F));
        // The marker is set only on the final fragment of the frame's last unit, so it appears
        // once per frame.
        std::string packet = Header(rtpTimestamp, last && lastOfFrame);
        packet += static_cast<char>(indicator);
        packet += static_cast<char>(fu);
        packet += nal.substr(pos, take);
        packets.push_back(packet);
        pos += take;
    }
    return packets;
}

CameraRecording MakeCameraRecording(const std::string& annexB, const KeyDescription& key,
                                    const std::string& defaultIV, char form, uint32_t firstMs, uint32_t frameMs)
{
    std::vector<uint32_t> times;
    for (const std::string& nal : SplitAnnexB(annexB)) {
        const uint8_t type = static_cast<uint8_t>(nal[0]) & 0x1F;
        // This is the same slice test SplitFrames uses, so the list gets one time per frame. Its
        // size before the push is the frame number: a start of 1000 and a step of 40 give 1000,
        // 1040, 1080.
        if (type == 1 || type == 5)
            times.push_back(firstMs + static_cast<uint32_t>(times.size()) * frameMs);
    }
    return MakeCameraRecordingAt(annexB, key, defaultIV, form, times);
}

CameraRecording MakeCameraRecordingAt(const std::string& annexB, const KeyDescription& key,
                                      const std::string& defaultIV, char form, const std::vector<uint32_t>& frameMs,
                                      uint32_t ssrc)
{
    return WriteCameraRecording(MakeCameraRecords(annexB, key, defaultIV, form, frameMs, ssrc), key);
}

std::vector<CameraRecord> MakeCameraRecords(const std::string& annexB, const KeyDescription& key,
                                            const std::string& defaultIV, char form,
                                            const std::vector<uint32_t>& frameMs, uint32_t ssrc, size_t mtu)
{
    std::vector<CameraRecord> records;
    // Only these two values encrypt camera payloads; with others the units are packed as they are.
    const bool encrypted = key.bEncryption == 2 || key.bEncryption == 6;
    const PayloadCipher cipher(key, defaultIV);
    // One packetizer serves all frames, so sequence numbers run on across frame boundaries.
    RtpPacketizer rtp(98, ssrc);
    int frames = 0;
    for (const std::vector<std::string>& frame : SplitFrames(annexB)) {
        if (static_cast<size_t>(frames) >= frameMs.size())
            break;
        const uint32_t ms = frameMs[static_cast<size_t>(frames)];
        // Video RTP time runs at 90 kHz, which is 90 ticks per millisecond: a frame at 1000 ms
        // gets 180000.
        const uint32_t rtpTs = 90000 + ms * 90;
        for (size_t i = 0; i < frame.size(); ++i) {
            // The unit is encrypted whole before it is cut, so a receiver has to join the
            // fragments again before decrypting.
            const std::string unit = encrypted ? EncryptNal(cipher, frame[i]) : frame[i];
            for (const std::string& packet : rtp.Packetize(unit, rtpTs, i + 1 == frame.size(), mtu))
                records.push_back(CameraRecord{frames, ms, CameraPayload(form, packet)});
        }
        ++frames;
    }
    return records;
}

CameraRecording WriteCameraRecording(const std::vector<CameraRecord>& records, const KeyDescription& key)
{
    CameraRecording rec;
    // The key record goes into the index ahead of the points and takes the time of the first
    // record, or 0 when there are none.
    rec.idx.KeyRecord(0x40, key.withIV ? 20 : 18, records.empty() ? 0 : records[0].ms, key.Encode());
    int lastFrame = -1;
    for (const CameraRecord& record : records) {
        const uint32_t offset = rec.dat.Record(0x40, record.ms, record.payload);
        // A point is written whenever the frame number changes, even back to an earlier one, but
        // only a rise counts as a frame. Records of frames 0, 1, 0 give three points and a count
        // of two.
        if (record.frame != lastFrame) {
            rec.idx.Point(record.ms, offset);
            if (record.frame > lastFrame)
                ++rec.frames;
            lastFrame = record.frame;
        }
        ++rec.packets;
    }
    return rec;
}

std::string SvsMediaPayload(const std::string& rtp)
{
    ByteWriter w;
    w.u8(0xD1).fill(24, 0x3C).be16(static_cast<uint32_t>(rtp.size())).raw(rtp);
    return w.str();
}

std::string SvsAppPayload(char kind)
{
    ByteWriter w;
    w.fill(14, 0x21).u8(static_cast<uint8_t>(kind)).fill(36, 0);
    return w.str();
}

std::string SvsActionPayload(uint32_t action, uint32_t flags)
{
    ByteWriter w;
    // The flags land at 14 + 1 + 20 = 35 and the action at 35 + 4 + 8 = 47. The total of 51 bytes
    // equals that of SvsAppPayload.
    w.fill(14, 0x21).u8('U').fill(20, 0).le32(flags).fill(8, 0).be32(action);
    return w.str();
}

// The key record is written on construction, so it precedes whatever else goes into the index. The
// other methods append to the data file only; a caller that needs index points adds them to idx
// itself.
SvsRecording::SvsRecording(const KeyDescription& key, const std::string& defaultIV)
    : m_bEncrypted(key.bEncryption == 2 || key.bEncryption == 6),
      m_cipher(key, defaultIV),
      m_video(98, 0x5A5A0001),
      m_dwVideoFrames(0)
{
    const std::string block = "svs block";
    idx.KeyRecord(0x40, key.withIV ? 21 : 17, 0, key.Encode(), &block);
}

int SvsRecording::Video(uint32_t ms, const std::string& accessUnit)
{
    const std::vector<std::string> units = SplitAnnexB(accessUnit);
    // RTP time advances by 3000 ticks per call, a thirtieth of a second at 90 kHz, whatever ms
    // says. The first unit gets 90000 and the second 93000.
    const uint32_t rtpTs = 90000 + m_dwVideoFrames++ * 3000;
    int packets = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        const std::string unit = m_bEncrypted ? EncryptNal(m_cipher, units[i]) : units[i];
        for (const std::string& packet : m_video.Packetize(unit, rtpTs, i + 1 == units.size())) {
            dat.Record(kSvsMediaType, ms, SvsMediaPayload(packet));
            ++packets;
        }
    }
    return packets;
}

void SvsRecording::Audio(uint32_t ms, uint16_t seq, const std::string& g722)
{
    ByteWriter header;
    header.u8(0x80).u8(9).be16(seq).be32(ms * 16).be32(0x5A5A0009);
    // Audio has no clear prefix, unlike the video units. 160 bytes become 176 once the count byte
    // and 15 bytes of padding are added.
    const std::string payload = m_bEncrypted ? m_cipher.Encrypt(g722) : g722;
    dat.Record(kSvsMediaType, ms, SvsMediaPayload(header.str() + payload));
}

void SvsRecording::Action(uint32_t ms, uint32_t action, uint32_t flags)
{
    dat.Record(kSvsAppType, ms, SvsActionPayload(action, flags));
}

void SvsRecording::App(uint32_t ms, char kind)
{
    dat.Record(kSvsAppType, ms, SvsAppPayload(kind));
}

void SvsRecording::Save(const std::string& idxPath, const std::string& datPath) const
{
    idx.Save(idxPath);
    dat.Save(datPath);
}

std::string RtpPacketBytes(uint8_t payloadType, uint16_t seq, uint32_t timestamp, uint32_t ssrc,
                           const std::string& payload, bool marker)
{
    ByteWriter w;
    w.u8(0x80).u8((marker ? 0x80 : 0) | (payloadType & 0x7F)).be16(seq).be32(timestamp).be32(ssrc).raw(payload);
    return w.str();
}

std::string VoipPairRecord(uint16_t seq, uint32_t timestamp, uint32_t ssrc, uint8_t payloadType,
                           const std::string& payload1, const std::string& payload2)
{
    ByteWriter w;
    // Each bit stands for a 24-byte payload, which with the 12-byte RTP header makes a 36-byte
    // packet. Payloads of 24 and 4 bytes give 0x02, two of 24 give 0x03.
    w.u8((payload1.size() == 24 ? 0x02 : 0) | (payload2.size() == 24 ? 0x01 : 0));
    w.raw(RtpPacketBytes(payloadType, seq, timestamp, ssrc, payload1)).raw(payload2);
    return w.str();
}

std::string VoipCountedRecord(uint8_t form, const std::string& firstPacket, const std::string* secondPayload)
{
    ByteWriter w;
    w.u8((form << 4) | (secondPayload ? 2 : 1)).le16(static_cast<uint32_t>(firstPacket.size()));
    // The second length includes the 12 header bytes that the record leaves out: a 24-byte payload
    // is announced as 36 although only 24 bytes follow.
    if (secondPayload)
        w.le16(static_cast<uint32_t>(12 + secondPayload->size()));
    w.raw(firstPacket);
    if (secondPayload)
        w.raw(*secondPayload);
    return w.str();
}

std::string VoipMultiFrameRecord(uint32_t ssrc, uint32_t timestamp, const std::vector<VoipFrame>& frames)
{
    ByteWriter w;
    // The count has four bits, so a record can describe at most 15 frames.
    w.u8(0xC0 | (frames.size() & 0x0F)).be32(ssrc).be32(timestamp);
    // The 7 covers the payload type, timestamp and sequence number but not the size byte itself. A
    // 24-byte payload gives 31, and one byte can announce payloads up to 248.
    for (const VoipFrame& f : frames)
        w.u8(static_cast<uint32_t>(7 + f.payload.size())).u8(f.payloadType).be32(f.timestamp).be16(f.seq).raw(f.payload);
    return w.str();
}

std::string VoipDataPayload(const std::vector<std::string>& packets)
{
    ByteWriter w;
    w.u8('H').fill(22, 0);
    for (const std::string& p : packets)
        w.be32(static_cast<uint32_t>(p.size())).raw(p);
    return w.str();
}

namespace {
constexpr size_t kVoipClear = 17;
}  // namespace

VoipRecording::VoipRecording(const KeyDescription& key, const std::string& defaultIV)
    : m_key(key), m_cipher(key, defaultIV)
{
}

std::string VoipRecording::Protect(const std::string& record) const
{
    // Here every value but 0 encrypts, whereas the camera and shared-screen writers do so only for
    // 2 and 6. A record of 18 bytes becomes 17 + 16 = 33.
    if (m_key.bEncryption == 0 || record.size() <= kVoipClear)
        return record;
    return record.substr(0, kVoipClear) + m_cipher.Encrypt(record.substr(kVoipClear));
}

void VoipRecording::Add(uint32_t ms, const std::vector<std::string>& records)
{
    std::vector<std::string> packets;
    for (const std::string& r : records)
        packets.push_back(Protect(r));
    // The time and offset are kept until Save, which builds the index from them. Restamp changes
    // only the data file, so the two times can then differ.
    m_points.emplace_back(ms, dat.Record(0x40, ms, VoipDataPayload(packets)));
    m_dwLastMs = ms;
}

void VoipRecording::Restamp(size_t n, uint32_t ms)
{
    // An index beyond the records added so far throws std::out_of_range.
    dat.SetTime(m_points.at(n).second, ms);
}

void VoipRecording::Save(const std::string& idxPath, const std::string& datPath, uint32_t indexUntilMs) const
{
    // The index is built anew on each call, so one recording can be saved several times with
    // different cut-off times.
    IdxWriter idx;
    const uint32_t first = m_points.empty() ? 0 : m_points.front().first;
    // The payload has the layout VoipKeyRecord writes, but Record is called directly to set the
    // data offset to 72, where the first data record stands.
    idx.Record(m_key.withIV ? 21 : 19, first,
               ByteWriter().le32(static_cast<uint32_t>(m_key.Encode().size())).raw(m_key.Encode()).str(),
               static_cast<uint32_t>(kFileHeader));
    for (const auto& point : m_points)
        if (point.first <= indexUntilMs)
            idx.Point(point.first, point.second);
    // The closing point lies one millisecond after the last record and holds the size of the data
    // file, so it names the end of the data and not a record.
    if (indexUntilMs == UINT32_MAX)
        idx.Point(m_dwLastMs + 1, static_cast<uint32_t>(dat.bytes().size()));
    idx.Save(idxPath);
    dat.Save(datPath);
}

void WritePauseFile(const std::string& dir, const std::vector<std::pair<uint32_t, uint32_t>>& spans)
{
    std::string text;
    for (const auto& span : spans)
        text += std::to_string(span.first) + "\t" + std::to_string(span.second) + "\n";
    SaveBytes(dir + "/pause_time.txt", text);
}

bool MakeH264(const std::string& path, int frames, int width, int height)
{
    // The -nostdin option keeps ffmpeg from reading the caller's input, and -y replaces an
    // existing file without asking. The yuv420p format needs an even width and height.
    const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" + std::to_string(width) + "x" +
                            std::to_string(height) + ":rate=10 -frames:v " + std::to_string(frames) +
                            " -c:v libx264 -pix_fmt yuv420p -f h264 " + path;
    return std::system(cmd.c_str()) == 0;
}

std::string RlNalPayload(uint32_t seq, const std::vector<std::string>& units, bool startCodes)
{
    ByteWriter w;
    w.be32(seq);
    for (const std::string& unit : units) {
        // The length 4 has to be given, since a string built from the literal alone would stop at
        // its first zero byte and be empty. A 10-byte unit then counts as 14, and the 16-bit
        // length limits a unit with its start code to 65535 bytes.
        const std::string coded = (startCodes ? std::string("\0\0\0\1", 4) : std::string()) + unit;
        w.be16(static_cast<uint32_t>(coded.size())).raw(coded);
    }
    return w.str();
}

uint32_t RlByteSum(const std::string& payload)
{
    uint32_t sum = 0;
    // The cast makes 0xFF count as 255 on platforms where char is signed. The sum wraps modulo
    // 2^32.
    for (const char c : payload)
        sum += static_cast<uint8_t>(c);
    return sum;
}

std::vector<std::string> RlSendDataPdus(const std::string& payload, size_t segment, uint32_t frameTag,
                                        uint16_t choice, const RlSender& sender)
{
    std::vector<std::string> pdus;
    size_t at = 0;
    // Testing at the end gives an empty payload one PDU, marked both BEGIN and END, with no data.
    do {
        // For a payload with content, segment must be above 0 or the position would not advance.
        // 2500 bytes in segments of 1000 give 1000 (BEGIN), 1000 (no flag) and 500 (END).
        const size_t n = std::min(segment, payload.size() - at);
        auto* sdin = new MCS_Pdu_SDrq_H264_Data;
        sdin->initiator = sender.initiator;
        sdin->channel_id = sender.channel;
        sdin->priority = sender.priority;
        sdin->frame_tag = frameTag;
        sdin->segmentation = static_cast<MCS_Segmentation>((at == 0 ? MCS_SEGMENTATION_BEGIN : 0) |
                                                           (at + n == payload.size() ? MCS_SEGMENTATION_END : 0));
        if (at == 0) {
            sdin->whole_data_length = static_cast<uint32_t>(payload.size());
            sdin->check_sum = RlByteSum(payload);
        }
        // The PDU points into this copy, so it has to stay alive and unchanged until encoding is
        // done.
        std::string bytes = payload.substr(at, n);
        sdin->user_data.length = static_cast<uint32_t>(n);
        sdin->user_data.data = n ? reinterpret_cast<uint8_t*>(&bytes[0]) : nullptr;
        auto* domain = new MCS_Pdu_Domain;
        domain->add_reference();
        domain->attach_pdu(choice, sdin);
        // The buffer is made as large as the calculated size, then cut to the position the stream
        // reached, so no unused tail gets into the record.
        std::string out(domain->calc_encode_buf_size(), '\0');
        T120_Byte_Stream stream(reinterpret_cast<uint8_t*>(&out[0]), 0, static_cast<uint32_t>(out.size()));
        domain->encode(stream);
        out.resize(stream.tell());
        // The bytes belong to this function, not to the PDU.
        sdin->user_data.data = nullptr;
        domain->release_reference();
        pdus.push_back(out);
        at += n;
    } while (at < payload.size());
    return pdus;
}

RlRecording MakeRlRecording(const std::string& annexB, const std::vector<uint32_t>& frameMs, size_t segment,
                            const std::vector<int>& newPairBefore, bool startCodes)
{
    RlRecording rec;
    for (const std::vector<std::string>& unit : SplitFrames(annexB)) {
        if (static_cast<size_t>(rec.units) >= frameMs.size())
            break;
        const uint32_t ms = frameMs[static_cast<size_t>(rec.units)];
        if (std::find(newPairBefore.begin(), newPairBefore.end(), rec.units) != newPairBefore.end()) {
            // Six zero bytes read as sequence number 0 and one unit of length 0 in the layout of
            // RlNalPayload. Only the first PDU is stored, which is the whole payload when segment
            // is 6 or more.
            rec.dat.Record(0, ms, RlSendDataPdus(std::string(6, '\0'), segment, 128).front());
            ++rec.records;
        }
        uint32_t first = 0;
        bool firstSet = false;
        // The unit's number serves as the payload's sequence number, so it starts at 0 and counts
        // access units, not PDUs.
        for (const std::string& pdu : RlSendDataPdus(RlNalPayload(static_cast<uint32_t>(rec.units), unit, startCodes), segment)) {
            const uint32_t offset = rec.dat.Record(0, ms, pdu);
            if (!firstSet)
                first = offset, firstSet = true;
            ++rec.records;
        }
        // The point names the first PDU of the unit, where reassembly has to begin. A tag PDU
        // written just before it gets no point.
        rec.idx.Point(ms, first);
        ++rec.units;
    }
    return rec;
}

std::string RecordingFileHeader(uint32_t version, uint32_t cbTimeStamp)
{
    ByteWriter w;
    // Eighteen words of four bytes fill the 72 bytes; word 2 is byte 8 and word 13 is byte 52.
    for (uint32_t word = 0; word < 18; ++word)
        w.le32(word == 2 ? version : word == 13 ? cbTimeStamp : 0xF000 + word);
    return w.str();
}

SvkWriter& SvkWriter::File(uint16_t tag, uint32_t sequence, const std::string& bytes)
{
    m_entries.push_back({tag, 7, sequence, static_cast<uint32_t>(bytes.size()), 0, true, bytes});
    return *this;
}

SvkWriter& SvkWriter::Extent(uint16_t tag, uint32_t sequence, uint32_t length)
{
    // The length is counted in all offsets and in the total, but no bytes are stored, so Build
    // leaves nothing in the place of this file.
    m_entries.push_back({tag, 7, sequence, length, 0, true, std::string()});
    return *this;
}

SvkWriter& SvkWriter::Group(uint16_t tag, uint32_t files)
{
    m_entries.push_back({tag, 3, 0, 1, files, false, std::string()});
    return *this;
}

SvkWriter& SvkWriter::Blank()
{
    m_entries.push_back({0, 0, 0, 0, 0, false, std::string()});
    return *this;
}

uint32_t SvkWriter::FileOffset(size_t n) const
{
    // The table size depends on the number of entries, so offsets hold only once the last entry
    // has been added. Files of 100 and 50 bytes plus a group start at 24 + 96 = 120 and at 220.
    uint32_t offset = static_cast<uint32_t>(24 + 32 * m_entries.size());
    for (const Entry& e : m_entries) {
        if (!e.file)
            continue;
        // n counts files only, since groups and blanks are skipped above. A number past the last
        // file returns the end of the data.
        if (n-- == 0)
            return offset;
        offset += e.length;
    }
    return offset;
}

std::string SvkWriter::Build(uint32_t indexMode, uint32_t createTime) const
{
    std::string out = Head(indexMode, createTime);
    for (const Entry& e : m_entries)
        out += e.bytes;
    return out;
}

std::string SvkWriter::Head(uint32_t indexMode, uint32_t createTime) const
{
    const uint32_t count = static_cast<uint32_t>(m_entries.size());
    uint32_t dataLength = 0;
    std::vector<uint32_t> offsets;
    const uint32_t dataStart = 24 + 32 * count;
    for (const Entry& e : m_entries) {
        // For a group this field holds its number of files and not a position.
        offsets.push_back(e.file ? dataStart + dataLength : e.offset);
        if (e.file)
            dataLength += e.length;
    }
    // Slot of each entry: in order, or the first then the rest reversed.
    std::vector<uint32_t> slot(count);
    // With four entries in mode 1 the slots are 0, 3, 2, 1. Only the table is reordered; file
    // bytes stay in entry order.
    for (uint32_t i = 0; i < count; ++i)
        slot[i] = indexMode == 1 && i > 0 ? count - i : i;

    ByteWriter w;
    w.le16(2).le16(0).le32(createTime).le32(dataStart + dataLength).le32(0).le32(count).le32(indexMode);
    std::vector<std::string> slots(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Entry& e = m_entries[i];
        ByteWriter entry;
        // A blank slot is written as zeros without a next-entry field, so a chain that reaches it
        // stops there.
        if (e.tag == 0 && !e.file && e.kind == 0) {
            entry.fill(32, 0);
        } else {
            // The field holds the byte position of the next entry's slot. With four entries in
            // mode 1 the chain runs 24, 120, 88, 56, and the last entry holds 0.
            const uint32_t next = indexMode == 1 && i + 1 < count ? 24 + 32 * slot[i + 1] : 0;
            entry.le16(e.tag).le16(e.kind).le32(e.sequence).le32(e.length).le32(0).le32(offsets[i]).le32(0).le32(next).le32(0);
        }
        slots[slot[i]] = entry.str();
    }
    for (const std::string& one : slots)
        w.raw(one);
    return w.str();
}

void SvkWriter::Save(const std::string& path, uint32_t indexMode) const
{
    SaveBytes(path, Build(indexMode));
}

}  // namespace rvn_test
