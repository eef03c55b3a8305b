// Redundant audio payloads (RFC 2198) as the engine sends and receives them:
// payload type 127 with at most one redundant block, the previous frame,
// ahead of the primary one.
#pragma once

#include <cstdint>

#include "audio/engine/TrvAudioEngine.h"

#define TRVAE_RED_BLOCK_SIZE 1024
#define TRVAE_RED_PAYLOAD_TYPE 127
// The longest redundant block: the header's 10-bit length field has no
// encoding for a block of TRVAE_RED_BLOCK_SIZE bytes.
#define TRVAE_RED_MAX_REDUNDANT_LEN 1023

// The blocks of one redundant packet: index 0 the primary (current) block,
// index 1 the redundant (older) one. A length of 0 means the block is absent.
typedef struct tagTrvAERedStruct
{
    BYTE fragmentatonData[2][TRVAE_RED_BLOCK_SIZE];
    uint16_t fragmentationDataLength[2];
    // How far, in RTP timestamp units, a block lies before the packet's timestamp.
    uint16_t fragmentationTimeDiff[2];
    // 255: none.
    uint8_t fragmentationPlType[2];
    bool fragmentationBePrimary[2];

    tagTrvAERedStruct();
} TrvAERedStruct;

// The sender's copy of its last frame, sent as the redundant block of the next packet.
typedef struct tagRedBuffer
{
    BYTE dataBuffer[TRVAE_RED_BLOCK_SIZE];
    uint32_t dataLen;
    uint8_t plType;
    uint32_t currentTimestamp;

    tagRedBuffer();
} RedBuffer;

// 24-bit big-endian field of the redundant block header.
void AssignUWord24ToBuffer(unsigned char* buffer, uint32_t value);
uint32_t BufferToUWord24(const unsigned char* buffer);
// 16- and 32-bit values in the host's byte order.
void AssignUWord16ToBuffer(unsigned char* buffer, uint16_t value);
void AssignUWord32ToBuffer(unsigned char* buffer, uint32_t value);
uint16_t BufferToUWord16(const unsigned char* buffer);
uint32_t BufferToUWord32(const unsigned char* buffer);

// Builds a packet buffer (array new, the caller's to delete[]) holding 12
// bytes of room for the RTP header, then the redundant payload of redStruct.
// 10005 and no buffer when the blocks do not fit (a redundant block above
// 1023 bytes, which the header's length field cannot hold, a primary block
// above 1024, or both together above 2047).
AeResult BuildRedStream(const TrvAERedStruct& redStruct, BOOL bSpeechStart, BYTE*& pStreaming, DWORD& dwStreamingLen);

// Splits a redundant payload (the bytes after the RTP header) into redStruct,
// whose blocks are cleared first. 10004 for missing input, 10028 for a
// payload the engine cannot take; pOwner only names the caller in traces.
AeResult PharseRedStreaming(const BYTE* pStreaming, int streamingLen, tagTrvAERedStruct* redStruct,
                            const void* pOwner = nullptr);
