// The recorded-audio converter's public face: the converter interface, the
// records that cross it, the exported entry points and the library's trace
// and small helpers.
#pragma once

#include <cstddef>
#include <vector>

#include "audio/convert/EncryptInfo.h"
#include "audio/convert/TimeSpan.h"
#include "toolkit/CmDef.h"

#define RVN_AUDCONV_EXPORT __attribute__((visibility("default")))

// Session kinds of NotifyRequestData and OnDataIndication.
enum
{
    RVN_SESSION_VOIP = 0,
    RVN_SESSION_TEL = 1,
};

// One read request: input file (numbered from 1), byte offset and count.
struct tagReqAudioFileInfo
{
    DWORD dwFileId;
    DWORD dwOffset;
    DWORD dwLength;
};

// Start and end of one telephone WAV file on the recording's time line.
struct WAVSessionInfo
{
    DWORD dwStartTime;
    DWORD dwEndTime;
};

// The most VoIP senders the converter plays at once, each on its own slot.
constexpr int VOIP_MAX_SENDERS = 64;

// A VoIP sender whose audio was cut short: more senders talked at once than
// the converter keeps apart, and another took its slot.
struct tagLostSender
{
    DWORD dwTime;        // the recording time it happened, ms
    DWORD dwLostUserID;  // the sender whose audio stops there
    DWORD dwUserID;      // the sender that took its slot
};

// Slot order is part of the contract: the destructor pair stands first.
class IRVNAudioConvert
{
public:
    virtual ~IRVNAudioConvert() {}
    virtual void OnInitWAVCount(int count) = 0;
    virtual bool OnInitIndexVoIP(char* indexData, int length, DWORD fileID, tagEncrypt_key_info& keyInfo) = 0;
    virtual void OnInitIndexWAV(char* data, int length, DWORD fileID) = 0;
    virtual void OnInitWAVDuration(WAVSessionInfo* sessionInfo, int count) = 0;
    virtual void OnInitFinished() = 0;
    virtual bool NotifyRequestData(DWORD sessionType, DWORD dwStartTime, DWORD dwEndTime, DWORD& realStartTime,
                                   DWORD& realEndTime, tagReqAudioFileInfo* reqInfoOut, int& count) = 0;
    virtual void OnDataIndication(DWORD sessionType, DWORD timestamp, char* data, int length) = 0;
    virtual void OnDataFinished(DWORD startTime, DWORD endTime, std::vector<_time_span_t>& pausetimevector,
                                bool isVoip) = 0;
    virtual bool GetRawDataBuffer(char*& data, int& len) = 0;
    // After the last window: plays what is still queued and reads the mixed
    // PCM back up to endTime (the windows' time line), so that the next
    // GetRawDataBuffer hands out the rest of the output, which then ends
    // exactly at endTime.
    virtual void OnDataEnd(DWORD endTime, std::vector<_time_span_t>& pausetimevector, bool isVoip) = 0;
    // How many senders lost their slot while they still talked and had none
    // again after it (their audio is left out from there on), each counted
    // once by the id the recording gives it; the first of them, up to room,
    // go into lost in the order their slot was taken.
    virtual int GetLostSenders(tagLostSender* lost, int room) = 0;
};

// Highest number of streams MixStream takes at once.
constexpr int RVN_MIX_MAX_STREAMS = 10;

extern "C" {
// Makes a converter into a null pCtrl: 1 when one was made, 0 otherwise.
RVN_AUDCONV_EXPORT int MMCreateAudioConvert(IRVNAudioConvert*& pCtrl);
// Frees a converter made by MMCreateAudioConvert; always 1.
RVN_AUDCONV_EXPORT int MMDestroyAudioConvert(IRVNAudioConvert* pCtrl);
// Mixes the non-null sources among src1 and src2 (srcLen samples each) into
// dest; resultSize is srcLen, or 0 when no source was given.
RVN_AUDCONV_EXPORT void MMMixerAudioStream(short* dest, int& resultSize, short* src1, short* src2, int srcLen);
// Mixes nChannelNum (1 to 10) streams through the process-wide limiter.
RVN_AUDCONV_EXPORT void MixStream(short* pDesAudioData, short** pSrcAduioData, int iSampleSize, int nChannelNum);

// Converter traces, written when level is at most the library-wide level.
RVN_AUDCONV_EXPORT void OX_TRACE(int level, const char* fmtString, ...) __attribute__((format(printf, 2, 3)));
RVN_AUDCONV_EXPORT void OX_TRACE_EX(int level, int info, const char* fmtString, ...)
    __attribute__((format(printf, 3, 4)));
RVN_AUDCONV_EXPORT void OX_SET_TRACE(int level);
}

// The library-wide trace level that OX_SET_TRACE sets (2 unless changed).
int OXTraceLevel();

// Reverses size bytes in place.
void Swap_Order(void* pData, int size);
// A use counter for ordering, not a clock: returns the count, then adds 1.
DWORD GetTickCount_n();

// Copies at most siz - 1 characters of src and terminates dst when siz is
// not 0; the length of src. A C library may declare the same function, with
// the same meaning.
extern "C" size_t strlcpy(char* dst, const char* src, size_t siz) noexcept;
// Wide and narrow texts are not converted here: both give 0 and write
// nothing.
int OX_W2A_ANSI(const wchar_t* lpcwszStr, char* lpszStr, DWORD dwSize);
int OX_A2W(const char* lpcszStr, wchar_t* lpwszStr, DWORD dwSize);
