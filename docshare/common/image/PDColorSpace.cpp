// Colour conversions, adjustments, gradients and averages.
#include "docshare/common/image/PDColorSpace.h"

#include "docshare/common/image/PDDibRows.h"

#include <cmath>
#include <vector>

namespace {

// A channel value truncated toward zero as a 16-bit integer; its low byte.
inline uint8_t Channel(double v)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also yields 0.
    // Converting a double outside the int range would be undefined behaviour.
    if (!(v > -2147483648.0 && v < 2147483648.0))
        return 0;
    // Wraps instead of clamping: 256 gives 0 and -1 gives 255. A caller that needs saturation has
    // to limit the value first.
    return uint8_t(int16_t(int32_t(v)));
}

// All three values run from 0 to 1, hue included, unlike the degrees that RGBToHSV gives.
struct HSL {
    double h, s, l;
};

HSL ToHSL(const ImgaeColorRGB& c)
{
    HSL r;
    RGBToHSL(c.red, c.green, c.blue, &r.h, &r.s, &r.l);
    return r;
}

ImgaeColorRGB FromHSL(double h, double s, double l)
{
    ImgaeColorRGB c;
    HSLToRGB(h, s, l, &c.red, &c.green, &c.blue);
    return c;
}

// The differences are taken as int, so a falling channel works too. The added 0.5 rounds to
// nearest: 10 to 20 at f = 0.25 gives 12.5 + 0.5 = 13.
ImgaeColorRGB Linear(const ImgaeColorRGB& S, const ImgaeColorRGB& E, double f)
{
    return {Channel(std::trunc(S.red + (E.red - S.red) * f + 0.5)),
            Channel(std::trunc(S.green + (E.green - S.green) * f + 0.5)),
            Channel(std::trunc(S.blue + (E.blue - S.blue) * f + 0.5))};
}

// Saturation and lightness move linearly; only the hue has a direction, since it lies on a circle
// where 0 and 1 meet.
ImgaeColorRGB HueBlend(const ImgaeColorRGB& S, const ImgaeColorRGB& E, double f, bool bUpward)
{
    const HSL a = ToHSL(S), b = ToHSL(E);
    double H;
    if (bUpward) {
        if (a.h < b.h) {
            H = a.h + (b.h - a.h) * f;
        } else if (a.h > b.h) {
            // The way up leads through 1: from 0.9 to 0.1 at f = 0.75 gives 0.9 + 0.2 * 0.75 =
            // 1.05, wrapped to 0.05.
            H = a.h + (1 - (a.h - b.h)) * f;
            if (H > 1)
                H -= 1;
        } else {
            // Equal hues make a whole turn instead of standing still: hue 0.1 at f = 0.25 gives
            // -0.15, wrapped to 0.85.
            H = a.h - f;
            if (H < 0)
                H += 1;
        }
    } else {
        if (a.h > b.h) {
            H = a.h - (a.h - b.h) * f;
        } else if (a.h < b.h) {
            H = a.h - (1 - (b.h - a.h)) * f;
            if (H < 0)
                H += 1;
        } else {
            H = a.h + f;
            if (H > 1)
                H -= 1;
        }
    }
    return FromHSL(H, a.s + (b.s - a.s) * f, a.l + (b.l - a.l) * f);
}

}  // namespace

void RGBToHSL(uint8_t red, uint8_t green, uint8_t blue, double* hue, double* sat, double* lum)
{
    const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    const double mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
    const double l = (mx + mn) * 0.5;
    double h = 0, s = 0;
    // Greys skip this block and keep hue and saturation 0. Inside it mx > mn, so none of the
    // divisors can be zero.
    if (mx != mn) {
        const double d = mx - mn;
        s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
        if (mx == r)
            h = (g - b) / d;
        else if (mx != g)
            h = 4 + (r - g) / d;
        else
            h = 2 + (b - r) / d;
        // Up to here the hue counts sixths of the circle, with red at 0, green at 2 and blue at 4.
        // Reds with more blue than green come out negative and are wrapped: (255, 0, 128) gives
        // about -0.084, then 0.916.
        h /= 6;
        if (h < 0)
            h += 1;
    }
    *hue = h;
    *sat = s;
    *lum = l;
}

// One channel as a function of hue: it rises from m1 to m2 over the first sixth, holds m2 up to a
// half, falls back by two thirds and stays at m1. A single wrap each way is enough for a hue less
// than one turn outside 0 to 1.
double HuetoRGB(double m1, double m2, double h)
{
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    if (6 * h < 1)
        return m1 + (m2 - m1) * 6 * h;
    if (2 * h < 1)
        return m2;
    if (3 * h < 2)
        return m1 + (m2 - m1) * (0.6666666666666666 - h) * 6;
    return m1;
}

void HSLToRGB(double hue, double sat, double lum, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    double r, g, b;
    if (sat == 0) {
        r = g = b = lum;
    } else {
        // m2 is the highest channel and m1 the lowest, with lum as their mean. Hue 0, sat 1, lum
        // 0.5 gives m2 = 1 and m1 = 0, and the three calls, a third of a turn apart, return pure
        // red.
        const double m2 = lum <= 0.5 ? lum * (1 + sat) : lum + sat - lum * sat;
        const double m1 = 2 * lum - m2;
        r = HuetoRGB(m1, m2, hue + 0.3333333333333333);
        g = HuetoRGB(m1, m2, hue);
        b = HuetoRGB(m1, m2, hue - 0.3333333333333333);
    }
    *red = Channel(r * 255);
    *green = Channel(g * 255);
    *blue = Channel(b * 255);
}

// Here v stays on the 0 to 255 scale, s runs from 0 to 1 and h is in degrees below 360. Greys get
// hue -1, which HSVToRGB never looks at because it tests s first.
void RGBToHSV(uint8_t red, uint8_t green, uint8_t blue, float* h, float* s, float* v)
{
    const int mx = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    const int mn = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    *v = float(mx);
    if (mx == 0 || mx == mn) {
        *s = 0;
        *h = -1;
        return;
    }
    const float d = float(mx - mn);
    *s = d / float(mx);
    float hue;
    if (mx == red)
        hue = float(green - blue) / d;
    else if (mx == green)
        hue = 2 + float(blue - red) / d;
    else
        hue = 4 + float(red - green) / d;
    hue *= 60;
    if (hue < 0)
        hue += 360;
    *h = hue;
}

void HSVToRGB(float h, float s, float v, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    if (s == 0) {
        *red = *green = *blue = Channel(v);
        return;
    }
    const float hh = h / 60;
    // Picks the 60 degree sector, f being the position within it. With h = 90, s = 1, v = 200: i =
    // 1, f = 0.5, p = 0, q = 100, so the colour is (100, 200, 0).
    const int i = int(std::trunc(hh));
    const float f = hh - float(i);
    const double p = std::trunc((1 - s) * v), q = std::trunc((1 - s * f) * v), t = std::trunc((1 - (1 - f) * s) * v);
    double r, g, b;
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    *red = Channel(r);
    *green = Channel(g);
    *blue = Channel(b);
}

// No offset is added, so u and v are signed and about 0 for greys. The y weights sum to 0.999:
// grey 100 gives 99.9, which YUVToRGB truncates to 99.
void RGBToYUV(uint8_t red, uint8_t green, uint8_t blue, float* y, float* u, float* v)
{
    *y = float(0.299 * red + 0.587 * green + 0.113 * blue);
    *u = float(-0.148 * red - 0.289 * green + 0.437 * blue);
    *v = float(0.615 * red - 0.515 * green - 0.1 * blue);
}

void YUVToRGB(float y, float u, float v, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    *red = Channel(y + 1.1139 * v);
    *green = Channel(y - 0.395 * u - 0.581 * v);
    *blue = Channel(y + 2.032 * u);
}

void AdjustHSL(uint8_t red, uint8_t green, uint8_t blue, double hue_percent, double sat_percent, double lum_percent,
               uint8_t* adjusted_red, uint8_t* adjusted_green, uint8_t* adjusted_blue)
{
    double h, s, l;
    RGBToHSL(red, green, blue, &h, &s, &l);
    // The percentages are fractions of the current value: 0.5 with 0.2 becomes 0.6, and -1 gives
    // 0. Being a scaling, it leaves a hue or saturation of 0 unchanged.
    auto adjust = [](double x, double percent) {
        x += x * percent;
        return x < 0 ? 0.0 : (x > 1 ? 1.0 : x);
    };
    HSLToRGB(adjust(h, hue_percent), adjust(s, sat_percent), adjust(l, lum_percent), adjusted_red, adjusted_green,
             adjusted_blue);
}

// Null pointers and unknown methods leave the output untouched. Methods 48 to 81 derive their end
// colour from the start colour, yet pEndColor must still be non-null.
void GradientColor(const ImgaeColorRGB* pStartColor, const ImgaeColorRGB* pEndColor, float fPercent, int nMethod,
                   ImgaeColorRGB* pGradColor)
{
    if (!pStartColor || !pEndColor || !pGradColor)
        return;
    const ImgaeColorRGB& S = *pStartColor;
    const ImgaeColorRGB& E = *pEndColor;
    const double f = fPercent;
    const HSL a = ToHSL(S);
    switch (nMethod) {
    case 0:
        *pGradColor = Linear(S, E, f);
        return;
    case 1:
        *pGradColor = (fPercent == 0.0f || fPercent == 1.0f) ? S : E;
        return;
    case 32:
    case 33:
        *pGradColor = HueBlend(S, E, f, nMethod == 32);
        return;
    case 48:
    case 49:
    case 50: {
        // The sum with a.h may pass 1; HuetoRGB takes the extra turn off again.
        const double turn = nMethod == 48 ? 0.33333333333333 : (nMethod == 49 ? 0.5 : 0.66666666666666);
        *pGradColor = HueBlend(S, FromHSL(a.h + turn, a.s, a.l), f, true);
        return;
    }
    case 64:
        *pGradColor = Linear(S, FromHSL(a.h, a.s > 0.70588 ? a.s - 0.70588 : 0, a.l), f);
        return;
    case 80:
        *pGradColor = HueBlend(S, FromHSL(a.h, a.s, a.l + 0.25 > 1 ? 1 : a.l + 0.25), f, true);
        return;
    case 81:
        *pGradColor = Linear(S, FromHSL(a.h, a.s, a.l > 0.25 ? a.l - 0.25 : 0), f);
        return;
    case 96:
    case 97: {
        float y1, u1, v1, y2, u2, v2;
        RGBToYUV(S.red, S.green, S.blue, &y1, &u1, &v1);
        RGBToYUV(E.red, E.green, E.blue, &y2, &u2, &v2);
        ImgaeColorRGB c;
        // Method 97 runs the same blend with the ends exchanged, so f = 0 yields the end colour.
        if (nMethod == 96)
            YUVToRGB(float(y1 + (y2 - y1) * f), float(u1 + (u2 - u1) * f), float(v1 + (v2 - v1) * f), &c.red,
                     &c.green, &c.blue);
        else
            YUVToRGB(float(y2 + (y1 - y2) * f), float(u2 + (u1 - u2) * f), float(v2 + (v1 - v2) * f), &c.red,
                     &c.green, &c.blue);
        *pGradColor = c;
        return;
    }
    default:
        return;
    }
}

void GrayScaleColor8(uint8_t r, uint8_t g, uint8_t b, uint8_t* gr, uint8_t* gg, uint8_t* gb)
{
    // Each product is divided on its own and loses its fraction, so white gives 76 + 150 + 27 =
    // 253. Adding before dividing would change the results.
    const uint8_t grey = uint8_t(r * 77 / 256 + g * 151 / 256 + b * 28 / 256);
    *gr = *gg = *gb = grey;
}

// The caller must supply all rows, as no buffer size is passed. A return of 0 means refused input
// but is also the average of a black picture.
uint32_t AverageDIBColor(const BITMAPINFO* pSrcBmi, const uint8_t* pSrcBits)
{
    if (!pSrcBmi || !pSrcBits)
        return 0;
    const BITMAPINFOHEADER& h = pSrcBmi->bmiHeader;
    // Widened before negation because the lowest 32-bit height has no positive counterpart. The
    // order of the rows doesn't matter to an average.
    const int64_t width = h.biWidth, height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    // Run-length or JPEG data are no rows to average.
    if ((h.biCompression != 0 && h.biCompression != 3) || !PDIsExpandableDepth(h.biBitCount) || width < 1 ||
        height < 1 || width * height > 1431655763 ||
        PDDibSize(h.biBitCount, width, height) == 0)
        return 0;
    PDBgrPalette palette;
    if (h.biBitCount <= 8) {
        // A colour count of 0, or one beyond the depth's range, stands for the full table: 300 at
        // 8 bits reads 256 entries.
        const uint32_t full = 1u << h.biBitCount;
        PDPaletteFromQuads(pSrcBmi->bmiColors, h.biClrUsed != 0 && h.biClrUsed < full ? h.biClrUsed : full,
                           &palette);
    }
    std::vector<uint8_t> row(size_t(width) * 3);
    const uint64_t stride = PDDibStride(h.biBitCount, width);
    // 64-bit sums, since 255 times the permitted pixel count exceeds 32 bits.
    uint64_t sb = 0, sg = 0, sr = 0;
    for (int64_t y = 0; y < height; ++y) {
        PDExpandRow24(pSrcBits + uint64_t(y) * stride, uint32_t(width), h.biBitCount, &palette, row.data());
        for (size_t i = 0; i < row.size(); i += 3) {
            sb += row[i];
            sg += row[i + 1];
            sr += row[i + 2];
        }
    }
    const uint64_t n = uint64_t(width * height);
    // Red goes in the low byte and blue in the third, the reverse of the row's byte order; the
    // divisions round down. n is at least 1 after the size checks.
    return uint32_t(sr / n) | uint32_t(sg / n) << 8 | uint32_t(sb / n) << 16;
}

void AverageImageColor() {}
