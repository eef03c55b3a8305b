// RTCP packet builders and parsers of the video engine.
#include "video/rtp/MvxRtcpStack.h"

#include <cstring>
#include <new>

#include "video/rtp/MvxRtpPacket.h"

namespace {

// Bytes of the part shared by every packet type: version, padding flag and count in byte 0, the
// type in byte 1, the length field in bytes 2 and 3.
const int kHeaderSize = 4;
// Report counts, source counts, subtypes and formats share five bits.
const int kMaxCount = 31;
// The length setter takes the byte count as a 16-bit value.
const int kMaxPacketBytes = 0xFFFF;

// Size of one SDES chunk: four SSRC bytes, type, length byte and text, rounded up to a multiple of
// 4. A text of 5 gives 14 / 4 * 4 = 12, one byte of padding; a text of 2 gives exactly 8, none.
int PaddedChunkSize(int textLength)
{
    return (6 + textLength + 3) / 4 * 4;
}

}  // namespace

// When the allocation fails, the nothrow new leaves *out null instead of throwing, so the caller
// must test the pointer.
void CreateMvxRTCPStack(IMvxRTCPStack** out)
{
    if (out)
        *out = new (std::nothrow) CMvxRTCPStack();
}

// Counterpart of CreateMvxRTCPStack, so that new and delete happen in the same module. The
// interface's virtual destructor makes deletion through the base pointer valid, and a null stack
// is a no-op.
void DestroyMvxRTCPStack(IMvxRTCPStack* stack)
{
    delete stack;
}

// Field accessors -------------------------------------------------------------------

void CMvxRTCPStack::SetVersion(unsigned char version, unsigned char* buf)
{
    // Version, padding flag and count share byte 0, so each of their setters masks in its own bits
    // and keeps the rest. Version 2 becomes 0x80 here.
    if (buf)
        buf[0] = static_cast<unsigned char>((buf[0] & 0x3F) | ((version & 0x03) << 6));
}

unsigned char CMvxRTCPStack::GetVersion(const unsigned char* buf)
{
    return buf ? buf[0] >> 6 : 0;
}

void CMvxRTCPStack::SetPaddingFlag(bool flag, unsigned char* buf)
{
    if (buf)
        buf[0] = static_cast<unsigned char>(flag ? (buf[0] | 0x20) : (buf[0] & ~0x20));
}

bool CMvxRTCPStack::GetPaddingFlag(const unsigned char* buf)
{
    return buf && (buf[0] & 0x20);
}

void CMvxRTCPStack::SetPayloadCount(unsigned char count, unsigned char* buf)
{
    // A value above 31 is cut to its low five bits, so 33 would be stored as 1. The builders that
    // take a count reject such values first; subtypes and feedback formats are simply cut.
    if (buf)
        buf[0] = static_cast<unsigned char>((buf[0] & 0xE0) | (count & 0x1F));
}

unsigned char CMvxRTCPStack::GetPayloadCount(const unsigned char* buf)
{
    return buf ? buf[0] & 0x1F : 0;
}

void CMvxRTCPStack::SetPayloadType(unsigned char type, unsigned char* buf)
{
    if (buf)
        buf[1] = type;
}

unsigned char CMvxRTCPStack::GetPayloadType(const unsigned char* buf)
{
    return buf ? buf[1] : 0;
}

void CMvxRTCPStack::SetPacketLength(unsigned short bytes, unsigned char* buf)
{
    if (!buf)
        return;
    // Rounds up to whole words: 28 bytes store 7, 13 bytes store 4. The sum is computed as int, so
    // adding 3 cannot wrap the 16-bit argument.
    uint16_t words = mvx_host_to_net_short(static_cast<unsigned short>((bytes + 3) / 4));
    memcpy(buf + 2, &words, 2);
}

// Returns words, not bytes; callers multiply by 4 to compare the result with a buffer length.
unsigned short CMvxRTCPStack::GetPacketLength(const unsigned char* buf)
{
    if (!buf)
        return 0;
    uint16_t words;
    memcpy(&words, buf + 2, 2);
    return mvx_net_to_host_short(words);
}

void CMvxRTCPStack::SetSyncSource(unsigned int ssrc, unsigned char* buf)
{
    if (!buf)
        return;
    // Multi-byte fields go through a local word and memcpy because buf may have any alignment; a
    // direct uint32_t access could fault on some processors.
    uint32_t word = mvx_host_to_net_long(ssrc);
    memcpy(buf + 4, &word, 4);
}

unsigned int CMvxRTCPStack::GetSyncSource(const unsigned char* buf)
{
    if (!buf)
        return 0;
    uint32_t word;
    memcpy(&word, buf + 4, 4);
    return mvx_net_to_host_long(word);
}

int CMvxRTCPStack::SetSenderInfo(const _SenderInfo* info, unsigned char* buf)
{
    if (!info || !buf)
        return 0;
    // The array follows the wire order of the five words, so a single copy writes the whole
    // record.
    const uint32_t words[5] = {mvx_host_to_net_long(info->ntpts_most), mvx_host_to_net_long(info->ntpts_least),
                               mvx_host_to_net_long(info->rtpts), mvx_host_to_net_long(info->packet_count),
                               mvx_host_to_net_long(info->octet_count)};
    memcpy(buf, words, MVX_RTCP_SENDER_INFO_SIZE);
    return MVX_RTCP_SENDER_INFO_SIZE;
}

int CMvxRTCPStack::GetSenderInfo(const unsigned char* buf, _SenderInfo* info)
{
    if (!info || !buf)
        return 0;
    uint32_t words[5];
    memcpy(words, buf, MVX_RTCP_SENDER_INFO_SIZE);
    info->ntpts_most = mvx_net_to_host_long(words[0]);
    info->ntpts_least = mvx_net_to_host_long(words[1]);
    info->rtpts = mvx_net_to_host_long(words[2]);
    info->packet_count = mvx_net_to_host_long(words[3]);
    info->octet_count = mvx_net_to_host_long(words[4]);
    return MVX_RTCP_SENDER_INFO_SIZE;
}

int CMvxRTCPStack::SetReportBlock(const _ReportBlock* block, unsigned char* buf)
{
    if (!block || !buf)
        return 0;
    // The fraction lost is the loss word's first byte, the cumulative count its other three.
    const uint32_t loss = (static_cast<uint32_t>(block->lost_rate) << 24) | block->lost_cumulant;
    // Example for the loss word: a lost_rate of 0x40 and a lost_cumulant of 5 combine to
    // 0x40000005 before the byte swap. The 24-bit field width keeps the count out of the top byte.
    const uint32_t words[6] = {mvx_host_to_net_long(block->ssrc), mvx_host_to_net_long(loss),
                               mvx_host_to_net_long(block->highest_sequence), mvx_host_to_net_long(block->jitter),
                               mvx_host_to_net_long(block->lsr), mvx_host_to_net_long(block->dlsr)};
    memcpy(buf, words, MVX_RTCP_REPORT_BLOCK_SIZE);
    return MVX_RTCP_REPORT_BLOCK_SIZE;
}

int CMvxRTCPStack::GetReportBlock(const unsigned char* buf, _ReportBlock* block)
{
    if (!block || !buf)
        return 0;
    uint32_t words[6];
    memcpy(words, buf, MVX_RTCP_REPORT_BLOCK_SIZE);
    // Swapped to host order before it is split, since the shift and mask that undo
    // SetReportBlock's packing work on the numeric value.
    const uint32_t loss = mvx_net_to_host_long(words[1]);
    block->ssrc = mvx_net_to_host_long(words[0]);
    block->lost_rate = loss >> 24;
    block->lost_cumulant = loss & 0xFFFFFF;
    block->highest_sequence = mvx_net_to_host_long(words[2]);
    block->jitter = mvx_net_to_host_long(words[3]);
    block->lsr = mvx_net_to_host_long(words[4]);
    block->dlsr = mvx_net_to_host_long(words[5]);
    return MVX_RTCP_REPORT_BLOCK_SIZE;
}

int CMvxRTCPStack::SetSdesItem(const _SdesItem* item, unsigned char* buf)
{
    if (!item || !buf)
        return 0;
    // The caller must have this many bytes free at buf, at most 264 for a text of 255;
    // CreateSdesPacket checks that room for all its items beforehand.
    int size = PaddedChunkSize(item->length);
    uint32_t ssrc = mvx_host_to_net_long(item->ssrc);
    memcpy(buf, &ssrc, 4);
    buf[4] = item->type;
    buf[5] = item->length;
    memcpy(buf + 6, item->data, item->length);
    // Clears the 0 to 3 padding bytes, which would otherwise carry whatever the buffer held
    // before.
    memset(buf + 6 + item->length, 0, size - 6 - item->length);
    return size;
}

int CMvxRTCPStack::GetSdesItem(const unsigned char* buf, _SdesItem* item)
{
    if (!item || !buf)
        return 0;
    uint32_t ssrc;
    memcpy(&ssrc, buf, 4);
    item->ssrc = mvx_net_to_host_long(ssrc);
    item->type = buf[4];
    item->length = buf[5];
    // The length byte cannot exceed 255, the size of data, so the copy fits the item. That the
    // source bytes exist is for the caller to check, as the packet-level GetSdesItem does.
    memcpy(item->data, buf + 6, item->length);
    // The same rounding as PaddedChunkSize with the constants added up; the two must agree,
    // because the packet-level reader checks bounds with one and advances by the other.
    return (item->length + 9) / 4 * 4;
}

// Builders ---------------------------------------------------------------------------

void CMvxRTCPStack::WriteHeader(unsigned char* buf, unsigned char count, unsigned char type)
{
    // The setters below keep the bits they don't own, so byte 0 must be cleared of old buffer
    // contents first. The length field stays unwritten until the builder knows the final size and
    // calls SetPacketLength.
    buf[0] = 0;
    SetVersion(2, buf);
    SetPaddingFlag(false, buf);
    SetPayloadCount(count, buf);
    SetPayloadType(type, buf);
}

// Common body of SR and RR: a non-null info selects SR and puts 20 bytes of sender info between
// the SSRC and the blocks. An SR with two blocks takes 28 + 48 = 76 bytes and stores a length of
// 19. blocks must be non-null even when count is 0.
int CMvxRTCPStack::CreateReportPacket(unsigned int ssrc, const _SenderInfo* info, _ReportBlock* blocks, int count,
                                      unsigned char* buf, int& len)
{
    if (!blocks || count < 0 || count > kMaxCount)
        return -1;
    int offset = info ? 8 + MVX_RTCP_SENDER_INFO_SIZE : 8;
    int needed = offset + MVX_RTCP_REPORT_BLOCK_SIZE * count;
    int available = len;
    // Set before the buffer is tested, so a caller can pass a null buf to learn the size, then
    // allocate and call again. Invalid arguments return earlier and leave len as it was.
    len = needed;
    if (!buf || available < 1 || available < needed)
        return -1;
    WriteHeader(buf, static_cast<unsigned char>(count), info ? RTCP_PT_SR : RTCP_PT_RR);
    SetSyncSource(ssrc, buf);
    if (info)
        SetSenderInfo(info, buf + 8);
    for (int i = 0; i < count; ++i)
        offset += SetReportBlock(&blocks[i], buf + offset);
    // With at most 31 blocks the offset is no more than 28 + 744 = 772, so the cast loses nothing.
    SetPacketLength(static_cast<unsigned short>(offset), buf);
    len = offset;
    return 0;
}

int CMvxRTCPStack::CreateSenderReportPacket(unsigned int ssrc, _SenderInfo* info, _ReportBlock* blocks, int count,
                                            unsigned char* buf, int& len)
{
    // Without sender info the result is a receiver report, not an error, so a caller that needs to
    // know which was built must look at the packet type.
    if (!info)
        return CreateReceiverReportPacket(ssrc, blocks, count, buf, len);
    return CreateReportPacket(ssrc, info, blocks, count, buf, len);
}

int CMvxRTCPStack::CreateReceiverReportPacket(unsigned int ssrc, _ReportBlock* blocks, int count,
                                              unsigned char* buf, int& len)
{
    return CreateReportPacket(ssrc, nullptr, blocks, count, buf, len);
}

int CMvxRTCPStack::CreateSdesPacket(_SdesItem* items, int count, unsigned char* buf, int& len)
{
    if (!items || count < 0 || count > kMaxCount)
        return -1;
    // The room asked for is that of the longest possible items.
    int needed = kHeaderSize + static_cast<int>(sizeof(_SdesItem)) * count;
    // An item occupies 264 bytes in memory, which equals the padded chunk of a 255-byte text. Two
    // items therefore ask for 4 + 528 = 532 bytes however short their texts are.
    int available = len;
    len = needed;
    if (!buf || available < 1 || available < needed)
        return -1;
    WriteHeader(buf, static_cast<unsigned char>(count), RTCP_PT_SDES);
    int offset = kHeaderSize;
    for (int i = 0; i < count; ++i)
        offset += SetSdesItem(&items[i], buf + offset);
    SetPacketLength(static_cast<unsigned short>(offset), buf);
    // Replaces the worst-case figure by the bytes really written. Two items with texts of 5 bring
    // len from 532 down to 4 + 12 + 12 = 28.
    len = offset;
    return 0;
}

// Builds the header and a plain list of SSRCs, with no reason text. The size is exact from the
// start, so len needs no correction; a count of 0 gives a bare 4-byte header.
int CMvxRTCPStack::CreateByePacket(unsigned int* ssrcs, int count, unsigned char* buf, int& len)
{
    if (!ssrcs || count < 0 || count > kMaxCount)
        return -1;
    int needed = kHeaderSize + 4 * count;
    int available = len;
    len = needed;
    if (!buf || available < 1 || available < needed)
        return -1;
    WriteHeader(buf, static_cast<unsigned char>(count), RTCP_PT_BYE);
    for (int i = 0; i < count; ++i) {
        uint32_t word = mvx_host_to_net_long(ssrcs[i]);
        memcpy(buf + kHeaderSize + 4 * i, &word, 4);
    }
    SetPacketLength(static_cast<unsigned short>(needed), buf);
    return 0;
}

int CMvxRTCPStack::CreateAppPacket(unsigned int ssrc, unsigned char subtype, unsigned char* name,
                                   unsigned char* data, int dataLen, unsigned char* buf, int& len)
{
    // The 12 bytes are the header, the SSRC and the name; subtracting them from the limit keeps
    // the total within the 16-bit argument of SetPacketLength. data must be non-null even for a
    // dataLen of 0.
    if (!name || !data || dataLen < 0 || dataLen > kMaxPacketBytes - 12)
        return -1;
    int needed = 12 + dataLen;
    int available = len;
    len = needed;
    if (!buf || available < 1 || available < needed)
        return -1;
    WriteHeader(buf, subtype, RTCP_PT_APP);
    SetSyncSource(ssrc, buf);
    // The name is exactly four bytes with no terminator, so the caller must supply at least four
    // readable bytes.
    memcpy(buf + 8, name, 4);
    memcpy(buf + 12, data, dataLen);
    SetPacketLength(static_cast<unsigned short>(needed), buf);
    return 0;
}

// Shared by RTPFB and PSFB, which differ in the type byte alone; fmt goes into the five count
// bits. A message without control information passes fciLen 0 and becomes 12 bytes with a length
// field of 3.
int CMvxRTCPStack::CreateFeedbackPacket(unsigned char type, unsigned int senderSsrc, unsigned int mediaSsrc,
                                        unsigned char fmt, unsigned char* fci, int fciLen, unsigned char* buf,
                                        int& len)
{
    if (fciLen < 0 || fciLen > kMaxPacketBytes - 12)
        return -1;
    int needed = 12 + fciLen;
    int available = len;
    len = needed;
    if (!buf || available < 1 || available < needed)
        return -1;
    WriteHeader(buf, fmt, type);
    SetSyncSource(senderSsrc, buf);
    uint32_t media = mvx_host_to_net_long(mediaSsrc);
    memcpy(buf + 8, &media, 4);
    if (fci)
        memcpy(buf + 12, fci, fciLen);
    SetPacketLength(static_cast<unsigned short>(needed), buf);
    return 0;
}

int CMvxRTCPStack::CreateRTPFBPacket(unsigned int senderSsrc, unsigned int mediaSsrc, unsigned char fmt,
                                     unsigned char* fci, int fciLen, unsigned char* buf, int& len)
{
    return CreateFeedbackPacket(RTCP_PT_RTPFB, senderSsrc, mediaSsrc, fmt, fci, fciLen, buf, len);
}

int CMvxRTCPStack::CreatePSFBPacket(unsigned int senderSsrc, unsigned int mediaSsrc, unsigned char fmt,
                                    unsigned char* fci, int fciLen, unsigned char* buf, int& len)
{
    return CreateFeedbackPacket(RTCP_PT_PSFB, senderSsrc, mediaSsrc, fmt, fci, fciLen, buf, len);
}

int CMvxRTCPStack::CreateCompoundPacket(unsigned char** packets, int* lengths, int count, unsigned char* buf,
                                        int& len)
{
    if (!packets || !lengths || count < 0)
        return -1;
    // The first pass checks every entry and adds up the sizes before anything is copied, so a bad
    // entry late in the list leaves buf and len untouched. The packets are joined as they are;
    // their headers are not examined.
    long needed = 0;
    for (int i = 0; i < count; ++i) {
        if (!packets[i] || lengths[i] < 0)
            return -1;
        needed += lengths[i];
    }
    if (needed > INT32_MAX)
        return -1;
    int available = len;
    len = static_cast<int>(needed);
    if (!buf || available < 1 || needed > available)
        return -1;
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        memcpy(buf + offset, packets[i], lengths[i]);
        offset += lengths[i];
    }
    return 0;
}

// Parsers -----------------------------------------------------------------------------

int CMvxRTCPStack::InputReceivedRtcpData(IMvxRTCPStackSink* sink, unsigned char* data, int len)
{
    if (!sink || !data || len < 1)
        return -1;
    // Walks from header to header by the length fields. In 40 bytes, a first field of 7 covers 28
    // bytes and a second of 3 covers 12, which ends the walk exactly at len. Packets handed on
    // before an error stay delivered, so a negative result does not mean the sink saw nothing.
    int offset = 0;
    while (offset < len) {
        if (len - offset < kHeaderSize)
            return -3;
        int length = 4 * GetPacketLength(data + offset);
        // A zero length would leave offset where it is and loop forever.
        if (length == 0)
            return -2;
        if (length > len - offset)
            return -3;
        // Version and type are not examined here, so the sink has to check them, for instance with
        // IsValidRtcpPacket. Its return value is ignored and does not stop the walk. The pointer
        // leads into data, not to a copy.
        sink->OnReceivedSingleRtcpData(data + offset, length);
        offset += length;
    }
    return 0;
}

bool CMvxRTCPStack::IsValidRtcpPacket(unsigned char* buf, int len)
{
    // The whole common header must be there before any of it is read.
    if (!buf || len < kHeaderSize)
        return false;
    if (GetVersion(buf) != 2)
        return false;
    // The seven known types are consecutive, 200 to 206, so a range test covers them.
    unsigned char type = GetPayloadType(buf);
    if (type < RTCP_PT_SR || type > RTCP_PT_PSFB)
        return false;
    // The packet may be shorter than len but not longer: a field of 7 passes with 28 bytes and
    // fails with 24.
    return 4 * GetPacketLength(buf) <= len;
}

bool CMvxRTCPStack::IsPacketOfType(unsigned char* buf, int len, unsigned char type)
{
    return IsValidRtcpPacket(buf, len) && GetPayloadType(buf) == type;
}

bool CMvxRTCPStack::IsReport(unsigned char* buf, int len)
{
    return IsPacketOfType(buf, len, RTCP_PT_SR) || IsPacketOfType(buf, len, RTCP_PT_RR);
}

unsigned char CMvxRTCPStack::GetRtcpPacketType(unsigned char* buf, int len)
{
    // 0 lies outside the accepted types, so it can only mean an invalid packet.
    return IsValidRtcpPacket(buf, len) ? GetPayloadType(buf) : 0;
}

unsigned int CMvxRTCPStack::GetRtcpPacketSsrc(unsigned char* buf, int len)
{
    if (!IsValidRtcpPacket(buf, len) || len < 8)
        return 0;
    unsigned char type = GetPayloadType(buf);
    // These two types have no sender SSRC of their own in the fixed part; bytes 4 to 7 belong to
    // the first chunk or list entry, and are absent when the count is 0. Use GetSdesItem or
    // GetByeSsrc for them.
    if (type == RTCP_PT_SDES || type == RTCP_PT_BYE)
        return 0;
    return GetSyncSource(buf);
}

int CMvxRTCPStack::GetReportBlockCount(unsigned char* buf, int len)
{
    // The number the header states, not checked against len; GetReportBlock reports how many
    // blocks it actually read.
    return IsReport(buf, len) ? GetPayloadCount(buf) : 0;
}

// count is the room in out on entry and the number of blocks read on return. Reading also stops
// when fewer than 24 bytes remain, so a short packet gives fewer blocks and still returns 0.
int CMvxRTCPStack::GetReportBlock(unsigned char* buf, int len, _ReportBlock* out, int& count)
{
    if (!IsReport(buf, len) || !out)
        return -1;
    int offset = GetPayloadType(buf) == RTCP_PT_SR ? 8 + MVX_RTCP_SENDER_INFO_SIZE : 8;
    int read = 0;
    while (read < count && offset + MVX_RTCP_REPORT_BLOCK_SIZE <= len) {
        offset += GetReportBlock(buf + offset, &out[read]);
        ++read;
    }
    count = read;
    return 0;
}

int CMvxRTCPStack::GetReportSenderInfo(unsigned char* buf, int len, _SenderInfo* out)
{
    if (!IsPacketOfType(buf, len, RTCP_PT_SR) || len < 8 + MVX_RTCP_SENDER_INFO_SIZE || !out)
        return -1;
    return GetSenderInfo(buf + 8, out) == 0 ? -2 : 0;
}

int CMvxRTCPStack::GetReportExtension(unsigned char* buf, int len, unsigned char*& ext, int& extLen)
{
    if (!IsReport(buf, len))
        return -1;
    int offset = GetPayloadType(buf) == RTCP_PT_SR ? 8 + MVX_RTCP_SENDER_INFO_SIZE : 8;
    // The extension is whatever follows the stated blocks. An RR with one block has its end at 8 +
    // 24 = 32, so a len of 40 yields 8 extension bytes. With nothing left the result is -1 and the
    // outputs stay unchanged.
    offset += MVX_RTCP_REPORT_BLOCK_SIZE * GetPayloadCount(buf);
    if (offset >= len)
        return -1;
    ext = buf + offset;
    extLen = len - offset;
    return 0;
}

int CMvxRTCPStack::GetSdesItemCount(unsigned char* buf, int len)
{
    return IsPacketOfType(buf, len, RTCP_PT_SDES) ? GetPayloadCount(buf) : 0;
}

int CMvxRTCPStack::GetSdesItem(unsigned char* buf, int len, _SdesItem* out, int& count)
{
    if (!IsPacketOfType(buf, len, RTCP_PT_SDES) || !out)
        return -1;
    // The order of the loop's conditions matters: the length byte at offset + 5 may be read only
    // once six bytes are known to remain. A chunk that doesn't fit ends the loop, and the complete
    // ones before it are kept.
    int offset = kHeaderSize;
    int read = 0;
    // A chunk is read only when its fixed bytes and its padded text lie
    // within the packet.
    while (read < count && offset + 6 <= len && offset + PaddedChunkSize(buf[offset + 5]) <= len) {
        offset += GetSdesItem(buf + offset, &out[read]);
        ++read;
    }
    count = read;
    return 0;
}

int CMvxRTCPStack::GetByeSsrcCount(unsigned char* buf, int len)
{
    return IsPacketOfType(buf, len, RTCP_PT_BYE) ? GetPayloadCount(buf) : 0;
}

int CMvxRTCPStack::GetByeSsrc(unsigned char* buf, int len, unsigned int* out, int& count)
{
    if (!IsPacketOfType(buf, len, RTCP_PT_BYE) || !out)
        return -1;
    int offset = kHeaderSize;
    int read = 0;
    // Stops at the caller's room or at the last complete four-byte entry, whichever comes first.
    while (read < count && offset + 4 <= len) {
        uint32_t word;
        memcpy(&word, buf + offset, 4);
        out[read++] = mvx_net_to_host_long(word);
        offset += 4;
    }
    count = read;
    return 0;
}

unsigned char CMvxRTCPStack::GetAppSubType(unsigned char* buf, int len)
{
    // A result of 0 can be a real subtype or a packet of another type; GetRtcpPacketType tells
    // them apart. The two feedback getters below share this.
    return IsPacketOfType(buf, len, RTCP_PT_APP) ? GetSubType(buf) : 0;
}

int CMvxRTCPStack::GetAppName(unsigned char* buf, int len, unsigned char* name)
{
    if (!IsPacketOfType(buf, len, RTCP_PT_APP) || !name || len < 12)
        return -1;
    memcpy(name, buf + 8, 4);
    return 0;
}

int CMvxRTCPStack::GetAppData(unsigned char* buf, int len, unsigned char*& data, int& dataLen)
{
    if (!IsPacketOfType(buf, len, RTCP_PT_APP) || len < 12)
        return -1;
    // Points into buf, so the data lives only as long as the packet buffer. A packet of just 12
    // bytes succeeds with dataLen 0.
    data = buf + 12;
    dataLen = len - 12;
    return 0;
}

unsigned char CMvxRTCPStack::GetRTPFBSubType(unsigned char* buf, int len)
{
    return IsPacketOfType(buf, len, RTCP_PT_RTPFB) ? GetSubType(buf) : 0;
}

unsigned char CMvxRTCPStack::GetPSFBSubType(unsigned char* buf, int len)
{
    return IsPacketOfType(buf, len, RTCP_PT_PSFB) ? GetSubType(buf) : 0;
}

int CMvxRTCPStack::GetFBSsrc(unsigned char* buf, int len, unsigned int& senderSsrc, unsigned int& mediaSsrc)
{
    bool feedback = IsPacketOfType(buf, len, RTCP_PT_RTPFB) || IsPacketOfType(buf, len, RTCP_PT_PSFB);
    // Both SSRCs must be present, which takes 12 bytes; the validity check alone guarantees only
    // the 4-byte header. On failure neither output is written.
    if (!feedback || len < 12)
        return -1;
    senderSsrc = GetSyncSource(buf);
    uint32_t media;
    memcpy(&media, buf + 8, 4);
    mediaSsrc = mvx_net_to_host_long(media);
    return 0;
}

int CMvxRTCPStack::GetFBFCIData(unsigned char* buf, int len, unsigned char*& fci, int& fciLen)
{
    bool feedback = IsPacketOfType(buf, len, RTCP_PT_RTPFB) || IsPacketOfType(buf, len, RTCP_PT_PSFB);
    if (!feedback || len < 12)
        return -1;
    // A view into buf, not a copy. With a 12-byte packet fciLen is 0 and fci points just past the
    // end, so test the length before reading.
    fci = buf + 12;
    fciLen = len - 12;
    return 0;
}
