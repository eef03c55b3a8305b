// Pictures imported from the XML presentation format: through the drawing
// library a bitmap is loaded (packed DIB, JPEG, or data the library decodes),
// cropped, given its effect, brightness, contrast, transparency and key
// colour, and stretched into its inset rectangle or tiled; animated GIFs
// show the frame due at the page clock. Without the library the older
// picture drawers take it.
#include "docshare/render/PDPptPictureFill.h"

#include "common/LittleEndian.h"
#include "docshare/common/image/PDJpegAdapter.h"
#include "docshare/common/image/PDPictureLimit.h"
#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/gdiplus/PDGdipObjects.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptPackedDib.h"
#include "docshare/render/PDPptPictureFile.h"
#include "docshare/render/PDShapeDrawers.h"
#include "docshare/model/PDApp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int kCompressionJpeg = 55;
constexpr int kCompressionShapePicture = 56;
constexpr int kCompressionGif = 57;
constexpr uint32_t kFrameDelayTag = 0x5100;
constexpr unsigned kLockRead = 1, kLockWrite = 2;

// The loaded picture and the pixel memory it is made over.
struct LoadedPicture {
    std::unique_ptr<PDGdipBitmap> bitmap;
    // Holds the decoded rows of a JPEG only; data the library decodes itself leaves both this and
    // argb empty.
    PDPptOwned<uint8_t> jpeg;
    // Holds the pixels of a packed DIB, or those of the crop once CropPicture has replaced the
    // bitmap.
    std::vector<uint32_t> argb;
};

bool LoadPicture(const tagPDPptXMLPicFill& f, LoadedPicture& out)
{
    const tagPDPptPicture& pic = f.struPicture;
    out.bitmap.reset(new (std::nothrow) PDGdipBitmap());
    // A negative size is no byte count: read as one, the decoders would run
    // past the data. Missing data or a size of 0 the loaders refuse themselves.
    if (!out.bitmap || pic.nPictureDataSize < 0)
        return false;
    // The JPEG is decoded here and the bitmap made over the decoded rows, which must therefore
    // stay in out.jpeg as long as the bitmap is used.
    if (pic.nPictureCompression == kCompressionJpeg) {
        int stride = 0, w = 0, h = 0;
        out.jpeg.reset(JpegDecompressBitmapForGDIPLUS(pic.pPictureData, DWORD(pic.nPictureDataSize), &stride, &w, &h));
        if (!out.jpeg || w <= 0 || h <= 0)
            return false;
        // This format ignores the fourth byte of each pixel, so a JPEG is opaque whatever the
        // decoder leaves there.
        out.bitmap->LoadImageFromScan0(w, h, stride, Format32bppRgb, out.jpeg.get());
    } else if (pic.nPictureCompression != 0) {
        // Codes other than 0 and the JPEG one, GIF included, leave it to the library to recognise
        // the data.
        out.bitmap->LoadImageFromBuffer(pic.pPictureData, pic.nPictureDataSize);
    } else {
        // The stored header must describe the record's picture, its stride
        // hold a whole row, and every row lie within the data.
        tagPDPptDibView dib;
        if (!PDPptReadPackedDib(&pic, PD_DIB_MATCH_HEADER | PD_DIB_STRIDE_FROM_HEADER, &dib))
            return false;
        // A picture too large for the memory at hand fails the load; the exception does not leave
        // the function.
        try {
            out.argb.resize(size_t(dib.nWidth) * size_t(dib.nHeight));
        } catch (...) {
            return false;
        }
        PDPptDibToArgb(dib, out.argb.data());
        // The converted rows follow one another without padding, hence a stride of exactly four
        // bytes a pixel.
        out.bitmap->LoadImageFromScan0(dib.nWidth, dib.nHeight, dib.nWidth * 4, Format32bppArgb, out.argb.data());
    }
    // The loaders' results are not looked at above: an object that holds no image is how a failed
    // load shows, and this one test covers the three ways of loading.
    return out.bitmap->m_pImage != nullptr;
}

// The crop as a new bitmap of its own pixels (transparent where the crop
// reaches outside the picture); false when the bitmap of the crop's size
// cannot be made (as for a crop that leaves no pixel).
// The picture cut to (x1, y1)-(x2, y2), fractional edges as the crop gives
// them: a bitmap of the truncated size takes source pixel trunc(x) at
// x - x1 for x from the first edge inside the picture on.
bool CropPicture(LoadedPicture& lp, double x1, double y1, double x2, double y2)
{
    // For a picture 100 wide cropped by 12.5 % on the left and 10 % on the right, x1 = 12.5 and x2
    // = 90, so fw = 77.5 and the new bitmap is 77 wide.
    const double fw = x2 - x1, fh = y2 - y1;
    if (!PDPictureFits(int64_t(fw), int64_t(fh), "picture crop"))
        return false;
    const int64_t cw = int64_t(fw), ch = int64_t(fh);
    const int W = int(lp.bitmap->GetWidth()), H = int(lp.bitmap->GetHeight());
    std::vector<uint32_t> pixels;
    try {
        // A zero ARGB value is fully transparent, so whatever the copy below does not reach needs
        // no further work.
        pixels.assign(size_t(cw) * size_t(ch), 0);
    } catch (...) {
        return false;
    }
    // The part of the crop that lies on the picture. It may be empty, and then the copy is skipped
    // and the result is wholly transparent.
    const double sx0 = std::max(x1, 0.0), sy0 = std::max(y1, 0.0);
    const double sx1 = std::min(x2, double(W)), sy1 = std::min(y2, double(H));
    if (sx1 > sx0 && sy1 > sy0) {
        // The whole picture is locked (the distribution's library copies
        // part rectangles of some pictures onto themselves).
        const GpRect rc = {0, 0, W, H};
        GdipBitmapData data = {};
        if (lp.bitmap->LockBits(&rc, kLockRead, Format32bppArgb, &data) != Ok || !data.Scan0 ||
            int64_t(data.Stride) < 4 * int64_t(W))
            return false;
        const auto* base = static_cast<const uint8_t*>(data.Scan0);
        for (int64_t j = 0; sy0 + double(j) < sy1; ++j) {
            const double y = sy0 + double(j);
            // The row counts from the crop's own edge, not the picture's: with y1 = -20 the first
            // source row lands in row 20.
            const int64_t dy = int64_t(double(j) + (sy0 - y1));
            // A fractional crop can reach one source row more than its truncated height holds; the
            // same goes for the columns. At a width of 77.5 from 12.5, step 77 still lies before
            // 90 but would write column 77 of a bitmap 77 wide.
            if (dy >= ch)
                break;
            for (int64_t i = 0; sx0 + double(i) < sx1; ++i) {
                const double x = sx0 + double(i);
                const int64_t dx = int64_t(double(i) + (sx0 - x1));
                if (dx >= cw)
                    break;
                // The source position is truncated on its own: from x1 = 12.5, columns 12, 13, 14
                // go to 0, 1, 2.
                std::memcpy(&pixels[size_t(dy * cw + dx)], base + int64_t(y) * data.Stride + 4 * int64_t(x), 4);
            }
        }
        lp.bitmap->UnlockBits(&data);
    }
    std::unique_ptr<PDGdipBitmap> cropped(new (std::nothrow) PDGdipBitmap());
    if (!cropped)
        return false;
    cropped->LoadImageFromScan0(int(cw), int(ch), int(cw) * 4, Format32bppArgb, pixels.data());
    if (!cropped->m_pImage)
        return false;
    // The order matters. The old bitmap goes first, while the pixel memory it was made over still
    // exists; only then are argb and jpeg replaced. Moving the vector keeps its buffer at the same
    // address, so the new bitmap's pixels stay where they are.
    lp.bitmap = std::move(cropped);
    lp.argb = std::move(pixels);
    lp.jpeg.reset();
    return true;
}

// Selects the frame of an animated GIF due at the page clock.
void SelectGifFrame(PDGdipBitmap& bmp, uint32_t nStart)
{
    unsigned nDims = 0;
    // Each early return leaves the picture on the frame it was loaded with.
    if (bmp.GetFrameDimensionsCount(&nDims) != Ok || nDims == 0)
        return;
    std::vector<GpGUID> dims(nDims);
    if (bmp.GetFrameDimensionsList(dims.data(), nDims) != Ok)
        return;
    unsigned nFrames = 0;
    if (bmp.GetFrameCount(&dims[0], &nFrames) != Ok || nFrames < 2)
        return;
    // A frame whose delay cannot be read keeps 0, and PDPptGifFrameAt then passes over it, as it
    // adds nothing to the running sum.
    std::vector<uint32_t> times(nFrames, 0);
    for (unsigned i = 0; i < nFrames; ++i) {
        // Each frame is selected in turn because the delay property may describe the selected
        // frame alone.
        if (bmp.SelectActiveFrame(&dims[0], i) != Ok)
            continue;
        unsigned nSize = 0;
        // The item must hold its header and at least one 4-byte delay; the upper bound of 1 MiB
        // keeps a damaged size from causing a huge allocation.
        if (bmp.GetPropertyItemSize(int(kFrameDelayTag), &nSize) != Ok || nSize < sizeof(GpPropertyItem) + 4 ||
            nSize > (1u << 20))
            continue;
        // The library writes the header and the delays into this one buffer, and item->value
        // points at the delays, so buf must outlive the reads below.
        std::vector<uint8_t> buf(nSize);
        auto* item = reinterpret_cast<GpPropertyItem*>(buf.data());
        if (bmp.GetPropertyItem(int(kFrameDelayTag), nSize, item) != Ok || !item->value || item->length < 4)
            continue;
        // The item holds one delay per frame where the library lists them
        // all, else the selected frame's own; in hundredths of a second.
        const auto* v = static_cast<const uint8_t*>(item->value);
        // With 10 frames and 40 bytes of delays, frame 3 is read at byte 12; with only 4 bytes,
        // each frame is read at byte 0 of its own item.
        const uint32_t nAt = item->length / 4 >= nFrames ? 4 * i : 0;
        const uint32_t d = LeRead32(v + nAt);
        // Hundredths become milliseconds, 10 giving 100. The product is formed in 64 bits and
        // capped, so a huge delay cannot wrap into a short one.
        times[i] = uint32_t(std::min<uint64_t>(uint64_t(d) * 10, UINT32_MAX));
    }
    // The difference is taken modulo 2^32, so a start of 0xFFFFFFF0 and a clock of 0x10 still give
    // 32 ms.
    bmp.SelectActiveFrame(&dims[0], PDPptGifFrameAt(times.data(), nFrames, PDGetTickCount() - nStart));
}

// The drawing library stops the process on a transformation it cannot
// invert: a picture is drawn only from and into rectangles of some pixels
// and within X's coordinates.
bool DrawableSides(int64_t w, int64_t h)
{
    // Negative sides pass, down to -65536: only 0 and sizes beyond 65536 either way are refused.
    constexpr int64_t kMax = 1 << 16;
    return w != 0 && h != 0 && w >= -kMax && w <= kMax && h >= -kMax && h <= kMax;
}

GpColorMatrix ColorMatrixOf(const tagPDPptXmlTone& tone)
{
    // Starts as the identity. A colour channel c, from 0 to 1, comes out as c x fScale +
    // fTranslate, the fifth row being the one that is added, and alpha is multiplied by fAlpha.
    GpColorMatrix m = {};
    for (int i = 0; i < 5; ++i)
        m.m[i][i] = 1.0f;
    m.m[3][3] = tone.fAlpha;
    for (int i = 0; i < 3; ++i) {
        m.m[i][i] = tone.fScale;
        m.m[4][i] = tone.fTranslate;
    }
    return m;
}

}  // namespace

uint32_t PDPptGifFrameAt(const uint32_t* pTimes, uint32_t nFrames, uint32_t nElapsed)
{
    // The sum is 64 bits wide because a few long delays together can pass 32 bits.
    uint64_t total = 0;
    for (uint32_t i = 0; i < nFrames; ++i)
        total += pTimes[i];
    // Delays of 100, 200 and 100 ms make a round of 400. After 950 ms t is 150, which lies before
    // the running end of 300, so frame 1 is due. When all delays are 0 there is no division, and
    // frame 0 is returned.
    const uint64_t t = total > 0 ? nElapsed % total : nElapsed;
    uint64_t end = 0;
    for (uint32_t i = 0; i < nFrames; ++i) {
        end += pTimes[i];
        if (t < end)
            return i;
    }
    return 0;
}

tagPDPptXmlTone PDPptXmlPictureTone(int8_t nBrightness, int8_t nContrast, uint8_t nTransparency)
{
    tagPDPptXmlTone tone = {};
    // The transparency is a percentage: 40 gives an alpha of 0.6, while 1 does not pass the test
    // and counts as opaque.
    const float a = nTransparency * 0.01f;
    tone.fAlpha = a > 0.01f ? 1.0f - a : 1.0f;
    // Percentages from 0 to 100 become -1 to 1, with 50 as the neutral middle; the small
    // tolerances below absorb the rounding of the float products.
    float b = nBrightness * 2 * 0.01f - 1.0f;
    float c = nContrast * 2 * 0.01f - 1.0f;
    // The ends are pulled in because of the tangent below: at c = 1 its angle would be 90 degrees,
    // where it has no finite value. At 0.999 the slope is about 1273.
    if (std::fabs(c - 1.0f) < 0.00001f)
        c = 0.999f;
    else if (std::fabs(c + 1.0f) < 0.00001f)
        c = -0.999f;
    // When contrast is raised, brightness goes into a table that is applied to the pixels before
    // the matrix. It is then cleared so that the matrix does not add it again.
    if (std::fabs(b) > 0.00001f && c > 0.00001f) {
        tone.bUseLut = true;
        // Brightness 75 and contrast 75 give b = c = 0.5 and a shift of 127.5 / 1.5 = 85, so 100
        // becomes 185 and 200 is held at 255.
        const int nShift = PDPptTrunc(double(b) * 255 / (double(c) + 1));
        for (int i = 0; i < 256; ++i)
            tone.lut[i] = uint8_t(std::clamp(nShift + i, 0, 255));
        b = 0;
    }
    // With lowered contrast the brightness stays in the matrix but is weakened: b = 0.5 and c =
    // -0.5 give 0.333.
    if (std::fabs(b) > 0.0001f && c < 0)
        b = b / (1 - c);
    // The angle runs from near 0 to near 90 degrees: c = 0 gives tan 45 = 1, no change, c = 0.5
    // gives 2.414 and c = -0.5 gives 0.414.
    const double slope = std::tan(M_PI * (double(c) + 1) * 45 / 180);
    tone.fScale = float(slope);
    // The first term keeps mid grey in place, as 0.5 x slope + (1 - slope) x 0.5 = 0.5; brightness
    // then moves everything by b.
    tone.fTranslate = float((1 - slope) * 0.5 + b);
    return tone;
}

RECT PDPptStretchRect(POINT ptPoint, SIZE szSize, const tagPDPptFillRect& s)
{
    // Works out one axis from the insets at its near side (a) and far side (b). From 100 over 200,
    // a = 0.25 and b = 0.5 give 150 and 50. Insets that cross, a = 0.5 and b = 0.75, give the span
    // between the crossed edges, again 150 and 50; with a = 0.75 and b = 0.5 the length is -50.
    auto side = [](double pos, double len, double a, double b, int32_t* pPos, int32_t* pLen) {
        if (a + b <= 1 || b <= a) {
            *pPos = PDPptTrunc(pos + len * a);
            *pLen = PDPptTrunc(len * (1 - a - b));
        } else {
            *pPos = PDPptTrunc(pos + (1 - b) * len);
            *pLen = PDPptTrunc(len * (b + a - 1));
        }
    };
    // A right or bottom inset of exactly 100 counts as none, so the rectangle is not reduced to
    // nothing by it.
    const double l = s.left / 100.0, r = s.right == 100 ? 0 : s.right / 100.0;
    const double t = s.top / 100.0, b = s.bottom == 100 ? 0 : s.bottom / 100.0;
    int32_t x, w, y, h;
    side(ptPoint.x, szSize.cx, l, r, &x, &w);
    side(ptPoint.y, szSize.cy, t, b, &y, &h);
    // The record carries position and size, not four edges: callers must read right as the width
    // and bottom as the height.
    return {x, y, w, h};
}

int ProcessBitmap(PDGdipBitmap* pBitmap, const uint8_t* pLut, EffectType nType, uint32_t clr1, uint32_t clr2)
{
    if (!pBitmap || !pBitmap->m_pImage)
        return 0;
    if (nType == PD_USELUT && !pLut)
        return 0;
    // The channels are taken in the order blue, green, red, as they lie in memory in the 24-bit
    // and 32-bit formats.
    auto apply = [&](uint8_t& b, uint8_t& g, uint8_t& r) {
        switch (nType) {
        case PD_USELUT: b = pLut[b], g = pLut[g], r = pLut[r]; break;
        case PD_GRAYSCALE:
        case PD_DUOTONE: {
            const double grey = 0.306 * b + 0.601 * g + 0.117 * r;
            // The weights add up to 1.024, so white comes to 261.12; without the cap it would
            // narrow to 5, nearly black.
            const uint32_t v = grey > 255 ? 255 : uint32_t(grey);
            if (nType == PD_GRAYSCALE) {
                b = g = r = uint8_t(v);
            } else {
                auto mix = [v](uint32_t c1, uint32_t c2) {
                    // Grey 0 gives the first colour and 255 the second. The arithmetic is signed
                    // because the second may be the smaller: from 200 to 100 at grey 51 the result
                    // is 200 - 20 = 180.
                    return uint8_t(int32_t(c1) + (int32_t(c2) - int32_t(c1)) * int32_t(v & 0xFF) / 255);
                };
                // The two colours hold red in their lowest byte, the reverse of the pixel's order.
                r = mix(clr1 & 0xFF, clr2 & 0xFF);
                g = mix((clr1 >> 8) & 0xFF, (clr2 >> 8) & 0xFF);
                b = mix((clr1 >> 16) & 0xFF, (clr2 >> 16) & 0xFF);
            }
            break;
        }
        case PD_BLACKANDWHITE: {
            // The pixel is compared as one number with red on top, so red alone decides except at
            // 0x7F, where green and then blue count.
            const uint8_t v = (uint32_t(r) << 16 | uint32_t(g) << 8 | b) < 0x7F7F80 ? 0 : 255;
            b = g = r = v;
            break;
        }
        }
    };
    const PixelFormat fmt = pBitmap->GetPixelFormat();
    // The second byte of a GDI+ pixel format is its number of bits per pixel.
    const int nBits = (fmt >> 8) & 0xFF;
    const int w = int(pBitmap->GetWidth()), h = int(pBitmap->GetHeight());
    // The pixels are changed in place in the bitmap's own format; the fourth byte of a 32-bit
    // pixel, its alpha, is left alone.
    if (nBits >= 24) {
        const GpRect rc = {0, 0, w, h};
        GdipBitmapData data = {};
        if (pBitmap->LockBits(&rc, kLockRead | kLockWrite, fmt, &data) != Ok || !data.Scan0)
            return 0;
        const int nPixel = nBits / 8;
        // Rows lie a padded DIB row apart.
        const int64_t stride = (int64_t(nBits) * w + 31) / 32 * 4;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = static_cast<uint8_t*>(data.Scan0) + int64_t(y) * stride;
            for (int x = 0; x < w; ++x) {
                uint8_t* p = row + x * nPixel;
                apply(p[0], p[1], p[2]);
            }
        }
        pBitmap->UnlockBits(&data);
        return 1;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ARGB c = 0;
            // A pixel that cannot be read is left as it is; the others are handed back with full
            // alpha.
            if (pBitmap->GetPixel(x, y, &c) != Ok)
                continue;
            uint8_t b = uint8_t(c), g = uint8_t(c >> 8), r = uint8_t(c >> 16);
            apply(b, g, r);
            pBitmap->SetPixel(x, y, 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
        }
    return 1;
}

BOOL FillPicture(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotation, POINT ptCentroid,
                 const tagPDPptXMLPicFill* pFill, uint8_t bHorizontalFlip, uint8_t bVerticalFlip)
{
    if (!pFill)
        return 0;
    const int32_t nCompression = pFill->struPicture.nPictureCompression;
    if (nCompression == 53 || nCompression == 54 || nCompression == 58)
        return 0;
    // A context without graphics draws nothing: a failure, not a picture.
    PDGdipGraphics g(hDC);
    if (!g.m_pGraphics)
        return 0;
    g.SetInterpolationMode(7);
    LoadedPicture lp;
    if (!LoadPicture(*pFill, lp))
        return 0;
    const bool bGif = nCompression == kCompressionGif;
    // The frame is chosen before the size is read and the effects are run, since those work on the
    // active frame. reserve0 holds the tick at which the animation started.
    if (bGif)
        SelectGifFrame(*lp.bitmap, uint32_t(pFill->reserve0));
    const int W = int(lp.bitmap->GetWidth()), H = int(lp.bitmap->GetHeight());
    if (W <= 0 || H <= 0)
        return 0;
    GpRect src = {0, 0, W, H};
    const double cl = pFill->srcRect.left * 0.01, ct = pFill->srcRect.top * 0.01;
    const double cr = pFill->srcRect.right * 0.01, cb = pFill->srcRect.bottom * 0.01;
    // An uncropped picture skips the copy that CropPicture would make.
    if (std::fabs(cl) > 0.000001 || std::fabs(ct) > 0.000001 || std::fabs(cr) > 0.000001 ||
        std::fabs(cb) > 0.000001) {
        const double x1 = cl * W, y1 = ct * H, x2 = W - cr * W, y2 = H - cb * H;
        // A GIF keeps its bitmap and is cropped through the source rectangle alone: 200 wide, with
        // 10 % off the left and 25 % off the right, gives x = 20 and a width of 130.
        if (bGif) {
            src = {PDPptTrunc(x1), PDPptTrunc(y1), PDPptTrunc(x2 - x1), PDPptTrunc(y2 - y1)};
        } else {
            // A crop that leaves nothing (sides past 100 %) draws nothing.
            if (!CropPicture(lp, x1, y1, x2, y2))
                return 0;
            src = {0, 0, int(lp.bitmap->GetWidth()), int(lp.bitmap->GetHeight())};
        }
    }
    // Nothing to draw is reported as success, unlike a picture that cannot be loaded.
    if (!DrawableSides(src.Width, src.Height))
        return 1;
    std::unique_ptr<PDGdipRegion> clip(ConvertX11RegiontoGpRegion(hFillRgn));
    // If the conversion yields no region, no clip is set and the drawing is bounded by its
    // rectangle alone.
    if (clip)
        g.SetClipRegion(clip.get(), 0);
    // The effect comes first, as the tone below is meant for its result: the table changes these
    // same pixels, and the matrix is applied by the library while drawing.
    switch (pFill->blipEffectType) {
    case 3: ProcessBitmap(lp.bitmap.get(), nullptr, PD_BLACKANDWHITE, 0, 0); break;
    case 2: ProcessBitmap(lp.bitmap.get(), nullptr, PD_GRAYSCALE, 0, 0); break;
    case 4:
        ProcessBitmap(lp.bitmap.get(), nullptr, PD_DUOTONE, pFill->BlipEffect.blipDuotone.clr1,
                      pFill->BlipEffect.blipDuotone.clr2);
        break;
    default: break;
    }
    const tagPDPptXmlTone tone = PDPptXmlPictureTone(pFill->Brightness, pFill->Contrast, pFill->Transparency);
    if (tone.bUseLut)
        ProcessBitmap(lp.bitmap.get(), tone.lut, PD_USELUT, 0, 0);
    PDGdipImageAttri attr;
    const GpColorMatrix m = ColorMatrixOf(tone);
    attr.SetColorMatrix(&m, 0, 1);
    // A key colour counts only for a picture with no transparency of its own, and the value 0
    // means that there is none, so black cannot be the key.
    if (pFill->Transparency * 0.01f <= 0 && pFill->crTransparencyColor != 0) {
        const uint32_t cr = pFill->crTransparencyColor;
        // Red and blue change places and alpha is filled in: the COLORREF 0x0000FF, pure red,
        // becomes 0xFFFF0000. The same value is given as both ends of the range, so just that
        // colour drops out.
        const ARGB key = 0xFF000000u | (cr & 0xFF) << 16 | (cr & 0xFF00) | (cr >> 16 & 0xFF);
        attr.SetColorKey(key, key, 1);
    }

    if (pFill->dstFillType == 1) {
        const RECT r = PDPptStretchRect(ptPoint, szSize, pFill->dstFill.stretch);
        const int X = r.left, Y = r.top, Wd = r.right, Hd = r.bottom;
        // Insets that leave no rectangle draw nothing.
        if (!DrawableSides(Wd, Hd))
            return 1;
        // Mirroring is done on the bitmap itself, before any rotation, so a flipped picture turns
        // the same way as an unflipped one. Both flips together are a half turn.
        if (bHorizontalFlip && bVerticalFlip)
            lp.bitmap->RotateFlip(2);
        else if (bVerticalFlip)
            lp.bitmap->RotateFlip(6);
        else if (bHorizontalFlip)
            lp.bitmap->RotateFlip(4);
        if (fRotation == 0.0f) {
            g.DrawImage(lp.bitmap.get(), GpRect{X, Y, Wd, Hd}, src.X, src.Y, src.Width, src.Height, UnitPixel, &attr);
            return 1;
        }
        // The corners run top left, bottom left, bottom right, top right, and the picks from t
        // below depend on this order. The sums are formed in double so that they cannot overflow
        // an int.
        const GemIntPoint corners[4] = {{X, Y}, {X, PDPptTrunc(double(Y) + Hd)},
                                        {PDPptTrunc(double(X) + Wd), PDPptTrunc(double(Y) + Hd)},
                                        {PDPptTrunc(double(X) + Wd), Y}};
        const GemIntPoint c = {ptCentroid.x, ptCentroid.y};
        PDPptOwned<GemIntPoint> turned(RotatePolygonToPolygon(corners, 4, &c, fRotation));
        if (!turned)
            return 0;
        const GemIntPoint* t = turned.get();
        // A picture that does not turn with its shape stays upright and is stretched over the box
        // around the turned corners.
        if (!pFill->RotateWithShape) {
            GemIntPoint pos;
            GemIntSize size;
            MiniBoundBox(t, 4, &pos, &size);
            g.DrawImage(lp.bitmap.get(), GpRect{pos.x, pos.y, size.cx, size.cy}, src.X, src.Y, src.Width, src.Height,
                        UnitPixel, &attr);
        } else {
            // The library wants the places of the picture's top left, top right and bottom left
            // corners, which are entries 0, 3 and 1, and derives the fourth itself.
            const GpPoint pts[3] = {{t[0].x, t[0].y}, {t[3].x, t[3].y}, {t[1].x, t[1].y}};
            // Corners rounded onto one line make no parallelogram.
            const int64_t cross = (int64_t(pts[1].X) - pts[0].X) * (int64_t(pts[2].Y) - pts[0].Y) -
                                  (int64_t(pts[1].Y) - pts[0].Y) * (int64_t(pts[2].X) - pts[0].X);
            if (cross == 0)
                return 1;
            g.DrawImage(lp.bitmap.get(), pts, 3, src.X, src.Y, src.Width, src.Height, UnitPixel, &attr);
        }
        return 1;
    }
    // From here on only a tiled fill is left. A tile scale of 0 would give the brush a
    // transformation without an inverse, so it draws nothing.
    if (pFill->dstFillType != 0 || pFill->dstFill.tile.sx == 0 || pFill->dstFill.tile.sy == 0)
        return 1;
    const tagPptTile& tile = pFill->dstFill.tile;
    if (!DrawableSides(szSize.cx, szSize.cy))
        return 1;
    PDGdipTextureBrush brush(lp.bitmap.get(), src, &attr);
    brush.SetWrapMode(tile.flip);
    // The scales are percentages, 50 halving the tile.
    brush.ScaleTransform(tile.sx / 100.0f, tile.sy / 100.0f, 0);
    if (fRotation == 0.0f) {
        // The sums are widened to 64 bits, as a far offset added to the box's position could
        // overflow 32.
        brush.TranslateTransform(float(ptPoint.x + int64_t(tile.tx)), float(ptPoint.y + int64_t(tile.ty)), 0);
        g.FillRectangle(&brush, ptPoint.x, ptPoint.y, szSize.cx, szSize.cy);
        return 1;
    }
    const GemIntPoint corners[4] = {{ptPoint.x, ptPoint.y},
                                    {ptPoint.x, PDPptTrunc(double(ptPoint.y) + szSize.cy)},
                                    {PDPptTrunc(double(ptPoint.x) + szSize.cx), PDPptTrunc(double(ptPoint.y) + szSize.cy)},
                                    {PDPptTrunc(double(ptPoint.x) + szSize.cx), ptPoint.y}};
    const GemIntPoint c = {ptCentroid.x, ptCentroid.y};
    PDPptOwned<GemIntPoint> turned(RotatePolygonToPolygon(corners, 4, &c, fRotation));
    if (!turned)
        return 0;
    GpPoint pts[4];
    for (int i = 0; i < 4; ++i)
        pts[i] = {turned.get()[i].x, turned.get()[i].y};
    // Only the outline is turned here; the tiles stay level, and their offset is not tied to the
    // box's corner.
    if (!pFill->RotateWithShape) {
        brush.TranslateTransform(float(tile.tx), float(tile.ty), 0);
        g.FillPolygon(&brush, pts, 4, 0);
        return 1;
    }
    const GpPoint origin = pts[0];
    // The origin moves to the first turned corner so that the brush turns about that corner. The
    // points are then made relative to it, which leaves the outline where it was on the drawable.
    g.TranslateTransform(float(origin.X), float(origin.Y), 0);
    for (GpPoint& p : pts)
        p = {PDPptTrunc(double(p.X) - origin.X), PDPptTrunc(double(p.Y) - origin.Y)};
    // The library takes degrees, and the 1 appends the turn, so it follows the scaling already
    // set. With unequal scales the other order would skew the tiles.
    brush.RotateTransform(float(fRotation / M_PI * 180), 1);
    brush.TranslateTransform(float(tile.tx), float(tile.ty), 0);
    g.FillPolygon(&brush, pts, 4, 0);
    return 1;
}

BOOL PictureXmlWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotation,
                             POINT ptCentroid, tagPDPptXMLPicFill* pFill, const POINT* pPointData, DWORD nPointNum,
                             uint8_t bHorizontalFlip, uint8_t bVerticalFlip)
{
    if (!pFill)
        return 0;
    if (PDPptGdipLoaded()) {
        // An outline, when given, replaces the caller's box by the box around its points. The cast
        // relies on POINT and GemIntPoint having the same layout.
        if (pPointData && nPointNum != 0) {
            GemIntPoint pos;
            GemIntSize size;
            MiniBoundBox(reinterpret_cast<const GemIntPoint*>(pPointData), int(std::min<DWORD>(nPointNum, INT32_MAX)),
                         &pos, &size);
            ptPoint = {pos.x, pos.y};
            szSize = {size.cx, size.cy};
        }
        return FillPicture(hDC, hFillRgn, ptPoint, szSize, fRotation, ptCentroid, pFill, bHorizontalFlip,
                           bVerticalFlip);
    }
    // The drawers below are handed just a box, so the insets have to be worked into it beforehand.
    if (pFill->dstFillType == 1) {
        const RECT r = PDPptStretchRect(ptPoint, szSize, pFill->dstFill.stretch);
        ptPoint = {r.left, r.top};
        szSize = {r.right, r.bottom};
    }
    tagPDPptShapePicture shape = {};
    shape.ContentType.nNative = 255;
    shape.nColorType = 1;
    // Brightness and contrast become fractions, while the crop sides below stay percentages.
    shape.fBrightness = pFill->Brightness * 0.01f;
    shape.fContrast = pFill->Contrast * 0.01f;
    shape.fCropLeft = float(pFill->srcRect.left);
    shape.fCropRight = float(pFill->srcRect.right);
    shape.fCropTop = float(pFill->srcRect.top);
    shape.fCropBottom = float(pFill->srcRect.bottom);
    shape.crTransparencyColor = pFill->crTransparencyColor;
    shape.struPicture = pFill->struPicture;
    // Only the low 16 bits of the code choose the drawer.
    switch (pFill->struPicture.nPictureCompression & 0xFFFF) {
    case kCompressionShapePicture: {
        // A PNG file, which the picture painter draws itself.
        shape.struPicture.nPictureCompression = 2;
        PFN_PlayPictureEx play = PDPptShapeDrawers().WindowsPlayPictureEx;
        // The drawer is looked up at run time and may be absent, in which case the result is 0.
        return play && play(hDC, &shape, ptPoint, szSize, nullptr, nullptr, nullptr, pFill->Transparency * 0.01f,
                            fRotation, &ptCentroid);
    }
    case kCompressionJpeg: {
        const tagPDPptPictureParam param = {0, pFill->Brightness * 0.01f, pFill->Contrast * 0.01f,
                                            pFill->crTransparencyColor, pFill->Transparency * 0.01f, 0,
                                            float(pFill->srcRect.left), float(pFill->srcRect.top),
                                            float(pFill->srcRect.right), float(pFill->srcRect.bottom)};
        pFill->struPicture.nPictureCompression = 8;
        return FillSolidPicture(hDC, hFillRgn, ptPoint, szSize, fRotation, ptCentroid, &pFill->struPicture, &param);
    }
    case kCompressionGif:
        // The elapsed time is formed in unsigned arithmetic from the same start tick that
        // SelectGifFrame uses.
        return WindowPlayGIF(hDC, &shape, ptPoint, szSize, fRotation, &ptCentroid,
                             LONG(PDGetTickCount() - uint32_t(pFill->reserve0)));
    // The remaining codes, among them 0 for a packed DIB, go to the region painter; the fields of
    // ex not set here stay zero.
    default: {
        tagPDPptPictureFillEx ex = {};
        ex.nPictureFillType = 1;
        ex.struPicture = pFill->struPicture;
        ex.fBrightless = pFill->Brightness * 0.01f;
        ex.fContrast = pFill->Contrast * 0.01f;
        ex.crTransparencyColor = pFill->crTransparencyColor;
        ex.fTransparency = pFill->Transparency * 0.01f;
        ex.nRotateByShape_LockShape = pFill->RotateWithShape;
        ex.nPictureWidth = pFill->struPicture.nPictureWidth;
        ex.nPictureHeight = pFill->struPicture.nPictureHeight;
        return PictureWindowsRegionEx(hDC, hFillRgn, ptPoint, szSize, fRotation, ptCentroid, &ex);
    }
    }
}
