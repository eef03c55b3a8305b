// The video modes' bridge to the video engine's transcoder: recorded payloads
// in, encoded H.264 frames out into ".avc" streams with ".off" frame indexes,
// and the media cipher the transcoder borrows to decrypt the payloads.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <string>

#include "audio/convert/EncryptInfo.h"
#include "crypto/NewMultMediaEncrypt.h"
#include "tools/converter/FilePtr.h"
#include "tools/converter/video/RtpLine.h"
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
    // Payloads deciphered whose bytes do not cipher back to the payload:
    // the sender's cipher pads with zero bytes, so a payload changed on the
    // way deciphers to bytes of another padding or none (damaged, though
    // deciphered).
    uint32_t decryptDamaged() const { return m_dwDecryptDamaged.load(); }
    // With the cipher off (a key description that says clear), the payloads
    // the engine would have deciphered, and those of them that are whole
    // cipher blocks: enciphered payloads all are, a clear unit one in 16.
    uint32_t clearTaken() const { return m_dwClearTaken.load(); }
    uint32_t clearInBlocks() const { return m_dwClearInBlocks.load(); }

private:
    // The whole payload through the media payload cipher, into its buffer.
    int32_t cipher(bool encrypt, unsigned char* data, int length, unsigned char** out, int& outLength);

    int32_t m_bEncrypt;
    CNewMultMediaEncrypt m_pEncrypt_engine;
    std::atomic<uint32_t> m_dwDecrypted{0};
    std::atomic<uint32_t> m_dwDecryptFailed{0};
    std::atomic<uint32_t> m_dwDecryptDamaged{0};
    std::atomic<uint32_t> m_dwClearTaken{0};
    std::atomic<uint32_t> m_dwClearInBlocks{0};
};

class VideoConverter : public IMvxTranscoderSink, public IMvxTraceSink
{
public:
    VideoConverter(int kind, const char* prefix, int height, int width);
    virtual ~VideoConverter();

    VideoConverter(const VideoConverter&) = delete;
    VideoConverter& operator=(const VideoConverter&) = delete;

    // Takes the key description and starts the engine: 0, or 1 (reported)
    // when it cannot.
    int init(tagEncrypt_key_info* keyInfo);
    // A fresh transcoder in the given mode: the transcoder's Init result
    // (a failure reported with a line naming its cause), or 1 (reported)
    // when no transcoder is made.
    int init_params(int mode, int height, int width);
    // The transcoder's InputData result; in split mode 0 or kVideoSplitHere.
    int inputData(DWORD time, BYTE* data, DWORD length, bool refresh);
    // An RTP payload of a frame that is decoded as a reference for the
    // frames after it and written nowhere (a stretch the user paused): the
    // transcoder's InputData result, 1 without a transcoder.
    int inputReference(BYTE* data, DWORD length);
    // The times fed from now on count afresh: the caller's times jumped (a
    // pause left out).
    void newTimeBase() { m_bNewTimeBase = true; }
    // Closes the current pair and opens the next: 0, the init_params result
    // when the transcoder is re-created, or -1 when the new pair's files
    // cannot be created (reported; outputFailed() then stays true).
    int switch_new_outfile(bool reinit);
    void flush(bool withTranscoder);
    // Has the transcoder hand on every frame it holds, into the open pair.
    void drain();
    // Moves the open pair to its closed names: 0 or -1.
    int rename_file();
    // The pair's closed name holds its first and last times, at least the
    // time of the frame it begins with: one that its folder or the system
    // cannot take fails the run at that frame, not once the whole pair is
    // written (reported; outputFailed() then stays true).
    bool closedNameFits(DWORD first);
    // The most frequent decoded picture size: 0, or 1 when none was seen.
    int getScaleByStat(int& height, int& width, bool writeSizeFile);
    long get_file_size();
    // Writes the flag file with the time of this run's first output frame,
    // once; returns 1.
    int GenFlagFile(DWORD time);

    int32_t OnOutputData(uint32_t output_id, unsigned char* data, uint32_t size, uint32_t time_stamp,
                         MvxFrameFlag dwFlag) override;
    int32_t OnOutputStatInfo(MvxTransStat* pStat) override;
    // The engine's error lines go to standard output, each distinct line
    // once; everything else is dropped.
    int32_t Trace(uint32_t level, const char* text, int32_t length) override;

    // A frame before the next one fed was lost before it reached the
    // converter: the frames after it up to a key frame are counted as
    // concealed.
    void markDamage();
    // The data file the payloads come from, which the summed losses of the
    // output pass name.
    void setSource(const std::string& file) { m_strSource = file; }
    const std::string& source() const { return m_strSource; }
    // The pause time left out before the payload fed next: its time less
    // this. The summed losses name recording times, as the damaged stretches
    // of the data file do.
    void setPausedBefore(DWORD ms) { m_dwPausedBefore = ms; }
    int getMode() const { return m_nMode; }
    // The size past which a camera pair ends, at the next key frame (1 GiB;
    // the tests take less).
    void setMaxStreamFile(long bytes) { m_lMaxStreamFile = bytes; }
    // Frames written to output pairs so far.
    DWORD getFrameCount() const { return m_dwFramesOut; }
    // Whether an output file could not be created or written.
    bool outputFailed() const { return m_bOutputFailed || rvntool::OutputsFailed(); }
    const VideoEncrypt& cipher() const { return m_encrypt; }

private:
    // A frame fed to the transcoder and not yet out: the time stamp the
    // transcoder gives its output, its RTP time stamp and the time base it
    // counts from, and the time of its first payload.
    struct CFrameTime
    {
        uint32_t stamp;
        uint32_t rtp;
        uint32_t base;
        DWORD time;
        // What its payloads carried of a coded picture (RVN_PICTURE_...):
        // a frame of parameter sets alone gives none and is no loss.
        int picture;
        // Frames are numbered as they are first fed.
        uint32_t serial;
        // The pause time left out before its first payload.
        DWORD paused;
    };
    // A frame's time is its RTP time counted from a base: a recording time
    // and the RTP time it goes with. Under reordering a frame's first packet
    // may come after packets of later frames; its own RTP time still places
    // it.
    struct CTimeBase
    {
        uint32_t id;
        uint32_t rtp;
        int64_t time;
    };

    void releaseTranscoder();
    void printParams(int mode, int height, int width) const;
    void closeFiles();
    // Reports an output file that cannot be created or written.
    void outputError(const char* what, const std::string& name);
    // Notes the frame a payload belongs to before it is fed; picture is
    // what the payload carries of a coded picture.
    void noteFrame(const BYTE* data, DWORD length, DWORD time, int picture);
    // A frame written out: one built on damage before it (a frame left out,
    // a unit lost) up to the next key frame is counted as concealed.
    void noteFrameOut(const CFrameTime& frame, DWORD time);
    // Has the transcoder hand on every frame it holds: those it does not
    // are lost.
    void flushTranscoder();
    // The time of the frame the transcoder stamped with stamp.
    DWORD frameTime(uint32_t stamp);
    // The base of a new frame of RTP time rtp whose first payload came at
    // time.
    uint32_t noteTimeBase(uint32_t rtp, DWORD time);
    DWORD timeOf(const CFrameTime& frame) const;
    // A frame fed that can no longer come out: one loss of the output pass.
    void frameLost(const CFrameTime& frame);
    // After a call into the transcoder: the payloads its cipher refused or
    // found damaged since they were counted; unitEnds tells whether the
    // payload fed ended a unit, time is the recording time to name without
    // a frame held.
    void noteDecipherFailures(uint32_t failuresBefore, uint32_t damagedBefore, bool unitEnds, DWORD time);
    // Whether the open pair's stream file is full and the RTP payload fed
    // next may begin the next pair (Camera video).
    bool pairFull(const BYTE* data, DWORD length);
    // Whether a payload fed at time is an RTP packet whose header reads (as
    // the engine checks it); one that does not is noted as lost.
    bool rtpReads(const BYTE* data, DWORD length, DWORD time);
    // Counts the packets the stream lacks by the sequence number of a
    // packet whose header reads.
    void noteSequence(const BYTE* rtp, DWORD time);

    IMvxTranscoderEngine* m_pEngine;
    IMvxTranscoder* m_pTranscoder;
    rvntool::CFileBuffer m_avcBuffer;  // before m_fpAvc: it outlives the file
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
    std::string m_strSource;
    DWORD m_dwPausedBefore = 0;
    std::string m_szAvcName;
    std::string m_szOffName;
    DWORD m_dwJumpLimit;
    DWORD m_dwFirstTs;
    DWORD m_dwLastTs;
    bool m_bForceIdr;
    bool m_bFlagPending;
    // Whether this converter started the engine, so that it stops it once.
    bool m_bEngineStarted;
    // Whether the engine traces into this converter, which must take itself
    // out before it goes.
    bool m_bTraceSink = false;
    // Engine error lines already shown (the engine may trace from its own
    // threads); a damaged stream can repeat a line for every packet.
    std::mutex m_traceLock;
    std::set<std::string> m_engineErrors;
    bool m_bEngineErrorsCut = false;
    // Time of the last index line of the open pair, to mark frames that the
    // transcoder returns out of time order.
    DWORD m_dwLastLineTs;
    bool m_bPairHasLine;
    // Bytes of parameter sets written ahead of the frame they belong to; the
    // frame's index line counts them, so the index keeps one line per frame.
    DWORD m_dwHeldBytes = 0;
    // Bytes written to the open stream file, so that its size is known
    // without asking the file for every payload.
    long m_lAvcBytes = 0;
    DWORD m_dwFramesOut = 0;
    bool m_bOutputFailed = false;
    // Whether the current transcoder has been given a payload: one that has
    // not is as good as a new one and is kept when a pair would re-create it.
    bool m_bTranscoderFed = false;
    // The transcoder hands a frame on only when a later one has begun (the
    // last at Flush), often after more payloads were fed; each output frame
    // takes its own time from here, not the time of the payload fed last.
    std::deque<CFrameTime> m_pendingFrames;
    CFrameTime m_lastFrame = {0, 0, 0, 0, 0, 0, 0};
    bool m_bHaveLastFrame = false;
    // Stamps of the frames that came out last: a late packet of one of them
    // makes no new frame.
    std::deque<uint32_t> m_outStamps;
    uint32_t m_dwNextSerial = 0;
    // Packets of the output pass's stream that the recording lacks.
    CRtpGaps m_gaps;
    // The last frame damaged (left out, or fed when a unit was lost): the
    // frames after it show a concealed picture until a key frame fed after
    // it comes out.
    bool m_bDamaged = false;
    uint32_t m_dwDamagedSerial = 0;
    std::deque<CTimeBase> m_timeBases;
    uint32_t m_dwNextTimeBase = 0;
    bool m_bNewTimeBase = true;
    long m_lMaxStreamFile;
    // The RTP time stamp of the payload fed last (output mode).
    DWORD m_dwLastFedRtp = 0;
    bool m_bFedRtp = false;
};
