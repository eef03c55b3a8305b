// Builder and parser of the engine's redundant audio payloads.
#include "audio/engine/TrvAeRedStream.h"

#include <cstring>
#include <new>

#include "audio/engine/SafeMemLib.h"
#include "audio/engine/TrvAeTrace.h"
#include "common/BigEndian.h"

namespace {

const int kRtpHeaderRoom = 12;
// Header of a redundant block: F bit and type, then the 24-bit offset and length.
const int kRedBlockHeader = 4;
// The longest blocks allowed, 1024 and 1023 bytes, plus the slack of 50 make exactly 2097. Raising
// a block limit means raising this ceiling too.
const DWORD kMaxStreamAlloc = 2097;
// Covers the 12 bytes of header room, the 4-byte redundant header and the primary type byte, 17 in
// all. A new header field must fit in the remaining 33.
const DWORD kStreamAllocSlack = 50;
const uint8_t kNoPayloadType = 255;

// Offsets, primary flags and block bytes keep their values from an earlier packet, so a reader
// must look at the length before trusting the other fields of a block.
void ClearBlocks(tagTrvAERedStruct* redStruct)
{
    for (int i = 0; i < 2; ++i) {
        redStruct->fragmentationDataLength[i] = 0;
        redStruct->fragmentationPlType[i] = kNoPayloadType;
    }
}

// Types and offsets may already be filled in when a payload is refused. Zeroing both lengths is
// what marks the blocks as absent in a record that is reused.
AeResult Refuse(tagTrvAERedStruct* redStruct)
{
    redStruct->fragmentationDataLength[0] = 0;
    redStruct->fragmentationDataLength[1] = 0;
    return TRVAE_ERROR_RED_PAYLOAD;
}

}  // namespace

// The block bytes are left unset here; the zero lengths say that there is nothing to read in them.
tagTrvAERedStruct::tagTrvAERedStruct() : fragmentationTimeDiff{0, 0}, fragmentationBePrimary{false, false}
{
    fragmentationDataLength[0] = fragmentationDataLength[1] = 0;
    fragmentationPlType[0] = fragmentationPlType[1] = kNoPayloadType;
}

tagRedBuffer::tagRedBuffer() : dataBuffer(), dataLen(0), plType(0), currentTimestamp(0) {}

void AssignUWord24ToBuffer(unsigned char* buffer, uint32_t value)
{
    BeWrite24(buffer, value);
}

uint32_t BufferToUWord24(const unsigned char* buffer)
{
    return BeRead24(buffer);
}

// Copying bytes works at any address, while a store through a cast pointer would need an aligned
// buffer. The same holds for the three other host-order helpers.
void AssignUWord16ToBuffer(unsigned char* buffer, uint16_t value)
{
    std::memcpy(buffer, &value, sizeof(value));
}

void AssignUWord32ToBuffer(unsigned char* buffer, uint32_t value)
{
    std::memcpy(buffer, &value, sizeof(value));
}

uint16_t BufferToUWord16(const unsigned char* buffer)
{
    uint16_t value;
    std::memcpy(&value, buffer, sizeof(value));
    return value;
}

uint32_t BufferToUWord32(const unsigned char* buffer)
{
    uint32_t value;
    std::memcpy(&value, buffer, sizeof(value));
    return value;
}

// The buffer passed in is freed first, even when the call then fails, so pStreaming must be null
// or come from array new. A caller can hand back the buffer of the previous packet, but must not
// use it afterwards.
AeResult BuildRedStream(const TrvAERedStruct& redStruct, BOOL /*bSpeechStart*/, BYTE*& pStreaming,
                        DWORD& dwStreamingLen)
{
    dwStreamingLen = 0;
    delete[] pStreaming;
    pStreaming = nullptr;

    const DWORD dwPrimaryLen = redStruct.fragmentationDataLength[0];
    const DWORD dwRedLen = redStruct.fragmentationDataLength[1];
    // A block longer than its array, or two that do not fit one packet,
    // cannot be sent.
    if (dwPrimaryLen > TRVAE_RED_BLOCK_SIZE || dwRedLen > TRVAE_RED_MAX_REDUNDANT_LEN)
        return TRVAE_ERROR_BUFFER_TOO_SMALL;
    const DWORD dwAlloc = dwPrimaryLen + dwRedLen + kStreamAllocSlack;
    if (dwAlloc > kMaxStreamAlloc)
        return TRVAE_ERROR_BUFFER_TOO_SMALL;

    BYTE* pBuf = new (std::nothrow) BYTE[dwAlloc]();
    if (!pBuf)
        return TRVAE_ERROR_CREATE_FAILED;
    // The allocation is zeroed, so the header room reads as zeros until the caller fills it. It is
    // counted in dwStreamingLen: blocks of 100 and 200 bytes give 12 + 4 + 1 + 100 + 200 = 317.
    BYTE* p = pBuf + kRtpHeaderRoom;
    // The set top bit announces a further header. An offset of 320 and a length of 100 pack to 320
    // * 1024 + 100 = 327780, written as the bytes 05 00 64 in hex. The offset must stay below
    // 16384 to fit its 14 bits.
    if (dwRedLen) {
        *p++ = static_cast<BYTE>(0x80 | (redStruct.fragmentationPlType[1] & 0x7F));
        // 14 bits of offset above 10 bits of length.
        AssignUWord24ToBuffer(p, (static_cast<uint32_t>(redStruct.fragmentationTimeDiff[1]) << 10) + dwRedLen);
        p += 3;
    }
    *p++ = static_cast<BYTE>(redStruct.fragmentationPlType[0] & 0x7F);
    // The primary block must come last: it has no length field, and the parser takes whatever
    // follows the redundant block as primary.
    if (dwRedLen) {
        mem_prim_move(p, redStruct.fragmentatonData[1], dwRedLen);
        p += dwRedLen;
    }
    if (dwPrimaryLen) {
        mem_prim_move(p, redStruct.fragmentatonData[0], dwPrimaryLen);
        p += dwPrimaryLen;
    }
    pStreaming = pBuf;
    dwStreamingLen = static_cast<DWORD>(p - pBuf);
    return TRVAE_SUCCESS;
}

AeResult PharseRedStreaming(const BYTE* pStreaming, int streamingLen, tagTrvAERedStruct* redStruct,
                            const void* pOwner)
{
    if (!pStreaming || streamingLen < 1 || !redStruct) {
        CM_ERROR_TRACE("CTrvAePlaybackChannel::PharseRedStreaming, input para error!, pStreaming:"
                       << (const void*)pStreaming << ", streaminglen:" << streamingLen
                       << ", redStruct:" << (const void*)redStruct << " this=" << pOwner);
        return TRVAE_ERROR_OUT_OF_RANGE;
    }
    ClearBlocks(redStruct);

    // The top bit of the first byte tells the two layouts apart: set, a 4-byte redundant header
    // follows; clear, this byte is the primary type and the rest is its data.
    if (pStreaming[0] & 0x80) {
        // A redundant block header and the primary type byte behind it.
        if (streamingLen < kRedBlockHeader + 1) {
            CM_ERROR_TRACE("CTrvAePlaybackChannel::PharseRedStreaming, two rtp, streaminglen:"
                           << streamingLen << ", header cut short this=" << pOwner);
            return Refuse(redStruct);
        }
        redStruct->fragmentationPlType[1] = pStreaming[0] & 0x7F;
        const uint32_t dwField = BufferToUWord24(pStreaming + 1);
        // The mask limits the length to 1023, so the copy below cannot overrun the 1024-byte
        // array.
        const uint16_t wRedLen = static_cast<uint16_t>(dwField & 0x3FF);
        // A set top bit here would announce a second redundant block, for which the record has no
        // slot.
        if (pStreaming[kRedBlockHeader] & 0x80) {
            CM_ERROR_TRACE("CTrvAePlaybackChannel::PharseRedStreaming, only support two redundancy in this version, pData:"
                           << (const void*)pStreaming << ", streaminglen:" << streamingLen << " this=" << pOwner);
            return Refuse(redStruct);
        }
        redStruct->fragmentationTimeDiff[1] = static_cast<uint16_t>(dwField >> 10);
        redStruct->fragmentationDataLength[1] = wRedLen;
        redStruct->fragmentationBePrimary[1] = false;
        redStruct->fragmentationPlType[0] = pStreaming[kRedBlockHeader] & 0x7F;
        const int nHeader = kRedBlockHeader + 1;
        // The redundant block must lie inside the payload.
        if (streamingLen - nHeader < wRedLen) {
            CM_ERROR_TRACE("CTrvAePlaybackChannel::PharseRedStreaming, two rtp, streaminglen:"
                           << streamingLen << ", redundant length:" << wRedLen << " this=" << pOwner);
            return Refuse(redStruct);
        }
        if (wRedLen)
            mem_prim_move(redStruct->fragmentatonData[1], pStreaming + nHeader, wRedLen);
        // What remains after headers and redundant block is the primary one: a 305-byte payload
        // with 100 redundant bytes leaves 305 - 5 - 100 = 200.
        const int nPrimaryLen = streamingLen - nHeader - wRedLen;
        // Unlike Refuse, this path keeps the redundant length, so a caller that gets the error can
        // still find the older frame in index 1. An empty primary block is an error here, though
        // not in the single layout.
        if (nPrimaryLen < 1 || nPrimaryLen > TRVAE_RED_BLOCK_SIZE) {
            // The redundant block read so far stays in the record.
            redStruct->fragmentationDataLength[0] = 0;
            return TRVAE_ERROR_RED_PAYLOAD;
        }
        redStruct->fragmentationDataLength[0] = static_cast<uint16_t>(nPrimaryLen);
        redStruct->fragmentationTimeDiff[0] = 0;
        redStruct->fragmentationBePrimary[0] = true;
        mem_prim_move(redStruct->fragmentatonData[0], pStreaming + nHeader + wRedLen,
                      static_cast<uint32_t>(nPrimaryLen));
    } else {
        // A payload of just the type byte is accepted and yields a primary block of length 0.
        const int nPrimaryLen = streamingLen - 1;
        redStruct->fragmentationPlType[0] = pStreaming[0] & 0x7F;
        redStruct->fragmentationTimeDiff[0] = 0;
        redStruct->fragmentationBePrimary[0] = true;
        if (nPrimaryLen > TRVAE_RED_BLOCK_SIZE) {
            CM_ERROR_TRACE("CTrvAePlaybackChannel::PharseRedStreaming, Single RTP, streaminglen:"
                           << streamingLen << " this=" << pOwner);
            return Refuse(redStruct);
        }
        redStruct->fragmentationDataLength[0] = static_cast<uint16_t>(nPrimaryLen);
        if (nPrimaryLen)
            mem_prim_move(redStruct->fragmentatonData[0], pStreaming + 1, static_cast<uint32_t>(nPrimaryLen));
    }

    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO,
                      "CTrvAePlaybackChannel::PharseRedStreaming, fragmentationDataLength[0]:"
                          << redStruct->fragmentationDataLength[0] << ", fragmentationDataLength[1]:"
                          << redStruct->fragmentationDataLength[1] << ", fragmentationPlType[0]:"
                          << redStruct->fragmentationPlType[0] << ", fragmentationPlType[1]:"
                          << redStruct->fragmentationPlType[1] << ", fragmentationBePrimary[0]:"
                          << (int)redStruct->fragmentationBePrimary[0] << ", fragmentationBePrimary[1]:"
                          << (int)redStruct->fragmentationBePrimary[1] << " this=" << pOwner);
    return TRVAE_SUCCESS;
}
