// The converter's encoder: a thread that every 50 ms takes the frames the
// frame buffer queued, stamps them with the playback time and hands them to
// VideoConverter, which drives one H.264 transcoder of the video engine and
// writes what it returns into an ".avc" stream and an ".off" frame index.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "video/engine/MvxTranscoder.h"

class CRgbBuffer;

// The start parameters the main frame fills.
struct H264Param {
    uint32_t width;
    uint32_t height;
    uint32_t fps;
    uint32_t bitrate; // bit/s
    const char* filename;
};

// Receiver of coded slices; only the proxy's raw-output path uses it.
class ITrvCSEncSink {
public:
    virtual int OnSlicesCoded(const unsigned char* data, int length) = 0;
    virtual ~ITrvCSEncSink() = default;
};

// What one run's converters wrote: the files they made (under their
// current names), the frames taken and the pictures written, and the first
// failure of the output. A run that fails removes exactly these files.
// Shared by the encode thread and the GTK thread.
//
// The run also keeps a mark in the output folder, ".rvnplay-<pid>-<token>.lock",
// locked for as long as the run lives, that names each pair it writes under
// a working name ("+ <name>" before the file is made, "- <name>" once it has
// its closed name): what a killed run leaves there is known by its free mark,
// and the next run of the same stem removes it (RemoveKilledRuns).
class CConvOutputs {
public:
    CConvOutputs() = default;
    ~CConvOutputs();
    CConvOutputs(const CConvOutputs&) = delete;
    CConvOutputs& operator=(const CConvOutputs&) = delete;

    // Names path in the run's mark before it is made (the mark is made with
    // the first); false with errno when the mark cannot be written.
    bool Creating(const std::string& path);
    void Created(const std::string& path);
    void Renamed(const std::string& from, const std::string& to);
    // Keeps the first failure only: later ones follow from it.
    void Fail(const std::string& cause);
    void AddFrame();
    void AddPicture();
    // Unlinks every file made and forgets them; the number removed.
    size_t RemoveAll();
    std::string GetError() const;
    std::vector<std::string> GetFiles() const;
    uint32_t GetFrames() const;
    uint32_t GetPictures() const;

    // Removes what killed runs of the output stem left in its folder: the
    // working files their free marks name (regular files no live run holds)
    // and the marks. A mark of another stem, or held, is left alone. The
    // paths removed.
    static std::vector<std::string> RemoveKilledRuns(const std::string& stem);

private:
    // Appends a line to the mark (made on first use); the lock held.
    bool NoteLocked(char sign, const std::string& path);

    mutable std::mutex m_lock;
    int m_nMarkFd = -1;
    std::string m_strMark;
    std::vector<std::string> m_files;
    std::string m_error;
    uint32_t m_nFrames = 0;
    uint32_t m_nPictures = 0;
};

// The player has a converter of its own beside rvntool's: its name stands
// in a namespace of its own.
namespace rvnplay {

// One output pair at a time: "<stem>_<begin>.avc" and "<stem>_<begin>.off"
// while written, "<stem>_<first>_<last>.avc" and ".off" once closed. The
// index has one line per delivery of the engine, in the stream's order:
// "<input stamp>\t\t<engine stamp>\t<size>"; a key frame's parameter sets
// come as a delivery (and a line) of their own.
class VideoConverter : public IMvxTranscoderSink, public IMvxTraceSink {
public:
    VideoConverter() = default;
    virtual ~VideoConverter();
    VideoConverter(const VideoConverter&) = delete;
    VideoConverter& operator=(const VideoConverter&) = delete;

    int32_t OnOutputData(uint32_t output_id, unsigned char* data, uint32_t size, uint32_t time_stamp,
                         MvxFrameFlag dwFlag) override;
    int32_t OnOutputStatInfo(MvxTransStat* pStat) override;
    int32_t Trace(uint32_t trace_level, const char* szInfo, int32_t len) override;

    int SetOutputSize(int w, int h);
    int SetBitrate(int bitrate);
    int SetFramerate(int fps);
    // -1 for a null or empty stem; else kept (at most 4095 characters).
    int SetFilename(const char* name);
    // 0 on success or when already set up, -1 (with a line on standard
    // output) when a step of the set-up fails.
    int Init();
    // One BGR24 frame of w x h pixels, rows packed, handed to the engine as
    // it is: -1 for a bad argument or before Init, else the transcoder's
    // result. The first frame of a pair asks for a key frame.
    int InputData(uint32_t ts, int w, int h, unsigned char* data);
    // Closes and renames the open pair; bCut names it with its begin twice.
    int CloseFile(bool bCut);
    // Opens the pair for the current stamp. A file already at a name that
    // this run did not make (recorded in its outputs), or that another
    // conversion holds open, is not touched: -1, as for any file that
    // cannot be made.
    int OpenFile();
    // Where the files made, the pictures and the failures are recorded (not
    // owned; none: not recorded).
    void SetOutputs(CConvOutputs* outputs);
    // One frame taken by the transcoder, for the record.
    void CountFrame();
    // The first failure of the set-up or the output; empty: none.
    std::string GetError() const;

    // For tests and the probe.
    const char* GetFilename() const { return m_chFilename; }
    const MvxTranscoderParams& GetParams() const { return m_Params; }
    bool IsInited() const { return m_bInited; }

private:
    // Gives back the transcoder, the engine and the library's start.
    void Release();
    int OpenFileLocked();
    // Whether the outputs record path as made by this run.
    bool MadeByThisRun(const char* path) const;
    // The stream's bytes and the index line of one delivery (the lock held).
    void WriteDeliveryLocked(const unsigned char* data, uint32_t size, uint32_t time_stamp);
    int CloseFileLocked(bool bCut);
    // The name of the pair's file of the extension while it is written.
    std::string WrittenName(const char* ext) const;
    // A failure of the output: the line on standard output and the record.
    void FailLocked(const std::string& cause);

    // One lock for the output pair and the stamps: the encode thread's
    // frames and the GTK thread's CloseFile.
    mutable std::mutex m_lock;
    std::string m_strError;
    // A write of the open pair failed: it keeps its working names.
    bool m_bPairFailed = false;
    FILE* m_fp = nullptr;
    FILE* m_ofp = nullptr;
    bool m_bInited = false;
    bool m_bMvxInited = false;
    int m_iBitrate = 1500;
    int m_iFramerate = 5;
    int m_iPicWidth = 1024;
    int m_iPicHeight = 768;
    int m_iVideoWidth = 1024;
    int m_iVideoHeight = 768;
    uint32_t m_lTimeStamp = 0;
    uint32_t m_lBeginTs = 0;
    uint32_t m_lEndTs = 0;
    char m_chFilename[4096] = {};
    MvxTranscoderParams m_Params = {};
    IMvxTranscoderEngine* m_pTransEngine = nullptr;
    IMvxTranscoder* m_pTranscoder = nullptr;
    CConvOutputs* m_pOutputs = nullptr;
};

}  // namespace rvnplay

using rvnplay::VideoConverter;

class CH264EncodeProxy : public ITrvCSEncSink {
public:
    CH264EncodeProxy(CRgbBuffer* pRgbBuffer, H264Param& param);
    ~CH264EncodeProxy() override;
    CH264EncodeProxy(const CH264EncodeProxy&) = delete;
    CH264EncodeProxy& operator=(const CH264EncodeProxy&) = delete;

    int OnSlicesCoded(const unsigned char* data, int length) override;
    // 1 when running (also when already), 0 when the converter fails.
    int Initialize(H264Param& param);
    void Cleanup();
    void Sync(uint32_t elapsed) { m_nRealElapsed = elapsed; }
    VideoConverter* GetVideoConverter() const { return m_pVideoEncoder; }
    // One pass over the queued frames: -1 when not running, else 0. A
    // frame with a stamp of its own keeps it.
    int Encode();
    static void* EncodeThreadFunc(void* self);
    // A frame was queued: the encode thread takes it now rather than at
    // its next 50 ms pass (converting on a stepped clock).
    void FrameQueued();
    // Waits until at most dwFrames queued frames are not encoded yet (at
    // once when the thread does not run).
    void WaitForBacklog(uint32_t dwFrames);

    // What starts the encode thread: std::thread unless one is set (null
    // puts it back). It throws std::system_error when the thread cannot
    // start, as std::thread does; a test's own fails on purpose.
    using ThreadStarter = std::thread (*)(std::function<void()> body);
    static void SetThreadStarter(ThreadStarter starter);

    bool IsInitialized() const { return m_bInitialized; }
    bool IsEncoding() const { return m_bEncoding; }
    uint32_t GetFrames() const { return m_nFrames; }
    uint32_t GetLastTimeStamp() const { return m_nLastTimeStamp; }

private:
    void EncodeThread();

    VideoConverter* m_pVideoEncoder = nullptr;
    CRgbBuffer* m_pRgbBuffer = nullptr;
    // Set once the encode thread runs, which reads it.
    std::atomic<bool> m_bInitialized{false};
    std::atomic<bool> m_bWorking{false};
    std::atomic<bool> m_bEncoding{false};
    std::thread m_hEncodeThread;
    uint32_t m_nLastTimeStamp = 0;
    std::atomic<uint32_t> m_nRealElapsed{0};
    std::atomic<uint32_t> m_nFrames{0};
    // Frames taken from the queue and not encoded yet, and the thread's
    // wake-up.
    std::mutex m_workLock;
    std::condition_variable m_cvWork;
    std::condition_variable m_cvBacklog;
    size_t m_nInHand = 0;
    bool m_bWake = false;
    FILE* m_pRawFile = nullptr;
    void* m_pEncoder = nullptr;
    unsigned char* m_pDataBuf = nullptr;
};
