// Mode s: a recorded shared-screen session converted to H.264 output pairs
// and PCM files, cut where sharing starts, stops or pauses and at outside
// switch times, with filler video for spans that have audio but no picture.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/convert/EncryptInfo.h"
#include "tools/converter/DataHandler.h"
#include "tools/converter/PauseTime.h"
#include "tools/converter/RawDataReader.h"
#include "tools/converter/RawIndexReader.h"
#include "tools/converter/SVSGenerator.h"
#include "tools/converter/video/SVSAudioConverter.h"
#include "tools/converter/video/RtpLine.h"
#include "tools/converter/video/SpliceInfo.h"
#include "tools/converter/video/VideoConverter.h"
#include "tools/converter/video/VideoRecords.h"

// The duration limit from "mp4duration.txt" beside the outputs; 0 is none.
class CDuration
{
public:
    // 1 when the file could be opened, else 0.
    int load_duration(const char* prefix);
    DWORD get_duration() const { return m_dwDuration; }

private:
    DWORD m_dwDuration = 0;
};

// The switch times of "time_list.txt" beside the outputs, up to the first
// value below 1: 1 when the file could be opened, else 0.
int LoadTimeList(const char* prefix, std::vector<int32_t>& times);

struct channel_info_s
{
    channel_info_s(DWORD channel, int height, int width) : nHeight(height), nWidth(width), dwChannel(channel) {}
    int32_t nHeight;
    int32_t nWidth;
    DWORD dwChannel;
};

class SVSRawHandler : public IDataHandler
{
public:
    SVSRawHandler(const char* index, const char* data, const char* prefix, int height, int width);

    int init() override;
    int start() override;
    ~SVSRawHandler() override;

private:
    tagEncrypt_key_info m_keyDesc;
    std::unique_ptr<RawIndexReader> m_pIndexReader;
    std::unique_ptr<RawDataReader> m_pDataReader;
    int m_nHeight;
    int m_nWidth;
    std::string m_szPrefix;
};

class SVSSessionHandler : public ISessionHandler
{
public:
    SVSSessionHandler(const tagEncrypt_key_info* keyDesc, const char* prefix, int height, int width);
    ~SVSSessionHandler() override;

    SVSSessionHandler(const SVSSessionHandler&) = delete;
    SVSSessionHandler& operator=(const SVSSessionHandler&) = delete;

    // 0; 1 when the converters cannot be set up; RVN_EXIT_OUTPUT when the
    // first pair cannot be created.
    int init(int mode, RawDataReader* reader);
    void finish();
    // The status of the conversion: 0, RVN_EXIT_OUTPUT when an output failed,
    // RVN_EXIT_NO_KEY when the key deciphered (almost) nothing, or
    // RVN_EXIT_NO_PICTURE when video went in and no frame came out, or when
    // no media record came through damage in the data file.
    int result() const;
    DWORD consume(WORD type, DWORD time, BYTE* data, DWORD length) override;
    bool check_skip(DWORD t);
    int load_split_ts();
    int load_appshare_ts();
    void next_ts(DWORD t);
    void next_audio();
    void check_svs_generator(DWORD end);
    void update_paused_time(DWORD time);
    void recordScaleInfo();

private:
    DWORD consumeApplication(DWORD time, const BYTE* data, DWORD length);
    DWORD consumeMedia(DWORD time, BYTE* data, DWORD length);
    // Checks a media record's RTP header against the packets of its stream
    // before and after it, and mends one out of line with them in place;
    // one of no known payload type that fits the video or the audio stream
    // so joins it.
    void mendMedia(DWORD time, CSvsMediaRecord& record);
    // The header of the next media record ahead whose payload type is one of
    // the video's (video) or the audio's, within a few records.
    bool nextOfStream(bool video, CRtpFields& out) const;
    // Closes the video pair and opens the next; the segment ends there.
    void changePair(bool reinit);
    // Whether a video pair, PCM file or filler pair could not be written.
    bool outputFailed() const;

    std::unique_ptr<VideoConverter> m_pConverter;
    std::unique_ptr<SVSAudioConverter> m_pAudio;
    int m_nChannel;
    int m_nCount;
    int m_nHeight;
    int m_nWidth;
    std::string m_szPrefix;
    tagEncrypt_key_info m_keyDesc;
    std::map<DWORD, std::unique_ptr<channel_info_s>> m_mapChannel;
    std::vector<int32_t> m_vecAppShareTs;
    std::vector<DWORD> m_vecSplitTs;
    int m_nPrevAction;
    int m_nAction;
    int m_nMode;
    bool m_bStarted;
    bool m_bVideoWritten;
    bool m_bAudioSeen;
    // Video reached the converter since the segment began: such a segment
    // has a picture of its own and gets no filler.
    bool m_bSegmentVideo;
    int m_nAppShareIdx;
    DWORD m_dwPausedTime;
    DWORD m_dwSegStart;
    DWORD m_dwActionFlags;
    DWORD m_dwLastAudioTs;
    CPauseTime m_pauseTime;
    CDuration m_duration;
    RawDataReader* m_pReader;
    rvntool::CSpliceRun m_splice;
    SVSGenerator m_generator;
    bool m_bFillerFailed = false;
    int m_nFailure;
    // Video payloads given to the converter, and audio packets to the audio
    // converter.
    DWORD m_dwFed;
    DWORD m_dwAudioFed = 0;
    // Records given to consume, and those of them of media.
    DWORD m_dwRecords = 0;
    DWORD m_dwMediaRecords = 0;
    // The video and the audio stream's packets as recorded.
    CRtpLine m_videoLine;
    CRtpLine m_audioLine;
};
