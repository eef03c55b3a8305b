// The keys of the quality engine's modules and their settings, the result
// codes of the modules, and the parameter records: the common record of
// every module and the buffer module's record with its queued length.
// Values travel as pointers: setters copy the 32-bit integer pointed at,
// getters hand out the address of the live field.
#pragma once

#include <cstdint>
#include <cstring>

#include "audio/engine/TrvAudioEngine.h"
#include "toolkit/CmMutex.h"

// Block lengths in ms: 10, 20 or 30.
#define AQE_LOW_INTERVAL_TIMER 10
#define AQE_MAX_INTERVAL_TIMER 30
#define AQE_VALID_LEN(len) \
    ((len) % AQE_LOW_INTERVAL_TIMER == 0 && (len) >= AQE_LOW_INTERVAL_TIMER && (len) <= AQE_MAX_INTERVAL_TIMER)

// Result codes of the quality engine's modules.
#define AQE_ERROR_FAILED 20001
#define AQE_ERROR_NULL_ARG 20002
#define AQE_ERROR_LENGTH 20003
#define AQE_ERROR_DATA_TYPE 20004
#define AQE_ERROR_NO_COLLECTOR 20010
#define AQE_ERROR_NO_MAIN_THREAD 20026
#define AQE_ERROR_RESAMPLE_EX 20044
#define AQE_ERROR_RESAMPLE 20045
#define AQE_ERROR_HOOK_DATA 20046

// The size of the blocks the modules take from the pool; faster rates get
// more room.
#define AQE_BLOCK_SIZE 12000u
inline uint32_t AqeBlockSizeForRate(uint32_t rate)
{
    return rate > 48000 ? rate / 48000 * 6000 + 6000 : AQE_BLOCK_SIZE;
}

typedef CCmMutexThreadRecursive MutexAQE;

enum TRVAE_SAMPLE_RATE : int32_t
{
    AE_SAMPLE_RATE_8K = 8000,
    AE_SAMPLE_RATE_12K = 12000,
    AE_SAMPLE_RATE_16K = 16000,
    AE_SAMPLE_RATE_24K = 24000,
    AE_SAMPLE_RATE_32K = 32000,
    AE_SAMPLE_RATE_44K = 44100,
    AE_SAMPLE_RATE_48K = 48000
};

enum ModuleType : int32_t
{
    ModuleNone = -1,
    SA = 0,
    NR = 1,
    AEC = 2,
    DAGC = 3,
    AAGC = 4,
    BUFFER = 5,
    PREPAEC = 6,
    AQE = 7
};

enum PlaceType : int32_t
{
    PlaceNone = -1,
    POST_PROC_BEFORE_AEC = 0,
    POST_PROC_AFTER_AEC = 1,
    PRE_PROC_BEFORE_AEC = 2,
    PRE_PROC_AFTER_AEC = 3,
    BEFORE_AEC = 4,
    IN_AEC = 5,
    AQE_MODULE = 6
};

enum ParaType : int32_t
{
    ParaNone = -1,
    STATUS = 0,
    PLACE = 1,
    SAMPLERATE = 2,
    LEVEL = 3,
    COMPLEXITY = 4,
    INTERVALTIME = 5,
    MIC_IN_SAMPRATE = 6,
    NET_IN_SAMPRATE = 7,
    SPK_OUT_SAMPRATE = 8,
    NET_OUT_SAMPRATE = 9,
    MICDELAY = 10,
    SPKDELAY = 11
};

enum InfoType : int32_t
{
    INPUT_LEVEL = 0,
    OUTPUT_LEVEL = 1,
    SNR = 2,
    NOISE_LEVEL = 3,
    AUDIO_LEVEL = 4,
    VAD_FIG = 5,
    ZERO_FIG = 6,
    SATURATE_FIG = 7,
    BUFFER_LEN = 8,
    ANA_AGC_REV_VAL = 9,
    DAGC_INPUT_LEVEL = 10,
    DAGC_OUTPUT_LEVEL = 11,
    DAGC_GAIN = 12,
    NR_SRC_NOISE_LEVEL = 13,
    NR_RES_NOISE_LEVEL = 14,
    AEC_SRC_ECHO_LEVEL = 15,
    AEC_RES_ECHO_LEVEL = 16
};

// Shared by the analogue gain control and the echo canceller: the
// microphone volume last read back, 0 to 65535.
struct ModuleInfoShared
{
    DWORD dwSize;
    DWORD uMicVolume;
};

// The three settings of every module. The entry points accept unknown keys
// with 0 (a getter then leaves the pointer as it was); the common handlers
// refuse them with 20001.
class CComPara
{
public:
    CComPara();
    virtual ~CComPara();

    virtual AeResult init();
    virtual AeResult SetOpt(ParaType type, void* lpValue);
    virtual AeResult GetOpt(ParaType type, void*& lpValue);
    virtual AeResult SetOpt(InfoType type, void* lpValue);
    virtual AeResult GetOpt(InfoType type, void*& lpValue);

    void paraTrace();

    AeResult init_com();
    AeResult SetOpt_com(ParaType type, void* lpValue);
    AeResult GetOpt_com(ParaType type, void*& lpValue);

    BOOL m_status;
    PlaceType m_place;
    TRVAE_SAMPLE_RATE m_sampRate;
};

// Record fields are single 32-bit words that one thread sets while another
// reads them without a lock: every access through these helpers is one
// relaxed atomic load or store, so a reader sees the old or the new value.

// Reads a 32-bit word of some type (an integer, a BOOL, an enum or a float).
template <class T>
T AqeLoad32(const void* lpValue)
{
    static_assert(sizeof(T) == 4, "values passed by pointer are 32-bit words");
    T value;
    __atomic_load(static_cast<const T*>(lpValue), &value, __ATOMIC_RELAXED);
    return value;
}

// Reads one 32-bit field of a record, as a trace line shows it.
template <class T>
T AqeField(const T& field)
{
    return AqeLoad32<T>(&field);
}

// Reads a 32-bit value that a setter was handed.
inline int32_t AqeReadInt(const void* lpValue)
{
    return AqeLoad32<int32_t>(lpValue);
}

// Stores the 32 bits a setter was handed into a 32-bit member (an integer,
// a BOOL or a float), as they are.
template <class Member>
void AqeStore32(Member& member, const void* lpValue)
{
    static_assert(sizeof(Member) == 4, "members set by pointer are 32-bit words");
    Member value;
    std::memcpy(&value, lpValue, sizeof(value));
    __atomic_store(&member, &value, __ATOMIC_RELAXED);
}

// Reads a setting through a record's getter: the value, or dflt when the
// record hands out no address.
template <class Para, class Key>
int32_t AqeParaValue(Para& para, Key type, int32_t dflt)
{
    void* lpValue = nullptr;
    para.GetOpt(type, lpValue);
    return lpValue ? AqeReadInt(lpValue) : dflt;
}

// The buffer module's record: the common settings and the queued length.
class CBuffer_Para : public CComPara
{
public:
    CBuffer_Para();
    ~CBuffer_Para() override;

    AeResult init() override;
    AeResult SetOpt(ParaType type, void* lpValue) override;
    AeResult GetOpt(ParaType type, void*& lpValue) override;
    AeResult SetOpt(InfoType type, void* lpValue) override;
    AeResult GetOpt(InfoType type, void*& lpValue) override;

    void paraTrace();

    int32_t m_bufferLen;
};
