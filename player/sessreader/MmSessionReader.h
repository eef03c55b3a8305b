// The session data reader "librvnsess.so": it decodes the recorded client
// media session PDUs of the audio and video sessions, deciphers flagged
// payloads with the meeting key and hands each payload or command to a sink.
// The engine creates readers; the audio module only sets the key.
#pragma once

#include <cstdint>

// Implemented by the caller; the bytes are valid only during the call.
class IMmSessionReaderSink {
public:
    virtual void OnReceiveCommand(uint32_t dwSession, uint8_t* lpData, uint32_t dwLen) = 0;
    virtual void OnReceiveData(uint32_t dwSession, uint8_t* lpData, uint32_t dwLen) = 0;
    virtual ~IMmSessionReaderSink() {}
};

// Results of HandleMmSessionData.
enum : int32_t {
    MM_SESSION_READER_OK = 0,
    MM_SESSION_READER_FAILED = -1,
    MM_SESSION_READER_UNKNOWN_TYPE = 2,
};

class IMmSessionReader {
public:
    // 1 for a null sink, else 0.
    virtual int32_t Initlize(IMmSessionReaderSink* pSink) = 0;
    // One recorded PDU of a session: 0 handled, 2 a type it does not
    // handle, -1 when it does not decode or decipher.
    virtual int32_t HandleMmSessionData(uint32_t dwSession, uint8_t* lpData, uint32_t dwLen) = 0;
    virtual ~IMmSessionReader() {}
};

#define MM_SESSION_READER_EXPORT extern "C" __attribute__((visibility("default")))

// 0 with a new reader in *ppReader, 1 when none was made.
MM_SESSION_READER_EXPORT int32_t CreateMmSessionReader(IMmSessionReader** ppReader);
// 1 when *ppReader is null; else deletes it, clears *ppReader and returns 0.
MM_SESSION_READER_EXPORT int32_t DestroyMmSessionReader(IMmSessionReader** ppReader);
// Keys the library's one cipher for the meeting: 0, 1 for a missing random
// number, or the cipher's error code. Neither key nor random number is traced.
MM_SESSION_READER_EXPORT int32_t SetMmEncryInfo(uint32_t dwConfId, uint32_t dwSiteId, uint32_t dwMeetingKey,
                                                const char* lpRandomNum, uint32_t dwRandomNumLen);

typedef int32_t (*SetMmEncryInfoFn)(uint32_t dwConfId, uint32_t dwSiteId, uint32_t dwMeetingKey,
                                    const char* lpRandomNum, uint32_t dwRandomNumLen);
