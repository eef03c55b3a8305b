// The screen sampler's main-thread side: tiles, the application idle step
// and the deliveries.
#include "appshare/host/ScreenDumper.h"

#include "appshare/host/ScrGrabImage.h"
#include "appshare/common/AsTrace.h"
#include "base/OXTrace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>

namespace appshare {

namespace {

constexpr char kUnit[] = "ScreenDumper.cpp";
constexpr int kDeliveredBitsPerRGB = 8;
constexpr int kDeliveredRedMask = 255;
// Tile markers of the delivered image (the engine's grid arguments).
constexpr unsigned long kBetweenBatches = 2;
constexpr unsigned long kTileNumberBase = 101;
constexpr uint32_t kArmBufferHoldKiB = 128;

// Null when the region cannot be had.
Region WholeScreen(int w, int h)
{
    Region r = XCreateRegion();
    if (!r)
        return nullptr;
    XRectangle all = {0, 0, uint16_t(w), uint16_t(h)};
    XUnionRectWithRegion(&all, r, r);
    return r;
}

void ReplaceByEmpty(Region& r)
{
    if (r && !XEmptyRegion(r)) {
        Region empty = XCreateRegion();
        if (!empty)
            return;
        XDestroyRegion(r);
        r = empty;
    }
}

void DestroyRegions(std::initializer_list<Region> regions)
{
    for (Region r : regions)
        if (r)
            XDestroyRegion(r);
}

}  // namespace

std::vector<XhSubImage> ImageSample::sub_image_region;
std::mutex ImageSample::m_mutex_t;
uint8_t ImageSample::m_bReadyData = 0;
int ImageSample::m_bGrabEnterAnnoMode = 0;
uint16_t ImageSample::color_counts = 0;

bool XhIsSampledDesktopType(int sessionType)
{
    return sessionType == 8 || sessionType == 10008 || sessionType == 10016;
}

void XhCutToScreen(int& pos, int& size, int screenSize)
{
    if (pos < 0) {
        size += pos;
        pos = 0;
    } else if (pos > 0 && pos + size > screenSize) {
        size = screenSize - pos;
    }
}

bool XhArmBufferHoldsSampler(uint32_t bytes)
{
    return bytes / 1024 > kArmBufferHoldKiB;
}

int XhFlatTile(int w, int h, const uint8_t* lpdata)
{
    if (!lpdata || w <= 0 || h <= 0)
        return 0;
    const int row = XhTileRowBytes(w);
    uint32_t before = 0;
    int64_t same = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = lpdata + size_t(y) * size_t(row);
        for (int x = 0; x < w; ++x, p += 3) {
            const uint32_t v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8;
            same += v == before;
            before = v;
        }
    }
    const int threshold = int(float(double(w) * double(h) * 0.7));
    return same >= threshold ? 1 : 0;
}

ImageSample::ImageSample(Display* dis, int scr, int method, int sessiontype, uint32_t ClientMaskBits,
                         CXhScreenDumper* pDumper, const XhSamplerOptions& options)
    : display(dis), screen(scr), m_method(method), m_SessionType(sessiontype), m_ClientMaskBits(ClientMaskBits),
      m_pScreenDumper(pDumper)
{
    XTorvaSessionTrace("ClientMaskBits = %x", ClientMaskBits);
    if (dis) {
        screen_width = DisplayWidth(dis, screen);
        screen_height = DisplayHeight(dis, screen);
        m_rootWin = RootWindow(dis, screen);
        depth = DefaultDepth(dis, screen);
    }
    WGRIDNUM = (screen_width + kXhTileWidth - 1) / kXhTileWidth;
    HGRIDNUM = (screen_height + kXhTileHeight - 1) / kXhTileHeight;
    // Every tile starts empty; the desktop grid is laid over the first
    // ones, the table grown for a grid larger than it (a large screen).
    const size_t grid = XhIsSampledDesktopType(sessiontype) ? size_t(WGRIDNUM) * size_t(HGRIDNUM) : 0;
    sub_image_region.assign(std::max(kXhTileTableSize, grid), XhSubImage());
    if (grid) {
        for (int r = 0; r < HGRIDNUM; ++r)
            for (int c = 0; c < WGRIDNUM; ++c) {
                const int w = c == WGRIDNUM - 1 ? screen_width - kXhTileWidth * (WGRIDNUM - 1) : kXhTileWidth;
                const int h = r == HGRIDNUM - 1 ? screen_height - kXhTileHeight * (HGRIDNUM - 1) : kXhTileHeight;
                LayTile(sub_image_region[size_t(r) * size_t(WGRIDNUM) + size_t(c)], c * kXhTileWidth, r * kXhTileHeight, w, h);
            }
    }
    m_pGrabber = std::make_unique<CXhScreenGrabber>(*this, dis ? DisplayString(dis) : "", options.cycleMs);
    if (options.startThread && dis)
        StartSamplingThread();
}

void ImageSample::StartSamplingThread()
{
    if (pthread_attr_init(&pid_attr) != 0)
        return;
    size_t stack = 0;
    pthread_attr_getstacksize(&pid_attr, &stack);
    XTorvaSessionTrace(" the default pthread stack size is %x", unsigned(stack));
    pthread_attr_setstacksize(&pid_attr, kXhSamplerStackSize);
    // Linux threads contend with every thread of the system: the process
    // scope is asked for and refused there, and the thread runs as Linux
    // runs all of them.
    pthread_attr_setscope(&pid_attr, PTHREAD_SCOPE_PROCESS);
    m_bThreadStarted = pthread_create(&pid_t_, &pid_attr, &ImageSample::Window_Dump, this) == 0;
    if (!m_bThreadStarted)
        XTorvaSessionTrace("ImageSample - the sampling thread was not created; nothing is sampled");
    pthread_attr_destroy(&pid_attr);
}

void* ImageSample::Window_Dump(void* lpSample)
{
    static_cast<ImageSample*>(lpSample)->m_pGrabber->Run();
    return nullptr;
}

ImageSample::~ImageSample()
{
    m_pGrabber->RequestStop();
    if (m_bThreadStarted)
        pthread_join(pid_t_, nullptr);
    if (m_block)
        Unlock();
    EmptyTiles(0);
    if (pClearRegionBak)
        XDestroyRegion(pClearRegionBak);
    if (pMaskRegionBak)
        XDestroyRegion(pMaskRegionBak);
    m_pGrabber.reset();
}

void ImageSample::LayTile(XhSubImage& tile, int x, int y, int w, int h)
{
    tile.x = x;
    tile.y = y;
    tile.width = w;
    tile.height = h;
    tile.length = h * XhTileRowBytes(w);
    // Filled with 1: the first comparison finds every row changed unless
    // its pixels are all (1, 1, 1).
    tile.lpdata.assign(size_t(std::max(tile.length, 0)), 1);
    tile.sendflag = 0;
}

void ImageSample::EmptyTiles(size_t from)
{
    for (size_t i = from; i < sub_image_region.size(); ++i) {
        XhSubImage& t = sub_image_region[i];
        t.x = t.y = t.width = t.height = t.length = 0;
        t.lpdata.clear();
        t.lpdata.shrink_to_fit();
        t.sendflag = 0;
    }
}

bool ImageSample::TryBatchLock()
{
    if (m_block)
        return true;
    if (!m_mutex_t.try_lock())
        return false;
    m_block = 1;
    return true;
}

void ImageSample::Unlock()
{
    m_block = 0;
    m_mutex_t.unlock();
}

void ImageSample::EndBatch()
{
    m_nReadySendPos = 0;
    m_bReadyData = 0;
    if (m_pScreenDumper)
        m_pScreenDumper->SetKeyEventFlag(m_KeyFlag);
    Unlock();
    m_Image.red_mask = kBetweenBatches;
}

int ImageSample::HandleOneRGBData(int w, int h, const uint8_t* lpdata)
{
    color_counts = uint16_t(XhFlatTile(w, h, lpdata));
    return color_counts;
}

bool ImageSample::DeliverNextTile(int count, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX, int* nDestY,
                                  XImage** pImage)
{
    for (int p = m_nReadySendPos; p < count; ++p) {
        XhSubImage& t = sub_image_region[size_t(p)];
        if (t.sendflag != 1)
            continue;
        pXhPixInfo->id = uint32_t(p);
        pXhPixInfo->width = uint16_t(t.width);
        pXhPixInfo->height = uint16_t(t.height);
        pXhPixInfo->bytesPerLine = XhTileRowBytes(t.width);
        *nDestX = t.x;
        *nDestY = t.y;
        pXhPixInfo->depth = HandleOneRGBData(t.width, t.height, t.lpdata.data()) ? 8 : 24;
        // The tile's own buffer, no copy; the batch holds the lock meanwhile.
        m_Image.data = reinterpret_cast<char*>(t.lpdata.data());
        *pImage = &m_Image;
        t.sendflag = 0;
        m_Image.green_mask = unsigned(p) + kTileNumberBase;
        m_nReadySendPos = p + 1;
        return true;
    }
    return false;
}

int ImageSample::GetUpdatedImageInfo(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                                     int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* FirstTime)
{
    if (!TryBatchLock())
        return 0;
    if (!m_bReadyData) {
        Unlock();
        return 0;
    }
    *nBitPerRGB = kDeliveredBitsPerRGB;
    *nRedMask = kDeliveredRedMask;
    *nWidth = screen_width;
    *nHeight = screen_height;
    pXhPixInfo->depth = 24;
    pXhPixInfo->bitsPerPixel = 24;
    if (m_Image.red_mask == kBetweenBatches)
        m_Image.red_mask = 0;
    if (DeliverNextTile(std::min(WGRIDNUM * HGRIDNUM, int(sub_image_region.size())), pXhPixInfo, nDestX, nDestY, pImage)) {
        *FirstTime = 1;
        return 1;
    }
    EndBatch();
    return 0;
}

int ImageSample::GetNextUpdatedImageInfo(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo,
                                         int* nDestX, int* nDestY, int* nWidth, int* nHeight, XImage** pImage,
                                         int* shareType)
{
    if (m_bNoSharing > 2)
        return 0;
    if (pAppBox.empty() && !m_bFirstTimes)
        ResetKeyframeAll();
    if (!pAppBox.empty() && !m_bFirstTimes) {
        m_nReadySendPos = 0;
        if (!TryBatchLock())
            return 0;
        SendAppImageData(screen_width, screen_height);
        Unlock();
    }
    *nBitPerRGB = kDeliveredBitsPerRGB;
    *nRedMask = kDeliveredRedMask;
    *nWidth = screen_width;
    *nHeight = screen_height;
    pXhPixInfo->depth = 24;
    pXhPixInfo->bitsPerPixel = 24;
    for (std::vector<XhDesktopClear>* list : {&ScreenSampleClear, &ScreenSampleMask}) {
        if (list->empty())
            continue;
        const XhDesktopClear c = list->front();
        list->erase(list->begin());
        *nDestX = c.x;
        *nDestY = c.y;
        pXhPixInfo->width = uint16_t(c.width);
        pXhPixInfo->height = uint16_t(c.height);
        *shareType = list == &ScreenSampleClear ? 1 : 2;
        m_bFirstTimes = 1;
        return 2;
    }
    if (!TryBatchLock())
        return 0;
    if (!m_bReadyData) {
        Unlock();
        return 0;
    }
    m_bFirstTimes = 1;
    if (m_Image.red_mask == kBetweenBatches)
        m_Image.red_mask = 0;
    if (DeliverNextTile(std::min(m_nAppRegionNum, int(sub_image_region.size())), pXhPixInfo, nDestX, nDestY, pImage)) {
        *shareType = 0;
        return 2;
    }
    m_bFirstTimes = 0;
    EndBatch();
    return 0;
}

int ImageSample::GetWholeScrSmpImage(int*, int*, tagXRelayPixmapInfo*, int*, int*, int*, int*, XImage**, int*)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex_t, std::defer_lock);
        if (!m_block)
            lock.lock();
        const size_t grid = std::min(size_t(WGRIDNUM) * size_t(HGRIDNUM), sub_image_region.size());
        for (size_t i = 0; i < grid; ++i)
            if (!sub_image_region[i].lpdata.empty())
                sub_image_region[i].sendflag = 1;
    }
    m_nReadySendPos = 0;
    m_bFirstTimes = 0;
    return 1;
}

int ImageSample::GetWholeAppImage(int*, int*, tagXRelayPixmapInfo*, int*, int*, int*, int*, XImage**, int*,
                                  const CXhAppList*)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex_t, std::defer_lock);
        if (!m_block)
            lock.lock();
        EmptyTiles(0);
    }
    m_bFirstTimes = 0;
    ReplaceByEmpty(pMaskRegionBak);
    ReplaceByEmpty(pClearRegionBak);
    m_nReadySendPos = 0;
    return 1;
}

void ImageSample::ResetApplicationScreen()
{
    ReplaceByEmpty(pMaskRegionBak);
    ReplaceByEmpty(pClearRegionBak);
}

int ImageSample::GetWholeAnnoImage(int*, int*, tagXRelayPixmapInfo*, int*, int*, int*, int*, XImage**, int*)
{
    std::unique_lock<std::mutex> lock(m_mutex_t, std::defer_lock);
    if (!m_block)
        lock.lock();
    m_bGrabEnterAnnoMode = m_bGrabEnterAnnoMode ? 0 : 1;
    XTorvaSessionTrace("GetWholeAnnoImage %d", m_bGrabEnterAnnoMode);
    return 0;
}

void ImageSample::SetKeyEventFlag(int flag)
{
    m_KeyFlag = flag;
}

int ImageSample::GetKeyEventFlag()
{
    return m_KeyFlag;
}

void ImageSample::GetArmBufferLength(uint32_t* length)
{
    // The sampling thread's read: the idle step writes it under the lock.
    const std::lock_guard<std::mutex> lock(m_mutex_t);
    if (length)
        *length = nArmBufferLen;
}

void ImageSample::ResetKeyframeAll()
{
    if (m_pScreenDumper)
        m_pScreenDumper->ResetKeyframeAll();
}

void ImageSample::ClientKey(Window window, uint32_t maskBits, char key[5])
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", unsigned(uint32_t(window) & maskBits));
    std::memcpy(key, text, 4);
    key[4] = 0;
}

bool ImageSample::IsViewWindow(Window window)
{
    XWindowAttributes attrs;
    return window && XGetWindowAttributes(display, window, &attrs) && attrs.c_class == InputOutput &&
           attrs.map_state == IsViewable;
}

void ImageSample::ForViewableChildren(Window window, Window annowin,
                                      const std::function<void(Window, int, int, const XWindowAttributes&)>& fn)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        const Window child = children[i];
        if (!child || (annowin && child == annowin) || !IsViewWindow(child))
            continue;
        int absx = 0, absy = 0;
        Window dummy = 0;
        XWindowAttributes attrs;
        // A child that vanished under the scan is left out.
        if (!XTranslateCoordinates(display, child, m_rootWin, 0, 0, &absx, &absy, &dummy) ||
            !XGetWindowAttributes(display, child, &attrs))
            continue;
        fn(child, absx, absy, attrs);
    }
    if (children)
        XFree(children);
}

void ImageSample::ReadAllViewableWindow(Window window, Window annowin)
{
    ForViewableChildren(window, annowin, [this](Window child, int absx, int absy, const XWindowAttributes& attrs) {
        int width = attrs.width, height = attrs.height;
        XhCutToScreen(absx, width, screen_width);
        XhCutToScreen(absy, height, screen_height);
        if (width <= 0 || height <= 0)
            return;
        XhWinBox box;
        box.window = child;
        box.x1 = absx;
        box.y1 = absy;
        box.x2 = absx + width;
        box.y2 = absy + height;
        box.no = No++;
        pViewableWinBox.push_back(box);
    });
}

void ImageSample::AddChildClientId(const char* ID)
{
    const std::string key(ID, strnlen(ID, 4));
    if (std::find(mClientId.begin(), mClientId.end(), key) == mClientId.end())
        mClientId.push_back(key);
}

void ImageSample::FindSharingWindowChildId(Window sharingWindow)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, sharingWindow, &root, &parent, &children, &count))
        return;
    char own[5];
    ClientKey(sharingWindow, m_ClientMaskBits, own);
    for (unsigned int i = 0; i < count; ++i) {
        char key[5];
        ClientKey(children[i], m_ClientMaskBits, key);
        if (std::strcmp(key, own) != 0)
            AddChildClientId(key);
        else
            FindSharingWindowChildId(children[i]);
    }
    if (children)
        XFree(children);
}

bool ImageSample::IsSameChildId(const XhWinBox& winBox) const
{
    char key[5];
    ClientKey(winBox.window, m_ClientMaskBits, key);
    return std::find(mClientId.begin(), mClientId.end(), std::string(key)) != mClientId.end();
}

void ImageSample::UpdateWindowShareStatus(const CXhAppList* pAppList, XhWinBox& winBox)
{
    for (int i = 0; pAppList && i < pAppList->GetCount(); ++i) {
        const tagXhAppListStruct& app = (*pAppList)[i];
        if (app.share && app.winApp == winBox.window && IsViewWindow(app.winApp)) {
            winBox.shared = true;
            return;
        }
    }
    if (IsSameChildId(winBox))
        winBox.shared = true;
}

void ImageSample::ReadMaskWindow(Window window, Window annowin)
{
    // The scan of ReadAllViewableWindow, cut at the screen's edges; a box
    // of no size stays.
    ForViewableChildren(window, annowin, [this](Window child, int absx, int absy, const XWindowAttributes& attrs) {
        int width = attrs.width, height = attrs.height;
        XhCutToScreen(absx, width, screen_width);
        XhCutToScreen(absy, height, screen_height);
        XhBox box;
        box.window = child;
        box.x1 = absx;
        box.y1 = absy;
        box.x2 = absx + width;
        box.y2 = absy + height;
        box.no = No++;
        pMaskBox.push_back(box);
    });
}

bool ImageSample::AddSharingWindowBox(const XhBox& MaskBox, XhBoxList& SharingBox)
{
    if (mClientId.empty())
        return false;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", unsigned(uint32_t(MaskBox.window)));
    const std::string key(text, 4);
    if (std::find(mClientId.begin(), mClientId.end(), key) == mClientId.end())
        return false;
    SharingBox.push_back(MaskBox);
    return true;
}

void ImageSample::ReadSharingWindowBox(Window window, XhBoxList& SharingBox)
{
    XhBoxList kept;
    XhBoxList own;
    for (const XhBox& b : pMaskBox) {
        if (b.window == window)
            own.push_back(b);
        else if (!AddSharingWindowBox(b, SharingBox))
            kept.push_back(b);
    }
    SharingBox.insert(SharingBox.end(), own.begin(), own.end());
    pMaskBox.swap(kept);
}

void ImageSample::AddSendImageRegion(int x1, int y1, int x2, int y2)
{
    for (const XhAppBox& b : pAppBox)
        if (b.x1 == x1 && b.y1 == y1 && b.x2 == x2 && b.y2 == y2)
            return;
    pAppBox.push_back({x1, y1, x2, y2});
}

void ImageSample::AddMaskScreenSample(int x1, int y1, int x2, int y2)
{
    const XhDesktopClear c{x1, y1, x2 - x1, y2 - y1};
    if (std::find(ScreenSampleMask.begin(), ScreenSampleMask.end(), c) == ScreenSampleMask.end())
        ScreenSampleMask.push_back(c);
}

void ImageSample::AddUnmaskScreenSample(int x1, int y1, int x2, int y2)
{
    const XhDesktopClear c{x1, y1, x2 - x1, y2 - y1};
    if (std::find(ScreenSampleUnmask.begin(), ScreenSampleUnmask.end(), c) == ScreenSampleUnmask.end())
        ScreenSampleUnmask.push_back(c);
}

void ImageSample::OnIdle(const CXhAppList* pAppList, Window annowin, int KeyFlag)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex_t, std::defer_lock);
        if (!m_block)
            lock.lock();
        nArmBufferLen = m_pScreenDumper ? uint32_t(std::max(m_pScreenDumper->GetArmBufferLength(), 0)) : 0;
        m_KeyFlag = KeyFlag;
    }
    if (XhIsSampledDesktopType(m_SessionType) || m_bFirstTimes || !display)
        return;
    m_nAppRegionNum = 0;
    const int entries = pAppList ? pAppList->GetCount() : 0;
    int absent = 0;
    for (int i = 0; i < entries; ++i) {
        const tagXhAppListStruct& app = (*pAppList)[i];
        if (!app.share || !IsViewWindow(app.winApp))
            ++absent;
        else
            m_bNoSharing = 0;
    }
    if (absent == entries) {
        // No shared application on screen: the whole desktop is cleared
        // twice at most, then the sampler keeps quiet.
        if (++m_bNoSharing > 2)
            return;
        {
            std::unique_lock<std::mutex> lock(m_mutex_t, std::defer_lock);
            if (!m_block)
                lock.lock();
            EmptyTiles(0);
        }
        if (!ScreenSampleClear.empty())
            return;
        ScreenSampleClear.push_back({0, 0, screen_width, screen_height});
        if (pClearRegionBak) {
            Region whole = WholeScreen(screen_width, screen_height);
            if (!whole)
                return;
            if (!XEqualRegion(whole, pClearRegionBak)) {
                XDestroyRegion(pClearRegionBak);
                pClearRegionBak = whole;
            } else {
                XDestroyRegion(whole);
            }
        }
        ReplaceByEmpty(pMaskRegionBak);
        return;
    }
    m_bNoSharing = 0;
    No = 0;
    pViewableWinBox.clear();
    ReadAllViewableWindow(m_rootWin, annowin);
    for (int i = 0; i < entries; ++i) {
        const tagXhAppListStruct& app = (*pAppList)[i];
        if (app.share && IsViewWindow(app.winApp))
            FindSharingWindowChildId(app.winApp);
    }
    for (XhWinBox& b : pViewableWinBox)
        UpdateWindowShareStatus(pAppList, b);
    mClientId.clear();

    // A region that cannot be had ends the step; the lists stay as they are.
    Region M = XCreateRegion(), U = XCreateRegion(), S = XCreateRegion();
    if (!M || !U || !S) {
        DestroyRegions({M, U, S});
        return;
    }
    for (const XhWinBox& b : pViewableWinBox) {
        XRectangle r = {int16_t(b.x1), int16_t(b.y1), uint16_t(b.x2 - b.x1), uint16_t(b.y2 - b.y1)};
        Region rr = XCreateRegion();
        const bool covers = !b.shared && !XEmptyRegion(U);
        Region t = rr && covers ? XCreateRegion() : nullptr;
        if (!rr || (covers && !t)) {
            DestroyRegions({rr, M, U, S});
            return;
        }
        XUnionRectWithRegion(&r, rr, rr);
        if (b.shared) {
            XUnionRegion(U, rr, U);
            if (!XEmptyRegion(M))
                XSubtractRegion(M, rr, M);
            XUnionRegion(S, rr, S);
        } else if (covers) {
            XIntersectRegion(rr, U, t);
            XSubtractRegion(U, t, U);
            XUnionRegion(M, t, M);
            XDestroyRegion(t);
        }
        XDestroyRegion(rr);
    }
    Region C = WholeScreen(screen_width, screen_height);
    if (!pClearRegionBak)
        pClearRegionBak = XCreateRegion();
    if (!pMaskRegionBak)
        pMaskRegionBak = XCreateRegion();
    if (!C || !pClearRegionBak || !pMaskRegionBak) {
        DestroyRegions({C, M, U, S});
        return;
    }
    if (!XEmptyRegion(S))
        XSubtractRegion(C, S, C);
    if (!XEqualRegion(C, pClearRegionBak))
        for (const XRectangle& r : XhRegionRects(C))
            ScreenSampleClear.push_back({r.x, r.y, r.width, r.height});
    XDestroyRegion(pClearRegionBak);
    pClearRegionBak = C;

    ScreenSampleMask.clear();
    if (!XEqualRegion(M, pMaskRegionBak))
        for (const XRectangle& r : XhRegionRects(M))
            AddMaskScreenSample(r.x, r.y, r.x + r.width, r.y + r.height);
    XDestroyRegion(pMaskRegionBak);
    pMaskRegionBak = M;

    for (const XRectangle& r : XhRegionRects(U))
        AddSendImageRegion(r.x, r.y, r.x + r.width, r.y + r.height);
    XDestroyRegion(U);
    XDestroyRegion(S);
    pViewableWinBox.clear();
}

void ImageSample::SendAppImageData(int, int)
{
    std::vector<XRectangle> layout;
    for (const XhAppBox& box : pAppBox) {
        const int x1 = std::max(box.x1, 0), y1 = std::max(box.y1, 0);
        const int x2 = std::min(box.x2, screen_width), y2 = std::min(box.y2, screen_height);
        const int w = x2 - x1, h = y2 - y1;
        // A box wholly off the screen lays nothing.
        if (w < 1 || h < 1)
            continue;
        const int cols = w / kXhTileWidth, rows = h / kXhTileHeight;
        if (cols >= 1 && rows >= 1) {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    const int tw = c == cols - 1 ? w - kXhTileWidth * (cols - 1) : kXhTileWidth;
                    const int th = r == rows - 1 ? h - kXhTileHeight * (rows - 1) : kXhTileHeight;
                    layout.push_back({int16_t(x1 + kXhTileWidth * c), int16_t(y1 + kXhTileHeight * r),
                                      uint16_t(tw), uint16_t(th)});
                }
        } else {
            layout.push_back({int16_t(x1), int16_t(y1), uint16_t(w), uint16_t(h)});
        }
    }
    pAppBox.clear();
    SendAppRegion = layout;
    const int n = int(layout.size());
    m_nAppRegionNum = n;
    bool changed = n == 0 || size_t(n) > sub_image_region.size();
    for (int i = 0; !changed && i < n; ++i) {
        const XhSubImage& t = sub_image_region[size_t(i)];
        changed = t.x != layout[size_t(i)].x || t.y != layout[size_t(i)].y || t.width != layout[size_t(i)].width ||
                  t.height != layout[size_t(i)].height;
    }
    if (changed) {
        if (sub_image_region.size() < size_t(n) + 1)
            sub_image_region.resize(size_t(n) + 1);
        for (int i = 0; i < n; ++i)
            LayTile(sub_image_region[size_t(i)], layout[size_t(i)].x, layout[size_t(i)].y, layout[size_t(i)].width,
                    layout[size_t(i)].height);
        sub_image_region[size_t(n)].sendflag = 0;
        ResetKeyframeAll();
    }
    EmptyTiles(size_t(n));
}

CXhScreenDumper::CXhScreenDumper(Display* display, int screen, int sessiontype, uint32_t ClientMaskBits,
                                 IXhSamplerSession* pSession, const XhSamplerOptions& options)
    : m_display(display), m_screen(screen), m_sessiontype(sessiontype), m_ClientMaskBits(ClientMaskBits),
      m_pSession(pSession), m_options(options)
{
    XTorvaSessionTrace("CXhScreenDumper::CXhScreenDumper Begin");
    if (!display)
        OXAssert("display", kUnit, __LINE__);
    m_pImageSample =
        std::make_unique<ImageSample>(display, screen, 1, sessiontype, ClientMaskBits, this, m_options);
    if (!m_pImageSample)
        OXAssert("m_pImageSample", kUnit, __LINE__);
    XTorvaSessionTrace("CXhScreenDumper::CXhScreenDumper End");
}

CXhScreenDumper::~CXhScreenDumper()
{
    m_pImageSample.reset();
    XTorvaSessionTrace("CXhScreenDumper::~CXhScreenDumper");
}

void CXhScreenDumper::Renew(int method)
{
    m_pImageSample.reset();
    m_pImageSample =
        std::make_unique<ImageSample>(m_display, m_screen, method, m_sessiontype, m_ClientMaskBits, this, m_options);
}

void CXhScreenDumper::ResetKeyframeAll()
{
    if (m_pSession)
        m_pSession->ResetKeyframeAll();
}

int32_t CXhScreenDumper::GetArmBufferLength()
{
    return m_pSession ? m_pSession->GetArmBufferLength() : 0;
}

void CXhScreenDumper::OnIdle(const CXhAppList* appList, Window annowin)
{
    if (m_pImageSample)
        m_pImageSample->OnIdle(appList, annowin, 0);
}

int CXhScreenDumper::GetWholeAnnoImage(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                                       int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* nLast)
{
    return m_pImageSample ? m_pImageSample->GetWholeAnnoImage(nBitPerRGB, nRedMask, pXhPixInfo, nDestX, nDestY, nWidth,
                                                              nHeight, pImage, nLast)
                          : 0;
}

void CXhScreenDumper::ResetApplicationScreen()
{
    if (m_pImageSample)
        m_pImageSample->ResetApplicationScreen();
}

int CXhScreenDumper::GetUpdatedImageInfo(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo,
                                         int* nDestX, int* nDestY, int* nWidth, int* nHeight, XImage** pImage,
                                         int* FirstTime)
{
    return m_pImageSample ? m_pImageSample->GetUpdatedImageInfo(nBitPerRGB, nRedMask, pXhPixInfo, nDestX, nDestY,
                                                                 nWidth, nHeight, pImage, FirstTime)
                          : 0;
}

int CXhScreenDumper::GetNextUpdatedImageInfo(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo,
                                             int* nDestX, int* nDestY, int* nWidth, int* nHeight, XImage** pImage,
                                             int* shareType)
{
    return m_pImageSample ? m_pImageSample->GetNextUpdatedImageInfo(nBitPerRGB, nRedMask, pXhPixInfo, nDestX,
                                                                     nDestY, nWidth, nHeight, pImage, shareType)
                          : 0;
}

int CXhScreenDumper::GetWholeAppImage(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                                      int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* nLast,
                                      const CXhAppList* pAppList)
{
    return m_pImageSample ? m_pImageSample->GetWholeAppImage(nBitPerRGB, nRedMask, pXhPixInfo, nDestX, nDestY, nWidth,
                                                             nHeight, pImage, nLast, pAppList)
                          : 0;
}

int CXhScreenDumper::GetWholeScrSmpImage(int* nBitPerRGB, int* nRedMask, tagXRelayPixmapInfo* pXhPixInfo, int* nDestX,
                                         int* nDestY, int* nWidth, int* nHeight, XImage** pImage, int* nLast)
{
    return m_pImageSample ? m_pImageSample->GetWholeScrSmpImage(nBitPerRGB, nRedMask, pXhPixInfo, nDestX, nDestY,
                                                                nWidth, nHeight, pImage, nLast)
                          : 0;
}

}  // namespace appshare
