// The recorded payload layouts of the video modes: camera records around one
// RTP packet, and the shared-screen media and application records.
#pragma once

#include <cstdint>
#include <string>

#include "audio/convert/EncryptInfo.h"
#include "toolkit/CmDef.h"

class RawIndexReader;
class VideoConverter;

// The recording's key description; null, after noKeyMessage, when the index
// file holds none that is usable.
const tagEncrypt_key_info* ReadKey(RawIndexReader& reader, const char* noKeyMessage);

// When the key ReadKey read last named a cipher the tool does not know (it
// takes such payloads as clear): a line naming the cipher byte as the cause
// of the failure, and true. A run that got nothing out of its payloads ends
// then with the key's status rather than as if the pictures were at fault.
bool KeyNamedUnknownCipher();
// For a mode that reads no key: whatever ReadKey read before is not its.
void ForgetReadKey();

// When the key ReadKey read last said clear (cipher byte 0) while nearly all
// of the payloads the converter handed on as clear are whole cipher blocks
// behind their clear first bytes, as the sender's cipher leaves them: a
// line naming the key description and the data as what does not fit, and
// true. A clear recording's units are blocks one time in 16.
bool KeySaysClearOverCipher(const VideoConverter* converter);

// The cause of a statistics pass that found no picture size, said in the
// line the run ends with: the key (status RVN_EXIT_NO_KEY: a cipher the tool
// does not know, or clear said over enciphered payloads of converter), pause
// intervals that cover every one of the data file's records of what (paused
// of them, none fed), no such record, or fed payloads that gave no picture
// size (RVN_EXIT_NO_PICTURE). The status.
int NoPictureSizeFailure(const std::string& dataFile, const char* what, DWORD fed, DWORD paused,
                         const VideoConverter* converter);

// True, after a line saying so, when the converter's cipher refused more than
// half of the payloads it was given to decipher: the key description is not
// this recording's. A few refusals are damaged payloads, not a wrong key.
bool KeyDeciphersNothing(const VideoConverter& converter);

// The status of an output pass that gave fed payloads to the converter: the
// handler's own failure when it met one (0 for none); RVN_EXIT_OUTPUT when
// the converter could not write a pair; when the payloads gave no frame,
// RVN_EXIT_NO_KEY after a line naming the key that does not fit them (as
// above), else RVN_EXIT_NO_PICTURE after a line saying so; else 0 (also for
// a null converter, a pass without output).
int OutputPassResult(int failure, const VideoConverter* converter, DWORD fed);

// Parse results.
enum
{
    RVN_RECORD_OK = 0,
    RVN_RECORD_OTHER = 1,  // not a record of this layout (first byte)
    RVN_RECORD_SHORT = 2,  // a length runs past the record
    // A camera record whose RTP length runs past the record: its output
    // holds the rest of the record as the packet (its length field is
    // damaged; a record holds its packet and nothing after it).
    RVN_RECORD_LONG_LENGTH = 3,
};

// Camera record: "P" with the RTP length (big-endian) at 25 and the packet at
// 27, or the later "G" with the length at 26 and the packet at 28.
struct CCameraRecord
{
    BYTE byForm;
    DWORD dwHeader;
    DWORD dwRtpLength;
    BYTE* pRtp;
};
int ParseCameraRecord(BYTE* data, DWORD length, CCameraRecord& out);
// Where the RTP packet of a camera record of the given form ("P" or "G")
// starts; 0 for another first byte.
DWORD CameraRtpOffset(BYTE form);

// Shared-screen media record: 0xD1, the RTP length (big-endian) at 25, the
// packet at 27; the payload type is the low 7 bits of the packet's second byte.
constexpr DWORD kSvsMediaHeader = 27;
constexpr BYTE kSvsMediaMark = 0xD1;
constexpr int kSvsPayloadH264 = 98;
constexpr int kSvsPayloadH264Alt = 111;
constexpr int kSvsPayloadG722 = 9;
struct CSvsMediaRecord
{
    DWORD dwRtpLength;
    BYTE* pRtp;
    int nPayloadType;
};
int ParseSvsMediaRecord(BYTE* data, DWORD length, CSvsMediaRecord& out);

// Shared-screen application record: its kind at 14; a sharing action ("U")
// carries its flags at 35 (four bytes as stored, read little-endian) and the
// action at 47 (big-endian).
constexpr BYTE kSvsAppAction = 'U';
constexpr DWORD kSvsFlagNoFiller = 1u << 25;
enum
{
    SVS_ACTION_START = 0,
    SVS_ACTION_STOP = 1,
    SVS_ACTION_PAUSE = 2,
};
struct CSvsAppRecord
{
    BYTE byKind;
    DWORD dwFlags;
    int32_t nAction;
};
// RVN_RECORD_SHORT for a record too short for its kind or, for an action,
// for its fields.
int ParseSvsAppRecord(const BYTE* data, DWORD length, CSvsAppRecord& out);

// What an H.264 payload carries of a coded picture.
enum
{
    RVN_PICTURE_NONE = 0,  // parameter sets, SEI or nothing that reads
    RVN_PICTURE_PART = 1,  // a slice of a predicted picture or part of one
    RVN_PICTURE_KEY = 2,   // a slice of a key (IDR) picture or part of one
};
// Of an RTP payload (the bytes after the RTP header): a slice (NAL types 1
// to 5, 20), a fragment of one (FU-A, FU-B) or an aggregate holding one
// (STAP-A); other aggregates count as a part of a picture.
int RtpPictureKind(const BYTE* payload, DWORD size);
// Of an Annex-B buffer (units behind start codes).
int AnnexBPictureKind(const BYTE* data, DWORD size);
// Whether an H.264 RTP payload can begin a key frame: a sequence parameter
// set first (alone or in an aggregate) or a slice of a key picture.
bool RtpMayStartKeyFrame(const BYTE* payload, DWORD size);
// Whether an H.264 RTP payload ends the NAL units it carries (a whole unit,
// an aggregate, or the last fragment of one), so that the receiver has the
// unit whole with it.
bool RtpEndsUnit(const BYTE* payload, DWORD size);
