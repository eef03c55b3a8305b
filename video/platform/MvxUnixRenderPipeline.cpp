// The pixel pipeline of the render views: input conversion to BGR24, the
// aspect-preserving scale into the window's working frame, the background
// and the picture and text overlays.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "video/platform/MvxTrace.h"
#include "video/platform/MvxUnixRenderView.h"

namespace {

constexpr int kMinWidth = 80;
constexpr int kMinHeight = 45;
// Overlays are drawn for these identifiers only, lowest first.
constexpr unsigned int kFirstDrawnPicture = 1;
constexpr unsigned int kLastDrawnPicture = 8;

// Render converters by output code, from an I420, RGB24 or BGR24 working frame.
struct RenderConverterRow
{
    unsigned int outputCode;
    pFunConv fromI420;
    pFunConv fromRGB24;
    pFunConv fromBGR24;
};

// A nullptr marks a pair without a converter. Config then logs a warning and leaves
// m_pfunConvtForRender null, which makes RenderFrame answer 2.
const RenderConverterRow kRenderConverters[] = {
    {MVX_FOURCC_RGB15, YUV420P_to_RGB15, RGB24_to_RGB15, BGR24_to_RGB15},
    {MVX_FOURCC_BGR15, YUV420P_to_BGR15, RGB24_to_BGR15, BGR24_to_BGR15},
    {MVX_FOURCC_RGB16, YUV420P_to_RGB16, RGB24_to_RGB16, BGR24_to_RGB16},
    {MVX_FOURCC_BGR16, YUV420P_to_BGR16, RGB24_to_BGR16, BGR24_to_BGR16},
    {MVX_FOURCC_RGB24, YUV420P_to_RGB24, RGB24_to_RGB24, BGR24_to_RGB24},
    {MVX_FOURCC_BGR24, YUV420P_to_BGR24, RGB24_to_BGR24, BGR24_to_BGR24},
    {MVX_FOURCC_RGB32, YUV420P_to_RGB32, RGB24_to_RGB32, BGR24_to_RGB32},
    {MVX_FOURCC_BGR32, YUV420P_to_BGR32, RGB24_to_BGR32, BGR24_to_BGR32},
    {MVX_FOURCC_I420, YUV420P_to_I420, nullptr, BGR24_to_I420},
    {MVX_FOURCC_RGB332, YUV420P_to_BGR8, RGB24_to_BGR8, nullptr},
    {MVX_FOURCC_YV12, YUV420P_to_YV12, nullptr, BGR24_to_YV12},
    {MVX_FOURCC_YUY2, YUV420P_to_YUY2, nullptr, BGR24_to_YUY2},
    {MVX_FOURCC_UYVY, YUV420P_to_UYVY, nullptr, BGR24_to_UYVY},
};

pFunConv PickByWorkingCode(const RenderConverterRow& row, unsigned int workingCode)
{
    switch (workingCode) {
    case MVX_FOURCC_I420:
        return row.fromI420;
    case MVX_FOURCC_RGB24:
        return row.fromRGB24;
    case MVX_FOURCC_BGR24:
        return row.fromBGR24;
    default:
        return nullptr;
    }
}

// Picks the converter from the incoming frame to the stored picture m_convtFrame. It changes the
// pixel layout at equal size; the scaling follows in RenderImage.
pFunConv ScalerConverter(unsigned int workingCode, unsigned int inputCode)
{
    const bool toRGB = workingCode == MVX_FOURCC_RGB24;
    if (!toRGB && workingCode != MVX_FOURCC_BGR24)
        return nullptr;
    switch (inputCode) {
    case MVX_FOURCC_I420:
        return toRGB ? YUV420P_to_RGB24 : YUV420P_to_BGR24;
    case MVX_FOURCC_RGB24:
        return toRGB ? RGB24_to_RGB24 : RGB24_to_BGR24;
    case MVX_FOURCC_BGR24:
        return toRGB ? BGR24_to_RGB24 : BGR24_to_BGR24;
    default:
        return nullptr;
    }
}

// Float to int truncated toward zero, with values out of range (or NaN)
// pinned so that the conversion is always defined.
int TruncClamp(float value)
{
    // 2 to the power 30 is exact in a float, while the largest int is not and would round up out
    // of range.
    constexpr float kLimit = 1 << 30;
    // Written as a negated test so that NaN, for which the comparison is false, takes this branch
    // too. As a width or height the negative result then counts as empty.
    if (!(value > -kLimit))
        return -(1 << 30);
    if (value > kLimit)
        return 1 << 30;
    return int(value);
}

// Writes packed pixels, without row padding. The colour is 0xRRGGBB and the bytes go out as B, G,
// R: 0xFF8000 becomes 00 80 FF.
void FillBGR(unsigned char* data, int pixels, unsigned long colour)
{
    const unsigned char b = colour & 0xFF;
    const unsigned char g = (colour >> 8) & 0xFF;
    const unsigned char r = (colour >> 16) & 0xFF;
    for (int i = 0; i < pixels; ++i) {
        data[i * 3] = b;
        data[i * 3 + 1] = g;
        data[i * 3 + 2] = r;
    }
}

// The converter that turns one row of an overlay picture into BGR24.
pFunConv PictureConverter(const XImage& image)
{
    const bool redHigh = image.red_mask > image.blue_mask;
    const bool rgb = (image.byte_order == MSBFirst && redHigh) || (image.byte_order == LSBFirst && !redHigh);
    switch (image.bits_per_pixel) {
    case 15:
        return redHigh ? RGB15_to_BGR24 : BGR15_to_BGR24;
    case 16:
        return redHigh ? RGB16_to_BGR24 : BGR16_to_BGR24;
    case 24:
        return rgb ? RGB24_to_BGR24 : BGR24_to_BGR24;
    case 32:
        return rgb ? RGB32_to_BGR24 : BGR32_to_BGR24;
    default:
        return nullptr;
    }
}

}  // namespace

// Bytes of a tightly packed picture, or 0 for a size or type it refuses. RenderFrame compares the
// result with the frame's length.
int MvxRenderFrameBytes(MvxVideoType type, int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMvxMaxFrameSide || height > kMvxMaxFrameSide)
        return 0;
    switch (type) {
    case MvxRGB24:
    case MvxBGR24:
        return width * height * 3;
    case MvxI420:
        // I420 halves its chroma planes in both directions, so one odd side is enough to refuse:
        // the OR then has its low bit set. 640 x 360 gives 230400 * 3 / 2 = 345600 bytes.
        return (width | height) & 1 ? 0 : width * height * 3 / 2;
    case MvxYUY2:
        // Two neighbouring pixels share their chroma, so just the width has to be even.
        return width & 1 ? 0 : width * height * 2;
    default:
        return 0;
    }
}

// Fits a picture of ratio rIn into a W x H frame of ratio rOut. In 640 x 480, a ratio of 2 gives a
// box of 640 x 320 at top 80, and a ratio of 1 gives 480 x 480 at left 80.
MvxLetterbox MvxComputeLetterbox(float rIn, float rOut, int W, int H)
{
    MvxLetterbox box = {W, H, 0, 0, false};
    // The negated tests catch NaN as well as zero and negative ratios. The result is the whole
    // frame, without bars.
    if (!(rIn > 0) || !(rOut > 0) || rIn == rOut)
        return box;
    if (rIn > rOut) {
        box.width = W;
        box.height = TruncClamp(float(W) / rIn);
        box.top = (H - box.height) / 2;
    } else {
        box.height = H;
        box.width = TruncClamp(float(H) * rIn);
        box.left = (W - box.width) / 2;
    }
    // Odd sizes grow by one after the offset was taken: ratio 1.92 in 640 x 480 gives height 333
    // and top 73, then height 334, which still ends at 407.
    box.width += box.width & 1;
    box.height += box.height & 1;
    // A picture that scales to nothing or beyond the frame is stretched.
    if (box.width <= 0 || box.height <= 0 || box.width > W || box.height > H)
        return {W, H, 0, 0, false};
    box.bars = true;
    return box;
}

// Turns the fractions of desc into pixels: 0.25 to 0.75 across 640 gives left 160 and width 320.
// Left and top may lie outside the frame, since BlendPicture clips pixel by pixel.
MvxOverlayRect MvxComputeOverlayRect(const MMD_BMP_RENDER_STRUCT& desc, int W, int H)
{
    MvxOverlayRect rect;
    rect.left = TruncClamp(desc.fleft * float(W));
    rect.top = TruncClamp(desc.ftop * float(H));
    rect.width = TruncClamp((desc.fright - desc.fleft) * float(W));
    rect.height = TruncClamp((desc.fbottom - desc.ftop) * float(H));
    // Size 0 x 0 tells BlendPicture to draw the picture in its own size.
    if (rect.width <= 0 || rect.height <= 0 || rect.width > kMvxMaxFrameSide || rect.height > kMvxMaxFrameSide)
        rect.width = rect.height = 0;
    return rect;
}

void CMvxUnixRenderView::FillBackground(VideoFrame& frame)
{
    if (frame.data && frame.width > 0 && frame.height > 0)
        FillBGR(frame.data, frame.width * frame.height, m_background);
}

// Chooses the converters by the frame's type, then gives the stored picture the frame's size.
// RenderFrame calls it before each drawing; when neither changed, both steps return early.
void CMvxUnixRenderView::Config(VideoFrame* frame)
{
    if (!frame)
        return;
    unsigned int workingCode = 0, inputCode = 0;
    switch (frame->type) {
    case MvxBGR24:
        workingCode = MVX_FOURCC_BGR24;
        inputCode = MVX_FOURCC_BGR24;
        break;
    case MvxRGB24:
        workingCode = MVX_FOURCC_BGR24;
        inputCode = MVX_FOURCC_RGB24;
        break;
    case MvxI420:
        workingCode = MVX_FOURCC_BGR24;
        inputCode = MVX_FOURCC_I420;
        break;
    case MvxYUY2:
        workingCode = MVX_FOURCC_BGR24;
        inputCode = MVX_FOURCC_YUY2;
        break;
    default:
        break;
    }
    // Before the size test, so that a new format at the same size is noticed.
    Config(workingCode, inputCode);
    if (frame->width == m_convtFrame.width && frame->height == m_convtFrame.height)
        return;
    if (frame->width <= 0 || frame->height <= 0 || frame->width > kMvxMaxFrameSide ||
        frame->height > kMvxMaxFrameSide)
        return;

    const int width = frame->width;
    const int height = frame->height;
    // The new buffer is made while the old one is still held, because the old picture is scaled
    // into it.
    unsigned char* pixels = static_cast<unsigned char*>(malloc(size_t(width) * size_t(height) * 3));
    unsigned char* old = m_convtFrame.data;
    const int oldWidth = m_convtFrame.width;
    const int oldHeight = m_convtFrame.height;
    m_convtFrame.width = width;
    m_convtFrame.height = height;
    m_convtFrame.length = width * height * 3;
    m_convtFrame.ratio = float(width) / float(height);
    m_convtFrame.data = pixels;
    // The frame keeps its new size without pixels, and RenderFrame answers 2 while data is null.
    if (!pixels) {
        MVX_WARNING_TRACE("RenderView::RenderFrame() alloc memory failed");
    } else if (old) {
        // A redraw before the next frame still shows the last picture.
        ScaleImage(oldWidth, oldHeight, old, width, height, pixels);
    } else {
        FillBackground(m_convtFrame);
    }
    free(old);
    MVX_INFO_TRACE("RenderView::Config() width = " << m_convtFrame.width << ", height = " << m_convtFrame.height
                                                   << ", ratio = " << m_convtFrame.ratio);
}

// Does nothing when the pair is unchanged, so m_nFOURCC_O must be set before the first call: a
// later change of it alone picks no new render converter.
void CMvxUnixRenderView::Config(unsigned int nFOURCC_S, unsigned int nFOURCC_I)
{
    if (nFOURCC_I == m_nFOURCC_I && nFOURCC_S == m_nFOURCC_S)
        return;
    m_nFOURCC_I = nFOURCC_I;
    m_nFOURCC_S = nFOURCC_S;
    MVX_INFO_TRACE("RenderView::Config() m_nFOURCC_I = "
                   << CMvxUnixDisplay::VideoFormatText(int(m_nFOURCC_I))
                   << ",m_nFOURCC_S = " << CMvxUnixDisplay::VideoFormatText(int(m_nFOURCC_S))
                   << ",m_nFOURCC_O = " << CMvxUnixDisplay::VideoFormatText(int(m_nFOURCC_O)));
    m_pfunConvtForScaler = ScalerConverter(m_nFOURCC_S, m_nFOURCC_I);
    m_pfunConvtForRender = nullptr;
    if (!m_pfunConvtForScaler)
        MVX_WARNING_TRACE("RenderView::Config() failed m_nFOURCC_S = " << CMvxUnixDisplay::VideoFormatText(
                              int(m_nFOURCC_S)));
    for (const RenderConverterRow& row : kRenderConverters) {
        if (row.outputCode == m_nFOURCC_O) {
            m_pfunConvtForRender = PickByWorkingCode(row, m_nFOURCC_S);
            break;
        }
    }
    if (!m_pfunConvtForRender)
        MVX_WARNING_TRACE("RenderView::Config() failed m_nFOURCC_O = " << CMvxUnixDisplay::VideoFormatText(
                              int(m_nFOURCC_O)));
}

// Gives a fresh view a stored picture of background colour, so that RenderPicture can draw before
// the first frame arrives. A pipeline already in place is left alone.
void CMvxUnixRenderView::ConfigDefault(MvxVideoType type)
{
    if (m_pfunConvtForScaler && m_convtFrame.data)
        return;
    VideoFrame frame = {};
    frame.type = type;
    // Capped at 640 x 360: a 1920 x 1080 working frame starts with 640 x 360, one of 320 x 180
    // with its own size. Config allocates for this size and does not read frame.data.
    frame.width = m_scaleFrame.width < 640 ? m_scaleFrame.width : 640;
    frame.height = m_scaleFrame.height < 360 ? m_scaleFrame.height : 360;
    Config(&frame);
}

// Stores the frame, then builds the window picture from the store. Answers 1 without a frame, 2
// when a converter or buffer is missing, 3 without a window and 4 for a bad size or length.
int CMvxUnixRenderView::RenderFrame(VideoFrame* frame)
{
    if (!frame)
        return 1;
    // A drawable type must describe a picture its pixels can hold.
    if (frame->type == MvxRGB24 || frame->type == MvxBGR24 || frame->type == MvxI420) {
        const int bytes = MvxRenderFrameBytes(frame->type, frame->width, frame->height);
        // The length counts when there are pixels to read: 345599 bytes for an I420 picture of 640
        // x 360 are one too few, and the converter would read past the end.
        if (bytes == 0 || (frame->data && frame->length < bytes)) {
            MVX_WARNING_TRACE("RenderView::RenderFrame() bad frame width = " << frame->width << ", height = "
                                                                             << frame->height << ", length = "
                                                                             << frame->length);
            return 4;
        }
    }
    Config(frame);
    if (!m_pfunConvtForScaler || !m_convtFrame.data || !m_pfunConvtForRender || !m_scaleFrame.data)
        return 2;
    if (!m_winVideo)
        return 3;
    // A frame without pixels only announces format and size: the stored
    // picture is drawn again.
    if (frame->data)
        m_pfunConvtForScaler(m_convtFrame.width, m_convtFrame.height, frame->data, m_convtFrame.data);
    // Overlays go into the working frame after the picture; m_convtFrame stays free of them, so a
    // redraw can scale the plain picture again.
    RenderImage();
    BlendAllPicture();
    return 0;
}

int CMvxUnixRenderView::RenderPicture()
{
    if (!m_winVideo)
        return 1;
    if (!m_pfunConvtForScaler || !m_convtFrame.data || !m_pfunConvtForRender || !m_scaleFrame.data ||
        m_scaleFrame.width < kMinWidth || m_scaleFrame.height < kMinHeight)
        return 2;
    RenderImage();
    BlendAllPicture();
    return 0;
}

// Scales the stored picture into the working frame. ScaleImage takes no pitch, so a letterboxed
// picture is scaled into a buffer of its own and copied to its place row by row.
void CMvxUnixRenderView::RenderImage()
{
    if (!m_convtFrame.data || !m_scaleFrame.data)
        return;
    const int W = m_scaleFrame.width;
    const int H = m_scaleFrame.height;
    const MvxLetterbox box = MvxComputeLetterbox(m_convtFrame.ratio, m_scaleFrame.ratio, W, H);
    unsigned char* temp = nullptr;
    if (box.bars)
        temp = static_cast<unsigned char*>(malloc(size_t(box.width) * size_t(box.height) * 3));
    // Covers a picture that fills the frame and also a failed allocation, where the picture is
    // stretched instead of lost. Resetting m_fRatio to 0 forces the repaint, since q is above 0
    // whenever there are bars.
    if (!temp) {
        ScaleImage(m_convtFrame.width, m_convtFrame.height, m_convtFrame.data, W, H, m_scaleFrame.data);
        // The picture now covers the bars too: the next letterboxed frame
        // paints them again, whatever geometry they had before.
        m_fRatio = 0;
        return;
    }
    // The bars are painted only when the geometry changes.
    const float q = m_convtFrame.ratio / m_scaleFrame.ratio;
    // Picture ratio 2 in a 640 x 480 frame gives q of about 1.5. A new working frame of the same
    // ratio needs no repaint here, as MakeWorkingFrame has filled it with the background.
    if (q != m_fRatio) {
        FillBackground(m_scaleFrame);
        m_fRatio = q;
    }
    ScaleImage(m_convtFrame.width, m_convtFrame.height, m_convtFrame.data, box.width, box.height, temp);
    // The box lies inside the frame; the clip only guards the copy.
    const int count = box.width < W - box.left ? box.width : W - box.left;
    for (int row = 0; row < box.height && count > 0; ++row) {
        const int y = box.top + row;
        if (y < 0 || y >= H)
            continue;
        memcpy(m_scaleFrame.data + (size_t(y) * W + box.left) * 3, temp + size_t(row) * box.width * 3,
               size_t(count) * 3);
    }
    free(temp);
}

// Clears the picture even when the colour stays the same; the window shows it with the next
// drawing.
void CMvxUnixRenderView::SetBackground(unsigned long colour)
{
    if (colour != m_background) {
        m_background = colour;
        MVX_INFO_TRACE("RenderView::SetBackground() background = " << m_background);
    }
    ClearStream();
}

// Fills the stored picture as well as the working frame, since a redraw would otherwise scale the
// old picture back in.
int CMvxUnixRenderView::ClearStream()
{
    FillBackground(m_convtFrame);
    FillBackground(m_scaleFrame);
    const uint8_t r = (m_background >> 16) & 0xFF;
    const uint8_t g = (m_background >> 8) & 0xFF;
    const uint8_t b = m_background & 0xFF;
    unsigned long pixel;
    // The graphics context wants a pixel value of the visual's depth, not 0xRRGGBB.
    if (m_nDepth == 16)
        pixel = _RGB16(r, g, b);
    else if (m_nDepth == 15)
        pixel = _RGB15(r, g, b);
    else
        pixel = _RGB(r, g, b);
    if (LockDisplay()) {
        if (m_gcVideo)
            XSetBackground(m_xDisplay, m_gcVideo, pixel);
        XSync(m_xDisplay, False);
        UnlockDisplay();
    }
    return 0;
}

// For descriptors of m_mapRenderBmp, whose bitMap points to a VideoFrame made by AddRenderPicture.
// The caller's own descriptor holds an XImage there and must not be passed.
void CMvxUnixRenderView::FreePicture(MMD_BMP_RENDER_STRUCT* pPic)
{
    auto* frame = static_cast<VideoFrame*>(pPic->bitMap);
    if (frame) {
        free(frame->data);
        delete frame;
    }
    pPic->bitMap = nullptr;
}

// Converts the caller's XImage into a BGR24 copy owned by the view; the caller keeps its image.
// Answers 1 for a bad image and 2 for a pixel size without a converter.
int CMvxUnixRenderView::AddRenderPicture(unsigned int uiID, MMD_BMP_RENDER_STRUCT* pPicData)
{
    if (!pPicData || !pPicData->bitMap)
        return 1;
    XImage* image = static_cast<XImage*>(pPicData->bitMap);
    // The caller's image must hold the rows its header announces.
    const int bytesPerPixel = image->bits_per_pixel == 15 ? 2 : image->bits_per_pixel / 8;
    if (!image->data || image->width <= 0 || image->height <= 0 || image->width > kMvxMaxFrameSide ||
        image->height > kMvxMaxFrameSide ||
        (bytesPerPixel > 0 && image->bytes_per_line < image->width * bytesPerPixel)) {
        MVX_WARNING_TRACE("RenderView::AddRenderPicture() failed image width = "
                          << image->width << ", height = " << image->height
                          << ", bytes_per_line = " << image->bytes_per_line);
        return 1;
    }

    MMD_BMP_RENDER_STRUCT* pDesc = nullptr;
    auto found = m_mapRenderBmp.find(uiID);
    if (found != m_mapRenderBmp.end()) {
        pDesc = found->second;
        // The entry itself is reused, so a pointer from FindPicture stays valid. Should the new
        // image be refused further down, bitMap stays null and BlendPicture skips the entry.
        FreePicture(pDesc);
    }

    // Without masks the channel order could not be told; the view's sample image supplies them,
    // and they are written into the caller's image.
    if ((image->red_mask == 0 || image->green_mask == 0 || image->blue_mask == 0) && m_pSampleImage) {
        image->red_mask = m_pSampleImage->red_mask;
        image->green_mask = m_pSampleImage->green_mask;
        image->blue_mask = m_pSampleImage->blue_mask;
    }

    const pFunConv convert = PictureConverter(*image);
    if (!convert) {
        MVX_WARNING_TRACE("RenderView::AddRenderPicture() failed bits_per_pixel = " << image->bits_per_pixel);
        return 2;
    }

    const int width = image->width;
    const int height = image->height;
    auto* pixels = static_cast<unsigned char*>(malloc(size_t(width) * size_t(height) * 3));
    VideoFrame* copy = nullptr;
    if (pixels) {
        memset(pixels, 0x9A, size_t(width) * size_t(height) * 3);
        // Row by row, since X images pad their scan lines.
        for (int row = 0; row < height; ++row)
            convert(width, 1, reinterpret_cast<const uint8_t*>(image->data) + size_t(row) * image->bytes_per_line,
                    pixels + size_t(row) * width * 3);
        copy = new (std::nothrow) VideoFrame();
        if (copy) {
            copy->width = width;
            copy->height = height;
            copy->length = width * height * 3;
            copy->data = pixels;
        } else {
            free(pixels);
        }
    }

    if (!pDesc) {
        pDesc = new MMD_BMP_RENDER_STRUCT();
        m_mapRenderBmp[uiID] = pDesc;
    }
    *pDesc = *pPicData;
    // Replaces the XImage pointer just copied from the caller; FreePicture would otherwise delete
    // the caller's image as a VideoFrame.
    pDesc->bitMap = copy;
    return 0;
}

int CMvxUnixRenderView::RemovePicture(unsigned int uiID)
{
    auto found = m_mapRenderBmp.find(uiID);
    if (found != m_mapRenderBmp.end()) {
        FreePicture(found->second);
        delete found->second;
        m_mapRenderBmp.erase(found);
    }
    return 0;
}

const MMD_BMP_RENDER_STRUCT* CMvxUnixRenderView::FindPicture(unsigned int uiID) const
{
    auto found = m_mapRenderBmp.find(uiID);
    return found == m_mapRenderBmp.end() ? nullptr : found->second;
}

const MMD_TEXT_RENDER_STRUCT* CMvxUnixRenderView::FindText(unsigned int uiID) const
{
    auto found = m_mapRenderText.find(uiID);
    return found == m_mapRenderText.end() ? nullptr : found->second;
}

void CMvxUnixRenderView::BlendAllPicture()
{
    for (unsigned int id = kFirstDrawnPicture; id <= kLastDrawnPicture; ++id) {
        auto found = m_mapRenderBmp.find(id);
        if (found != m_mapRenderBmp.end() && found->second)
            BlendPicture(id, found->second);
    }
}

int CMvxUnixRenderView::BlendPicture(DWORD, MMD_BMP_RENDER_STRUCT* pPicData)
{
    if (!pPicData)
        return 1;
    const auto* picture = static_cast<const VideoFrame*>(pPicData->bitMap);
    if (!picture || !picture->data || !m_scaleFrame.data)
        return 2;
    const int W = m_scaleFrame.width;
    const int H = m_scaleFrame.height;
    MvxOverlayRect rect = MvxComputeOverlayRect(*pPicData, W, H);

    const unsigned char* source = picture->data;
    unsigned char* scaled = nullptr;
    if (rect.width != 0 && rect.height != 0 && (rect.width != picture->width || rect.height != picture->height)) {
        scaled = static_cast<unsigned char*>(malloc(size_t(rect.width) * size_t(rect.height) * 3));
        if (scaled) {
            ScaleImage(picture->width, picture->height, picture->data, rect.width, rect.height, scaled);
            source = scaled;
        }
    }
    // No scaled copy means equal size, an empty rectangle or no memory; in these cases the picture
    // is drawn unscaled from the same corner.
    if (!scaled) {
        rect.width = picture->width;
        rect.height = picture->height;
    }

    if (pPicData->fAlpha > 1.0f)
        pPicData->fAlpha = 1.0f;
    // Below 0 (or not a number) the picture is simply invisible.
    const float a = pPicData->fAlpha >= 0.0f ? pPicData->fAlpha : 0.0f;
    const float b = 1.0f - a;
    for (int row = 0; row < rect.height; ++row) {
        const int y = rect.top + row;
        if (y < 0 || y >= H)
            continue;
        for (int col = 0; col < rect.width; ++col) {
            const int x = rect.left + col;
            if (x < 0 || x >= W)
                continue;
            const unsigned char* s = source + (size_t(row) * rect.width + col) * 3;
            // The bytes are B, G, R, so blue ends up on top: a pure red pixel has the key
            // 0x0000FF. Pixels whose key equals lMask stay transparent.
            const int32_t key = (int32_t(s[0]) << 16) | (int32_t(s[1]) << 8) | s[2];
            if (key == pPicData->lMask)
                continue;
            // Source 200 over 100 with alpha 0.25 gives 50 + 75 = 125. The weights add up to 1, so
            // the sum stays within a byte.
            unsigned char* d = m_scaleFrame.data + (size_t(y) * W + x) * 3;
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<unsigned char>(int(float(s[k]) * a + float(d[k]) * b) & 0xFF);
        }
    }
    free(scaled);
    return 0;
}

// Stores the text under its identifier, replacing an earlier one. A null text pointer is allowed
// and stored as null.
int CMvxUnixRenderView::AddRenderText(unsigned int uiID, MMD_TEXT_RENDER_STRUCT* pTextData)
{
    if (!pTextData)
        return 1;
    MMD_TEXT_RENDER_STRUCT* pDesc = nullptr;
    auto found = m_mapRenderText.find(uiID);
    if (found != m_mapRenderText.end()) {
        pDesc = found->second;
        free(pDesc->text);
        pDesc->text = nullptr;
    } else {
        pDesc = new MMD_TEXT_RENDER_STRUCT();
        m_mapRenderText[uiID] = pDesc;
    }
    *pDesc = *pTextData;
    // The struct copy took over the caller's pointers; both are dropped and the string is
    // duplicated, since the view later calls free on it.
    pDesc->text = nullptr;
    pDesc->bitmapText = nullptr;
    if (pTextData->text) {
        pDesc->text = strdup(pTextData->text);
        MVX_INFO_TRACE("RenderView::AddRenderText() uiID = " << uiID << ", strText = " << pTextData->text);
    }
    return 0;
}

int CMvxUnixRenderView::RemoveText(unsigned int uiID)
{
    MVX_INFO_TRACE("RenderView::RemoveText() uiID = " << uiID);
    auto found = m_mapRenderText.find(uiID);
    if (found != m_mapRenderText.end()) {
        // The string came from strdup and the descriptor from new, hence free and delete.
        free(found->second->text);
        delete found->second;
        m_mapRenderText.erase(found);
    }
    return 0;
}
