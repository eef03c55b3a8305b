// XVideo output of the render views: the working frame converted to the
// adaptor's YUV format and put with XvPutImage or XvShmPutImage.
#include "video/platform/MvxUnixXVideoRenderView.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "video/platform/MvxTrace.h"

namespace {

// The tight layout of a frame, without padding between rows or planes. Entries past count are 0.
struct PlaneLayout
{
    int count;
    int rowBytes[3];
    int rows[3];
};

// The size check comes first because it also guarantees even sides for the planar formats, so the
// halves are exact. At 640x480, YUY2 is one plane of 480 rows of 1280 bytes; I420 is 480 rows of
// 640 and twice 240 rows of 320.
bool LayoutOf(unsigned int fourcc, int width, int height, PlaneLayout* pLayout)
{
    if (MvxPackedYuvBytes(fourcc, width, height) == 0)
        return false;
    if (fourcc == MVX_FOURCC_YUY2 || fourcc == MVX_FOURCC_UYVY) {
        *pLayout = {1, {width * 2, 0, 0}, {height, 0, 0}};
        return true;
    }
    *pLayout = {3, {width, width / 2, width / 2}, {height, height / 2, height / 2}};
    return true;
}

}  // namespace

// Returns 0 for whatever cannot be packed, so callers use it as the format and size check as well.
// 640x480 takes 460,800 bytes in I420 and 614,400 in YUY2.
int MvxPackedYuvBytes(unsigned int fourcc, int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMvxMaxFrameSide || height > kMvxMaxFrameSide)
        return 0;
    switch (fourcc) {
    case MVX_FOURCC_I420:
    case MVX_FOURCC_YV12:
        // Chroma is halved both ways here, so both sides must be even; the packed formats below
        // halve it only across, so 640x481 is refused here but accepted there.
        return (width | height) & 1 ? 0 : width * height * 3 / 2;
    case MVX_FOURCC_YUY2:
    case MVX_FOURCC_UYVY:
        return width & 1 ? 0 : width * height * 2;
    default:
        return 0;
    }
}

// The planes are copied in the order they are stored, so pPacked must already have its chroma
// planes in the order of the fourcc. It must hold MvxPackedYuvBytes bytes, which is not checked
// here.
bool MvxCopyPackedToXvImage(unsigned int fourcc, int width, int height, const uint8_t* pPacked, XvImage* pImage)
{
    PlaneLayout layout;
    if (!pPacked || !pImage || !pImage->data || !pImage->pitches || !pImage->offsets ||
        !LayoutOf(fourcc, width, height, &layout) || pImage->num_planes != layout.count)
        return false;
    // All planes are checked before the first byte is copied, so a refusal leaves the image
    // untouched.
    for (int p = 0; p < layout.count; ++p) {
        // The last row needs only its own bytes, not a full pitch: 480 rows of 640 bytes at a
        // pitch of 704 end at 704 * 479 + 640 = 337,856. The sum is done in long long so that
        // large pitches cannot overflow an int.
        const long long end =
            (long long)pImage->offsets[p] + (long long)pImage->pitches[p] * (layout.rows[p] - 1) + layout.rowBytes[p];
        if (pImage->offsets[p] < 0 || pImage->pitches[p] < layout.rowBytes[p] || end > pImage->data_size)
            return false;
    }
    const uint8_t* source = pPacked;
    for (int p = 0; p < layout.count; ++p) {
        uint8_t* target = reinterpret_cast<uint8_t*>(pImage->data) + pImage->offsets[p];
        for (int row = 0; row < layout.rows[p]; ++row) {
            memcpy(target + size_t(row) * pImage->pitches[p], source, size_t(layout.rowBytes[p]));
            source += layout.rowBytes[p];
        }
    }
    return true;
}

CMvxUnixXVideoRenderView::CMvxUnixXVideoRenderView() : m_pXvImage(nullptr)
{
    MVX_INFO_TRACE("XVideoRenderView::CMvxUnixXVideoRenderView");
    m_nFOURCC_O = 0;
}

CMvxUnixXVideoRenderView::~CMvxUnixXVideoRenderView()
{
    MVX_INFO_TRACE("XVideoRenderView::~CMvxUnixXVideoRenderView");
    // Has to happen here: once the base destructor runs, m_pXvImage is gone. The qualified name
    // states that no override of a derived class is called.
    CMvxUnixXVideoRenderView::DestroyImage();
}

// A non-zero result makes the renderer delete this view and fall back to the normal one.
int CMvxUnixXVideoRenderView::Initialize(Window parent)
{
    CMvxUnixRenderView::Initialize(parent);
    return MakeImage(m_scaleFrame.type);
}

int CMvxUnixXVideoRenderView::Resize(int width, int height)
{
    if (CMvxUnixRenderView::Resize(width, height) != 0)
        return 0;
    MVX_INFO_TRACE("XVideoRenderView::Resize() nWidth = " << m_nWidth << ", nHeight = " << m_nHeight);
    return MakeImage(MvxI420);
}

// Returns 0 when the image is ready, 1 when memory ran out, 2 for an unsuitable visual and 3 when
// there is no display lock or no image. After a 1 the image structure still exists, but
// HasOutputImage keeps it from being drawn; the next DestroyImage frees it.
int CMvxUnixXVideoRenderView::CreateImage()
{
    DestroyImage();
    if (!LockDisplay()) {
        MVX_WARNING_TRACE("XVideoRenderView::CreateImage() failed XvCreateImage");
        return 3;
    }
    const int shm = m_pDisplay->ShmExtension();
    const unsigned int format = m_pDisplay->GetXvFormat();
    const XvPortID port = m_pDisplay->GetXvPortId();
    MVX_INFO_TRACE("XVideoRenderView::CreateImage() XvFormat = " << format);
    if (m_nVisualClass != TrueColor && m_nVisualClass != DirectColor) {
        MVX_WARNING_TRACE("XVideoRenderView::CreateImage() nVisualClass = " << m_nVisualClass);
        UnlockDisplay();
        return 2;
    }
    // Only the formats the views can fill are asked of the adaptor.
    if (format != 0 && MvxPackedYuvBytes(format, m_nWidth, m_nHeight) != 0) {
        if (shm == 1 && m_nShmEnable == 1) {
            m_pXvImage = XvShmCreateImage(m_xDisplay, port, int(format), nullptr, m_nWidth, m_nHeight, &m_xshmInfo);
            if (m_pXvImage) {
                MVX_INFO_TRACE("XVideoRenderView::CreateImage() Use XShm extension");
                m_nShmImage = 1;
                m_nFOURCC_O = format;
            } else {
                MVX_WARNING_TRACE("XVideoRenderView::CreateImage() failed XShmCreateImage");
                m_nShmImage = 0;
            }
        }
        // Reached when shared memory is off or its image failed. Clearing m_nShmEnable makes later
        // calls skip the shared memory attempt, and m_nShmImage selects the matching put.
        if (!m_pXvImage) {
            m_nShmImage = 0;
            m_nShmEnable = 0;
            m_nFOURCC_O = format;
            m_pXvImage = XvCreateImage(m_xDisplay, port, int(format), nullptr, m_nWidth, m_nHeight);
        }
    }
    // One display reference per image, taken while the display is still locked. DestroyImage calls
    // ReleaseImageRef only when an image existed, which keeps the two paired.
    if (m_pXvImage)
        m_pDisplay->AddRef();
    UnlockDisplay();
    if (!m_pXvImage) {
        MVX_WARNING_TRACE("XVideoRenderView::CreateImage() failed XvCreateImage");
        return 3;
    }

    CMvxUnixRenderView::CreateImage();
    // The image was created without pixels; only now is the data_size for its pitches and planes
    // known.
    if (AllocImagePixels(m_pXvImage->data_size, &m_pXvImage->data, "XVideoRenderView") != 0)
        return 1;
    if (!ResizePacked(size_t(MvxPackedYuvBytes(m_nFOURCC_O, m_nWidth, m_nHeight)))) {
        MVX_WARNING_TRACE("XVideoRenderView::CreateImage() alloc memory failed");
        return 1;
    }

    const XvImage& image = *m_pXvImage;
    MVX_INFO_TRACE("XVideoRenderView::CreateImage() Use Xv extension"
                   << " id = " << image.id << ", width = " << image.width << ", height = " << image.height
                   << ", data_size = " << image.data_size << ", num_planes = " << image.num_planes);
    MVX_INFO_TRACE("XVideoRenderView::CreateImage() O_FOURCC = " << CMvxUnixDisplay::VideoFormatText(int(m_nFOURCC_O)));
    return 0;
}

bool CMvxUnixXVideoRenderView::ResizePacked(size_t size)
{
    try {
        m_packed.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        // An empty staging buffer keeps the image from being drawn.
        m_packed.clear();
        return false;
    }
}

// A second call returns at once, so the reference is given back only once. The pixels go first
// because the pointer to them lives in the structure that XFree releases.
void CMvxUnixXVideoRenderView::DestroyImage()
{
    if (!m_pXvImage)
        return;
    MVX_INFO_TRACE("XVideoRenderView::DestroyImage()");
    FreeImagePixels(&m_pXvImage->data);
    XFree(m_pXvImage);
    m_pXvImage = nullptr;
    m_nFOURCC_O = 0;
    ReleaseImageRef();
}

int CMvxUnixXVideoRenderView::RenderFrame(VideoFrame* frame)
{
    return Present(frame, false);
}

int CMvxUnixXVideoRenderView::RenderPicture()
{
    return Present(nullptr, true);
}

// The size comparison protects FillOutputImage, which converts a picture of the working frame's
// size into m_packed. A buffer made for 640x480 I420 holds 460,800 bytes; a working frame of
// 800x600 would need 720,000, so it is refused.
bool CMvxUnixXVideoRenderView::HasOutputImage()
{
    return m_pXvImage && m_pXvImage->data && !m_packed.empty() &&
           m_packed.size() == size_t(MvxPackedYuvBytes(m_nFOURCC_O, m_scaleFrame.width, m_scaleFrame.height));
}

// Two steps, because the converter is given no pitch or offset, while the adaptor's image may pad
// its rows and place its planes freely.
void CMvxUnixXVideoRenderView::FillOutputImage()
{
    m_pfunConvtForRender(m_scaleFrame.width, m_scaleFrame.height, m_scaleFrame.data, m_packed.data());
    MvxCopyPackedToXvImage(m_nFOURCC_O, m_scaleFrame.width, m_scaleFrame.height, m_packed.data(), m_pXvImage);
}

void CMvxUnixXVideoRenderView::PutOutputImage(bool)
{
    const XvPortID port = m_pDisplay->GetXvPortId();
    if (m_nShmImage == 1) {
        // Counted before the request goes out, so its completion cannot arrive uncounted. The
        // final True asks the server for that completion event; the shared pixels must stay in
        // place until it comes.
        ++m_nShmStatus;
        XvShmPutImage(m_xDisplay, port, m_pixmapVideo, m_gcVideo, m_pXvImage, 0, 0, unsigned(m_nWidth),
                      unsigned(m_nHeight), 0, 0, unsigned(m_nWidth), unsigned(m_nHeight), True);
    } else {
        // The pixels travel with the request itself, so there is no completion to count. Source
        // and target have the same size in both puts: the adaptor is not asked to scale.
        XvPutImage(m_xDisplay, port, m_pixmapVideo, m_gcVideo, m_pXvImage, 0, 0, unsigned(m_nWidth),
                   unsigned(m_nHeight), 0, 0, unsigned(m_nWidth), unsigned(m_nHeight));
    }
}
