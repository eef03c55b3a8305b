// The sampling thread's side of the screen sampler: its own display
// connection, the window scan and the decision what to grab (everything,
// the areas where windows came, went or moved, or the windows that changed
// lately), the grab into a full-screen picture (from the root on a screen
// of one depth other than 24, else window by window with each window's
// colours), the tile comparison, and the pace of its cycles.
#pragma once

#include "appshare/host/ScreenDumper.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <new>
#include <vector>

namespace appshare {

// A 24-bit grab box: the window it is read from, where the window's visible
// part lies on the screen (absx, absy) and inside the window (x, y).
struct XhAbsBox {
    Window window = 0;
    int absx = 0, absy = 0;
    int x = 0, y = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int no = 0;
};
typedef std::vector<XhAbsBox> XhAbsBoxList;

// Appends the entry to a list of the grab state; when memory runs out the
// entry is dropped (false) and the list stays as it was.
template <class List>
bool XhAppendBox(List& list, const typename List::value_type& entry) noexcept
{
    try {
        list.push_back(entry);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A window of depth 24, 32 or 0 found by the multi-visual scan.
struct XhImageRegion {
    Window parent = 0;
    Window window = 0;
    int x = 0, y = 0;
    int absx = 0, absy = 0;
    int depth = 0;
    int width = 0, height = 0;
    int parentx1 = 0, parenty1 = 0, parentx2 = 0, parenty2 = 0;
    int no = 0;
};

// The regions of a scan's list from first up to (not including) last.
struct XhImageRegionRange {
    const XhImageRegion* first = nullptr;
    const XhImageRegion* last = nullptr;
};

// A grabbed 24-bit image waiting for its conversion.
struct XhMyImage {
    int x = 0, y = 0, width = 0, height = 0;
    int scrwidth = 0;
    Window win = 0;
    XImage* image = nullptr;
};

// The multi-visual grab's records under the names its lists go by.
typedef XhImageRegion ImageRegion;
typedef XhAbsBox AbsBox;
typedef XhMyImage MyImage;

// One overlay visual record of SERVER_OVERLAY_VISUALS.
struct XhOverlayVisual {
    uint32_t visualID = 0;
    uint32_t transparentType = 0;
    uint32_t value = 0;
    uint32_t layer = 0;
};
typedef XhOverlayVisual OverlayVisualPropertyRec;

// The rectangles of an X region, in the region's own order.
std::vector<XRectangle> XhRegionRects(Region region);
// The union of a list's boxes as an X region (empty boxes add nothing); the
// caller destroys it.
Region XhBoxListRegion(const XhBoxList& list);

// The conversion of one grabbed pixel into red, green and blue by the
// grab's depth, byte order, bit order and red mask (the sampler's tables).
// False for a depth it does not convert.
bool XhConvertPixel(const uint8_t* b, int depth, unsigned long redMask, int byteOrder, int bitOrder, uint8_t rgb[3]);

// Cuts a box into 400 x 20 strips (from 400 wide and 20 high), else into
// quarters (from 32000 pixels), else keeps it whole; pieces in order.
std::vector<XhBox> XhSplitGrabBox(const XhBox& box);

// The sampling thread. Its members live by concern in: ScrGrabImage.cpp (the
// thread, its pace, the window scan, the single-visual grab and the tile
// comparison) and ScrMultiVisual.cpp (the grab window by window of a screen
// of several visuals).
class CXhScreenGrabber {
public:
    // What a cycle did.
    enum CycleKind {
        kCycleWaitDelivery,  // the last comparison is not delivered yet
        kCycleWaitSendBuffer,  // the conference still holds too much
        kCycleSkipped,  // the idle back-off skipped the grab
        kCycleGrabbed,  // grabbed and compared
        kCycleFailed,  // a read failed; nothing compared
    };
    struct CycleResult {
        CycleKind kind = kCycleWaitDelivery;
        // Everything was looked at (not only the windows that changed).
        bool whole = false;
        int sleepMs = 0;
    };

    CXhScreenGrabber(ImageSample& sample, std::string displayName, int cycleMs);
    ~CXhScreenGrabber();
    CXhScreenGrabber(const CXhScreenGrabber&) = delete;
    CXhScreenGrabber& operator=(const CXhScreenGrabber&) = delete;

    // The thread's body: WindowInit, then cycles until RequestStop.
    void Run();
    void RequestStop();
    // Opens the thread's own connection and reads the screen; false (traced)
    // when the display cannot be opened.
    bool WindowInit();
    // One cycle without its closing pause.
    CycleResult Cycle();
    // The whole screen grabbed and compared now, the pace left aside (the
    // benchmark's cycle); false when a read failed.
    bool GrabWholeScreen();

    // Grab state, for the tests.
    bool IsMultiVisual() const { return item_num == 1; }
    int GetRootDepth() const { return depth; }
    const std::vector<uint8_t>& GetData() const { return data; }
    const XhBoxList& GetWindowList() const { return m_pOldRegion; }
    const XhBoxList& GetChangeRegion() const { return m_pChangeRegion; }
    const XhAbsBoxList& GetBox24() const { return pBox24; }
    const XhBoxList& GetBox8() const { return pBox8; }
    const XhBoxList& GetOpenGl8Region() const { return m_OpenGl8Region; }
    uint32_t GetOverlayVisualID() const { return OverlayVisualID; }
    uint32_t GetOverlayPixel() const { return OverlayPixel; }
    bool IsOpen() const { return display != nullptr; }
    const std::string& GetError() const { return m_error; }

    // Box lists.
    static void AddBoxRegion(Window window, int x1, int y1, int x2, int y2, XhBoxList& list);
    static void AddBoxChangedRegion(Window window, int x1, int y1, int x2, int y2, XhBoxList& list);
    void AddBoxChangedWidthRegion(Window window, int x1, int y1, int x2, int y2, XhBoxList& list) const;
    void AddBoxChangedHeightRegion(Window window, int x1, int y1, int x2, int y2, XhBoxList& list) const;
    static void AddSingleBoxRegion(Window window, int x1, int y1, int x2, int y2, XhBoxList& list);
    static void AddBox24Region(Window window, int x, int y, int absx, int absy, int x1, int y1, int x2, int y2,
                               XhAbsBoxList& list);
    static void AddAbsBoxRegion(Window window, int x, int y, int absx, int absy, int x1, int y1, int x2, int y2,
                                XhAbsBoxList& list);
    // Every box of lp into the window list of this scan (m_pNewRegion).
    static void CleanBoxRegion(const XhBoxList& lp);
    // Release a list's boxes (the storage too).
    static void DeleteBoxRegion(XhBoxList& list);
    static void DeleteAbsBoxRegion(XhAbsBoxList& list);
    // Each list function drops a box that cannot be had. A grabbed image
    // waiting for its conversion: the image is the entry's; when the entry
    // cannot be had the image is released.
    static void AddImage(int x, int y, int width, int height, int scrwidth, XImage* image, Window win);
    static size_t GetImageCount() { return m_pImage.size(); }

private:
    // Step 6 of a cycle: the grab by the screen's visuals and the tile
    // comparison; false when a read failed.
    bool Grab();
    // Sleeps; false when a stop was asked for.
    bool Pause(int ms);
    void ReadBoxRegionFromWindow(Window window, int p_x1, int p_y1, int p_x2, int p_y2);
    bool CompareBoxRegion();
    void RangePopupRegion();
    void ReadSingleGrabRegion();
    void Window_SingleVisual_Dump();
    void Grab_SingleVisual_Image(int x, int y, int w, int h);
    // False when a read failed and the cycle ends without comparison.
    bool Window_MultiVisual_Dump();
    void Read24DepthImageFromWindow(Window window, int p_x1, int p_y1, int p_x2, int p_y2);
    int Organizing24DepthRegion(std::vector<XhImageRegion>& list);
    void CalImage24DepthDataRegion(const std::vector<XhImageRegion>& lp);
    // lp: the regions found after this one (they lie above it).
    void CalImage24DataRegion(Window window, int x, int y, int absx, int absy, int width, int height, int no,
                              XhImageRegionRange lp);
    int CalSubRegion8(Window window, int x1, int y1, int x2, int y2, int d_x1, int d_y1, int d_x2, int d_y2,
                      int image24no, int image8no);
    void SubStract24ImageRegion(Window window, int x, int y, int x1, int y1, int x2, int y2);
    void SubStract8OpenGlRegion();
    void SubStract8ImageRegion(Window window);
    void SubstractChangedBoxRegion();
    // The conversions write into srcdata, a screen picture of abswidth
    // pixels a row (3 bytes each) and the screen's height.
    int GetOpenGl8Image(uint8_t* srcdata);
    void CalImage8Data(uint8_t* srcdata, int absx, int absy, int width, int height, int abswidth, XImage* image);
    void CalImage24Data(uint8_t* srcdata, int absx, int absy, int width, int height, int abswidth, XImage* image,
                        Window win);
    void ReleaseStaticSource(int flag);
    // The screen's partition into 24-bit, 8-bit and 8-bit OpenGL boxes goes:
    // the next grab partitions the screen anew.
    void ForgetPartition();
    void CompareImageData();
    void UnionRegion(XhBoxList& list);
    // The change list's windows as one region (null when empty).
    Region ChangeUnion() const;
    void CloseAll();
    void ReadOverlayVisuals();
    void ReadRootColors(Colormap cmap);
    // Whether the box touches any box of the list.
    static bool Touches(const XhBox& box, Region region);
    // Screen position and visible size of a window, cut at the screen's
    // edges as the scans do; false when it cannot be read.
    bool VisibleBox(Window window, int& absx, int& absy, int& width, int& height, XWindowAttributes* pAttrs);

    ImageSample& m_sample;
    std::string m_displayName;
    int m_cycleMs;
    std::atomic<bool> m_stop{false};
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseCv;
    std::string m_error;

    // The send-buffer wait under way (the cycle returns while it lasts).
    bool m_bWaitingForSendBuffer = false;
    uint32_t m_nPendingAtStart = 0;

    // The grab state: the process's, as one sampler lives at a time. Its
    // connection, picture and lists go as a sampler ends (CloseAll); the
    // first-comparison flag, the pace, the colours and the overlay visual
    // go on into the next sampler.
    static inline Display* display = nullptr;
    static inline int screen = 0;
    static inline Window root_window = 0;
    static inline int depth = 0;
    static inline int item_num = 0;
    static inline int screen_width = 0, screen_height = 0;
    static inline std::vector<uint8_t> data;
    static inline XColor colors[256] = {};
    static inline XColor true_colors[256] = {};
    static inline int m_nTrueColors = 0;
    static inline uint8_t m_bInit = 0;
    static inline XhBoxList m_pNewRegion, m_pOldRegion, m_pTmpRegion, m_pPopupRegion, m_pChangeRegion,
        m_pSingleGrabRegion;
    static inline int m_bGrabWholeScreenImage = 1;
    static inline int m_bWait = 0;
    static inline int m_nChangeTime = 0;
    static inline int16_t m_bRefresh = 1;
    static inline int m_ntime = 0;
    // Start and end of the send-buffer wait.
    static inline std::chrono::steady_clock::time_point tv1, tv2;
    static inline int bGrabAnnoMode = 0;
    static inline unsigned transfer_data_speed = 0;
    static inline uint32_t OverlayVisualID = 0;
    static inline uint32_t OverlayPixel = 0;
    static inline int No = 0;

    // The multi-visual grab's lists: the grab partition (pBox24, pBox8,
    // m_OpenGl8Region) lasts from cycle to cycle, the rest one cycle.
    static inline std::vector<XhImageRegion> pImage;
    static inline XhBoxList pBox, pBox8, m_OpenGlRegion, m_OpenGl8Region, pChangedBox8, pChangedOpenGl8Region;
    static inline XhAbsBoxList pBox24, pChangedBox24;
    static inline std::vector<XhMyImage> m_pImage;
    static inline Colormap m_rootColormap = 0;
    static inline Window m_TrueColorWindow = 0;
    static inline XWindowAttributes TrueColorWindowInfo{};
};

}  // namespace appshare
