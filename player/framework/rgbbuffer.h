// The converter's frame buffer: the latest frame of each view that can fill
// the converted picture (the meeting-information page, application sharing
// and the document view), the view that is current, and the queue of frame
// copies that the encode thread takes every 50 ms. It also decides the
// thumbnail moments around view switches and sharing starts and writes a
// frame as a JPEG file.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk-pixbuf/gdk-pixdata.h>

#include <sys/time.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The converter's window (ms after the session start, H264_BEGIN_TIME and
// H264_END_TIME, 0 when unset) and the current playback time (the
// meeting's clock, which starts before the session), which the play logic
// sets on each time report past the begin time and the encode thread reads.
extern uint32_t g_dwBeginTime;
extern uint32_t g_dwEndTime;
extern std::atomic<uint32_t> g_dwCurrTime;

// MP4_FILE (at most 4095 bytes) without everything from its last "."; empty
// when unset. The JPEG snapshots and the thumbnail list are named from it.
std::string RVNMp4Stem();

// GdkPixdata's pixel type of every stored frame: RGB, 8-bit samples, raw.
constexpr uint32_t kRgbPixdataType = 0x01010001;
// Frame sizes above this many pixels a side are refused.
constexpr uint32_t kRgbMaxSide = 8192;

// Pixel bytes of a stored frame, shared between a row and the pictures
// queued from it.
typedef std::shared_ptr<guint8> RgbPixels;

// One queued frame: a deep copy of a row's frame, or (converting on a
// stepped clock) the row's own pixels, which the row then leaves alone.
class CaptureData {
public:
    CaptureData() = default;
    ~CaptureData();
    CaptureData(const CaptureData&) = delete;
    CaptureData& operator=(const CaptureData&) = delete;
    // Copies the frame (header and width x height x 3 pixel bytes); false
    // when there is none or memory runs out.
    bool Copy(const GdkPixdata* src);
    // Takes the frame's header and shares its pixels; false when there is
    // none.
    bool Share(const GdkPixdata* src, const RgbPixels& pixels);

    uint32_t getWidth() const { return pixdata ? pixdata->width : 0; }
    uint32_t getHeight() const { return pixdata ? pixdata->height : 0; }
    unsigned char* getData() const { return pixdata ? pixdata->pixel_data : nullptr; }
    int IsSaveJpg() const { return save_jpg; }

    int add_frame = 0;
    int save_jpg = 0;
    // The picture's time (ms of recording time); 0 lets the encoder stamp
    // it with the playback time it finds.
    uint32_t stamp = 0;
    GdkPixdata* pixdata = nullptr;
    RgbPixels pixels;
    char fn[4096] = {};
};

// The thumbnail list file, created empty.
class ThumbnailInfo {
public:
    ThumbnailInfo() = default;
    ~ThumbnailInfo();
    ThumbnailInfo(const ThumbnailInfo&) = delete;
    ThumbnailInfo& operator=(const ThumbnailInfo&) = delete;
    // 0, or -1 for a null or empty path or a file that cannot be opened.
    int OpenFile(const char* path);
    bool IsOpen() const { return m_fp != nullptr; }

private:
    FILE* m_fp = nullptr;
    int m_nCount = 0;
};

// One row of the frame table.
struct ComponentData {
    uint32_t type;
    const char* name;
    bool changed;
    GdkPixdata* pix_data;
    GdkPixbuf* title_pixbuf;
    uint32_t frame_cnt;
    uint32_t sync_cnt;
    int32_t flags;
    char* title;
    // The pixels of pix_data.
    RgbPixels pixels;
};

class CRgbBuffer {
public:
    enum { kRowCount = 11, kRowMI = 7, kRowAS = 8, kRowPD = 9 };
    // Views of SwitchView.
    enum : uint32_t { kViewInfo = 4, kViewSharing = 8, kViewDocument = 256 };

    CRgbBuffer();
    virtual ~CRgbBuffer();
    CRgbBuffer(const CRgbBuffer&) = delete;
    CRgbBuffer& operator=(const CRgbBuffer&) = delete;

    // 1 when ready (also when it already was; a new start lets the encode
    // thread run again), 0 when the background picture cannot be made.
    int Initialize(int fps);
    // Started, frees the rows' frames and titles and the background; not
    // started, keeps them. No longer started either way.
    int Cleanup();
    // A module's frame: rows of 3 or 4 bytes a pixel, stored as 3. Frames
    // with no size, a side above kRgbMaxSide or a rowstride below width x 3
    // are refused.
    void SetData(uint32_t type, const GdkPixdata* pix_data, int flags, const char* title);
    // The row that keeps the frames of a component type, -1 for a type whose
    // frames go into no picture.
    static int RowOfType(uint32_t type);
    void SwitchView(uint32_t state);
    void SaveThumbnail(int sw, int PD2PD, int bASHatch);
    void Sync(uint32_t param, bool saveJpeg, uint32_t jpegTimeStamp, int bASHatch);
    // Converting on a stepped clock the pictures are taken only by Capture,
    // one a call and stamped with the recording time it is given: the
    // frames and views still come in, the thumbnail moments are still
    // decided, but no other path queues a picture.
    void SetStepped(bool bStepped) { m_bStepped = bStepped; }
    bool IsStepped() const { return m_bStepped; }
    // Whether a picture was queued.
    bool Capture(uint32_t dwStamp);
    int DoSave(int idx, bool saveJpeg, uint32_t jpegTimeStamp);
    bool CheckSaveThumbnail(int idx);
    static bool DummyCheckGreenScreen(int w, int h, const unsigned char* data);
    bool CheckASEvent();
    // A sharing start, in playback time after the session start.
    void AddASEvent(uint32_t t) { m_vASEvent.push_back(t); }
    // The session's start on the playback clock. The buffer's times (the
    // window, the view switches, the sharing starts) count from it, as the
    // window does.
    void SetSessionStart(uint32_t dwStart) { m_dwSessStart = dwStart; }
    // The current playback time after the session start, 0 before it.
    uint32_t PlayedTime() const;
    // The queue in one swap; flag 1 once the buffer was told to stop.
    void GetData(int& flag, std::vector<CaptureData*>& aData);
    void StopDataThread() { m_bWorking = false; }
    void SetMeetingInfoOnly(int b) { m_bMeetingInfoOnly = b != 0; }
    int GetMeetingInfoOnly() const { return m_bMeetingInfoOnly ? 1 : 0; }
    static uint32_t GetSize();
    static uint32_t GetRowStride();
    void Lock() { m_hMutex.lock(); }
    void Unlock() { m_hMutex.unlock(); }
    // One frame as a JPEG file: 0, or 1 no frame, 2 no name, 3 no picture,
    // 4 the save failed. A quality below 10 or above 100 saves at 100.
    static int SaveData(const GdkPixdata* pix_data, const char* file_name, int quality);

    // For tests.
    const ComponentData& Row(int idx) const { return arrComponent[idx]; }
    uint32_t GetViewState() const { return m_nViewState; }
    uint32_t GetASThumbnailFC() const { return m_nASThumbnailFC; }
    bool IsSaveThumbnailPending() const { return m_bSaveThumbnail; }
    bool IsThumbnailListOpen() const { return m_thumbNail.IsOpen(); }
    const char* GetName() const { return m_szName; }
    const char* GetDataPath() const { return m_szDataPath; }
    size_t QueuedCount();

private:
    void FreeRow(ComponentData& row);
    void FreeRows();
    void SetRowTitle(ComponentData& row, const char* text);

    ComponentData arrComponent[kRowCount];
    struct timeval m_tLastUpdateTime = {0, 0};
    uint32_t m_dwSessStart = 0;
    uint32_t m_dwSwitchTS = 0;
    bool m_bSwitched = false;
    bool m_bSaveThumbnail = false;
    bool m_bSwitchAS = false;
    bool m_bInitialized = false;
    uint32_t m_nSkipASCnt = 0;
    uint32_t m_nViewState = 0;
    uint32_t m_nASThumbnailFC = 300;
    std::atomic<bool> m_bWorking{false};
    bool m_bMeetingInfoOnly = true;
    bool m_bLastThumbnail = false;
    bool m_bStepped = false;
    bool m_bInCapture = false;
    bool m_bCaptureQueued = false;
    uint32_t m_dwStamp = 0;
    int m_nFps = 0;
    std::mutex m_hMutex;
    GdkPixbuf* m_pBgPixbuf = nullptr;
    std::vector<CaptureData*> m_vecData;
    ThumbnailInfo m_thumbNail;
    std::list<uint32_t> m_vASEvent;
    char m_szName[4096] = {};
    char m_szDataPath[4096] = {};
};

// Swaps the first and third byte of every pixel in place: height rows of
// stride bytes, one pixel every step bytes.
void BGR_TO_RGB(unsigned char* data, int stride, int height, int step);
