// The video modes' bridge to the video engine's transcoder: recorded payloads
// in, encoded H.264 frames out into ".avc" streams with ".off" frame indexes,
// and the media cipher the transcoder borrows to decrypt the payloads.
#pragma once

#include <atomic>
#include <string>

#include "audio/convert/EncryptInfo.h"
#include "crypto/NewMultMediaEncrypt.h"
#include "tools/converter/FilePtr.h"
#include "toolkit/CmDef.h"
#include "video/engine/MvxTranscoder.h"

// Converter kinds.
enum
{
    VIDEO_KIND_CAMERA = 0,
    VIDEO_KIND_SVS = 1,
    VIDEO_KIND_RL = 2,
};

// Converter modes.
enum
{
    OUTPUT_STAT_INFO = 0,
    OUTPUT_DATA = 1,
    SPILT_ROW_DATA = 2,
};

// inputData's answer in split mode: cut the data file here.
constexpr int kVideoSplitHere = -1000;

#define IV_LENGTH 16

// The media payload cipher of the recording, lent to the transcoder. Output
// blocks belong to the cipher and stay valid until its next call.
class VideoEncrypt : public IMvxEncryptSink
{
public:
    VideoEncrypt();
    virtual ~VideoEncrypt() = default;

    int32_t Encrypt(unsigned char* data, int length, unsigned char** out, int& outLength) override;
    int32_t Decrypt(unsigned char* data, int length, unsigned char** out, int& outLength) override;
    int32_t FreeBlock(unsigned char* block) override;

    int32_t InitForUDP(BYTE* randomNum, DWORD randomLength, DWORD confID, DWORD siteID, DWORD meetingKey, BYTE* iv,
                       DWORD ivLength);
    int32_t InitForE2E(BYTE* key, DWORD keyLength, BOOL stream);
    void isEncrypt(int32_t flag) { m_bEncrypt = flag; }

    // Payloads given to Decrypt to decipher, and those the cipher refused:
    // a key that refuses most of them is not the recording's key.
    uint32_t decryptCount() const { return m_dwDecrypted.load(); }
    uint32_t decryptFailures() const { return m_dwDecryptFailed.load(); }

private:
    // The whole payload through the media payload cipher, into its buffer.
    int32_t cipher(bool encrypt, unsigned char* data, int length, unsigned char** out, int& outLength);

    int32_t m_bEncrypt;
    CNewMultMediaEncrypt m_pEncrypt_engine;
    std::atomic<uint32_t> m_dwDecrypted{0};
    std::atomic<uint32_t> m_dwDecryptFailed{0};
};

class VideoConverter : public IMvxTranscoderSink, public IMvxTraceSink
{
public:
    VideoConverter(int kind, const char* prefix, int height, int width);
    virtual ~VideoConverter();

    VideoConverter(const VideoConverter&) = delete;
    VideoConverter& operator=(const VideoConverter&) = delete;

    // Takes the key description and starts the engine: 0 or 1.
    int init(tagEncrypt_key_info* keyInfo);
    // A fresh transcoder in the given mode: its Init result, or 1.
    int init_params(int mode, int height, int width);
    // The transcoder's InputData result; in split mode 0 or kVideoSplitHere.
    int inputData(DWORD time, BYTE* data, DWORD length, bool refresh);
    // Closes the current pair and opens the next: 0, the init_params result
    // when the transcoder is re-created, or -1 when the new pair's files
    // cannot be created (reported; outputFailed() then stays true).
    int switch_new_outfile(bool reinit);
    void flush(bool flushTranscoder);
    // Moves the open pair to its closed names: 0 or -1.
    int rename_file();
    // The most frequent decoded picture size: 0, or 1 when none was seen.
    int getScaleByStat(int& height, int& width, bool writeSizeFile);
    long get_file_size();
    int GenFlagFile();

    int32_t OnOutputData(uint32_t output_id, unsigned char* data, uint32_t size, uint32_t time_stamp,
                         MvxFrameFlag dwFlag) override;
    int32_t OnOutputStatInfo(MvxTransStat* pStat) override;
    int32_t Trace(uint32_t level, const char* text, int32_t length) override;

    int getMode() const { return m_nMode; }
    // Frames written to output pairs so far.
    DWORD getFrameCount() const { return m_dwFramesOut; }
    // Whether an output file could not be created or written.
    bool outputFailed() const { return m_bOutputFailed; }
    const VideoEncrypt& cipher() const { return m_encrypt; }

private:
    void releaseTranscoder();
    void closeFiles();
    // Reports an output file that cannot be created or written.
    void outputError(const char* what, const char* name);

    IMvxTranscoderEngine* m_pEngine;
    IMvxTranscoder* m_pTranscoder;
    rvntool::CFilePtr m_fpAvc;
    rvntool::CFilePtr m_fpOff;
    DWORD m_dwLastRtpTs;
    int m_nOutCount;
    int m_nKind;
    int m_nMode;
    DWORD m_dwLastSsrc;
    int m_nWidth;
    int m_nHeight;
    int m_nResizeMode;
    MvxTranscoderParams m_params;
    VideoEncrypt m_encrypt;
    DWORD m_dwMeetingKey;
    DWORD m_dwSiteID;
    DWORD m_dwConfID;
    WORD m_wRandomNumLen;
    BYTE m_abyRandomNum[ENCRYPT_RANDOM_NUM_LEN];
    BYTE m_abyIV[IV_LENGTH];
    DWORD m_dwIVLen;
    DWORD m_dwCurTs;
    std::string m_szPrefix;
    std::string m_szAvcName;
    std::string m_szOffName;
    DWORD m_dwJumpLimit;
    DWORD m_dwFirstTs;
    DWORD m_dwLastTs;
    bool m_bForceIdr;
    bool m_bFlagPending;
    // Whether this converter started the engine, so that it stops it once.
    bool m_bEngineStarted;
    // Time of the last index line of the open pair, to mark frames that the
    // transcoder returns out of time order.
    DWORD m_dwLastLineTs;
    bool m_bPairHasLine;
    // Bytes of parameter sets written ahead of the frame they belong to; the
    // frame's index line counts them, so the index keeps one line per frame.
    DWORD m_dwHeldBytes = 0;
    DWORD m_dwFramesOut = 0;
    bool m_bOutputFailed = false;
};
