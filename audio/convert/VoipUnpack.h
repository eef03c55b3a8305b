// Unpacking of recorded VoIP records into the RTP packets the engine plays.
// A record's form is told by the high four bits of its first byte: 0x0 pair
// form, 0x8 plain RTP, 0xA and 0xB counted forms, 0xC multi-frame form.
#pragma once

#include "toolkit/CmDef.h"

// Size of each packet buffer the unpackers fill (first and second packet).
constexpr int VOIP_PACKET_BUFFER = 120;
// The largest plain RTP record: one datagram's payload. A 20 ms G.711 packet
// (172 bytes) is as ordinary as a short Opus one, so this form is not held to
// the paired forms' 120 bytes.
constexpr int VOIP_PLAIN_RTP_MAX = 1500;

// Results of the pair-form unpacker besides 1 (unpacked) and 0 (copy failed).
constexpr int VOIP_PAIR_TOO_SHORT = 1003;
constexpr int VOIP_PAIR_SHORTER_THAN_PACKETS = 1004;

// Fixed sender ids of the plain RTP form and of form 0xB.
constexpr DWORD VOIP_PLAIN_RTP_SENDER = 1111;
constexpr DWORD VOIP_FIXED_SENDER = 2222;

struct tagVoIPPacket_V1
{
    BYTE ValidFrameNumber;   // frame count from the status byte
    char FrameData[4][256];  // the rebuilt RTP packets
    BYTE FrameSize[4];       // length of each rebuilt packet, 0 for none
    int FrameVolume[4];      // not used
    DWORD SSRC;              // host order
    DWORD Timestamp;         // host order
};

struct CVoipUnpack
{
    // Pair form: 1, or 1003 for a record of 20 bytes or less, 1004 for one
    // shorter than its two packets.
    static int UnPack2VoipData(const BYTE* src, DWORD srcLen, BYTE* first, int& firstLen, BYTE* second,
                               int& secondLen, DWORD& userID, WORD& wSeq);
    // Plain RTP form: the record as one packet (12 to VOIP_PLAIN_RTP_MAX
    // bytes; first holds that many).
    static BOOL UnPackVoipData_RTP(const BYTE* src, WORD srcLen, BYTE* first, int& firstLen, BYTE* second,
                                   int& secondLen, DWORD& userID, DWORD& timestamp, WORD& sequence,
                                   BYTE& playloadType);
    // Counted forms 0xA and 0xB with one or two packets.
    static BOOL UnPack2VoipData_Ex(const BYTE* src, WORD srcLen, BYTE* first, int& firstLenIn, BYTE* second,
                                   int& secondLenIn, DWORD& userID, DWORD& timestamp, WORD& sequence,
                                   BYTE& playloadType);
    // Multi-frame form: up to four frames; a frame that would reach past the
    // record's end ends the walk (the frames before it stay).
    static BOOL UnPackVoipData_V1(const BYTE* src, int srcLen, tagVoIPPacket_V1& VoIPPacket);
    // Whether a record unpacks whole in its form: every packet or frame it
    // announces is there and of a size its form allows.
    static bool RecordPlays(const BYTE* src, DWORD srcLen);
};
