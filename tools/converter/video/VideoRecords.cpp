// Parsers of the video modes' recorded payloads; each checks every length
// before it reads and leaves its output alone on failure. Also the key checks
// the video modes share.
#include "tools/converter/video/VideoRecords.h"

#include <algorithm>
#include <cstdio>

#include "common/BigEndian.h"
#include "tools/converter/DataHandler.h"
#include "tools/converter/RawIndexReader.h"
#include "tools/converter/RecordBytes.h"
#include "tools/converter/ToolLog.h"
#include "tools/converter/video/VideoConverter.h"
#include "video/rtp/MvxAnnexB.h"
#include "video/rtp/SvcNAL.h"

namespace {

// Byte offsets from the start of an application record. The kind is in reach of a short record,
// while the flags and the action are read only for kSvsAppAction, after a second length check.
constexpr DWORD kSvsKindOffset = 14;
constexpr DWORD kSvsFlagsOffset = 35;
constexpr DWORD kSvsActionOffset = 47;

}  // namespace

// The result 0 doubles as "not a camera record": mendRtpHeader tests for it before it reads a
// peeked record.
DWORD CameraRtpOffset(BYTE form)
{
    return form == 'P' ? 27 : form == 'G' ? 28 : 0;
}

// The packet is not copied: out.pRtp points into data, so it lasts no longer than that buffer, and
// mending the RTP header through it changes the record itself. out is filled for
// RVN_RECORD_LONG_LENGTH as well as for RVN_RECORD_OK.
int ParseCameraRecord(BYTE* data, DWORD length, CCameraRecord& out)
{
    if (!data || length < 1 || (data[0] != 'P' && data[0] != 'G'))
        return RVN_RECORD_OTHER;
    const DWORD header = CameraRtpOffset(data[0]);
    if (length < header)
        return RVN_RECORD_SHORT;
    // The last two bytes of the head hold the packet length: bytes 25 and 26 for 'P', 26 and 27
    // for 'G'.
    const DWORD rtpLength = BeRead16(data + header - 2);
    out.byForm = data[0];
    out.dwHeader = header;
    // A stated length past the end is cut to what is there: a 'P' record of 100 bytes that states
    // 200 yields 73. The check against header above keeps the subtraction from wrapping.
    out.dwRtpLength = rtpLength > length - header ? length - header : rtpLength;
    out.pRtp = data + header;
    return rtpLength > length - header ? RVN_RECORD_LONG_LENGTH : RVN_RECORD_OK;
}

// Stricter than the camera parser: a stated length past the end of the record refuses it instead
// of taking the rest.
int ParseSvsMediaRecord(BYTE* data, DWORD length, CSvsMediaRecord& out)
{
    if (!data || length < 1 || data[0] != kSvsMediaMark)
        return RVN_RECORD_OTHER;
    if (length < kSvsMediaHeader)
        return RVN_RECORD_SHORT;
    const DWORD rtpLength = BeRead16(data + 25);
    // The payload type lives in the packet's second byte.
    if (rtpLength > length - kSvsMediaHeader || rtpLength < 2)
        return RVN_RECORD_SHORT;
    out.dwRtpLength = rtpLength;
    out.pRtp = data + kSvsMediaHeader;
    // The top bit of this byte is the RTP marker, not part of the type: 0xE1 gives 97.
    out.nPayloadType = data[kSvsMediaHeader + 1] & 0x7F;
    return RVN_RECORD_OK;
}

// A record of another kind succeeds with 15 bytes, its flags 0 and its action -1.
int ParseSvsAppRecord(const BYTE* data, DWORD length, CSvsAppRecord& out)
{
    if (!data || length <= kSvsKindOffset)
        return RVN_RECORD_SHORT;
    const BYTE kind = data[kSvsKindOffset];
    if (kind != kSvsAppAction) {
        out.byKind = kind;
        out.dwFlags = 0;
        out.nAction = -1;
        return RVN_RECORD_OK;
    }
    // The action is the field furthest back, so these 51 bytes cover the flags at 35 too.
    if (length < kSvsActionOffset + 4)
        return RVN_RECORD_SHORT;
    out.byKind = kind;
    out.dwFlags = rvntool::ReadDword(data + kSvsFlagsOffset);
    // A stored 0xFFFFFFFF also becomes -1, so byKind, not nAction, tells whether the record
    // carries an action.
    out.nAction = static_cast<int32_t>(BeRead32(data + kSvsActionOffset));
    return RVN_RECORD_OK;
}

namespace {

constexpr BYTE kNalIdr = 5;
constexpr BYTE kNalSvcSlice = 20;
constexpr BYTE kNalStapA = 24;
constexpr BYTE kNalFuA = 28;
constexpr BYTE kNalFuB = 29;
constexpr BYTE kNalPacsi = 30;

// The kind of the NAL unit of size bytes at nal.
int NalPictureKind(const BYTE* nal, DWORD size)
{
    if (size == 0)
        return RVN_PICTURE_NONE;
    const BYTE type = CSvcNAL::GetNALType(nal);
    if (type == kNalIdr)
        return RVN_PICTURE_KEY;
    // The IDR flag of a type 20 unit lies in the extension behind the first byte. A unit cut to
    // one byte still counts as part of a picture, but never as key.
    if (type == kNalSvcSlice)
        return size >= 2 && CSvcNAL::GetIdrFlag(nal) ? RVN_PICTURE_KEY : RVN_PICTURE_PART;
    // Types 1 to 4 are slices of pictures other than IDR. Parameter sets and the like carry no
    // picture.
    return type >= 1 && type < kNalIdr ? RVN_PICTURE_PART : RVN_PICTURE_NONE;
}

}  // namespace

int RtpPictureKind(const BYTE* payload, DWORD size)
{
    if (!payload || size == 0)
        return RVN_PICTURE_NONE;
    const BYTE type = payload[0] & 0x1F;
    if (type == kNalFuA || type == kNalFuB) {
        // The FU header holds the unit's type; a scalable slice's extension
        // follows it in the first fragment of an FU-A only.
        if (size < 2)
            return RVN_PICTURE_NONE;
        const bool extension = type == kNalFuA && (payload[1] & 0x80) != 0;
        // The FU header keeps the type in its low five bits, as a NAL header does, so it can stand
        // in for one. Payload 7C 85 is a first fragment of type 5 and gives a key picture, as does
        // the later fragment 7C 05. A later fragment of type 20 is passed with size 1, so that
        // slice data is not read as its extension.
        return NalPictureKind(payload + 1, extension ? size - 1 : 1);
    }
    if (type == kNalStapA) {
        // Each unit behind its 16-bit big-endian size.
        int kind = RVN_PICTURE_NONE;
        // At least one byte must follow the size field, which also keeps size - at from wrapping
        // below. A zero or overlong unit size ends the walk, but the kind found so far stands.
        for (DWORD at = 1; at + 2 < size;) {
            const DWORD unit = BeRead16(payload + at);
            at += 2;
            if (unit == 0 || unit > size - at)
                break;
            // The maximum relies on the constants rising from none through part to key.
            kind = std::max(kind, NalPictureKind(payload + at, unit));
            at += unit;
        }
        return kind;
    }
    // The other aggregation types are not opened; they count as part of a picture, never as key. A
    // PACSI unit goes on to NalPictureKind, which finds no picture in it.
    if (type > kNalStapA && type != kNalPacsi)
        return RVN_PICTURE_PART;
    return NalPictureKind(payload, size);
}

bool RtpMayStartKeyFrame(const BYTE* payload, DWORD size)
{
    constexpr BYTE kNalSps = 7;
    if (!payload || size == 0)
        return false;
    const BYTE type = payload[0] & 0x1F;
    // In a STAP-A, byte 3 is the header of the first unit, behind the packet's own header and a
    // 16-bit size. A parameter set further back is not looked for, though an IDR slice in any
    // readable unit is found below.
    if (type == kNalSps || (type == kNalStapA && size > 3 && (payload[3] & 0x1F) == kNalSps))
        return true;
    return RtpPictureKind(payload, size) == RVN_PICTURE_KEY;
}

bool RtpEndsUnit(const BYTE* payload, DWORD size)
{
    if (!payload || size == 0)
        return false;
    const BYTE type = payload[0] & 0x1F;
    // Bit 0x40 of the FU header marks the last fragment: 0x45 ends a unit of type 5, 0x05 does
    // not. Other payloads are taken to end their units.
    if (type == kNalFuA || type == kNalFuB)
        return size >= 2 && (payload[1] & 0x40) != 0;
    return true;
}

int AnnexBPictureKind(const BYTE* data, DWORD size)
{
    int kind = RVN_PICTURE_NONE;
    // A key slice is the most any unit can tell.
    MvxAnnexBFindUnit(data, size, [&kind](const BYTE* nal, uint32_t left) {
        kind = std::max(kind, NalPictureKind(nal, left));
        return kind == RVN_PICTURE_KEY;
    });
    return kind;
}

namespace {

// The key ReadKey read last: its index file and, when it named a cipher the
// tool does not know, the cipher byte.
struct CReadKey
{
    // Empty when no key was read or the key was forgotten; KeySaysClearOverCipher then stays
    // silent.
    std::string index;
    int unknownCipher = -1;
};

// One record serves the whole process, so the checks below speak of the latest ReadKey, whichever
// reader it was called with.
CReadKey& LastKey()
{
    static CReadKey s_key;
    return s_key;
}

}  // namespace

// An unknown cipher does not fail here. It is only remembered, and reported later if the payloads
// give no picture.
const tagEncrypt_key_info* ReadKey(RawIndexReader& reader, const char* noKeyMessage)
{
    const tagEncrypt_key_info* key = reader.readForKey();
    LastKey().index = reader.path();
    // Reset on failure too, so that a cipher from an earlier index is not blamed for this one.
    LastKey().unknownCipher = key ? reader.unknownCipher() : -1;
    if (!key) {
        std::printf("%s\n", noKeyMessage);
        // The configuration may be to blame rather than the recording.
        const std::string& refusal = reader.keyRefusal();
        // The parentheses make a std::string first; two plain character pointers could not be
        // added.
        rvntool::NoteFailure(refusal.empty() ? std::string(noKeyMessage) : noKeyMessage + (" " + refusal));
    }
    return key;
}

// Prints the failure itself when it returns true, so callers only turn that into RVN_EXIT_NO_KEY.
bool KeyNamedUnknownCipher()
{
    const CReadKey& key = LastKey();
    if (key.unknownCipher < 0)
        return false;
    char byte[16];  // room for any int, though the cipher is a byte
    std::snprintf(byte, sizeof(byte), "0x%02X", static_cast<unsigned>(key.unknownCipher));
    RVN_LOCATION();
    rvntool::FailLine("the key description of " + key.index + " names cipher " + std::to_string(key.unknownCipher) +
                      " (" + byte + "), which the tool cannot decipher (it knows 2 and 6): its payloads, read as "
                      "clear, gave no picture; no usable key.");
    return true;
}

void ForgetReadKey()
{
    LastKey() = CReadKey();
}

bool KeySaysClearOverCipher(const VideoConverter* converter)
{
    const CReadKey& key = LastKey();
    // An unknown cipher has its own message in KeyNamedUnknownCipher.
    if (!converter || key.index.empty() || key.unknownCipher >= 0)
        return false;
    // Fewer than this many say too little; most enciphered payloads must be
    // blocks, while one clear unit in 16 is by chance.
    constexpr uint32_t kEnough = 8;
    const uint32_t taken = converter->cipher().clearTaken();
    const uint32_t blocks = converter->cipher().clearInBlocks();
    // At least about seven in eight must be whole blocks: 7 of 8, or 88 of 100.
    if (taken < kEnough || blocks < taken - taken / 8)
        return false;
    RVN_LOCATION();
    rvntool::FailLine("the key description of " + key.index + " says clear (cipher byte 0), but the payloads of " +
                      converter->source() + " do not parse as H.264: " + std::to_string(blocks) + " of " +
                      std::to_string(taken) + " are whole cipher blocks behind their first 16 bytes, as enciphered "
                      "payloads are; the index is not this recording's, or its key description is damaged; no "
                      "usable key.");
    return true;
}

int NoPictureSizeFailure(const std::string& dataFile, const char* what, DWORD fed, DWORD paused,
                         const VideoConverter* converter)
{
    // The engine's own words, for the commentary.
    RVN_DIAG("cannot run as OUTPUT_DATA mode since cannot get height and width!");
    // Key trouble is checked first, since it explains a missing picture better than the counts do.
    // The order also decides which single message is printed.
    if (KeyNamedUnknownCipher() || KeySaysClearOverCipher(converter))
        return RVN_EXIT_NO_KEY;
    if (fed == 0 && paused > 0) {
        rvntool::FailLine("the pause intervals of pause_time.txt cover all " + std::to_string(paused) + " " + what +
                          " records of " + dataFile + ": there is no picture to convert.");
    } else if (fed == 0) {
        rvntool::FailLine(dataFile + " holds no " + what + " payload: there is no picture to convert.");
    } else {
        rvntool::FailLine("no picture size: none of the " + std::to_string(fed) + " " + what + " payloads of " +
                          dataFile + " gave a picture the decoder could read; nothing was converted.");
    }
    return RVN_EXIT_NO_PICTURE;
}

bool KeyDeciphersNothing(const VideoConverter& converter)
{
    const uint32_t tried = converter.cipher().decryptCount();
    const uint32_t refused = converter.cipher().decryptFailures();
    // More than half must be refused: of 10 payloads, 5 pass and 6 fail. Fewer refusals let the
    // conversion go on.
    if (refused == 0 || refused <= tried / 2)
        return false;
    RVN_LOCATION();
    rvntool::FailLine("the key from the index file does not decipher this recording: " + std::to_string(refused) +
                      " of " + std::to_string(tried) + " payloads refused.");
    return true;
}

// The session's own failure wins, then a failed output file, and only then is a lack of frames
// judged.
int OutputPassResult(int failure, const VideoConverter* converter, DWORD fed)
{
    if (failure != 0)
        return failure;
    if (converter && converter->outputFailed())
        return RVN_EXIT_OUTPUT;
    // A null converter marks a pass that writes no pairs, and a pass that was fed nothing is no
    // failure here.
    if (!converter || fed == 0 || converter->getFrameCount() != 0)
        return 0;
    if (KeyNamedUnknownCipher() || KeySaysClearOverCipher(converter))
        return RVN_EXIT_NO_KEY;
    RVN_LOCATION();
    rvntool::FailLine("the transcoder was given " + std::to_string(fed) +
                      " payloads and returned no frame: nothing was converted.");
    return RVN_EXIT_NO_PICTURE;
}
