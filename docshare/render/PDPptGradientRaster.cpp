// The outline gradient rasteriser: a 1024-entry colour table from the
// stops, and the area between the outline and the centre drawn into an X
// image ring by ring, each pixel blended over what the drawable showed,
// then put back under the fill region's clip. Four-point outlines are
// drawn as rectangular gradients by the distance to the nearest edge.
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/render/PDPptGradient.h"
#include "docshare/render/PDPptMath.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

uint32_t colorTable[1024];
int32_t colorSum = 0;

namespace {

// One 8-bit channel in the visual's bits, and back.
unsigned long PackChannel(uint32_t c, int shift, int range)
{
    return ((c * uint32_t(range)) >> 8) << shift;
}

uint32_t UnpackChannel(unsigned long pixel, int shift, int range)
{
    if (range < 1)
        return 0;
    return uint32_t((pixel >> shift) & unsigned(range - 1)) * uint32_t(256 / range);
}

unsigned long Pack(uint32_t r, uint32_t g, uint32_t b)
{
    return PackChannel(r, rShift, rRange) | PackChannel(g, gShift, gRange) | PackChannel(b, bShift, bRange);
}

// The pixel of an ARGB colour on this display: packed for the visual on
// displays deeper than 8 bits, the value itself on others.
unsigned long Opaque(uint32_t argb)
{
    if (g_xVisualInfo.depth <= 8)
        return argb;
    return Pack((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// The colour over a background pixel by its alpha.
unsigned long Blend(uint32_t argb, unsigned long bg)
{
    const int32_t alpha = int32_t(argb >> 24);
    auto mix = [alpha](int32_t src, int32_t back) { return uint32_t(back + (src - back) * alpha / 255); };
    return Pack(mix(int32_t((argb >> 16) & 0xFF), int32_t(UnpackChannel(bg, rShift, rRange))),
                mix(int32_t((argb >> 8) & 0xFF), int32_t(UnpackChannel(bg, gShift, gRange))),
                mix(int32_t(argb & 0xFF), int32_t(UnpackChannel(bg, bShift, bRange))));
}

// Pixels of 32 bits in the machine's byte order are read and written in
// place; others through Xlib.
bool Direct(const XImage* img)
{
    constexpr int kHostOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
    return img->bits_per_pixel == 32 && img->byte_order == kHostOrder;
}

unsigned long GetPx(XImage* img, int x, int y)
{
    if (Direct(img))
        return reinterpret_cast<const uint32_t*>(img->data + size_t(y) * size_t(img->bytes_per_line))[x];
    return XGetPixel(img, x, y);
}

void SetPx(XImage* img, int x, int y, unsigned long value)
{
    if (Direct(img))
        reinterpret_cast<uint32_t*>(img->data + size_t(y) * size_t(img->bytes_per_line))[x] = uint32_t(value);
    else
        XPutPixel(img, x, y, value);
}

bool Inside(const XImage* img, int64_t x, int64_t y)
{
    return x >= 0 && y >= 0 && x < img->width && y < img->height;
}

// The value of a colour at a place: blended with the background there
// when it is translucent; false when the background does not reach it.
bool ValueAt(uint32_t argb, XImage* backxim, int64_t x, int64_t y, unsigned long& value)
{
    if ((argb >> 24) < 255 && backxim) {
        if (!Inside(backxim, x, y))
            return false;
        value = Blend(argb, GetPx(backxim, int(x), int(y)));
        return true;
    }
    value = Opaque(argb);
    return true;
}

// The output's size and the images of one drawing: the screen under the
// clipped bound, and the image drawn into.
struct Raster {
    tagXvAsce* t = nullptr;
    Drawable d = 0;
    int x0 = 0, y0 = 0, w = 0, h = 0;
    XImage* back = nullptr;
    XImage* img = nullptr;

    ~Raster()
    {
        if (back)
            XDestroyImage(back);
        if (img)
            XDestroyImage(img);
    }
    // Clips the bound to the output and reads what lies under it; false
    // when there is nothing to draw on.
    bool Begin(HDC hDC, POINT offset, SIZE size)
    {
        t = PDPptTarget(hDC);
        if (!t || g_xVisualInfo.depth <= 8 || !(d = XvGetOutput(t)))
            return false;
        Window root;
        int gx, gy;
        unsigned gw, gh, border, depth;
        if (!XGetGeometry(t->dpyOutput, d, &root, &gx, &gy, &gw, &gh, &border, &depth))
            return false;
        int64_t x = offset.x, y = offset.y, cw = size.cx, ch = size.cy;
        if (x < 0) {
            cw += x;
            x = 0;
        }
        if (y < 0) {
            ch += y;
            y = 0;
        }
        cw = std::min<int64_t>(cw, int64_t(gw) - x);
        ch = std::min<int64_t>(ch, int64_t(gh) - y);
        if (cw < 1 || ch < 1)
            return false;
        x0 = int(x), y0 = int(y), w = int(cw), h = int(ch);
        XSetFunction(t->dpyOutput, t->gc, GXcopy);
        // A pixel more each way where the output has it: the outline's far
        // corners lie on the bound's right and bottom edges.
        const unsigned bw = unsigned(std::min<int64_t>(cw + 1, int64_t(gw) - x));
        const unsigned bh = unsigned(std::min<int64_t>(ch + 1, int64_t(gh) - y));
        back = XGetImage(t->dpyOutput, d, x0, y0, bw, bh, AllPlanes, ZPixmap);
        return back != nullptr;
    }
    void End()
    {
        XPutImage(t->dpyOutput, d, t->gc, img, 0, 0, x0, y0, unsigned(w), unsigned(h));
    }
};

void Put(XImage* img, int64_t x, int64_t y, unsigned long value)
{
    if (Inside(img, x, y))
        SetPx(img, int(x), int(y), value);
}

// A horizontal or vertical run two pixels thick.
void Run(XImage* img, XImage* back, POINT a, POINT b, uint32_t argb)
{
    const bool bHorizontal = a.y == b.y;
    const int64_t from = bHorizontal ? std::min(a.x, b.x) : std::min(a.y, b.y);
    const int64_t to = bHorizontal ? std::max(a.x, b.x) : std::max(a.y, b.y);
    for (int64_t v = from; v <= to; ++v) {
        const int64_t x = bHorizontal ? v : a.x, y = bHorizontal ? a.y : v;
        unsigned long value;
        if (!ValueAt(argb, back, x, y, value))
            continue;
        Put(img, x, y, value);
        Put(img, bHorizontal ? x : x + 1, bHorizontal ? y + 1 : y, value);
    }
}

}  // namespace

void RepaireXMLColors(const uint32_t* pClrsBase, const float* pfPosBase, uint16_t uColorNum)
{
    if (!pClrsBase || !pfPosBase || uColorNum < 1)
        return;
    const int n = uColorNum;
    // Positions outside 0 to 1 (hostile stops) are held to the table.
    colorSum = PDPptTrunc(1024.0 * double(pfPosBase[n - 1]));
    const int32_t begin = std::min(std::clamp(PDPptTrunc(1024.0 * double(pfPosBase[0])), 0, 1024), 1023);
    const int32_t end = std::clamp(colorSum, 0, 1024);
    for (int32_t i = 0; i <= begin; ++i)
        colorTable[i] = pClrsBase[0];
    if (end <= begin + 1) {
        for (int32_t i = begin + 1; i < 1024; ++i)
            colorTable[i] = pClrsBase[n - 1];
        return;
    }
    float t = float(begin + 1) / 1024.0f;
    int s = 0;
    for (int32_t i = begin + 1; i < end; ++i) {
        // The entry never passes the last stop's (t stays at or below its
        // position), so s + 1 names a stop.
        const int s1 = s + 1;
        const float dist = pfPosBase[s1] - pfPosBase[s];
        const int32_t w = dist == 0.0f ? 0 : std::clamp(PDPptTrunc(double(t - pfPosBase[s]) * 256.0 / dist), 0, 256);
        const uint32_t c0 = pClrsBase[s], c1 = pClrsBase[s1];
        const uint32_t ag = (((c0 >> 8) & 0x00FF00FFu) * uint32_t(256 - w) + ((c1 >> 8) & 0x00FF00FFu) * uint32_t(w)) &
                            0xFF00FF00u;
        const uint32_t rb =
            (((c0 & 0x00FF00FFu) * uint32_t(256 - w) + (c1 & 0x00FF00FFu) * uint32_t(w)) >> 8) & 0x00FF00FFu;
        colorTable[i] = ag + rb;
        t += 0.0009765625f;
        if (t > pfPosBase[s1])
            ++s;
    }
    for (int32_t i = end; i < 1024; ++i)
        colorTable[i] = pClrsBase[n - 1];
}

int32_t DistancePointLine(POINT Point, POINT LineStart, POINT LineEnd, POINT* interpoint)
{
    const int64_t px = Point.x, py = Point.y, ax = LineStart.x, ay = LineStart.y, bx = LineEnd.x, by = LineEnd.y;
    POINT foot;
    int64_t distance;
    if (ax == bx && ay == by) {
        foot = LineStart;
        distance = PDPptTrunc(std::sqrt(double(ax - px) * double(ax - px) + double(ay - py) * double(ay - py)));
    } else if (ax == bx) {
        foot = {LineStart.x, Point.y};
        distance = std::llabs(ax - px);
    } else if (ay == by) {
        foot = {Point.x, LineStart.y};
        distance = std::llabs(ay - py);
    } else {
        // The foot of the perpendicular, each coordinate a truncated
        // quotient (128-bit: hostile outlines reach 32 bits).
        const __int128 dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
        const __int128 fx = (dx * dx * px + dy * dy * ax + dx * dy * (py - ay)) / len;
        const __int128 fy = (dy * dy * py + dx * dx * ay + dx * dy * (px - ax)) / len;
        foot = {int32_t(std::clamp<__int128>(fx, INT32_MIN, INT32_MAX)),
                int32_t(std::clamp<__int128>(fy, INT32_MIN, INT32_MAX))};
        const double ddx = double(foot.x) - double(px), ddy = double(foot.y) - double(py);
        distance = PDPptTrunc(std::sqrt(ddx * ddx + ddy * ddy));
    }
    if (interpoint)
        *interpoint = foot;
    return int32_t(std::min<int64_t>(distance, INT32_MAX));
}

void DrawLine(XImage* image, int StartX, int StartY, int EndX, int EndY, uint32_t SrcColor, XImage* backxim)
{
    if (!image)
        return;
    const int64_t dx = std::llabs(int64_t(EndX) - StartX), dy = std::llabs(int64_t(EndY) - StartY);
    const int sx = EndX >= StartX ? 1 : -1, sy = EndY >= StartY ? 1 : -1;
    const bool bAlongX = dx >= dy;
    const int64_t longer = bAlongX ? dx : dy, shorter = bAlongX ? dy : dx;
    int64_t x = StartX, y = StartY, acc = longer / 2;
    unsigned long value = 0;
    bool bHaveValue = ValueAt(SrcColor, backxim, x, y, value);
    for (int64_t i = 0; i < longer; ++i) {
        unsigned long v;
        if (ValueAt(SrcColor, backxim, x, y, v)) {
            value = v;
            bHaveValue = true;
            if (!Inside(image, x, y) || !Inside(image, x + 1, y + 1))
                return;
            SetPx(image, int(x), int(y), value);
            SetPx(image, int(x), int(y + 1), value);
            SetPx(image, int(x + 1), int(y), value);
            SetPx(image, int(x + 1), int(y + 1), value);
        }
        acc -= shorter;
        if (acc < 0) {
            acc += longer;
            bAlongX ? y += sy : x += sx;
        }
        bAlongX ? x += sx : y += sy;
    }
    if (bHaveValue)
        Put(image, EndX, EndY, value);
}

void DrawXMLGradient(HDC hDC, int type, POINT offset, SIZE nSize, POINT center, float fAngle, const RECT* pRect)
{
    Raster r;
    if (!r.Begin(hDC, offset, nSize) || !(r.img = NewXImage(r.t->dpyOutput, r.w, r.h)))
        return;
    const int64_t w2 = center.x == r.x0 ? 2 * int64_t(r.w) : 2 * std::llabs(int64_t(center.x) - r.x0);
    const int64_t h2 = center.y == r.y0 ? 2 * int64_t(r.h) : 2 * std::llabs(int64_t(center.y) - r.y0);
    const int64_t area = std::max<int64_t>(w2 * h2, 1);
    // Radial: entry 1023 at the centre down to 0 at half the rectangle's
    // width (the bound's without one) and beyond.
    const double half = (pRect ? double(pRect->right) - pRect->left : double(nSize.cx)) / 2.0;
    // Linear: entry 0 where the bound's corners reach least along the
    // angle, 1023 where they reach most.
    const double cosA = std::cos(double(fAngle)), sinA = std::sin(double(fAngle));
    double lo = 0.0, hi = 0.0;
    for (int k = 0; k < 4; ++k) {
        const double along = cosA * (double(offset.x) + (k & 1 ? nSize.cx : 0)) +
                             sinA * (double(offset.y) + (k & 2 ? nSize.cy : 0));
        lo = k ? std::min(lo, along) : along;
        hi = k ? std::max(hi, along) : along;
    }
    auto entry = [&](int i, int j) -> int64_t {
        const double x = double(r.x0) + i, y = double(r.y0) + j;
        switch (type) {
        case 22: {
            const int64_t a = std::min<int64_t>(i, w2 - 1 - i) * h2, b = std::min<int64_t>(j, h2 - 1 - j) * w2;
            // A bound cut by the output's edge reaches past the table.
            return std::clamp<int64_t>((std::min(a, b) * 2048 - 1) / area, 0, 1023);
        }
        case 19: {
            const double d = std::hypot(x - center.x, y - center.y);
            return half > 0.0 && d < half ? std::clamp<int64_t>(1023 - PDPptTrunc(d * 1024.0 / half), 0, 1023) : 0;
        }
        case 17:
            return hi > lo ? std::clamp<int64_t>(PDPptTrunc((cosA * x + sinA * y - lo) * 1023.0 / (hi - lo)), 0, 1023)
                           : 0;
        default: return 0;
        }
    };
    for (int j = 0; j < r.h; ++j)
        for (int i = 0; i < r.w; ++i) {
            const uint32_t argb = colorTable[entry(i, j)];
            unsigned long value = Opaque(argb);
            if ((argb >> 24) < 255)
                value = Blend(argb, GetPx(r.back, i, j));
            SetPx(r.img, i, j, value);
        }
    r.End();
}

void DrawXMLPathGradient(HDC hDC, POINT offset, SIZE nSize, POINT center, const POINT* pPointData, DWORD nPointNum,
                         float fAngle)
{
    if (nPointNum == 4) {
        DrawXMLGradient(hDC, 22, offset, nSize, center, fAngle, nullptr);
        return;
    }
    Raster r;
    if (!r.Begin(hDC, offset, nSize) || !(r.img = NewXImage(r.t->dpyOutput, r.w + 1, r.h + 1)))
        return;
    // What the outline's rings do not reach keeps what the drawable showed.
    for (int j = 0; j <= r.h; ++j)
        for (int i = 0; i <= r.w; ++i)
            SetPx(r.img, i, j, GetPx(r.back, std::min(i, r.back->width - 1), std::min(j, r.back->height - 1)));
    const double cosA = std::cos(double(fAngle)), sinA = std::sin(double(fAngle));
    const double cx = center.x, cy = center.y;
    auto place = [&](double X, double Y) -> POINT {
        return {PDPptRound(cx - r.x0 + cosA * (X - cx) - sinA * (Y - cy)),
                PDPptRound(cy - r.y0 + sinA * (X - cx) + cosA * (Y - cy))};
    };
    for (DWORD k = 0; pPointData && k < nPointNum; ++k) {
        const POINT a = pPointData[k], b = pPointData[(k + 1) % nPointNum];
        if (a.x == b.x && a.y == b.y)
            continue;
        const int64_t dist = DistancePointLine(center, a, b, nullptr);
        // Ring l is the parallel to the edge at l pixels from the centre,
        // cut by the rays from the centre through the edge's ends: the ends
        // moved towards the centre by l over the edge's true distance.
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double along = std::fabs(dx * (double(a.y) - cy) - dy * (double(a.x) - cx));
        const double reach = along / std::sqrt(dx * dx + dy * dy);
        for (int64_t l = 1; l <= dist; ++l) {
            const double f = double(l) / reach;
            const POINT e1 = place(cx + (a.x - cx) * f, cy + (a.y - cy) * f);
            const POINT e2 = place(cx + (b.x - cx) * f, cy + (b.y - cy) * f);
            // An end outside the picture stops the whole gradient.
            if (!Inside(r.back, e1.x, e1.y) || !Inside(r.back, e2.x, e2.y))
                return;
            const uint32_t argb = colorTable[(dist - l) * 1024 / dist];
            if (e1.x != e2.x && e1.y != e2.y)
                DrawLine(r.img, e1.x, e1.y, e2.x, e2.y, argb, r.back);
            else
                Run(r.img, r.back, e1, e2, argb);
        }
    }
    // The centre takes the table's last colour as it stands.
    Put(r.img, int64_t(center.x) - r.x0, int64_t(center.y) - r.y0, Opaque(colorTable[1023]));
    r.End();
}
