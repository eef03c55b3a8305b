// The converter's frame buffer: the rows of the views' latest frames, the
// placeholder pictures, the thumbnail moments and the queue for the encode
// thread.
#include "player/framework/rgbbuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <libyuv/convert_from_argb.h>

#include "player/framework/component.h"
#include "player/framework/rvnpfwlog.h"

uint32_t g_dwBeginTime = 0;
uint32_t g_dwEndTime = 0;
std::atomic<uint32_t> g_dwCurrTime{0};

namespace {

constexpr size_t kTitleSize = 1024;

// Pixel blocks given back by the pictures, for the next frames of their
// size: a frame of a megabyte or more is freshly mapped memory otherwise,
// whose first touch costs a page fault every 4 KiB. A few blocks are kept
// (the row's, a queued picture's, one in the encoder's hands). The pictures
// and rows go with the frame buffer, before the library does.
class CPixelPool {
public:
    static CPixelPool& Get()
    {
        static CPixelPool s_pool;
        return s_pool;
    }
    ~CPixelPool()
    {
        for (auto& block : m_free)
            delete[] block.first;
    }
    RgbPixels Take(size_t bytes)
    {
        guint8* block = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (size_t i = 0; i < m_free.size(); ++i)
                if (m_free[i].second == bytes) {
                    block = m_free[i].first;
                    m_free.erase(m_free.begin() + long(i));
                    break;
                }
        }
        if (!block)
            block = new (std::nothrow) guint8[bytes ? bytes : 1];
        if (!block)
            return RgbPixels();
        try {
            return RgbPixels(block, [bytes](guint8* b) { CPixelPool::Get().Give(b, bytes); });
        } catch (const std::bad_alloc&) {
            delete[] block;
            return RgbPixels();
        }
    }

private:
    static constexpr size_t kKept = 4;
    void Give(guint8* block, size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_free.size() < kKept) {
            m_free.emplace_back(block, bytes);
            return;
        }
        // The oldest goes: sizes change when a view's does.
        delete[] m_free.front().first;
        m_free.erase(m_free.begin());
        m_free.emplace_back(block, bytes);
    }
    std::mutex m_lock;
    std::vector<std::pair<guint8*, size_t>> m_free;
};

// A stored frame: the header, owned, and width x height x 3 pixel bytes
// held by pixels.
GdkPixdata* NewPixdata(uint32_t width, uint32_t height, RgbPixels& pixels)
{
    GdkPixdata* p = new (std::nothrow) GdkPixdata();
    if (!p)
        return nullptr;
    const size_t bytes = size_t(width) * height * 3;
    pixels = CPixelPool::Get().Take(bytes);
    if (!pixels) {
        delete p;
        return nullptr;
    }
    p->pixel_data = pixels.get();
    p->magic = GDK_PIXBUF_MAGIC_NUMBER;
    p->length = gint32(bytes + GDK_PIXDATA_HEADER_LENGTH);
    p->pixdata_type = kRgbPixdataType;
    p->rowstride = width * 3;
    p->width = width;
    p->height = height;
    return p;
}

// Taken where a queued picture lets go of a row's pixels (on the encode
// thread) and where the row asks whether it holds them alone: a row that
// finds itself alone then comes after the picture's last read of them, in
// a way ThreadSanitizer follows too (it does not follow a fence).
std::mutex g_mPixelsGivenBack;

void FreePixdata(GdkPixdata*& p, RgbPixels& pixels)
{
    delete p;
    p = nullptr;
    std::lock_guard<std::mutex> lock(g_mPixelsGivenBack);
    pixels.reset();
}

bool HoldsAlone(const RgbPixels& pixels)
{
    std::lock_guard<std::mutex> lock(g_mPixelsGivenBack);
    return pixels.use_count() == 1;
}

void Fill(GdkPixdata* p, uint8_t b0, uint8_t b1, uint8_t b2)
{
    const size_t n = size_t(p->width) * p->height;
    for (size_t i = 0; i < n; ++i) {
        p->pixel_data[i * 3] = b0;
        p->pixel_data[i * 3 + 1] = b1;
        p->pixel_data[i * 3 + 2] = b2;
    }
}

} // namespace

std::string RVNMp4Stem()
{
    const char* mp4 = getenv("MP4_FILE");
    if (!mp4)
        return std::string();
    std::string name(mp4, strnlen(mp4, 4095));
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

CaptureData::~CaptureData()
{
    FreePixdata(pixdata, pixels);
}

bool CaptureData::Copy(const GdkPixdata* src)
{
    FreePixdata(pixdata, pixels);
    if (!src || !src->pixel_data)
        return false;
    pixdata = NewPixdata(src->width, src->height, pixels);
    if (!pixdata)
        return false;
    memcpy(pixdata->pixel_data, src->pixel_data, size_t(src->width) * src->height * 3);
    // A copy of the frame, header too.
    pixdata->magic = src->magic;
    pixdata->length = src->length;
    return true;
}

bool CaptureData::Share(const GdkPixdata* src, const RgbPixels& shared)
{
    FreePixdata(pixdata, pixels);
    if (!src || !shared || src->pixel_data != shared.get())
        return false;
    pixdata = new (std::nothrow) GdkPixdata(*src);
    if (!pixdata)
        return false;
    pixels = shared;
    return true;
}

ThumbnailInfo::~ThumbnailInfo()
{
    if (m_fp)
        fclose(m_fp);
}

int ThumbnailInfo::OpenFile(const char* path)
{
    if (!path || !*path)
        return -1;
    if (m_fp)
        fclose(m_fp);
    m_fp = nullptr;
    m_nCount = 0;
    // Beside the final media file, where runs side by side may look: not
    // through a link, and only a regular file.
    const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0 || !(m_fp = fdopen(fd, "w+"))) {
        close(fd);
        return -1;
    }
    return 0;
}

CRgbBuffer::CRgbBuffer()
{
    static const struct {
        uint32_t type;
        const char* name;
    } kRows[kRowCount] = {{101, "Participants"}, {1101, "Table of Contents"}, {1, "Chat"}, {16, "Notes"},
                          {10, "File Transfer"}, {8, "Polling"},           {3, "Q&A"},   {999, "MI"},
                          {4, "AS"},             {6, "PD"},                {21, "Video"}};
    for (int i = 0; i < kRowCount; ++i)
        arrComponent[i] =
            ComponentData{kRows[i].type, kRows[i].name, false, nullptr, nullptr, 0, 0, 0, nullptr, nullptr};

    const std::string stem = RVNMp4Stem();
    memcpy(m_szName, stem.c_str(), stem.size() + 1);
    const size_t slash = stem.rfind('/');
    if (slash != std::string::npos)
        memcpy(m_szDataPath, stem.c_str(), slash + 1);
    // The thumbnail list beside the final media file; without a folder
    // named by MP4_FILE there is none (no file at the file-system root).
    if (m_szDataPath[0]) {
        char path[sizeof(m_szDataPath) + 64];
        snprintf(path, sizeof(path), "%s/thumbnail_%u.info", m_szDataPath, unsigned(g_dwBeginTime));
        if (m_thumbNail.OpenFile(path) != 0)
            RVNPFWLOG("CRgbBuffer::CRgbBuffer, cannot create %s", path);
    }

    if (const char* v = getenv("AS_THUMBNAIL_INTERVAL")) {
        char* end = nullptr;
        errno = 0;
        const long n = strtol(v, &end, 10);
        if (end != v && n > 0 && errno == 0)
            m_nASThumbnailFC = uint32_t(std::min<long>(n, UINT32_MAX / 5) * 5);
    }
}

CRgbBuffer::~CRgbBuffer()
{
    Cleanup();
    // Rows filled without a start are freed with the buffer.
    FreeRows();
    for (CaptureData* d : m_vecData)
        delete d;
}

uint32_t CRgbBuffer::GetSize()
{
    return g_dwConvWidth * g_dwConvHeight * 3;
}

uint32_t CRgbBuffer::GetRowStride()
{
    return g_dwConvWidth * 3;
}

int CRgbBuffer::Initialize(int fps)
{
    // Each start lets a new encode thread run until the next stop.
    m_bWorking = true;
    if (m_bInitialized)
        return 1;
    m_nFps = fps;
    m_bInitialized = true;
    m_pBgPixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, int(g_dwConvWidth), int(g_dwConvHeight));
    if (!m_pBgPixbuf)
        return 0;
    gdk_pixbuf_fill(m_pBgPixbuf, 0x80800000);
    RVNPFWLOG("CRgbBuffer::Initialize, Leave");
    return 1;
}

void CRgbBuffer::FreeRow(ComponentData& row)
{
    FreePixdata(row.pix_data, row.pixels);
}

int CRgbBuffer::Cleanup()
{
    // Before a start the rows a module has already filled stay for it.
    if (m_bInitialized)
        FreeRows();
    m_bInitialized = false;
    return 0;
}

void CRgbBuffer::FreeRows()
{
    for (ComponentData& row : arrComponent) {
        FreeRow(row);
        if (row.title_pixbuf)
            g_object_unref(row.title_pixbuf);
        row.title_pixbuf = nullptr;
        delete[] row.title;
        row.title = nullptr;
    }
    if (m_pBgPixbuf)
        g_object_unref(m_pBgPixbuf);
    m_pBgPixbuf = nullptr;
}

void CRgbBuffer::SetRowTitle(ComponentData& row, const char* text)
{
    if (!row.title) {
        row.title = new (std::nothrow) char[kTitleSize];
        if (!row.title)
            return;
        row.title[0] = '\0';
    }
    snprintf(row.title, kTitleSize, "%s", text);
}

int CRgbBuffer::RowOfType(uint32_t type)
{
    switch (type) {
    case 6:
        return kRowPD;
    case 999:
        return kRowMI;
    case 4:
        return kRowAS;
    default:
        return -1;
    }
}

void CRgbBuffer::SetData(uint32_t type, const GdkPixdata* pix_data, int flags, const char* title)
{
    if (!pix_data)
        return;
    RVNPFWLOG("CRgbBuffer::SetData, type=%d, pix_data=0x%x, width=%d, height=%d, rowstride=%d", int(type),
              unsigned(uintptr_t(pix_data)), int(pix_data->width), int(pix_data->height), int(pix_data->rowstride));
    const int idx = RowOfType(type);
    if (idx < 0)
        return;
    const uint32_t width = pix_data->width;
    const uint32_t height = pix_data->height;
    if (!pix_data->pixel_data || width == 0 || height == 0 || width > kRgbMaxSide || height > kRgbMaxSide ||
        pix_data->rowstride / 3 < width) {
        RVNPFWLOG("CRgbBuffer::SetData, frame refused: width=%u, height=%u, rowstride=%u", width, height,
                  pix_data->rowstride);
        return;
    }
    ComponentData& row = arrComponent[idx];
    if (idx == kRowAS)
        ++row.frame_cnt;
    else
        arrComponent[kRowAS].frame_cnt = 0;

    if (!row.title)
        SetRowTitle(row, "");
    if (m_nViewState != kViewSharing && row.title)
        row.title[0] = '\0';
    if (title) {
        SetRowTitle(row, title);
        if (m_nViewState == kViewSharing)
            SetRowTitle(arrComponent[kRowAS], title);
    }
    row.flags = flags;
    gettimeofday(&m_tLastUpdateTime, nullptr);

    // The row's own pixels of this size are written over; pixels a queued
    // picture still holds, or of another size, are left to it.
    if (!row.pix_data || row.pix_data->width != width || row.pix_data->height != height ||
        !HoldsAlone(row.pixels)) {
        FreeRow(row);
        row.pix_data = NewPixdata(width, height, row.pixels);
    }
    if (!row.pix_data) {
        RVNPFWLOG("CRgbBuffer::SetData, no memory for %ux%u", width, height);
        return;
    }
    // The stored frame keeps the module's header but for its packing.
    row.pix_data->magic = pix_data->magic;
    row.pix_data->length = pix_data->length;
    RVNPFWLOG("CRgbBuffer::SetData, Resize, idx=%d, rowstride=%d, width=%d, height=%d", idx,
              int(row.pix_data->rowstride), int(width), int(height));
    const uint32_t srcStride = pix_data->rowstride;
    const size_t dstStride = size_t(width) * 3;
    const guint8* src = pix_data->pixel_data;
    guint8* dst = row.pix_data->pixel_data;
    if (srcStride / width == 4) {
        // The first three bytes of every four: libyuv's "ARGB" is B, G, R, A
        // in memory and its "RGB24" B, G, R, so the bytes keep their order.
        libyuv::ARGBToRGB24(src, int(srcStride), dst, int(dstStride), int(width), int(height));
    } else {
        // Row by row: a rowstride with padding keeps every row in place.
        for (uint32_t y = 0; y < height; ++y)
            memcpy(dst + y * dstStride, src + size_t(y) * srcStride, dstStride);
    }
    if (idx == kRowPD && m_bSaveThumbnail && (row.flags & 1))
        Sync(0, false, 0, 0);
}

uint32_t CRgbBuffer::PlayedTime() const
{
    const uint32_t now = g_dwCurrTime.load(std::memory_order_relaxed);
    return now > m_dwSessStart ? now - m_dwSessStart : 0;
}

void CRgbBuffer::SwitchView(uint32_t state)
{
    RVNPFWLOG("CRgbBuffer::SwitchView, state=%d", int(state));
    m_nViewState = state;
    const uint32_t played = PlayedTime();
    if (state == kViewSharing && played > g_dwBeginTime && played - g_dwBeginTime > 10000)
        m_bSwitchAS = true;
}

void CRgbBuffer::SaveThumbnail(int sw, int PD2PD, int bASHatch)
{
    if (PlayedTime() <= g_dwBeginTime)
        return;
    if (PD2PD == 0 && m_bSaveThumbnail && m_bSwitched)
        Sync(0, true, 0, bASHatch);
    m_bSwitched = sw != 0;
    m_dwSwitchTS = PlayedTime();
    m_bSaveThumbnail = true;
    arrComponent[kRowPD].flags &= ~1;
}

void CRgbBuffer::Sync(uint32_t, bool saveJpeg, uint32_t, int)
{
    if (m_bStepped && !m_bInCapture)
        return;
    int idx;
    switch (m_nViewState) {
    case kViewSharing:
        idx = kRowAS;
        break;
    case kViewDocument:
        idx = kRowPD;
        break;
    case kViewInfo:
        // Stepped, one picture a capture: the document's last frame goes
        // with the view it leaves.
        if (m_bSaveThumbnail && m_bSwitched && arrComponent[kRowPD].pix_data && !m_bStepped) {
            m_bSaveThumbnail = false;
            DoSave(kRowPD, true, m_dwSwitchTS);
        }
        FreeRow(arrComponent[kRowPD]);
        FreeRow(arrComponent[kRowAS]);
        idx = kRowMI;
        break;
    default:
        return;
    }
    ComponentData& row = arrComponent[idx];
    if (idx == kRowPD && (row.flags & 2)) {
        m_bSaveThumbnail = false;
        return;
    }
    if (!row.pix_data) {
        // Stepped, every frame time has its picture: a document view that
        // has drawn nothing yet (a document shown before its first page)
        // is white, as the view is.
        if (idx == kRowPD && !m_bStepped)
            return;
        row.pix_data = NewPixdata(g_dwConvWidth, g_dwConvHeight, row.pixels);
        if (!row.pix_data)
            return;
        if (idx == kRowAS)
            Fill(row.pix_data, 0x80, 0x80, 0x00);
        else
            Fill(row.pix_data, 0xFF, 0xFF, 0xFF);
        row.flags = 0;
    }
    if (!row.title)
        SetRowTitle(row, "");
    DoSave(idx, saveJpeg, PlayedTime());
}

bool CRgbBuffer::Capture(uint32_t dwStamp)
{
    m_dwStamp = dwStamp;
    m_bInCapture = true;
    m_bCaptureQueued = false;
    Sync(0, false, 0, 0);
    m_bInCapture = false;
    m_dwStamp = 0;
    return m_bCaptureQueued;
}

int CRgbBuffer::DoSave(int idx, bool saveJpeg, uint32_t)
{
    if (idx < 0 || idx >= kRowCount)
        return 1;
    ComponentData& row = arrComponent[idx];
    if (idx == kRowPD && (row.flags & 2)) {
        m_bSaveThumbnail = false;
        return 1;
    }
    CaptureData* data = new (std::nothrow) CaptureData();
    // Stepped, the picture takes the row's pixels, which the row's next
    // frame does not overwrite: the copy is saved.
    if (!data || !(m_bStepped ? data->Share(row.pix_data, row.pixels) : data->Copy(row.pix_data))) {
        delete data;
        return 1;
    }
    data->stamp = m_dwStamp;
    if (!saveJpeg)
        saveJpeg = CheckSaveThumbnail(idx);
    if (saveJpeg && row.title)
        row.title[0] = '\0';
    if (idx != kRowMI)
        m_bMeetingInfoOnly = false;
    std::lock_guard<std::mutex> lock(m_hMutex);
    m_vecData.push_back(data);
    m_bCaptureQueued = true;
    return 1;
}

bool CRgbBuffer::CheckSaveThumbnail(int idx)
{
    if (idx == kRowPD) {
        const ComponentData& pd = arrComponent[kRowPD];
        if (m_bSaveThumbnail && (pd.flags & 1) && !m_bSwitched) {
            m_bSaveThumbnail = false;
            return true;
        }
        const uint32_t now = PlayedTime();
        if (m_bSaveThumbnail && m_bSwitched && now > m_dwSwitchTS && now - m_dwSwitchTS > 1199) {
            m_bSaveThumbnail = false;
            return true;
        }
        return false;
    }
    if (idx != kRowAS)
        return false;
    ComponentData& as = arrComponent[kRowAS];
    const unsigned char* pixels = as.pix_data ? as.pix_data->pixel_data : nullptr;
    const int w = as.pix_data ? int(as.pix_data->width) : 0;
    const int h = as.pix_data ? int(as.pix_data->height) : 0;
    auto take = [&](const char* title) {
        m_nSkipASCnt = 0;
        m_bSwitchAS = false;
        as.sync_cnt = 0;
        as.frame_cnt = 0;
        SetRowTitle(as, title);
        return true;
    };
    if (as.frame_cnt != 0 && CheckASEvent()) {
        if (DummyCheckGreenScreen(w, h, pixels) || as.flags == 1)
            return false;
        return take("trv${AS_Share_Start}");
    }
    if (m_bLastThumbnail)
        return false;
    const uint32_t now = PlayedTime();
    if (as.frame_cnt != 0 && double(as.sync_cnt) >= 0.7 * double(m_nASThumbnailFC) && g_dwEndTime >= now &&
        g_dwEndTime - now <= 1500) {
        m_bLastThumbnail = true;
        SetRowTitle(as, "trv${AS_Share}");
        return true;
    }
    ++as.sync_cnt;
    if (as.frame_cnt == 0)
        return false;
    if (!m_bSwitchAS && as.sync_cnt < m_nASThumbnailFC)
        return false;
    if (m_nSkipASCnt <= 75 && DummyCheckGreenScreen(w, h, pixels)) {
        ++m_nSkipASCnt;
        return false;
    }
    return take("trv${AS_Share}");
}

bool CRgbBuffer::DummyCheckGreenScreen(int w, int h, const unsigned char* data)
{
    if (w <= 10 || h <= 10 || !data)
        return false;
    const size_t stride = size_t(w) * 3;
    const size_t points[5][2] = {{0, 0},
                                 {0, size_t(h - 1)},
                                 {size_t(w - 1), 0},
                                 {size_t(w - 1), size_t(h - 1)},
                                 {size_t(w / 2), size_t(h / 2)}};
    for (const auto& p : points) {
        const unsigned char* px = data + p[1] * stride + p[0] * 3;
        if (px[0] != 0x80 || px[1] != 0x80 || px[2] != 0x00)
            return false;
    }
    return true;
}

bool CRgbBuffer::CheckASEvent()
{
    if (m_vASEvent.empty() || PlayedTime() < m_vASEvent.front())
        return false;
    m_vASEvent.pop_front();
    return true;
}

void CRgbBuffer::GetData(int& flag, std::vector<CaptureData*>& aData)
{
    flag = m_bWorking ? 0 : 1;
    std::lock_guard<std::mutex> lock(m_hMutex);
    if (!m_vecData.empty())
        m_vecData.swap(aData);
}

size_t CRgbBuffer::QueuedCount()
{
    std::lock_guard<std::mutex> lock(m_hMutex);
    return m_vecData.size();
}

int CRgbBuffer::SaveData(const GdkPixdata* pix_data, const char* file_name, int quality)
{
    if (!pix_data) {
        RVNPFWLOG("CRgbBuffer::SaveData() pix_data is null");
        return 1;
    }
    if (!file_name) {
        RVNPFWLOG("CRgbBuffer::SaveData() file_name is null");
        return 2;
    }
    const uint32_t width = pix_data->width;
    const uint32_t height = pix_data->height;
    const uint32_t step = width ? pix_data->rowstride / width : 0;
    if (!pix_data->pixel_data || width == 0 || height == 0 || width > kRgbMaxSide || height > kRgbMaxSide ||
        (step != 3 && step != 4)) {
        RVNPFWLOG("CRgbBuffer::SaveData() Failed to gdk_pixbuf_from_pixdata");
        return 3;
    }
    const size_t bytes = size_t(pix_data->rowstride) * height;
    guint8* copy = static_cast<guint8*>(g_try_malloc(bytes));
    if (!copy) {
        RVNPFWLOG("CRgbBuffer::SaveData() Failed to gdk_pixbuf_from_pixdata");
        return 3;
    }
    memcpy(copy, pix_data->pixel_data, bytes);
    BGR_TO_RGB(copy, int(pix_data->rowstride), int(height), int(step));
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_data(copy, GDK_COLORSPACE_RGB, step == 4, 8, int(width), int(height),
                                 int(pix_data->rowstride), [](guchar* p, gpointer) { g_free(p); }, nullptr);
    if (!pixbuf) {
        g_free(copy);
        RVNPFWLOG("CRgbBuffer::SaveData() Failed to gdk_pixbuf_from_pixdata");
        return 3;
    }
    if (quality <= 9 || quality > 100)
        quality = 100;
    char q[16];
    snprintf(q, sizeof(q), "%d", quality);
    GError* error = nullptr;
    const gboolean ok = gdk_pixbuf_save(pixbuf, file_name, "jpeg", &error, "quality", q, nullptr);
    g_object_unref(pixbuf);
    if (!ok) {
        RVNPFWLOG("CRgbBuffer::SaveData() failed to save pixbuf file %s: %s", file_name,
                  error ? error->message : "");
        if (error)
            g_error_free(error);
        return 4;
    }
    return 0;
}

void BGR_TO_RGB(unsigned char* data, int stride, int height, int step)
{
    if (!data || stride <= 0 || height <= 0 || step < 3)
        return;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = data + size_t(y) * size_t(stride);
        for (int x = 0; x + 2 < stride; x += step)
            std::swap(row[x], row[x + 2]);
    }
}
