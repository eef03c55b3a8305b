// The screen sampler of the presenting side: where the sharing extension
// does not report drawing, a thread of its own grabs the screen, compares it
// tile by tile with the picture last delivered and marks the changed tiles;
// the host session polls it on the main thread for those tiles and, in
// application sharing, for the desktop around the shared windows (cleared)
// and the parts of them other windows cover (invisible).
#pragma once

#include "appshare/host/XhAppList.h"
#include "appshare/host/XhPixmap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <pthread.h>

namespace appshare {

// Tiles of the desktop grid and of the application layout.
constexpr int kXhTileWidth = 160;
// Entries of the tile table; a larger desktop grid or application layout
// grows it.
constexpr size_t kXhTileTableSize = 500;
constexpr int kXhTileHeight = 128;
// The sampling thread's stack: 1 MiB.
constexpr size_t kXhSamplerStackSize = 0x100000;
// The session types whose whole desktop is sampled in a fixed grid.
bool XhIsSampledDesktopType(int sessionType);

// One tile: its screen rectangle and its picture as last compared, bottom-up
// rows of 3 bytes a pixel in the protocol's order (blue, green, red), each
// row padded to 4 bytes.
struct XhSubImage {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> lpdata;
    // 1 = changed and not yet delivered.
    int sendflag = 0;
    int length = 0;
};
// Row size of a tile of the given width.
inline int XhTileRowBytes(int width)
{
    return (width * 24 + 31) / 32 * 4;
}

// A window's box on the screen (x2, y2 exclusive) and its scan number.
struct XhBox {
    Window window = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int no = 0;
};
typedef std::vector<XhBox> XhBoxList;
struct XhWinBox : XhBox {
    bool shared = false;
};
struct XhAppBox {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct XhDesktopClear {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const XhDesktopClear& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// The records under the names the sampler's lists go by.
typedef XhSubImage SubImage;
typedef XhBox Box;
typedef XhWinBox WinBox;
typedef XhAppBox AppBox;
typedef XhDesktopClear DesktopClear;

// What the sampler asks of the session that owns it.
class IXhSamplerSession {
public:
    virtual void ResetKeyframeAll() = 0;
    // Bytes the conference still holds queued for the session.
    virtual int32_t GetArmBufferLength() = 0;

protected:
    ~IXhSamplerSession() = default;
};

// The thread's pace: tests take the cycles into their own hands.
struct XhSamplerOptions {
    int cycleMs = 200;
    // False: no thread; the test runs the grabber's cycles itself.
    bool startThread = true;
};

// A window's position and size on one axis cut at the screen's edges as the
// scans do: a negative position shortens the size and becomes 0, a
// positive one cuts the size at the far edge.
void XhCutToScreen(int& pos, int& size, int screenSize);

// The queued bytes above which the thread waits before it grabs (128 KiB
// counted in whole KiB).
bool XhArmBufferHoldsSampler(uint32_t bytes);
// The flat-tile test: 1 when at least 70 % of the pixels repeat the one
// before them (rows at their padded offsets, the run going on across rows).
int XhFlatTile(int w, int h, const uint8_t* lpdata);

class CXhScreenDumper;
class CXhScreenGrabber;

class ImageSample {
public:
    ImageSample(Display* dis, int scr, int method, int sessiontype, uint32_t ClientMaskBits,
                CXhScreenDumper* pDumper, const XhSamplerOptions& options = {});
    ~ImageSample();
    ImageSample(const ImageSample&) = delete;
    ImageSample& operator=(const ImageSample&) = delete;

    // Desktop delivery: 1 with one changed tile (the batch then holds the
    // lock until it ends), 0 when there is nothing (more).
    int GetUpdatedImageInfo(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                            int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* FirstTime);
    // Application delivery: 2 with one item (shareType 1 a rectangle to
    // clear, 2 one covered by other windows, 0 an image tile), 0 when there
    // is nothing (more).
    int GetNextUpdatedImageInfo(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                                int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* shareType);
    // These three take the deliveries' parameter list and leave it as it is.
    // Every tile of the desktop grid goes out again with the next batch.
    int GetWholeScrSmpImage(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                            int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* nLast);
    // Every application tile is dropped and laid again by the next idle
    // step, which announces the cleared and covered parts again.
    int GetWholeAppImage(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                         int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* nLast,
                         const CXhAppList* pAppList);
    void ResetApplicationScreen();
    // Toggles the thread's slower annotation pace; delivers no image.
    int GetWholeAnnoImage(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                          int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* nLast);
    // The application idle step: finds the shared applications on screen
    // and lays the tiles over their visible parts.
    void OnIdle(const CXhAppList* pAppList, Window annowin, int KeyFlag);
    void SendAppImageData(int width, int height);
    void AddSendImageRegion(int x1, int y1, int x2, int y2);
    void AddMaskScreenSample(int x1, int y1, int x2, int y2);
    void AddUnmaskScreenSample(int x1, int y1, int x2, int y2);
    bool IsViewWindow(Window window);
    void ReadAllViewableWindow(Window window, Window annowin);
    void FindSharingWindowChildId(Window sharingWindow);
    void AddChildClientId(const char* ID);
    bool IsSameChildId(const XhWinBox& winBox) const;
    void UpdateWindowShareStatus(const CXhAppList* pAppList, XhWinBox& winBox);
    void ReadMaskWindow(Window window, Window annowin);
    void ReadSharingWindowBox(Window window, XhBoxList& SharingBox);
    bool AddSharingWindowBox(const XhBox& MaskBox, XhBoxList& SharingBox);
    int HandleOneRGBData(int w, int h, const uint8_t* lpdata);
    void SetKeyEventFlag(int flag);
    int GetKeyEventFlag();
    void GetArmBufferLength(uint32_t* length);
    void ResetKeyframeAll();
    int GetSSMethod() const { return m_method; }
    void SetAnnoWin(Window, int) {}
    void SendDesktopImageData(int) {}

    // The client key of a window: the first four hexadecimal digits of its
    // masked id.
    static void ClientKey(Window window, uint32_t maskBits, char key[5]);

    // Shared with the thread, under Lock(): the tiles, whether a comparison
    // waits to be delivered, the annotation pace, the pending send length
    // and the key flag.
    static std::mutex& Lock() { return m_mutex_t; }
    static std::vector<XhSubImage>& Tiles() { return sub_image_region; }
    static uint8_t& ReadyData() { return m_bReadyData; }
    static int GrabEnterAnnoMode() { return m_bGrabEnterAnnoMode; }

    int GetScreenWidth() const { return screen_width; }
    int GetScreenHeight() const { return screen_height; }
    int GetWGridNum() const { return WGRIDNUM; }
    int GetHGridNum() const { return HGRIDNUM; }
    int GetAppRegionNum() const { return m_nAppRegionNum; }
    int GetNoSharing() const { return m_bNoSharing; }
    const std::vector<XhDesktopClear>& GetClearList() const { return ScreenSampleClear; }
    const std::vector<XhDesktopClear>& GetMaskList() const { return ScreenSampleMask; }
    const std::vector<XhAppBox>& GetAppBoxes() const { return pAppBox; }
    static int GetColorCounts() { return color_counts; }
    const XImage& GetImageRecord() const { return m_Image; }
    // The grab state of the thread (or of the test's own cycles).
    CXhScreenGrabber& Grabber() { return *m_pGrabber; }
    Display* GetDisplay() const { return display; }
    // The sampling thread; false when none was started.
    bool GetSamplingThread(pthread_t* pThread) const
    {
        if (m_bThreadStarted)
            *pThread = pid_t_;
        return m_bThreadStarted;
    }

private:
    // The thread of Window_Dump with a 1 MiB stack in the process scope.
    void StartSamplingThread();
    static void* Window_Dump(void* lpSample);
    void EmptyTiles(size_t from);
    // The viewable children of a window but annowin, bottom first, each with
    // its root position and attributes.
    void ForViewableChildren(Window window, Window annowin,
                             const std::function<void(Window, int, int, const XWindowAttributes&)>& fn);
    // The next tile marked for sending below count, handed out; false at
    // the end of the batch.
    bool DeliverNextTile(int count, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX, int* nDestY, XImage** pImage);
    void LayTile(XhSubImage& tile, int x, int y, int w, int h);
    // Takes the lock for a delivery without waiting; false when busy.
    bool TryBatchLock();
    void EndBatch();
    void Unlock();

    Display* display;
    int screen = 0;
    int screen_width = 0, screen_height = 0;
    int No = 0;
    XhBoxList pMaskBox;
    std::vector<XhAppBox> pAppBox;
    Window m_rootWin = 0;
    int m_method;
    int m_SessionType;
    int m_bFirstTimes = 0;
    int m_KeyFlag = 0;
    XImage m_Image{};
    std::vector<XRectangle> SendAppRegion;
    int m_nAppRegionNum = 0;
    std::vector<XhDesktopClear> ScreenSampleClear;
    std::vector<XhDesktopClear> ScreenSampleMask;
    std::vector<XhDesktopClear> ScreenSampleUnmask;
    int depth = 0;
    int m_nReadySendPos = 0;
    std::vector<std::string> mClientId;
    uint8_t m_block = 0;
    int HGRIDNUM = 0, WGRIDNUM = 0;
    int m_bNoSharing = 0;
    uint32_t m_ClientMaskBits;
    uint32_t nArmBufferLen = 0;
    std::vector<XhWinBox> pViewableWinBox;
    Region pMaskRegionBak = nullptr;
    Region pClearRegionBak = nullptr;
    CXhScreenDumper* m_pScreenDumper;

    // The tile table, one for the process (one sampler lives at a time):
    // cleared by each sampler as it is made, its buffers released as it
    // ends.
    static std::vector<XhSubImage> sub_image_region;
    // The process's, with the tile table: the lock over what the thread
    // shares with the deliveries, whether a comparison waits to be
    // delivered, the annotation pace (a colour switch keeps it) and the
    // flat-tile test's result.
    static std::mutex m_mutex_t;
    static uint8_t m_bReadyData;
    static int m_bGrabEnterAnnoMode;
    static uint16_t color_counts;
    std::unique_ptr<CXhScreenGrabber> m_pGrabber;
    pthread_attr_t pid_attr{};
    pthread_t pid_t_{};
    bool m_bThreadStarted = false;
};

class CXhScreenDumper {
public:
    CXhScreenDumper(Display* display, int screen, int sessiontype, uint32_t ClientMaskBits,
                    IXhSamplerSession* pSession, const XhSamplerOptions& options = {});
    virtual ~CXhScreenDumper();
    CXhScreenDumper(const CXhScreenDumper&) = delete;
    CXhScreenDumper& operator=(const CXhScreenDumper&) = delete;

    // A new sampler with the method: tiles, thread and lists start afresh.
    void SwitchToStandardMethod() { Renew(0); }
    void SwitchTo256Color() { Renew(2); }
    void SwitchToTrueColor() { Renew(1); }
    int GetSSMethod() const { return m_pImageSample ? m_pImageSample->GetSSMethod() : 0; }
    void ResetKeyframeAll();
    int32_t GetArmBufferLength();
    void SetKeyEventFlag(int) {}
    void OnIdle(const CXhAppList* appList, Window annowin);

    int GetWholeAnnoImage(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                          int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* nLast);
    void ResetApplicationScreen();
    int GetUpdatedImageInfo(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                            int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* FirstTime);
    int GetNextUpdatedImageInfo(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                                int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* shareType);
    int GetWholeAppImage(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                         int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* nLast,
                         const CXhAppList* pAppList);
    int GetWholeScrSmpImage(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                            int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* nLast);

    ImageSample* GetImageSample() { return m_pImageSample.get(); }

private:
    void Renew(int method);

    Display* m_display;
    int m_screen;
    std::unique_ptr<ImageSample> m_pImageSample;
    int m_sessiontype;
    uint32_t m_ClientMaskBits;
    IXhSamplerSession* m_pSession;
    XhSamplerOptions m_options;
};

}  // namespace appshare
