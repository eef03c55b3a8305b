// Mode a: the recorded audio of a meeting (telephone WAV files and VoIP
// sessions) rebuilt as one 16 kHz 16-bit mono PCM file by the recorded-audio
// converter, fed in windows of at most 1000 ms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/convert/AudioConvert.h"
#include "crypto/NewMultMediaEncrypt.h"
#include "tools/converter/DataHandler.h"
#include "tools/converter/FilePtr.h"
#include "tools/converter/PauseTime.h"
#include "tools/converter/RawDataReader.h"
#include "tools/converter/audio/AudioConfig.h"

// The most of a WAV file read to find its "data" chunk.
constexpr size_t kWavHeaderMax = 64 * 1024;

// One telephone WAV file: its header up to the audio data, and reads of
// byte ranges handed to the converter.
class SimpleWavReader
{
public:
    SimpleWavReader(IRVNAudioConvert* converter, const std::string& path, DWORD fileId);

    // 0, or -1 when the file cannot be opened.
    int init();
    // Hands the header to the converter and returns the duration in ms;
    // false (with a message) when no "data" chunk lies in the file's first
    // 64 KiB or the format is not G.711.
    bool readHeader(DWORD& durationMs);
    // The duration the header gives: data size over bytes per millisecond.
    DWORD getDurationMs() const { return m_dwDuration; }
    // Hands the converter what up to length bytes at offset hold, also
    // when that is nothing.
    void read(DWORD timestamp, DWORD offset, DWORD length);

    // What a WAV header's chunks say, walked to "data".
    struct CWavLayout
    {
        size_t headerLen = 0;  // the bytes up to the audio
        WORD formatTag = 0;
        DWORD bytesPerMs = 0;
        DWORD dataSize = 0;
    };
    // False when the chunks do not reach "data" (after "fmt ") within size
    // bytes or the bytes are no RIFF WAVE header.
    static bool ParseHeader(const BYTE* data, size_t size, CWavLayout& layout);

private:
    IRVNAudioConvert* m_pConverter;
    std::string m_strPath;
    DWORD m_dwFileId;
    std::unique_ptr<FILE, int (*)(FILE*)> m_fp;
    DWORD m_dwDuration = 0;
};

// The VoIP records of one data file: the packets they carry, decrypted
// behind their 17 clear bytes, handed to the converter.
class VOIPSessionHandler : public ISessionHandler
{
public:
    VOIPSessionHandler(IRVNAudioConvert* converter, const tagEncrypt_key_info& keyInfo);

    // 0, or 1 when the cipher refuses the key or finds no IV (a line names
    // the setting).
    int init();
    const tagEncrypt_key_info& keyInfo() const { return m_keyInfo; }
    DWORD consume(WORD type, DWORD timestamp, BYTE* data, DWORD length) override;
    DWORD readOnePack(DWORD timestamp, BYTE* packet, DWORD length);

    // Trying the key: while probing, packets are deciphered and checked
    // instead of handed to the converter, and consume asks the reader to stop
    // once `packets` of them were tried.
    void startProbe(DWORD packets);
    void endProbe() { m_dwProbeLimit = 0; }
    DWORD probed() const { return m_dwProbed; }
    DWORD probedGood() const { return m_dwProbedGood; }
    bool encrypted() const { return m_pCipher != nullptr; }
    // The data file of the records consume is given from now on, which the
    // summed losses name (sessions of one key share a handler).
    void setSource(const std::string* file) { m_pSource = file; }

private:
    // Something of the conversion left out for why at the record's time
    // (not while the key is tried).
    void noteLoss(DWORD timestamp, const char* one, const char* many, const char* why) const;

    // Whether a deciphered packet is what the sender's cipher made: its
    // padding as the cipher writes it and a record form the converter plays.
    bool probeOne(BYTE* packet, DWORD length);

    IRVNAudioConvert* m_pConverter;
    tagEncrypt_key_info m_keyInfo;
    std::unique_ptr<CNewMultMediaEncrypt> m_pCipher;
    DWORD m_dwProbeLimit = 0;
    DWORD m_dwProbed = 0;
    DWORD m_dwProbedGood = 0;
    const std::string* m_pSource = nullptr;
};

class AudioConverter : public IDataHandler
{
public:
    AudioConverter(const rvn_audio_rawdata_s& config, const std::string& prefix);
    ~AudioConverter() override;

    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    // 0 when ready; 1 when a source cannot be set up, 2 when a VoIP index
    // holds no usable key.
    int init() override;
    // 0 when converted; 4 when the output cannot be created or written.
    int start() override;

private:
    // A VoIP session is read once, in file order, a window at a time: each
    // window takes the records up to its end and leaves the next one for the
    // following window. Its files are open only from the window its first
    // record can be due in to the end of the session, so that a meeting of
    // many sessions holds only those being read.
    struct VoipSource
    {
        const rvn_audio_voip_rawdata* files = nullptr;  // in m_config
        std::unique_ptr<RawDataReader> reader;  // while open
        // Sessions of one key share one handler: every session of a
        // recording has the same key, and a handler's cipher holds 4 MiB of
        // buffers.
        std::shared_ptr<VOIPSessionHandler> handler;
        DWORD wake = 0;  // no record of the session is due before it
        int64_t next = rvntool::kRecordingHeaderSize;  // the first record not taken
        bool ended = false;
        bool waiting = false;  // nextTime holds the time of the record at next
        DWORD nextTime = 0;
        bool anyTaken = false;
        DWORD lastTime = 0;  // of the record taken last
    };
    class CTimeGate;

    bool initWav();
    int initVoip();
    // Whether the session's key deciphers the packets at the start of its
    // data file; false after a line saying it does not.
    bool keyDeciphers(VoipSource& source, const std::string& path);
    // Opens the session's data file, its index points streamed from the
    // index file; false after a line when it cannot be opened.
    bool openReader(VoipSource& source);
    // Hands the source's records with times up to until to the converter;
    // false after a line when its data file cannot be read.
    bool readVoipUntil(VoipSource& source, DWORD until);
    // Says on standard error whose audio the converter had to cut short.
    void reportLostSenders();
    // Plays what is queued up to windowEnd in pieces of a window at most and
    // writes what comes back; false when the output cannot be written.
    bool convertUpTo(DWORD windowStart, DWORD windowEnd, bool skipPauses);
    bool writeOutput();

    rvn_audio_rawdata_s m_config;
    std::string m_strPrefix;
    CPauseTime m_pause;
    IRVNAudioConvert* m_pConverter = nullptr;
    std::vector<std::unique_ptr<SimpleWavReader>> m_wavReaders;
    std::vector<VoipSource> m_voipSources;
    rvntool::CFilePtr m_out;
    std::string m_strOutName;
    DWORD m_dwPlayedTo = 0;  // the end of the last window played
};

// The output of a recording without audio sources: "<prefix>_0.pcm" of
// lengthMs of silence. False when it cannot be written.
bool WriteSilentAudio(const std::string& prefix, int64_t lengthMs);
