// Modes v and p: a recorded camera session converted to H.264 output pairs,
// or its data file cut wherever the camera stream jumps in time or changes
// its source.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/convert/EncryptInfo.h"
#include "tools/converter/DataHandler.h"
#include "tools/converter/PauseTime.h"
#include "tools/converter/RawDataReader.h"
#include "tools/converter/RawIndexReader.h"
#include "tools/converter/video/RtpLine.h"
#include "tools/converter/video/SpliceInfo.h"
#include "tools/converter/video/VideoConverter.h"
#include "tools/converter/video/VideoRecords.h"

class SVCSessionHandler;

class VideoRawHandler : public IDataHandler
{
public:
    // mode: 2 for split mode (p), which creates the first split file at once;
    // -1 for camera video (v). flag has no effect.
    VideoRawHandler(const char* index, const char* data, const char* prefix, int flag, int mode);

    // 0, 1 when a file cannot be opened, RVN_EXIT_NO_KEY without a usable key.
    int init() override;
    // 0, 1 when a data pass failed, -1 when the session handler cannot be set
    // up, or another RVN_EXIT_ status the session handler gives.
    int start() override;
    ~VideoRawHandler() override;

private:
    // One pass of the session handler over the data file.
    int runPass(SVCSessionHandler& session, int mode, const char* initFailure);

    std::unique_ptr<RawIndexReader> m_pIndexReader;
    std::unique_ptr<RawDataReader> m_pDataReader;
    std::string m_szPrefix;
    tagEncrypt_key_info m_keyDesc;
    int m_nMode;
};

// Hands each camera record's RTP packet to the converter, without paused
// records, with the pauses taken out of the times, in time order and within
// this run's share of a spliced conversion.
class SVCSessionHandler : public ISessionHandler
{
public:
    SVCSessionHandler(const tagEncrypt_key_info* keyDesc, const char* prefix);
    ~SVCSessionHandler() override;

    SVCSessionHandler(const SVCSessionHandler&) = delete;
    SVCSessionHandler& operator=(const SVCSessionHandler&) = delete;

    // 0; 1 when the converter cannot be set up; for the output pass also
    // RVN_EXIT_NO_KEY when the statistics pass found the key wrong,
    // RVN_EXIT_NO_PICTURE when it found no picture size and RVN_EXIT_OUTPUT
    // when the first pair cannot be created.
    int init(int mode, RawDataReader* reader);
    void finish();
    // The status of the pass just finished: 0, RVN_EXIT_OUTPUT when an output
    // file failed, RVN_EXIT_NO_PICTURE when payloads went in and no frame came
    // out.
    int result() const;
    // Camera packets given to the converter in the pass.
    DWORD fed() const { return m_dwFed; }
    // Whether the records read so far all carry the time 0 (and there were
    // some).
    bool allTimesZero() const { return m_dwRecordsSeen > 0 && !m_bTimeSeen; }
    DWORD consume(WORD type, DWORD time, BYTE* data, DWORD length) override;
    bool check_skip(DWORD t);
    // A record of the output pass left out for why, at its recording time.
    void noteLoss(DWORD time, const char* why);
    // Checks the record's RTP header against the packets before and after
    // it and mends one that is out of line with them: in place, or in split
    // mode into splitHead (12 bytes). Whether it was mended.
    bool mendRtpHeader(DWORD time, CCameraRecord& record, BYTE* splitHead);
    int load_split_ts();
    void update_paused_time(DWORD time);

private:
    int m_nMode;
    bool m_bSpliceGaveUp;
    std::unique_ptr<VideoConverter> m_pConverter;
    tagEncrypt_key_info m_keyDesc;
    std::string m_szPrefix;
    DWORD m_dwLastAccepted;
    // The camera stream's packets as recorded.
    CRtpLine m_rtpLine;
    int m_nHeight;
    int m_nWidth;
    DWORD m_dwPausedTime;
    CPauseTime m_pauseTime;
    std::vector<DWORD> m_vecSplitTs;
    RawDataReader* m_pReader;
    rvntool::CSpliceRun m_splice;
    int m_nFailure;
    // Payloads given to the converter in this pass.
    DWORD m_dwFed;
    // Camera records of the statistics pass left out as paused.
    DWORD m_dwPaused;
    DWORD m_dwRecordsSeen = 0;
    bool m_bTimeSeen = false;
};
