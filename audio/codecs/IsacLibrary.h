// The floating-point iSAC codec library, loaded at run time: Debian packages
// none, so the adapter takes its entry points from a shared library if one
// is installed. Looked for as the file named by RVN_ISAC_LIBRARY when that is
// set, else as "libisac.so" beside the library carrying this code, then
// through the system loader's search path. The entry points are those of
// WebRTC's iSAC with its 16-bit results and its band numbers 16 and 32.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct ISACStruct;

// The coding bands of the library.
enum IsacSamplingRate
{
    kIsacWideband = 16,
    kIsacSuperWideband = 32
};

class CTrvIsacLibrary
{
public:
    typedef int16_t (*CreateFn)(ISACStruct** inst);
    typedef int16_t (*FreeFn)(ISACStruct* inst);
    typedef int16_t (*EncoderInitFn)(ISACStruct* inst, int16_t codingMode);
    typedef int16_t (*DecoderInitFn)(ISACStruct* inst);
    typedef int16_t (*EncSampRateFn)(ISACStruct* inst);
    typedef int16_t (*SetSampRateFn)(ISACStruct* inst, int32_t band);
    typedef int16_t (*SetMaxPayloadSizeFn)(ISACStruct* inst, int16_t maxPayloadBytes);
    typedef int16_t (*SetMaxRateFn)(ISACStruct* inst, int32_t maxRate);
    typedef int16_t (*GetUplinkBwFn)(ISACStruct* inst, int32_t* bottleneck);
    // 10 ms of samples in; the payload length once a packet is complete, 0
    // before, negative on error.
    typedef int16_t (*EncodeFn)(ISACStruct* inst, const int16_t* speechIn, uint8_t* encoded);
    // The samples decoded, negative on error.
    typedef int16_t (*DecodeFn)(ISACStruct* inst, const uint8_t* encoded, int16_t len, int16_t* decoded,
                                int16_t* speechType);
    typedef int16_t (*GetRedPayloadFn)(ISACStruct* inst, uint8_t* encoded);

    // The library with all of its entry points, or null with *pError naming
    // the files tried and why none served; std::bad_alloc without memory
    // (no library is left loaded then).
    static std::unique_ptr<CTrvIsacLibrary> Open(std::string* pError);
    ~CTrvIsacLibrary();
    CTrvIsacLibrary(const CTrvIsacLibrary&) = delete;
    CTrvIsacLibrary& operator=(const CTrvIsacLibrary&) = delete;

    CreateFn Create = nullptr;
    FreeFn Free = nullptr;
    EncoderInitFn EncoderInit = nullptr;
    DecoderInitFn DecoderInit = nullptr;
    EncSampRateFn EncSampRate = nullptr;
    SetSampRateFn SetEncSampRate = nullptr;
    SetSampRateFn SetDecSampRate = nullptr;
    SetMaxPayloadSizeFn SetMaxPayloadSize = nullptr;
    SetMaxRateFn SetMaxRate = nullptr;
    GetUplinkBwFn GetUplinkBw = nullptr;
    EncodeFn Encode = nullptr;
    DecodeFn Decode = nullptr;
    DecodeFn DecodeRcu = nullptr;
    GetRedPayloadFn GetRedPayload = nullptr;

private:
    explicit CTrvIsacLibrary(void* hLib) : m_hLib(hLib) {}
    // Binds every entry point; false with the first missing one named.
    bool Bind(std::string* pError);

    void* m_hLib;
};
