// The PNG/GIF drawing module "oxpng.so": Png12Draw and GIFDraw decode a
// picture with the shared decoder, flip, colour, scale, crop and rotate it
// in 32-bit ARGB, and hand the result to the blit that the image engine
// gave the module after loading it (PngSetBlit), which blends it onto the
// drawing context. Without a blit nothing is drawn.
#include "imaging/PDImageTone.h"
#include "platform/oxpng/OxPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <vector>

#define OXPNG_EXPORT extern "C" __attribute__((visibility("default")))

typedef uint32_t HDC;
// Blends width x height ARGB pixels (rows top-down, not premultiplied) onto
// the context at (x, y); 0 when drawn.
typedef int (*PFN_OXPNGBLIT)(HDC hdc, int x, int y, int width, int height, const uint32_t* argb);

namespace {

PFN_OXPNGBLIT g_pfnBlit = nullptr;

// Pictures larger than this after scaling are not drawn.
constexpr int64_t kMaxDrawPixels = 64ll << 20;

struct Picture {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;
};

void Flip(Picture& p, bool horz, bool vert)
{
    if (horz)
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w / 2; ++x)
                std::swap(p.px[size_t(y) * p.w + x], p.px[size_t(y) * p.w + (p.w - 1 - x)]);
    if (vert)
        for (int y = 0; y < p.h / 2; ++y)
            for (int x = 0; x < p.w; ++x)
                std::swap(p.px[size_t(y) * p.w + x], p.px[size_t(p.h - 1 - y) * p.w + x]);
}

// Colour modes 2 (greyscale), 3 (black and white) and 4 (washout) through the
// image engine's tone operations on the colour bytes; alpha is kept.
bool ApplyColorType(Picture& p, int colortype)
{
    if (colortype < 2 || colortype > 4)
        return true;
    const uint32_t line = uint32_t((p.w * 3 + 3) & ~3);
    std::vector<uint8_t> rows(size_t(line) * p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const uint32_t c = p.px[size_t(y) * p.w + x];
            uint8_t* d = &rows[size_t(y) * line + size_t(x) * 3];
            d[0] = uint8_t(c);
            d[1] = uint8_t(c >> 8);
            d[2] = uint8_t(c >> 16);
        }
    tagPDImage img = {uint32_t(p.w), uint32_t(p.h), rows.data(), line, line * uint32_t(p.h)};
    if (ChangeImageToColorType(&img, colortype, nullptr) != kPDImageOk)
        return false;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            uint32_t& c = p.px[size_t(y) * p.w + x];
            const uint8_t* s = &rows[size_t(y) * line + size_t(x) * 3];
            c = (c & 0xFF000000u) | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
        }
    return true;
}

// Premultiplied channels of a pixel, as floats.
struct Rgba {
    float a, r, g, b;
};

Rgba Premul(uint32_t c)
{
    const float a = float(c >> 24) / 255.0f;
    return {a, float((c >> 16) & 0xFF) * a, float((c >> 8) & 0xFF) * a, float(c & 0xFF) * a};
}

uint32_t Unpremul(const Rgba& v)
{
    if (v.a <= 0.0f)
        return 0;
    auto ch = [&](float c) { return uint32_t(std::lround(std::min(255.0f, std::max(0.0f, c / v.a)))); };
    const uint32_t a = uint32_t(std::lround(std::min(255.0f, v.a * 255.0f)));
    return a << 24 | ch(v.r) << 16 | ch(v.g) << 8 | ch(v.b);
}

// Bilinear sample at (u, v) in source pixel units, pixel centres at .5;
// edges clamp, outside the picture is transparent.
Rgba Sample(const Picture& p, float u, float v)
{
    if (u < 0 || v < 0 || u > p.w || v > p.h)
        return {0, 0, 0, 0};
    const float fx = u - 0.5f, fy = v - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float tx = fx - x0, ty = fy - y0;
    Rgba out = {0, 0, 0, 0};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int x = std::min(p.w - 1, std::max(0, x0 + i));
            const int y = std::min(p.h - 1, std::max(0, y0 + j));
            const float wgt = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
            const Rgba c = Premul(p.px[size_t(y) * p.w + x]);
            out.a += c.a * wgt;
            out.r += c.r * wgt;
            out.g += c.g * wgt;
            out.b += c.b * wgt;
        }
    return out;
}

Picture Scale(const Picture& p, int w, int h)
{
    Picture out;
    out.w = w;
    out.h = h;
    out.px.resize(size_t(w) * size_t(h));
    const float sx = float(p.w) / float(w), sy = float(p.h) / float(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.px[size_t(y) * w + x] = Unpremul(Sample(p, (x + 0.5f) * sx, (y + 0.5f) * sy));
    return out;
}

// The scaled picture with the positive crops cut off.
Picture Crop(const Picture& p, int left, int top, int right, int bottom)
{
    left = std::max(0, left);
    top = std::max(0, top);
    right = std::max(0, right);
    bottom = std::max(0, bottom);
    Picture out;
    out.w = std::max(0, p.w - left - right);
    out.h = std::max(0, p.h - top - bottom);
    out.px.resize(size_t(out.w) * size_t(out.h));
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            out.px[size_t(y) * out.w + x] = p.px[size_t(y + top) * p.w + (x + left)];
    return out;
}

// Draws the picture with its top left corner at (x, y), turned clockwise on
// the screen by `rotation` radians about (cx, cy).
int Draw(HDC hdc, const Picture& p, int x, int y, float rotation, float cx, float cy)
{
    if (p.w <= 0 || p.h <= 0)
        return 1;
    if (std::fabs(rotation) < 1e-6f)
        return g_pfnBlit(hdc, x, y, p.w, p.h, p.px.data());
    const float c = std::cos(rotation), s = std::sin(rotation);
    float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
    const float corners[4][2] = {{float(x), float(y)}, {float(x + p.w), float(y)}, {float(x), float(y + p.h)},
                                 {float(x + p.w), float(y + p.h)}};
    for (const auto& k : corners) {
        const float rx = cx + c * (k[0] - cx) - s * (k[1] - cy);
        const float ry = cy + s * (k[0] - cx) + c * (k[1] - cy);
        minx = std::min(minx, rx);
        maxx = std::max(maxx, rx);
        miny = std::min(miny, ry);
        maxy = std::max(maxy, ry);
    }
    const int bx = int(std::floor(minx)), by = int(std::floor(miny));
    const int bw = int(std::ceil(maxx)) - bx, bh = int(std::ceil(maxy)) - by;
    if (int64_t(bw) * bh > kMaxDrawPixels)
        return 1;
    Picture out;
    out.w = bw;
    out.h = bh;
    out.px.resize(size_t(bw) * size_t(bh));
    for (int j = 0; j < bh; ++j)
        for (int i = 0; i < bw; ++i) {
            // The device pixel's centre turned back into the picture.
            const float dx = bx + i + 0.5f - cx, dy = by + j + 0.5f - cy;
            const float u = cx + c * dx + s * dy - x, v = cy - s * dx + c * dy - y;
            out.px[size_t(j) * bw + i] = Unpremul(Sample(p, u, v));
        }
    return g_pfnBlit(hdc, bx, by, bw, bh, out.px.data());
}

bool Decoded(const uint8_t* data, uint32_t size, bool allFrames, OxPicture& pic)
{
    return data && size && OxDecodePicture(data, size, &pic, allFrames) == kOxPictureOk;
}

}  // namespace

OXPNG_EXPORT void PngSetBlit(PFN_OXPNGBLIT pfnBlit)
{
    g_pfnBlit = pfnBlit;
}

// The picture scaled so that, with the crops (destination pixels) cut off,
// it fills the rectangle; negative crops leave a margin. Flips come first,
// then the colour mode; the rotation turns the result about the rectangle's
// centre. 0 when drawn, 1 when nothing could be.
OXPNG_EXPORT int Png12Draw(HDC hdc, int left, int top, int right, int bottom, int cropleft, int croptop,
                           int cropright, int cropbottom, float rotation, const uint8_t* pngdata, uint32_t pngsize,
                           int colortype, int bHorzFlip, int bVertFlip)
{
    const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
    const int64_t sw = std::llabs(w + cropleft + cropright), sh = std::llabs(h + croptop + cropbottom);
    OxPicture pic;
    if (!g_pfnBlit || w <= 0 || h <= 0 || sw == 0 || sh == 0 || sw * sh > kMaxDrawPixels ||
        !Decoded(pngdata, pngsize, false, pic))
        return 1;
    Picture p;
    p.w = pic.width;
    p.h = pic.height;
    p.px.swap(pic.frames[0].argb);
    Flip(p, bHorzFlip != 0, bVertFlip != 0);
    if (!ApplyColorType(p, colortype))
        return 1;
    const Picture cropped = Crop(Scale(p, int(sw), int(sh)), cropleft, croptop, cropright, cropbottom);
    const int x = left + (cropleft < 0 ? -cropleft : 0), y = top + (croptop < 0 ? -croptop : 0);
    return Draw(hdc, cropped, x, y, rotation, (left + right) * 0.5f, (top + bottom) * 0.5f) == 0 ? 0 : 1;
}

// The frame due at TimeTick milliseconds into the animation (looping) scaled
// into the rectangle and turned about its centre.
OXPNG_EXPORT int GIFDraw(HDC hdc, int left, int top, int right, int bottom, float rotation, const uint8_t* gifdata,
                         uint32_t gifsize, uint32_t TimeTick)
{
    const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
    OxPicture pic;
    if (!g_pfnBlit || w <= 0 || h <= 0 || w * h > kMaxDrawPixels || !Decoded(gifdata, gifsize, true, pic))
        return 1;
    uint64_t total = 0;
    for (const OxPictureFrame& f : pic.frames)
        total += f.delayMs;
    size_t index = 0;
    if (total > 0) {
        uint64_t t = TimeTick % total;
        while (index + 1 < pic.frames.size() && t >= pic.frames[index].delayMs)
            t -= pic.frames[index++].delayMs;
    }
    Picture p;
    p.w = pic.width;
    p.h = pic.height;
    p.px.swap(pic.frames[index].argb);
    return Draw(hdc, Scale(p, int(w), int(h)), left, top, rotation, (left + right) * 0.5f, (top + bottom) * 0.5f) ==
                   0
               ? 0
               : 1;
}
