/*
 * Rebuilds RTP packets, each with a 12-byte header, from recorded voice records, with one unpacker
 * for each record form. The paired forms store one header for two packets, so the second gets a
 * copy of it, and sequence numbers and timestamps are rewritten to tell the two apart; the
 * multi-frame form has each header put together from fields of the record and the frame. Output
 * goes into the caller's buffers and nothing is kept between calls. RecordPlays chooses an
 * unpacker from the first byte and runs it into scratch buffers, using only its verdict.
 */
#include "audio/convert/VoipUnpack.h"

#include <cstring>

#include "audio/convert/AudioConvert.h"
#include "common/BigEndian.h"
#include "common/LittleEndian.h"

namespace {

constexpr int kRtpHeader = 12;

bool PacketLengthFits(int len)
{
    return len >= kRtpHeader && len <= VOIP_PACKET_BUFFER;
}

} // namespace

int CVoipUnpack::UnPack2VoipData(const BYTE* src, DWORD srcLen, BYTE* first, int& firstLen, BYTE* second,
                                 int& secondLen, DWORD& userID, WORD& wSeq)
{
    if (src == nullptr || srcLen <= 20)
        return VOIP_PAIR_TOO_SHORT;
    const int l1 = (src[0] & 0x02) ? 36 : 16;
    const int l2 = (src[0] & 0x01) ? 36 : 16;
    // The record holds the status byte, l1 bytes, and l2 bytes less the shared header: two short
    // packets need 16 + 16 - 11 = 21 bytes, two long ones 61.
    if (static_cast<DWORD>(l1 + l2 - 11) > srcLen)
        return VOIP_PAIR_SHORTER_THAN_PACKETS;
    if (first == nullptr || second == nullptr)
        return 0;
    std::memcpy(first, src + 1, static_cast<size_t>(l1));
    // The recorded timestamp is the second packet's; the first is set 240 units earlier.
    BeWrite32(first + 4, BeRead32(first + 4) - 240);
    const WORD seq = BeRead16(first + 2);
    // One recorded number serves two packets, so it is doubled, wrapping at 16 bits: 7 becomes 14
    // here and 15 for the second.
    BeWrite16(first + 2, static_cast<WORD>(2 * seq));

    // Copied from src because the header in first already has its timestamp and sequence changed.
    std::memcpy(second, src + 1, kRtpHeader);
    std::memcpy(second + kRtpHeader, src + 1 + l1, static_cast<size_t>(l2 - kRtpHeader));
    wSeq = static_cast<WORD>(2 * seq + 1);
    BeWrite16(second + 2, wSeq);
    userID = BeRead32(second + 8);
    firstLen = l1;
    secondLen = l2;
    return 1;
}

// The record passes through unchanged as a single packet. The timestamp argument is not written,
// so a caller can't take it from here.
BOOL CVoipUnpack::UnPackVoipData_RTP(const BYTE* src, WORD srcLen, BYTE* first, int& firstLen, BYTE* /*second*/,
                                     int& secondLen, DWORD& userID, DWORD& /*timestamp*/, WORD& sequence,
                                     BYTE& playloadType)
{
    if (src == nullptr || srcLen <= 11) {
        OX_TRACE(0, "voip package size error");
        return 0;
    }
    if (first == nullptr || srcLen > VOIP_PLAIN_RTP_MAX)
        return 0;
    secondLen = 0;
    firstLen = srcLen;
    std::memcpy(first, src, srcLen);
    // This is the whole byte, so a set RTP marker bit adds 128 to the type.
    playloadType = first[1];
    sequence = BeRead16(first + 2);
    userID = BeRead32(first + 8);
    return 1;
}

BOOL CVoipUnpack::UnPack2VoipData_Ex(const BYTE* src, WORD srcLen, BYTE* first, int& firstLenIn, BYTE* second,
                                     int& secondLenIn, DWORD& userID, DWORD& timestamp, WORD& sequence,
                                     BYTE& playloadType)
{
    // The smallest record is 3 + 12 = 15 bytes, which also covers the second length word at bytes
    // 3 and 4.
    if (src == nullptr || srcLen <= 14) {
        OX_TRACE(0, "voip package size error");
        return 0;
    }
    const BYTE form = src[0] >> 4;
    if (form != 0xA && form != 0xB) {
        OX_TRACE(0, "voip package version error");
        return 0;
    }
    if (first == nullptr || second == nullptr)
        return 0;
    const int count = src[0] & 0x0F;
    int l1 = 0;
    int l2 = 0;
    if (count == 1) {
        l1 = LeRead16(src + 1);
        if (l1 + 3 > srcLen || !PacketLengthFits(l1))
            return 0;
        std::memcpy(first, src + 3, static_cast<size_t>(l1));
        playloadType = first[1];
        timestamp = BeRead32(first + 4);
        // Only the reported number is one higher; the packet in first keeps its own.
        sequence = static_cast<WORD>(BeRead16(first + 2) + 1);
        userID = BeRead32(first + 8);
    } else if (count == 2) {
        l1 = LeRead16(src + 1);
        l2 = LeRead16(src + 3);
        // Needed are 5 bytes of status and lengths, l1, and l2 less the shared header: two packets
        // of 25 take 43 bytes. The length limits keep both copies within the buffers and l2 - 12
        // from going negative.
        if (static_cast<int>(srcLen) - l1 - l2 + 7 < 0 || !PacketLengthFits(l1) || !PacketLengthFits(l2))
            return 0;
        // A second packet of a bare header has no payload to copy: the
        // record is refused as the copy of none is.
        if (l2 == kRtpHeader) {
            OX_TRACE(0, "Failed to call memcpy_s for second + 12!");
            return 0;
        }
        std::memcpy(first, src + 5, static_cast<size_t>(l1));
        // Taken before first[1] can turn into 13 below, so that each packet's type depends on its
        // own length.
        std::memcpy(second, first, kRtpHeader);
        std::memcpy(second + kRtpHeader, src + 5 + l1, static_cast<size_t>(l2 - kRtpHeader));
        playloadType = first[1];
        timestamp = BeRead32(first + 4);
        const WORD s = BeRead16(first + 2);
        // The caller gets the recorded number, while the packets carry its double and that plus
        // one.
        sequence = s;
        userID = BeRead32(first + 8);
        const DWORD step = form == 0xB ? 160 : (playloadType == 103 ? 480 : 240);
        BeWrite32(second + 4, timestamp + step);
        BeWrite16(first + 2, static_cast<WORD>(2 * s));
        BeWrite16(second + 2, static_cast<WORD>(2 * s + 1));
        // playloadType goes on reporting 102 even when a packet's own type byte is changed here.
        if (playloadType == 102) {
            // A 25-byte packet of this stream is comfort noise.
            if (l1 == 25)
                first[1] = 13;
            if (l2 == 25)
                second[1] = 13;
        }
    }
    // A count other than 1 or 2 arrives here with both lengths 0 and nothing copied, and still
    // returns 1; RecordPlays tests the count itself.
    firstLenIn = l1;
    secondLenIn = l2;
    return 1;
}

BOOL CVoipUnpack::UnPackVoipData_V1(const BYTE* src, int srcLen, tagVoIPPacket_V1& VoIPPacket)
{
    if (src == nullptr || srcLen < 1 || (src[0] >> 4) != 0xC) {
        OX_TRACE(0, "CMMClientCtrlImpl::UnPackVoipData_V1 can not unpack, version %d", src && srcLen > 0 ? src[0] : 0);
        return 0;
    }
    // This can be as high as 15 while there is room for four frames, so loops over it also need
    // the limit of 4.
    VoIPPacket.ValidFrameNumber = src[0] & 0x0F;
    std::memset(VoIPPacket.FrameSize, 0, sizeof(VoIPPacket.FrameSize));
    if (srcLen < 9)
        return 1; // no room for the sender and time: nothing to play
    VoIPPacket.SSRC = BeRead32(src + 1);
    VoIPPacket.Timestamp = BeRead32(src + 5);
    int pos = 9;
    for (int i = 0; i < VoIPPacket.ValidFrameNumber && i < 4; ++i) {
        if (pos >= srcLen)
            break;
        const int n = src[pos];
        // n covers 7 bytes of type, timestamp and sequence plus the payload. The rebuilt header
        // takes 12, so the packet is n + 5 long; 243 gives 248, which fits both FrameData and the
        // BYTE in FrameSize.
        if (n < 7 || n > 243) {
            OX_TRACE(0, "ERROR, CMMClientCtrlImpl::UnPackVoipData_V1 size error, frameSize %d", n);
            VoIPPacket.FrameSize[i] = 0;
            // pos has not moved, so the remaining turns meet the same size byte and leave their
            // sizes 0 too.
            continue;
        }
        // The frame's bytes after its size byte: type, timestamp, sequence, payload.
        if (pos + 1 + n > srcLen)
            break;
        // A frame of no payload bytes refuses the record, as the copy of
        // none does.
        if (n == 7) {
            OX_TRACE(0, "Failed to call memcpy_s for (VoIPPacket.FrameData[i][12])!");
            return 0;
        }
        BYTE* out = reinterpret_cast<BYTE*>(VoIPPacket.FrameData[i]);
        std::memset(out, 0, static_cast<size_t>(n + 5));
        const BYTE* in = src + pos + 1;
        // RTP version 2 without padding, extension or contributing sources, which puts the payload
        // at byte 12.
        out[0] = 0x80;
        out[1] = in[0];
        std::memcpy(out + 4, in + 1, 4);
        std::memcpy(out + 2, in + 5, 2);
        std::memcpy(out + 8, src + 1, 4);
        std::memcpy(out + 12, in + 7, static_cast<size_t>(n - 7));
        VoIPPacket.FrameSize[i] = static_cast<BYTE>(n + 5);
        pos += n + 1;
    }
    return 1;
}

bool CVoipUnpack::RecordPlays(const BYTE* src, DWORD srcLen)
{
    if (src == nullptr || srcLen == 0)
        return false;
    BYTE first[VOIP_PLAIN_RTP_MAX];
    BYTE second[VOIP_PACKET_BUFFER];
    int firstLen = 0, secondLen = 0;
    DWORD sender = 0, timestamp = 0;
    WORD sequence = 0;
    BYTE payloadType = 0;
    // A bare cast would turn 65556 into 20; a length of 0 is refused by both unpackers that take a
    // WORD.
    const WORD shortLen = srcLen > 0xFFFF ? 0 : static_cast<WORD>(srcLen);
    switch (src[0] >> 4) {
    case 0x0:
        // The pair form's error codes are nonzero, so only an exact 1 means unpacked.
        return UnPack2VoipData(src, srcLen, first, firstLen, second, secondLen, sender, sequence) == 1;
    case 0x8:
        return UnPackVoipData_RTP(src, shortLen, first, firstLen, second, secondLen, sender, timestamp, sequence,
                                  payloadType) != 0;
    case 0xA:
    case 0xB: {
        const int count = src[0] & 0x0F;
        return (count == 1 || count == 2) &&
               UnPack2VoipData_Ex(src, shortLen, first, firstLen, second, secondLen, sender, timestamp, sequence,
                                  payloadType) != 0;
    }
    case 0xC: {
        tagVoIPPacket_V1 packet{};
        const int len = srcLen > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(srcLen);
        if (!UnPackVoipData_V1(src, len, packet) || packet.ValidFrameNumber == 0)
            return false;
        // The unpacker also returns 1 after stopping early; a size still 0 reveals the frame it
        // did not rebuild.
        for (int i = 0; i < packet.ValidFrameNumber && i < 4; ++i)
            if (packet.FrameSize[i] == 0)
                return false;
        return true;
    }
    default:
        return false;
    }
}
