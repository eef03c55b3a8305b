// Video processing module "libgormvp.so": colour-space conversion and I420
// scaling for the video engine, done by libyuv.
//
// One colour matrix throughout: BT.601, limited range (Y 16..235, U/V
// 16..240), which is what libyuv's I420 <-> RGB family uses.
//
// Packed RGB codes name the bytes in memory order, as ffmpeg's pixel formats
// do: vVideoFormat_RGB is R,G,B; vVideoFormat_BGR is B,G,R; vVideoFormat_RGBA
// is R,G,B,A, and so on. libyuv names the same layouts by little-endian words,
// hence the crossed names below (our RGB is libyuv's RAW, our BGRA its ARGB).
#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from.h>
#include <libyuv/scale.h>

#include <cstdint>
#include <new>
#include <vector>

#include "platform/gormvp/MvxGormVP.h"

#define GORMVP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kFlipBit = 0x80000000u;

// A picture reduced to what libyuv needs; height is negative for a
// bottom-up packed picture, as libyuv expects.
struct CGormPlanes
{
    uint8_t* pPlane[3];
    int32_t iStride[3];
    int32_t iWidth;
    int32_t iHeight;
};

enum class EGormLayout
{
    Unknown,
    Planar420, // I420 or YV12, planes normalised to Y, U, V order
    Packed
};

struct CGormFormat
{
    EGormLayout eLayout;
    uint32_t uBase; // the code without the flip bit
    bool bFlip;
    int32_t iBytesPerPixel; // packed layouts
};

CGormFormat Classify(vVideoFormat eFormat)
{
    const uint32_t code = static_cast<uint32_t>(eFormat);
    CGormFormat f{EGormLayout::Unknown, code & ~kFlipBit, (code & kFlipBit) != 0, 0};
    switch (f.uBase) {
    case vVideoFormat_I420:
    case vVideoFormat_YV12:
        f.eLayout = f.bFlip ? EGormLayout::Unknown : EGormLayout::Planar420;
        break;
    case vVideoFormat_RGB:
    case vVideoFormat_BGR:
        f.eLayout = EGormLayout::Packed;
        f.iBytesPerPixel = 3;
        break;
    case vVideoFormat_RGBA:
    case vVideoFormat_BGRA:
    case vVideoFormat_ABGR:
    case vVideoFormat_ARGB:
        f.eLayout = EGormLayout::Packed;
        f.iBytesPerPixel = 4;
        break;
    case vVideoFormat_YUY2:
        // YUY2 is top-down only, like the YUV layouts.
        f.eLayout = f.bFlip ? EGormLayout::Unknown : EGormLayout::Packed;
        f.iBytesPerPixel = 2;
        break;
    default:
        break;
    }
    return f;
}

// Checks one picture of w x h against its format and fills the planes.
vResult Describe(const vPixMap& map, const CGormFormat& f, int32_t w, int32_t h, CGormPlanes& out)
{
    if (f.eLayout == EGormLayout::Unknown)
        return vRet_NotSupported;
    if (map.nSizeInBits != 8 || map.Rect.top != 0 || map.Rect.left != 0)
        return vRet_NotSupported;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return vRet_InvalidParam;
    if (f.eLayout == EGormLayout::Packed) {
        if (!map.pPixel[0] || map.nStride[0] < w * f.iBytesPerPixel)
            return vRet_InvalidParam;
        out = {{map.pPixel[0], nullptr, nullptr}, {map.nStride[0], 0, 0}, w, f.bFlip ? -h : h};
        return vRet_Success;
    }
    const int32_t cw = (w + 1) / 2;
    if (!map.pPixel[0] || !map.pPixel[1] || !map.pPixel[2] || map.nStride[0] < w || map.nStride[1] < cw ||
        map.nStride[2] < cw)
        return vRet_InvalidParam;
    // YV12 keeps V before U; the planes given are taken in memory order.
    const int u = f.uBase == vVideoFormat_YV12 ? 2 : 1;
    const int v = 3 - u;
    out = {{map.pPixel[0], map.pPixel[u], map.pPixel[v]}, {map.nStride[0], map.nStride[u], map.nStride[v]}, w, h};
    return vRet_Success;
}

// Packed picture -> I420 of the same size.
int PackedToI420(uint32_t uBase, const CGormPlanes& s, const CGormPlanes& d)
{
    typedef int (*ToI420)(const uint8_t*, int, uint8_t*, int, uint8_t*, int, uint8_t*, int, int, int);
    ToI420 fn = nullptr;
    switch (uBase) {
    case vVideoFormat_RGB: fn = libyuv::RAWToI420; break;
    case vVideoFormat_BGR: fn = libyuv::RGB24ToI420; break;
    case vVideoFormat_RGBA: fn = libyuv::ABGRToI420; break;
    case vVideoFormat_BGRA: fn = libyuv::ARGBToI420; break;
    case vVideoFormat_ARGB: fn = libyuv::BGRAToI420; break;
    case vVideoFormat_ABGR: fn = libyuv::RGBAToI420; break;
    case vVideoFormat_YUY2: fn = libyuv::YUY2ToI420; break;
    default: return -1;
    }
    return fn(s.pPlane[0], s.iStride[0], d.pPlane[0], d.iStride[0], d.pPlane[1], d.iStride[1], d.pPlane[2],
              d.iStride[2], d.iWidth, s.iHeight);
}

// I420 -> packed picture of the same size.
int I420ToPacked(const CGormPlanes& s, uint32_t uBase, const CGormPlanes& d)
{
    typedef int (*FromI420)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, uint8_t*, int, int, int);
    FromI420 fn = nullptr;
    switch (uBase) {
    case vVideoFormat_RGB: fn = libyuv::I420ToRAW; break;
    case vVideoFormat_BGR: fn = libyuv::I420ToRGB24; break;
    case vVideoFormat_RGBA: fn = libyuv::I420ToABGR; break;
    case vVideoFormat_BGRA: fn = libyuv::I420ToARGB; break;
    case vVideoFormat_ARGB: fn = libyuv::I420ToBGRA; break;
    case vVideoFormat_ABGR: fn = libyuv::I420ToRGBA; break;
    case vVideoFormat_YUY2: fn = libyuv::I420ToYUY2; break;
    default: return -1;
    }
    return fn(s.pPlane[0], s.iStride[0], s.pPlane[1], s.iStride[1], s.pPlane[2], s.iStride[2], d.pPlane[0],
              d.iStride[0], s.iWidth, d.iHeight);
}

// The top-left w x h of a picture; for a bottom-up picture the top rows are
// the last ones in memory.
CGormPlanes TopLeft(const CGormPlanes& p, int32_t w, int32_t h)
{
    CGormPlanes r = p;
    r.iWidth = w;
    if (p.iHeight < 0) {
        r.pPlane[0] += static_cast<ptrdiff_t>(-p.iHeight - h) * p.iStride[0];
        r.iHeight = -h;
    } else {
        r.iHeight = h;
    }
    return r;
}

class CGormVP final : public IGormVP
{
public:
    vResult Init(int32_t, void*) override
    {
        m_eFilter = libyuv::kFilterBox;
        return vRet_Success;
    }

    vResult Uninit(int32_t) override
    {
        std::vector<uint8_t>().swap(m_Scratch);
        return vRet_Success;
    }

    // Nothing is kept from one picture to the next but scratch memory.
    vResult Flush(int32_t) override { return vRet_Success; }

    vResult Process(int32_t iMethod, vPixMap* pSrc, vPixMap* pDst) override
    {
        if (!pSrc || !pDst)
            return vRet_InvalidParam;
        switch (iMethod) {
        case vMethods_ColorSpaceConvert: return Convert(*pSrc, *pDst);
        case vMethods_Downsample: return Scale(*pSrc, *pDst);
        default: return vRet_NotSupported;
        }
    }

    vResult Get(int32_t iType, void* pParam) override
    {
        if (iType != vParam_ScaleFilter)
            return vRet_NotSupported;
        if (!pParam)
            return vRet_InvalidParam;
        *static_cast<int32_t*>(pParam) = static_cast<int32_t>(m_eFilter);
        return vRet_Success;
    }

    vResult Set(int32_t iType, void* pParam) override
    {
        if (iType != vParam_ScaleFilter)
            return vRet_NotSupported;
        if (!pParam)
            return vRet_InvalidParam;
        const int32_t v = *static_cast<const int32_t*>(pParam);
        if (v < libyuv::kFilterNone || v > libyuv::kFilterBox)
            return vRet_InvalidParam;
        m_eFilter = static_cast<libyuv::FilterMode>(v);
        return vRet_Success;
    }

    // The module offers no features beyond conversion and scaling.
    vResult SpecialFeature(int32_t, void*, void*) override { return vRet_NotSupported; }

private:
    // Converts the top-left part of the source that the destination's size
    // asks for; the destination may not be larger than the source.
    vResult Convert(const vPixMap& src, const vPixMap& dst)
    {
        const CGormFormat sf = Classify(src.eFormat);
        const CGormFormat df = Classify(dst.eFormat);
        const int32_t w = dst.Rect.width;
        const int32_t h = dst.Rect.height;
        if (w > src.Rect.width || h > src.Rect.height)
            return vRet_InvalidParam;
        CGormPlanes s, d;
        vResult r = Describe(src, sf, src.Rect.width, src.Rect.height, s);
        if (r == vRet_Success)
            r = Describe(dst, df, w, h, d);
        if (r != vRet_Success)
            return r;
        s = TopLeft(s, w, h);

        if (sf.eLayout == EGormLayout::Planar420 && df.eLayout == EGormLayout::Planar420)
            return Status(libyuv::I420Copy(s.pPlane[0], s.iStride[0], s.pPlane[1], s.iStride[1], s.pPlane[2],
                                           s.iStride[2], d.pPlane[0], d.iStride[0], d.pPlane[1], d.iStride[1],
                                           d.pPlane[2], d.iStride[2], w, h));
        if (df.eLayout == EGormLayout::Planar420)
            return Status(PackedToI420(sf.uBase, s, d));
        if (sf.eLayout == EGormLayout::Planar420)
            return Status(I420ToPacked(s, df.uBase, d));

        // Packed to packed goes through an I420 picture of our own.
        CGormPlanes mid;
        if (!Scratch(w, h, mid))
            return vRet_MemAllocErr;
        if (PackedToI420(sf.uBase, s, mid) != 0)
            return vRet_Failed;
        return Status(I420ToPacked(mid, df.uBase, d));
    }

    // Scales an I420 (or YV12) picture into the destination's size; only the
    // destination's planes within its size are written.
    vResult Scale(const vPixMap& src, const vPixMap& dst)
    {
        const CGormFormat sf = Classify(src.eFormat);
        const CGormFormat df = Classify(dst.eFormat);
        if (sf.eLayout != EGormLayout::Planar420 || df.eLayout != EGormLayout::Planar420)
            return vRet_NotSupported;
        CGormPlanes s, d;
        vResult r = Describe(src, sf, src.Rect.width, src.Rect.height, s);
        if (r == vRet_Success)
            r = Describe(dst, df, dst.Rect.width, dst.Rect.height, d);
        if (r != vRet_Success)
            return r;
        return Status(libyuv::I420Scale(s.pPlane[0], s.iStride[0], s.pPlane[1], s.iStride[1], s.pPlane[2],
                                        s.iStride[2], s.iWidth, s.iHeight, d.pPlane[0], d.iStride[0], d.pPlane[1],
                                        d.iStride[1], d.pPlane[2], d.iStride[2], d.iWidth, d.iHeight, m_eFilter));
    }

    bool Scratch(int32_t w, int32_t h, CGormPlanes& out)
    {
        const int32_t cw = (w + 1) / 2;
        const size_t ySize = static_cast<size_t>(w) * h;
        const size_t cSize = static_cast<size_t>(cw) * ((h + 1) / 2);
        try {
            m_Scratch.resize(ySize + 2 * cSize);
        } catch (const std::bad_alloc&) {
            return false;
        }
        uint8_t* p = m_Scratch.data();
        out = {{p, p + ySize, p + ySize + cSize}, {w, cw, cw}, w, h};
        return true;
    }

    static vResult Status(int libyuvResult) { return libyuvResult == 0 ? vRet_Success : vRet_Failed; }

    libyuv::FilterMode m_eFilter = libyuv::kFilterBox;
    std::vector<uint8_t> m_Scratch;
};

} // namespace

GORMVP_EXPORT int32_t CreateVpInterface(void** ppInterface, int32_t iVersion)
{
    if (!ppInterface)
        return vRet_InvalidParam;
    if (iVersion != GORMVP_INTERFACE_VERSION)
        return vRet_NotSupported;
    IGormVP* p = new (std::nothrow) CGormVP();
    if (!p)
        return vRet_MemAllocErr;
    *ppInterface = p;
    return vRet_Success;
}

GORMVP_EXPORT int32_t DestroyVpInterface(void* pInterface, int32_t iVersion)
{
    if (!pInterface)
        return vRet_InvalidParam;
    if (iVersion != GORMVP_INTERFACE_VERSION)
        return vRet_NotSupported;
    delete static_cast<IGormVP*>(pInterface);
    return vRet_Success;
}
