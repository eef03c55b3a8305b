// Video processing: the picture pipeline of the transcoder.
#include "video/codec/MvxVideoProcessingImpl.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "video/platform/MvxI420Layout.h"
#include "video/platform/MvxTrace.h"

namespace {

// Pictures handled by every processing object, for the delivery trace only;
// objects on several threads count it.
std::atomic<int32_t> num{0};

// Bounds both sides of a picture so that 32-bit products hold: 16384 * 16384 * 3 is 805306368
// bytes for packed 24-bit rows, and the H * OW products in MvxGetScaleWindow stay below 2^28 + 1.
const uint32_t kMaxSide = 16384;

// An I420 picture at data with the engine's sample layout.
vPixMap I420PixMap(unsigned char* data, uint32_t width, uint32_t height)
{
    const MvxI420Layout l = GetI420Layout(width, height);
    vPixMap m = {};
    m.pPixel[0] = data;
    m.pPixel[1] = data + l.uOffset;
    m.pPixel[2] = data + l.vOffset;
    m.nSizeInBits = 8;
    // Luma rows follow each other without padding, so the stride is the width itself; Scale uses
    // the same strides when it works out where its window starts.
    m.nStride[0] = static_cast<int32_t>(width);
    m.nStride[1] = m.nStride[2] = static_cast<int32_t>(l.chromaWidth);
    m.Rect = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    m.eFormat = vVideoFormat_I420;
    m.eProperty = vBuf_HostMem;
    return m;
}

// Row size of a packed picture, rounded up to 4 bytes.
uint32_t PaddedRow(uint32_t width, uint32_t bits)
{
    // Works in bits: 5 pixels of 24 bits are 120, plus 31 and masked gives 128, so a 15-byte row
    // takes 16 bytes.
    return ((width * bits + 31) & ~31u) / 8;
}

// Holds one sample reference; the pipeline's pictures are released on every
// way out.
class CSampleRef
{
public:
    CSampleRef() : m_p(nullptr) {}
    ~CSampleRef() { Reset(nullptr); }
    CSampleRef(const CSampleRef&) = delete;
    CSampleRef& operator=(const CSampleRef&) = delete;
    // Takes over the caller's reference without an AddRef of its own, and drops the one held
    // before.
    void Reset(IMvxVideoSample* p)
    {
        if (m_p)
            m_p->Release();
        m_p = p;
    }
    IMvxVideoSample* Get() const { return m_p; }
    IMvxVideoSample** Out()
    {
        // The callee overwrites the pointer, so a reference still held must be released first or
        // it would be lost.
        Reset(nullptr);
        return &m_p;
    }
    // Hands the reference to the caller.
    IMvxVideoSample* Detach()
    {
        IMvxVideoSample* p = m_p;
        // Cleared so that the destructor doesn't release the reference the caller now owns.
        m_p = nullptr;
        return p;
    }

private:
    IMvxVideoSample* m_p;
};

}  // namespace

// Starts from a window that fills the output, then narrows or moves it by method. W and H must not
// be 0, since both are divisors; RunPipeline has checked that before Scale gets here. Divisions
// truncate, so a very thin picture can give a side of 0, which Scale turns down.
MvxScaleWindow MvxGetScaleWindow(MvxResizeMethod method, uint32_t W, uint32_t H, uint32_t OW, uint32_t OH)
{
    MvxScaleWindow w = {OW, OH, 0, 0, OW, OH};
    const double rW = static_cast<double>(OW) / W, rH = static_cast<double>(OH) / H;
    if (method == CLIP_METHORD) {
        // The larger ratio decides, so the scaled picture covers the output on both sides.
        // 1280x720 into 640x640 has ratios 0.5 and 0.89, which gives outWidth 1280 * 640 / 720 =
        // 1137 and keeps outHeight 640; the cropper then cuts it to 640x640.
        if (rW > rH)
            w.outHeight = H * OW / W;
        else
            w.outWidth = W * OH / H;
        w.width = w.outWidth;
        w.height = w.outHeight;
        return w;
    }
    if (method == STRETCH_METHORD)
        return w;
    // Only a picture smaller than the output on both sides keeps its size; any other falls through
    // to the fit calculation below.
    if (method == CENTER_METHORD && W < OW && H < OH) {
        w.width = W;
        w.height = H;
        // The offset is made even because chroma has half the resolution and Scale halves x and y
        // for it. A gap of 5 gives 6 / 2 = 3, masked to 2.
        w.x = ((OW - W + 1) / 2) & ~1u;
        w.y = ((OH - H + 1) / 2) & ~1u;
        return w;
    }
    // Here the smaller ratio decides, so the whole picture fits and the rest becomes border.
    // 1280x720 into 640x480 gives height 720 * 640 / 1280 = 360 and y = (121 / 2) & ~1 = 60.
    if (rW > rH) {
        w.width = W * OH / H;
        w.x = ((OW - w.width + 1) / 2) & ~1u;
    } else {
        w.height = H * OW / W;
        w.y = ((OH - w.height + 1) / 2) & ~1u;
    }
    return w;
}

int32_t CreateVideoProcessing(MvxVideoType videotypeoutput, IMvxVideoSampleAllocator* pVideoSampleAllocator,
                              IMvxVideoProcessing** ppVideoProcessing)
{
    if (!ppVideoProcessing)
        return MVX_E_INVALIDARG;
    CMvxVideoProcessing* p = new (std::nothrow) CMvxVideoProcessing();
    if (!p)
        return MVX_E_OUTOFMEMORY;
    // The caller's reference is taken before Init, so a failed Init is cleaned up by one Release.
    // The output pointer is written only on success.
    p->AddRef();
    if (!p->Init(videotypeoutput, pVideoSampleAllocator)) {
        p->Release();
        return MVX_E_FAIL;
    }
    *ppVideoProcessing = p;
    return MVX_S_OK;
}

CMvxVideoProcessing::CMvxVideoProcessing()
    : m_typeOutput(MvxUnknown), m_pVideoSampleAllocator(nullptr), m_pGormVP(nullptr), m_ProcessingParam()
{
}

CMvxVideoProcessing::~CMvxVideoProcessing()
{
    Uninit();
    ClearAll();
}

// Each interface is a separate base with its own address, and callers cast the returned void*
// straight to the interface they asked for. The static_cast must therefore name that very base
// before the pointer loses its type.
uint32_t CMvxVideoProcessing::QueryInterface(const KBIID& iid, void** ppv)
{
    if (KbIsEqualIID(iid, MVXIID_IMvxVideoProvider))
        return GetInterface(static_cast<IMvxVideoProvider*>(this), ppv);
    // IMvxVideoProcessing derives from IMvxVideoDeliverer alone, so its pointer serves as the
    // deliverer.
    if (KbIsEqualIID(iid, MVXIID_IMvxVideoDeliverer))
        return GetInterface(static_cast<IMvxVideoProcessing*>(this), ppv);
    if (KbIsEqualIID(iid, MVXIID_IMvxVideoDeliverer_VA))
        return GetInterface(static_cast<IMvxVideoDeliverer_VA*>(this), ppv);
    return CKbUnknown::QueryInterface(iid, ppv);
}

bool CMvxVideoProcessing::Init(MvxVideoType videotypeoutput, IMvxVideoSampleAllocator* pVideoSampleAllocator)
{
    if (!pVideoSampleAllocator)
        return false;
    // A second Init keeps the existing converter and initializes it again.
    if (!m_pVideoCSC)
        m_pVideoCSC.reset(new (std::nothrow) CMvxVideoColorspaceConverter());
    // The converter's Init also supplies m_pGormVP, which Process_CSC and Scale use. If it fails,
    // the output type and the allocator stay as they were.
    if (!m_pVideoCSC || !m_pVideoCSC->Init(videotypeoutput, &m_pGormVP))
        return false;
    m_typeOutput = videotypeoutput;
    // The new allocator gets its reference before the old one is released, so passing the same
    // allocator again cannot drop its last reference in between.
    pVideoSampleAllocator->AddRef();
    if (m_pVideoSampleAllocator)
        m_pVideoSampleAllocator->Release();
    m_pVideoSampleAllocator = pVideoSampleAllocator;
    return true;
}

// Can be called repeatedly, as the destructor does after an explicit call. Afterwards RunPipeline
// returns MVX_E_FAIL for want of an allocator until Init has run again.
void CMvxVideoProcessing::Uninit()
{
    m_typeOutput = MvxUnknown;
    if (m_pVideoSampleAllocator) {
        m_pVideoSampleAllocator->Release();
        m_pVideoSampleAllocator = nullptr;
    }
    // The pointer came from the converter, so it is cleared before the converter goes.
    m_pGormVP = nullptr;
    m_pVideoCSC.reset();
    // Only SetProcessParams creates a cropper, so after a new Init it has to be called again for
    // the crop and clip methods.
    m_pVideoCropper.reset();
}

// The type argument is ignored; the geometry is that of m_typeOutput, set by Init.
bool CMvxVideoProcessing::GetInformation(MvxVideoType, uint32_t widthinput, uint32_t heightinput,
                                         uint32_t& widthoutput, uint32_t& heightoutput, uint32_t& wantbufferlen)
{
    return MvxGetConvertedGeometry(m_typeOutput, widthinput, heightinput, widthoutput, heightoutput,
                                   wantbufferlen);
}

uint32_t CMvxVideoProcessing::SetProcessParams(MvxProcessingParam* pParam)
{
    if (!pParam)
        return MVX_E_INVALIDARG;
    m_ProcessingParam = *pParam;
    // Crop cuts the input picture directly, while clip cuts the covering picture Scale has made;
    // both end at the size of out_format.
    if (pParam->method == CROP_METHORD || pParam->method == CLIP_METHORD) {
        if (!m_pVideoCropper)
            m_pVideoCropper.reset(new (std::nothrow) CMvxVideoCropper());
        // The cropper is given the allocator held at this moment, so Init has to come before this
        // call. Without a cropper the call still returns MVX_S_OK, and the pipeline answers
        // MVX_E_INVALIDARG for these methods.
        if (m_pVideoCropper)
            m_pVideoCropper->Init(pParam->out_format.width, pParam->out_format.height, m_pVideoSampleAllocator);
    }
    return MVX_S_OK;
}

uint32_t CMvxVideoProcessing::AppendVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer)
{
    if (!pVideoDeliverer)
        return MVX_E_INVALIDARG;
    CDelivererMgr::AppendVideoDeliverer(pVideoDeliverer);
    return MVX_S_OK;
}

uint32_t CMvxVideoProcessing::RemoveVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer)
{
    if (!pVideoDeliverer)
        return MVX_E_INVALIDARG;
    CDelivererMgr::RemoveVideoDeliverer(pVideoDeliverer);
    return MVX_S_OK;
}

uint32_t CMvxVideoProcessing::EnumVideoDeliverer(LPENUMVIDEODELIVERERCALLBACK lpCallback, void* lpContext)
{
    if (!lpCallback)
        return MVX_E_INVALIDARG;
    CDelivererMgr::EnumVideoDeliverer(lpCallback, lpContext);
    return MVX_S_OK;
}

// Reports the types that all deliverers share by and-ing their masks: 0x6 and 0x3 leave 0x2, and a
// further 0x4 leaves 0, which is MVX_E_FAIL. One deliverer without the VA interface fails the
// query too. *pulVAType is written only on success.
uint32_t CMvxVideoProcessing::VAGetCurrentSupportedType(uint32_t* pulVAType)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lckDeliverers);
    // All bits set is the neutral start for the and; with no deliverer registered this value
    // itself is reported.
    uint32_t mask = 0xFFFFFFFFu;
    for (IMvxVideoDeliverer* d : m_listDeliverers) {
        void* p = nullptr;
        if (d->QueryInterface(MVXIID_IMvxVideoDeliverer_VA, &p) != static_cast<uint32_t>(MVX_S_OK) || !p)
            return MVX_E_FAIL;
        IMvxVideoDeliverer_VA* va = static_cast<IMvxVideoDeliverer_VA*>(p);
        // Starts at 0, so a deliverer that leaves it unwritten counts as supporting nothing.
        uint32_t one = 0;
        va->VAGetCurrentSupportedType(&one);
        va->Release();
        mask &= one;
        if (mask == 0)
            return MVX_E_FAIL;
    }
    if (pulVAType)
        *pulVAType = mask;
    return MVX_S_OK;
}

uint32_t CMvxVideoProcessing::VADeliverImage(VAContent const* pContent)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lckDeliverers);
    // One deliverer's failure doesn't stop the others; the last failing code is returned, or
    // MVX_S_OK if none failed.
    uint32_t last = MVX_S_OK;
    std::vector<IMvxVideoDeliverer*> list = Snapshot();
    for (IMvxVideoDeliverer* d : list) {
        void* p = nullptr;
        // Deliverers without the VA interface are passed over here, whereas
        // VAGetCurrentSupportedType fails on them.
        if (d->QueryInterface(MVXIID_IMvxVideoDeliverer_VA, &p) == static_cast<uint32_t>(MVX_S_OK) && p) {
            IMvxVideoDeliverer_VA* va = static_cast<IMvxVideoDeliverer_VA*>(p);
            uint32_t ret = va->VADeliverImage(pContent);
            va->Release();
            if (ret != 0) {
                MVX_ERROR_TRACE("CMvxVideoColorspaceConverter::VADeliverImage, pVA->VADeliverImage failed,ret="
                                << ret << ",this=" << (const void*)this);
                last = ret;
            }
        }
        d->Release();
    }
    return last;
}

int32_t CMvxVideoProcessing::Process_CSC(MvxVideoType type, const unsigned char* pBuffer, uint32_t width,
                                         uint32_t height, unsigned char* pBufferNew, uint32_t widthNew,
                                         uint32_t heightNew)
{
    vPixMap src = {};
    uint32_t bits = 24;
    // Only these four packed types can be converted. A flipped picture is the plain format with
    // the flip bit added, so the module turns the rows over while converting.
    switch (type) {
    case MvxRGB24: src.eFormat = vVideoFormat_RGB; break;
    case MvxYUY2:
        src.eFormat = vVideoFormat_YUY2;
        bits = 16;
        break;
    case MvxBGR24: src.eFormat = vVideoFormat_BGR; break;
    case MvxRGB24Flip: src.eFormat = static_cast<vVideoFormat>(vVideoFormat_RGB | vVideoFormat_VFlip); break;
    default: return MVX_E_FAIL;
    }
    if (!m_pGormVP)
        return MVX_E_FAIL;
    // The module is told that rows are padded to 4 bytes: 642 RGB pixels are 1926 bytes but the
    // stride is 1928. Process copies tightly packed rows into that form first.
    const int32_t stride = static_cast<int32_t>(PaddedRow(width, bits));
    // A packed picture has a single plane, so all three entries get the same pointer and stride.
    for (int i = 0; i < 3; ++i) {
        src.pPixel[i] = const_cast<unsigned char*>(pBuffer);
        src.nStride[i] = stride;
    }
    src.nSizeInBits = 8;
    src.Rect = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    src.eProperty = vBuf_HostMem;
    // The destination is laid out as I420 whatever m_typeOutput is; pBufferNew must have room for
    // an I420 picture of widthNew x heightNew.
    vPixMap dst = I420PixMap(pBufferNew, widthNew, heightNew);
    return m_pGormVP->Process(vMethods_ColorSpaceConvert, &src, &dst);
}

// Only a null sample is reported to the caller; a picture the pipeline turns down is dropped and
// the call still returns MVX_S_OK. Without a deliverer no conversion or scaling is done.
uint32_t CMvxVideoProcessing::DeliverImage(IMvxVideoSample* pSample)
{
    if (!pSample)
        return MVX_E_INVALIDARG;
    pSample->AddRef();
    if (HasDeliverer()) {
        MvxVideoFormat format{};
        unsigned char* pData = nullptr;
        uint32_t len = 0;
        if (pSample->GetVideoFormat(&format) == MVX_S_OK && pSample->GetDataPointer(&pData) == MVX_S_OK &&
            pSample->GetDataLength(&len) == MVX_S_OK) {
            // Scale stamps its result with a copy of out_format, so the input's time stamp is
            // stored there to travel with the picture.
            m_ProcessingParam.out_format.time_stamp = format.time_stamp;
            IMvxVideoSample* pDelivered = nullptr;
            if (RunPipeline(format, pData, len, pSample, &pDelivered, nullptr) == MVX_S_OK && pDelivered) {
                // RunPipeline has already delivered the picture; this gives up the last reference
                // held here. The count shows how many others still hold it, and the trace below
                // prints the pointer without following it.
                uint32_t count = pDelivered->Release();
                MVX_INFO_TRACE("delivery frame num " << num.load() << "count = " << count
                                                     << " pDeliverySample = " << (const void*)pDelivered);
                ++num;
            }
        }
    }
    pSample->Release();
    return MVX_S_OK;
}

uint32_t CMvxVideoProcessing::Process(MvxVideoFormat format, unsigned char* pSrc, unsigned int src_len,
                                      MvxVideoFormat, unsigned char*, unsigned int)
{
    ++num;
    // Has to precede the division by format.height below; RunPipeline repeats the size check for
    // pictures that come through DeliverImage.
    if (!pSrc || format.width == 0 || format.height == 0 || format.width > kMaxSide || format.height > kMaxSide)
        return MVX_E_INVALIDARG;
    // Packed RGB rows arrive unpadded when neither the width nor the row
    // length is a multiple of 4; the module reads 4-byte aligned rows.
    std::vector<unsigned char> aligned;
    const bool bRgb = format.video_type == MvxRGB24 || format.video_type == MvxRGB24Flip ||
                      format.video_type == MvxBGR24 || format.video_type == MvxBGR24Flip;
    // A width divisible by 4 gives rows of width * 3 bytes that are aligned already. At width 642,
    // a row length of 1926 leads to the copy, while 1928 means the rows were padded by the sender
    // and the buffer is used as it is.
    if (bRgb && format.width % 4 != 0 && (src_len / format.height) % 4 != 0) {
        const uint32_t row = format.width * 3, padded = PaddedRow(format.width, 24);
        if (src_len < row * format.height)
            return MVX_E_INVALIDARG;
        // Zero-filled, so the padding after each copied row is 0.
        aligned.assign(static_cast<size_t>(padded) * format.height, 0);
        for (uint32_t y = 0; y < format.height; ++y)
            memcpy(aligned.data() + static_cast<size_t>(y) * padded, pSrc + static_cast<size_t>(y) * row, row);
        // pSrc now points into the local vector, which has to stay filled until the colour
        // conversion has read it.
        pSrc = aligned.data();
        src_len = static_cast<unsigned int>(aligned.size());
    }
    IMvxVideoSample* pDelivered = nullptr;
    // The null sample marks a raw frame. The vector is handed over only when a copy was made, so
    // RunPipeline can free it early.
    int32_t hr = RunPipeline(format, pSrc, src_len, nullptr, &pDelivered, aligned.empty() ? nullptr : &aligned);
    if (pDelivered)
        pDelivered->Release();
    return hr;
}

// The crop method cuts the picture and does nothing else. The other methods convert to I420 if the
// input type differs from the output's, then scale or copy. On success the result has been
// delivered and *ppDelivered carries one reference for the caller to release; on failure it is
// left untouched.
int32_t CMvxVideoProcessing::RunPipeline(const MvxVideoFormat& formatIn, unsigned char* pData, uint32_t dataLen,
                                         IMvxVideoSample* pSample, IMvxVideoSample** ppDelivered,
                                         std::vector<unsigned char>* pTemp)
{
    const MvxVideoFormat& out = m_ProcessingParam.out_format;
    // A copy, because after a conversion it describes the converted picture instead of the input.
    MvxVideoFormat format = formatIn;
    if (format.width == 0 || format.height == 0 || format.width > kMaxSide || format.height > kMaxSide)
        return MVX_E_INVALIDARG;
    if (!m_pVideoSampleAllocator)
        return MVX_E_FAIL;

    CSampleRef delivered;
    // Every other picture the call takes (a raw frame's wrapping, the
    // converted input, the scaled picture a crop replaced) is held until the
    // deliverers have had the result.
    CSampleRef wrapped;
    CSampleRef converted;
    CSampleRef replaced;
    if (m_ProcessingParam.method == CROP_METHORD) {
        if (!m_pVideoCropper)
            return MVX_E_INVALIDARG;
        if (!pSample) {
            // A raw frame is wrapped in a sample so the crop works alike.
            if (m_pVideoSampleAllocator->GetSample(dataLen, wrapped.Out()) != static_cast<uint32_t>(MVX_S_OK))
                return MVX_E_OUTOFMEMORY;
            unsigned char* d = nullptr;
            wrapped.Get()->GetDataPointer(&d);
            memcpy(d, pData, dataLen);
            wrapped.Get()->SetVideoFormat(&format);
            pSample = wrapped.Get();
        }
        if (m_pVideoCropper->Crop(true, pSample, delivered.Out()) != MVX_S_OK)
            return MVX_E_INVALIDARG;
    } else {
        if (format.video_type != out.video_type) {
            uint32_t w = 0, h = 0, size = 0;
            // The buffer has the geometry of the processing's own type, which
            // is never smaller than the I420 picture converted into it.
            if (!GetInformation(m_typeOutput, format.width, format.height, w, h, size) || w == 0 || h == 0)
                return MVX_E_INVALIDARG;
            if (m_pVideoSampleAllocator->GetSample(size, converted.Out()) != static_cast<uint32_t>(MVX_S_OK) ||
                !converted.Get()) {
                MVX_ERROR_TRACE(
                    "CMvxVideoColorspaceConverter::DeliverImage(),Failed to GetSample on VideoSampleAllocator!");
                return MVX_E_OUTOFMEMORY;
            }
            uint32_t bits = 0;
            switch (format.video_type) {
            case MvxRGB24:
            case MvxBGR24:
            case MvxRGB24Flip: bits = 24; break;
            case MvxYUY2: bits = 16; break;
            default: return MVX_E_FAIL;
            }
            // Process_CSC reads padded rows, so the data must cover them: 642x480 in RGB needs
            // 1928 * 480 = 925440 bytes.
            if (dataLen < PaddedRow(format.width, bits) * format.height)
                return MVX_E_INVALIDARG;
            // The sample is labelled with m_typeOutput although Process_CSC fills it with I420.
            // The steps after this use only the width and height of format, so the label doesn't
            // affect the scaling.
            MvxVideoFormat cf = {m_typeOutput, w, h, format.frame_rate, format.time_stamp};
            converted.Get()->SetVideoFormat(&cf);
            converted.Get()->SetDataLength(size);
            unsigned char* d = nullptr;
            converted.Get()->GetDataPointer(&d);
            int32_t hr = Process_CSC(format.video_type, pData, format.width, format.height, d, w, h);
            // pData may point into this vector, so it must not be read again until it is set to
            // the converted picture below.
            if (pTemp) {
                pTemp->clear();
                pTemp->shrink_to_fit();
            }
            if (hr != 0)
                return hr;
            format = cf;
            pData = d;
            dataLen = size;
        }
        // Scale writes nothing but I420, so other output types are possible only with the crop
        // method.
        if (out.video_type != MvxI420)
            return MVX_E_INVALIDARG;
        // Scale reads or copies a full I420 picture from pData without knowing its length, so this
        // check has to come first.
        if (dataLen < GetI420Layout(format.width, format.height).size)
            return MVX_E_INVALIDARG;
        // A picture of the output's size is copied into a new sample, any
        // other scaled into one.
        int32_t hr = Scale(format, pData, delivered.Out(), replaced.Out());
        if (hr != MVX_S_OK)
            return hr;
    }
    // Delivery happens while the helper samples above are still held; they are released when the
    // function returns.
    DoDeliverImage(delivered.Get());
    *ppDelivered = delivered.Detach();
    return MVX_S_OK;
}

int32_t CMvxVideoProcessing::Scale(const MvxVideoFormat& format, const unsigned char* pData, IMvxVideoSample** ppOut,
                                   IMvxVideoSample** ppReplaced)
{
    const MvxVideoFormat& out = m_ProcessingParam.out_format;
    const uint32_t W = format.width, H = format.height;
    if (out.width == 0 || out.height == 0 || out.width > kMaxSide || out.height > kMaxSide)
        return MVX_E_INVALIDARG;
    CSampleRef result;
    if (W == out.width && H == out.height) {
        const uint32_t size = GetI420Layout(W, H).size;
        if (m_pVideoSampleAllocator->GetSample(size, result.Out()) != static_cast<uint32_t>(MVX_S_OK) ||
            !result.Get())
            return MVX_E_OUTOFMEMORY;
        // Type, frame rate and time stamp of the result come from out_format, not from the input.
        MvxVideoFormat f = out;
        result.Get()->SetVideoFormat(&f);
        result.Get()->SetDataLength(size);
        unsigned char* d = nullptr;
        result.Get()->GetDataPointer(&d);
        memcpy(d, pData, size);
        *ppOut = result.Detach();
        return MVX_S_OK;
    }

    const MvxScaleWindow win = MvxGetScaleWindow(m_ProcessingParam.method, W, H, out.width, out.height);
    // The covering size of the clip method can outgrow the limit: 100x1000 into 1920x1080 needs a
    // height of 1000 * 1920 / 100 = 19200, which is refused.
    if (win.outWidth == 0 || win.outHeight == 0 || win.width == 0 || win.height == 0 || win.outWidth > kMaxSide ||
        win.outHeight > kMaxSide)
        return MVX_E_INVALIDARG;
    const MvxI420Layout l = GetI420Layout(win.outWidth, win.outHeight);
    if (m_pVideoSampleAllocator->GetSample(l.size, result.Out()) != static_cast<uint32_t>(MVX_S_OK) ||
        !result.Get()) {
        MVX_ERROR_TRACE("CMvxVideoColorspaceConverter::DeliverImage(),Failed to GetSample on VideoSampleAllocator!");
        return MVX_E_OUTOFMEMORY;
    }
    MvxVideoFormat f = out;
    // For clip this is the covering size, not the configured one, so the cropper sees the sample's
    // real dimensions.
    f.width = win.outWidth;
    f.height = win.outHeight;
    result.Get()->SetVideoFormat(&f);
    result.Get()->SetDataLength(l.size);
    unsigned char* d = nullptr;
    result.Get()->GetDataPointer(&d);
    // Borders get luma 0 and neutral chroma 128, as the engine's output has
    // always had them (a touch below BT.601 limited-range black, 16).
    memset(d, 0, l.uOffset);
    memset(d + l.uOffset, 0x80, l.size - l.uOffset);

    vPixMap input = I420PixMap(const_cast<unsigned char*>(pData), W, H);
    // Built with the strides of the whole output, then reduced to the window, so the module writes
    // inside the borders and leaves them as filled.
    vPixMap window = I420PixMap(d, win.outWidth, win.outHeight);
    window.Rect.width = static_cast<int32_t>(win.width);
    window.Rect.height = static_cast<int32_t>(win.height);
    // For 1280x720 fitted into 640x480, y is 60, so luma starts at 640 * 60 = 38400 and both
    // chroma planes start at their row 30. Even x and y keep the planes aligned.
    window.pPixel[0] = d + win.outWidth * win.y + win.x;
    window.pPixel[1] = d + l.uOffset + l.chromaWidth * (win.y / 2) + win.x / 2;
    window.pPixel[2] = d + l.vOffset + l.chromaWidth * (win.y / 2) + win.x / 2;
    if (m_pGormVP)
        m_pGormVP->Process(vMethods_Downsample, &input, &window);

    if (m_ProcessingParam.method == CLIP_METHORD) {
        // The crop produces a new sample in *ppOut. If it fails, the covering picture is released
        // by its holder on return.
        if (!m_pVideoCropper || m_pVideoCropper->Crop(true, result.Get(), ppOut) != MVX_S_OK)
            return MVX_E_INVALIDARG;
        *ppReplaced = result.Detach();
        return MVX_S_OK;
    }
    *ppOut = result.Detach();
    return MVX_S_OK;
}
