// Centre cropping of packed RGB, I420 and YUY2 pictures.
#include "video/codec/MvxVideoCropper.h"

#include <cstring>
#include <new>

#include "video/platform/MvxI420Layout.h"
#include "video/platform/MvxTrace.h"

// Cuts a centred window out of a picture, for reference-counted samples and for plain buffers.
// Both Crop overloads first call GetWindow, which picks the window from the base size and the
// input format and tells whether a copy can be avoided. If not, CopyWindow packs the window's rows
// into a sample from the allocator or into the cropper's own buffer. Init must supply the
// allocator before a sample can be copied; the plain buffer path does without it.
CMvxVideoCropper::CMvxVideoCropper()
    : m_pCropBuffer(nullptr), m_uiCroppedDataLen(0), m_dwBaseWidth(160), m_dwBaseHeight(90),
      m_pVideoSampleAllocator(nullptr)
{
}

CMvxVideoCropper::~CMvxVideoCropper()
{
    Uninit();
}

int32_t CMvxVideoCropper::SetCropBase(uint32_t dwWidth, uint32_t dwHeight)
{
    m_dwBaseWidth = dwWidth;
    m_dwBaseHeight = dwHeight;
    return MVX_S_OK;
}

bool CMvxVideoCropper::Init(uint32_t dwWidth, uint32_t dwHeight, IMvxVideoSampleAllocator* pVideoSampleAllocator)
{
    if (!pVideoSampleAllocator)
        return false;
    // The new reference is taken before the old one is dropped, so passing the allocator already
    // held cannot destroy it in between.
    pVideoSampleAllocator->AddRef();
    if (m_pVideoSampleAllocator)
        m_pVideoSampleAllocator->Release();
    m_pVideoSampleAllocator = pVideoSampleAllocator;
    SetCropBase(dwWidth, dwHeight);
    return true;
}

// Also frees the buffer that the plain Crop may have returned, so such a result ends here. The
// base size stays.
void CMvxVideoCropper::Uninit()
{
    delete[] m_pCropBuffer;
    m_pCropBuffer = nullptr;
    m_uiCroppedDataLen = 0;
    if (m_pVideoSampleAllocator) {
        m_pVideoSampleAllocator->Release();
        m_pVideoSampleAllocator = nullptr;
    }
}

// Doubles the base until it covers the width, then halves it until it fits both ways. With base
// 160x90, a 1000x700 input grows to 1280x720 and falls back to 640x360, placed at x 180, y 170.
int32_t CMvxVideoCropper::GetWindow(const MvxVideoFormat& format, Window& w)
{
    const uint32_t W = format.width, H = format.height;
    // A zero base would never stop growing; sizes beyond 16384 would overflow.
    if (m_dwBaseWidth == 0 || m_dwBaseHeight == 0 || W < m_dwBaseWidth || H < m_dwBaseHeight || W > 16384 ||
        H > 16384)
        return MVX_E_INVALIDARG;
    uint32_t cw = m_dwBaseWidth, ch = m_dwBaseHeight;
    while (W > cw) {
        cw *= 2;
        ch *= 2;
    }
    // True only after at least one doubling, since W is not below the base width, so the halving
    // is exact.
    if (W < cw) {
        cw /= 2;
        ch /= 2;
    }
    // Wide inputs are limited by height: 1280x400 first gives 1280x720, then 640x360 at x 320, y
    // 20. The loop ends at the base at the latest, because H is not below the base height.
    while (H < ch) {
        cw /= 2;
        ch /= 2;
    }
    w.cw = cw;
    w.ch = ch;
    w.x = (W - cw) / 2;
    w.y = (H - ch) / 2;
    w.whole = cw == W && ch == H;
    w.rows = false;
    switch (format.video_type) {
    case MvxRGB24:
    case MvxBGR24:
    case MvxRGB24Flip:
    case MvxBGR24Flip:
        w.inLen = W * H * 3;
        w.outLen = cw * ch * 3;
        // Full-width rows lie together in packed RGB, so such a window is one unbroken block: from
        // 640x480 with base 160x90 it is 640x360, starting 60 rows down.
        w.rows = cw == W;
        break;
    case MvxI420:
    case MvxYV12:
        w.inLen = GetI420Layout(W, H).size;
        w.outLen = GetI420Layout(cw, ch).size;
        break;
    case MvxYUY2:
        w.inLen = W * H * 2;
        w.outLen = cw * ch * 2;
        break;
    default:
        // Rejecting other types here lets CopyWindow treat its default case as 24-bit RGB.
        MVX_ASSERTE_RETURN(0, MVX_E_NOTIMPL);
    }
    return MVX_S_OK;
}

void CMvxVideoCropper::CopyWindow(const unsigned char* src, const MvxVideoFormat& format, const Window& w,
                                  unsigned char* dst)
{
    const uint32_t W = format.width, H = format.height;
    // dst is captured by reference and moves on with each row, so successive calls write the
    // planes back to back without padding.
    auto copyRows = [&dst](const unsigned char* from, uint32_t rowBytes, uint32_t step, uint32_t rows) {
        for (uint32_t r = 0; r < rows; ++r, dst += rowBytes)
            memcpy(dst, from + static_cast<size_t>(r) * step, rowBytes);
    };
    switch (format.video_type) {
    case MvxI420:
    case MvxYV12: {
        const MvxI420Layout in = GetI420Layout(W, H), out = GetI420Layout(w.cw, w.ch);
        copyRows(src + w.y * W + w.x, w.cw, W, w.ch);
        for (uint32_t plane = 0; plane < 2; ++plane) {
            // The plane at uOffset is written first and the one at vOffset second, right after the
            // luma.
            const unsigned char* base = src + (plane ? in.vOffset : in.uOffset);
            copyRows(base + (w.y / 2) * in.chromaWidth + w.x / 2, out.chromaWidth, in.chromaWidth,
                     out.chromaHeight);
        }
        break;
    }
    case MvxYUY2:
        copyRows(src + (w.y * W + w.x) * 2, w.cw * 2, W * 2, w.ch);
        break;
    default:
        copyRows(src + (w.y * W + w.x) * 3, w.cw * 3, W * 3, w.ch);
        break;
    }
}

// On failure *ppSampleOut is left untouched. With bOptimizing and no copy needed, the input sample
// itself gets the new pointer, length and format, so other holders of that sample see the cropped
// picture too.
int32_t CMvxVideoCropper::Crop(bool bOptimizing, IMvxVideoSample* pSampleIn, IMvxVideoSample** ppSampleOut)
{
    if (!pSampleIn || !ppSampleOut)
        return MVX_E_INVALIDARG;
    MvxVideoFormat format{};
    unsigned char* pIn = nullptr;
    uint32_t inLen = 0;
    pSampleIn->GetVideoFormat(&format);
    pSampleIn->GetDataPointer(&pIn);
    pSampleIn->GetDataLength(&inLen);
    Window w{};
    int32_t hr = GetWindow(format, w);
    if (hr != MVX_S_OK)
        return hr;
    // Every byte the copy reads must lie in the sample.
    if (!pIn || inLen < w.inLen)
        return MVX_E_INVALIDARG;

    IMvxVideoSample* pOut = nullptr;
    // An uncut picture keeps its full stated length, including bytes beyond what the format needs.
    uint32_t outLen = w.whole ? inLen : w.outLen;
    if (bOptimizing && (w.whole || w.rows)) {
        pOut = pSampleIn;
        pOut->AddRef();
        if (!w.whole)
            pOut->SetDataPointer(pIn + static_cast<size_t>(w.y) * format.width * 3);
    } else {
        if (!m_pVideoSampleAllocator)
            return MVX_E_OUTOFMEMORY;
        m_pVideoSampleAllocator->GetSample(outLen, &pOut);
        MVX_ASSERTE_RETURN(pOut, MVX_E_OUTOFMEMORY);
        unsigned char* d = nullptr;
        pOut->GetDataPointer(&d);
        if (w.whole)
            memcpy(d, pIn, inLen);
        else
            CopyWindow(pIn, format, w, d);
    }
    pOut->SetDataLength(outLen);
    // Changed only now, because the row offset and CopyWindow above need the input width.
    format.width = w.cw;
    format.height = w.ch;
    pOut->SetVideoFormat(&format);
    *ppSampleOut = pOut;
    return MVX_S_OK;
}

int32_t CMvxVideoCropper::Crop(unsigned char* pdata, int iLen, MvxVideoFormat& format, unsigned char*& pCroppedData,
                               unsigned int& uiCroppedDataLen)
{
    Window w{};
    int32_t hr = GetWindow(format, w);
    if (hr != MVX_S_OK)
        return hr;
    // The sign is tested before the cast, which would turn a negative length into a huge one.
    if (!pdata || iLen < 0 || static_cast<uint32_t>(iLen) < w.inLen)
        return MVX_E_INVALIDARG;
    if (w.whole) {
        pCroppedData = pdata;
        uiCroppedDataLen = static_cast<unsigned int>(iLen);
    } else if (w.rows) {
        pCroppedData = pdata + static_cast<size_t>(w.y) * format.width * 3;
        uiCroppedDataLen = w.outLen;
    } else {
        // The buffer only grows. Its old content is not needed, so it is freed before the larger
        // one is allocated.
        if (m_uiCroppedDataLen < w.outLen) {
            delete[] m_pCropBuffer;
            m_pCropBuffer = new (std::nothrow) unsigned char[w.outLen];
            // A zero length after a failed allocation makes the next call try again instead of
            // writing through null.
            m_uiCroppedDataLen = m_pCropBuffer ? w.outLen : 0;
            MVX_ASSERTE_RETURN(m_pCropBuffer, MVX_E_OUTOFMEMORY);
        }
        CopyWindow(pdata, format, w, m_pCropBuffer);
        pCroppedData = m_pCropBuffer;
        uiCroppedDataLen = w.outLen;
    }
    format.width = w.cw;
    format.height = w.ch;
    return MVX_S_OK;
}
