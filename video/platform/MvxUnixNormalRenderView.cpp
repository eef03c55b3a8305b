// X image output of the render views: plain or MIT-SHM images in the pixel
// layout of the window's visual.
#include "video/platform/MvxUnixNormalRenderView.h"

#include <cstdlib>

#include "video/platform/MvxTrace.h"

namespace {

// Output code of an X image, from its pixel size, depth, masks and byte order.
unsigned int OutputCodeOf(const XImage& image)
{
    // The masks describe the pixel value, not its bytes: red 0xFF0000 against blue 0x0000FF makes
    // redHigh true.
    const bool redHigh = image.red_mask > image.blue_mask;
    // True when the red byte comes first in memory. With the masks 0xFF0000 and 0x0000FF, an
    // LSBFirst image stores blue first, so at 32 bits it gets MVX_FOURCC_BGR32.
    const bool rgb = (image.byte_order == MSBFirst && redHigh) || (image.byte_order == LSBFirst && !redHigh);
    switch (image.bits_per_pixel) {
    case 8:
        return MVX_FOURCC_RGB332;
    case 15:
    case 16:
        // Both layouts can fill 16 bits per pixel, so the depth has to tell 5-5-5 from 5-6-5.
        if (image.depth == 15)
            return redHigh ? MVX_FOURCC_RGB15 : MVX_FOURCC_BGR15;
        return redHigh ? MVX_FOURCC_RGB16 : MVX_FOURCC_BGR16;
    case 24:
        return rgb ? MVX_FOURCC_RGB24 : MVX_FOURCC_BGR24;
    case 32:
        return rgb ? MVX_FOURCC_RGB32 : MVX_FOURCC_BGR32;
    default:
        return 0;
    }
}

}  // namespace

// Source rows are packed at 3 bytes per pixel, and dstPitch must not be below width *
// bytesPerPixel. A null converter or an empty size writes nothing.
void MvxConvertToPitch(pFunConv convert, int width, int height, const uint8_t* pSrc, uint8_t* pDst,
                       int bytesPerPixel, int dstPitch)
{
    if (!convert || width <= 0 || height <= 0)
        return;
    // 320 pixels of 2 bytes on a pitch of 640 go in one call. 322 pixels of 3 bytes take 966
    // bytes; padded to 968 they need the row loop, or the picture would shear.
    if (dstPitch == width * bytesPerPixel) {
        convert(width, height, pSrc, pDst);
        return;
    }
    for (int row = 0; row < height; ++row)
        convert(width, 1, pSrc + size_t(row) * width * 3, pDst + size_t(row) * dstPitch);
}

CMvxUnixNormalRenderView::CMvxUnixNormalRenderView() : m_pXImage(nullptr)
{
    MVX_INFO_TRACE("NormalRenderView::CMvxUnixNormalRenderView");
}

CMvxUnixNormalRenderView::~CMvxUnixNormalRenderView()
{
    MVX_INFO_TRACE("NormalRenderView::~CMvxUnixNormalRenderView");
    // The base destructor does not free the output image, and it gives up the display that
    // DestroyImage still needs.
    CMvxUnixNormalRenderView::DestroyImage();
}

int CMvxUnixNormalRenderView::Initialize(Window parent)
{
    CMvxUnixRenderView::Initialize(parent);
    // Comes after the base call, which picks the visual, depth and size that CreateImage reads.
    return MakeImage(m_scaleFrame.type);
}

int CMvxUnixNormalRenderView::Resize(int width, int height)
{
    // An unchanged size makes the base answer 3; it becomes 0 here because Present calls Resize
    // before each drawing and stops on anything else.
    if (CMvxUnixRenderView::Resize(width, height) != 0)
        return 0;
    MVX_INFO_TRACE("NormalRenderView::Resize() nWidth = " << m_nWidth << ", nHeight = " << m_nHeight);
    return MakeImage(m_scaleFrame.type);
}

int CMvxUnixNormalRenderView::CreateImage()
{
    // Must run before m_nShmImage changes: FreeImagePixels reads it to tell a shared segment from
    // malloc memory.
    DestroyImage();
    if (!LockDisplay()) {
        MVX_WARNING_TRACE("NormalRenderView::CreateImage() failed XCreateImage");
        return 3;
    }
    const int shm = m_pDisplay->ShmExtension();
    switch (m_nVisualClass) {
    case GrayScale:
    case StaticColor:
    case PseudoColor:
        m_pXImage = CreateZImage(m_nWidth, m_nHeight);
        break;
    case TrueColor:
    case DirectColor:
        if (shm == 1 && m_nShmEnable == 1) {
            // Makes just the header; the image keeps a pointer to m_xshmInfo, which
            // AllocImagePixels fills once the row length is known.
            m_pXImage = XShmCreateImage(m_xDisplay, m_pVisual, m_nDepth, ZPixmap, nullptr, &m_xshmInfo,
                                        unsigned(m_nWidth), unsigned(m_nHeight));
            if (m_pXImage) {
                MVX_INFO_TRACE("NormalRenderView::CreateImage() Use XShm extension");
                m_nShmImage = 1;
            } else {
                MVX_WARNING_TRACE("NormalRenderView::CreateImage() failed XShmCreateImage");
                m_nShmImage = 0;
            }
        }
        // Reached without shared memory or after its failure; clearing m_nShmEnable sends later
        // calls straight here.
        if (!m_pXImage) {
            m_nShmImage = 0;
            m_nShmEnable = 0;
            m_pXImage = CreateZImage(m_nWidth, m_nHeight);
        }
        break;
    default:
        MVX_WARNING_TRACE("NormalRenderView::CreateImage() failed VisualClass = " << m_nVisualClass);
        UnlockDisplay();
        return 2;
    }
    // One display reference per image, given back by DestroyImage.
    if (m_pXImage)
        m_pDisplay->AddRef();
    UnlockDisplay();
    if (!m_pXImage) {
        MVX_WARNING_TRACE("NormalRenderView::CreateImage() failed XCreateImage");
        return 3;
    }

    // Sized by the padded row length. On failure the header stays without data, and the next
    // DestroyImage clears it away.
    if (AllocImagePixels(m_pXImage->bytes_per_line * m_pXImage->height, &m_pXImage->data, "NormalRenderView") != 0)
        return 1;

    // Config picks the render converter by this code, so MakeImage calls ConfigDefault after
    // CreateImage.
    m_nFOURCC_O = OutputCodeOf(*m_pXImage);
    if (m_nFOURCC_O == 0)
        MVX_WARNING_TRACE("NormalRenderView::CreateImage() failed bits_per_pixel = " << m_pXImage->bits_per_pixel);
    CMvxUnixRenderView::CreateImage();

    const XImage& image = *m_pXImage;
    MVX_INFO_TRACE("NormalRenderView::CreateImage()"
                   << " width = " << image.width << ", height = " << image.height << ", format = " << image.format
                   << ", byte_order = " << image.byte_order << ", bitmap_unit = " << image.bitmap_unit
                   << ", bitmap_bit_order = " << image.bitmap_bit_order << ", bitmap_pad = " << image.bitmap_pad
                   << ", depth = " << image.depth << ", bytes_per_line = " << image.bytes_per_line
                   << ", bits_per_pixel = " << image.bits_per_pixel << ", red_mask = " << image.red_mask
                   << ", green_mask = " << image.green_mask << ", blue_mask = " << image.blue_mask);
    MVX_INFO_TRACE("NormalRenderView::CreateImage() O_FOURCC = " << CMvxUnixDisplay::VideoFormatText(int(m_nFOURCC_O)));
    return 0;
}

void CMvxUnixNormalRenderView::DestroyImage()
{
    if (!m_pXImage)
        return;
    MVX_INFO_TRACE("NormalRenderView::DestroyImage()");
    // Has to null the data pointer first, since XDestroyImage frees the data of an ordinary image
    // too and would free it twice.
    FreeImagePixels(&m_pXImage->data);
    XDestroyImage(m_pXImage);
    m_pXImage = nullptr;
    ReleaseImageRef();
}

int CMvxUnixNormalRenderView::RenderFrame(VideoFrame* frame)
{
    return Present(frame, false);
}

int CMvxUnixNormalRenderView::RenderPicture()
{
    return Present(nullptr, true);
}

bool CMvxUnixNormalRenderView::HasOutputImage()
{
    return m_pXImage && m_pXImage->data;
}

void CMvxUnixNormalRenderView::FillOutputImage()
{
    MvxConvertToPitch(m_pfunConvtForRender, m_scaleFrame.width, m_scaleFrame.height, m_scaleFrame.data,
                      reinterpret_cast<uint8_t*>(m_pXImage->data), m_pXImage->bits_per_pixel / 8,
                      m_pXImage->bytes_per_line);
}

void CMvxUnixNormalRenderView::PutOutputImage(bool bPicture)
{
    // Both branches draw into the pixmap, not the window, so that the host's hook can paint over
    // the picture before Present copies it.
    if (m_nShmImage == 1) {
        // Only redraws ask for the completion event, and count it.
        if (bPicture)
            ++m_nShmStatus;
        XShmPutImage(m_xDisplay, m_pixmapVideo, m_gcVideo, m_pXImage, 0, 0, 0, 0, unsigned(m_nWidth),
                     unsigned(m_nHeight), bPicture ? True : False);
    } else {
        XPutImage(m_xDisplay, m_pixmapVideo, m_gcVideo, m_pXImage, 0, 0, 0, 0, unsigned(m_nWidth),
                  unsigned(m_nHeight));
    }
}
