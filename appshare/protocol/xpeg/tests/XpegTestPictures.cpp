// Deterministic test pictures: flat, gradient, photo-like (smooth shapes with
// texture) and text-like (sharp dark glyph strokes on white).
#include "appshare/protocol/xpeg/tests/XpegTestPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace xpegtest {

namespace {

// Advances the caller's state, wrapping modulo 2^32, and returns its upper 24 bits because the low
// bits of such a generator repeat after short periods. The same seed and the same order of calls
// give the same picture.
uint32_t Next(uint32_t& s)
{
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

// Adding 0.5 before the cut rounds to nearest, so 142.5 becomes 143. The limits are tested first,
// so the sum stays below 256 and fits the byte.
uint8_t Clamp(double v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v + 0.5);
}

bool TextInk(int64_t x, int64_t y)
{
    // MakePicture samples one pixel left of and above the edge. A negative % would give a negative
    // remainder, so those points count as paper.
    if (x < 0 || y < 0)
        return false;
    int64_t cell = x % 7, line = y % 16, word = (x / 7) % 6;
    return line >= 3 && line < 12 && word != 5 &&
           ((cell == 1 && line != 3) || (line == 7 && cell >= 1 && cell <= 4) ||
            (cell == 4 && line >= 7 && (x / 7 + y / 16) % 2));
}

}  // namespace

Picture MakePicture(Kind kind, uint32_t width, uint32_t height, uint32_t seed)
{
    Picture p;
    p.width = width;
    p.height = height;
    // Rounds the width up to 16 pixels of 4 bytes: width 17 gives 128 bytes a line. The extra
    // columns stay zero.
    p.lineBytes = ((width + 15) / 16) * 64;
    p.pixels.assign(size_t(p.lineBytes) * height, 0);
    uint32_t s = seed;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* line = p.Line(height - 1 - y);
        for (uint32_t x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0;
            switch (kind) {
            case Kind::Flat:
                r = 200, g = 120, b = 40;
                break;
            case Kind::Gradient:
                // Gentle enough for 4:2:0 on pictures of any size.
                r = 30 + 200.0 * x / std::max(width, 100u);
                g = 40 + 180.0 * y / std::max(height, 100u);
                b = 128 + 100 * std::sin((x + y) / 40.0);
                break;
            case Kind::Photo: {
                double fx = double(x) / 37.0, fy = double(y) / 29.0;
                // The noise term runs from -4 to +4. The sum is already a double when 4 is taken
                // off, so the unsigned remainder cannot wrap.
                r = 128 + 90 * std::sin(fx) * std::cos(fy * 0.7) + (Next(s) % 9) - 4;
                g = 110 + 70 * std::cos(fx * 0.5 + fy) + (Next(s) % 9) - 4;
                b = 90 + 60 * std::sin(fy * 1.3 - fx * 0.2) + (Next(s) % 9) - 4;
                break;
            }
            case Kind::Text: {
                // Anti-aliased lines of 7-pixel glyph cells (a stem and a bar)
                // on white, with word gaps; blue ink on every fifth line.
                double cover = 0;
                // Weights 1-2-1 in both directions add up to 16. On a stem away from the bar, as
                // at x = 1, y = 5, the sum is 8, cover is 0.5 and red becomes 142.5, stored as
                // 143.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        cover += TextInk(int64_t(x) + dx, int64_t(y) + dy) * (2 - std::abs(dx)) * (2 - std::abs(dy));
                cover /= 16;
                r = g = b = 245 - 205 * cover;
                if ((y / 16) % 5 == 0)
                    b = 245 - 85 * cover;
                break;
            }
            case Kind::Noise:
                // The comma operator fixes the order of the three draws, which keeps the picture
                // repeatable.
                r = Next(s) & 255, g = Next(s) & 255, b = Next(s) & 255;
                break;
            }
            line[4 * x] = Clamp(b);
            line[4 * x + 1] = Clamp(g);
            line[4 * x + 2] = Clamp(r);
            line[4 * x + 3] = 0;
        }
    }
    return p;
}

// Carries the geometry but not the pixels. The hollow pointer is borrowed, and its presence alone
// sets the flag.
tagXpegSetting SettingFor(Picture& p, uint32_t quality, uint8_t* hollow)
{
    tagXpegSetting s{};
    s.dwWidth = p.width;
    s.dwHeight = p.height;
    s.dwBits = 24;
    s.dwQuality = quality;
    s.dwLineBytes = p.lineBytes;
    s.bHollowTable = hollow != nullptr;
    s.pHollowTable = hollow;
    return s;
}

// Returns 1000 for a size mismatch, which no real difference can reach since channels differ by at
// most 255.
int MaxDiffRgb(const uint8_t* ours, const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height)
{
    if (rgb.size() != size_t(width) * height * 3)
        return 1000;
    int worst = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* o = ours + (size_t(height - 1 - y) * width + x) * 4;
            const uint8_t* r = rgb.data() + (size_t(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(o[2 - c]) - int(r[c])));
        }
    return worst;
}

double PsnrRgb(const Picture& a, const std::vector<uint8_t>& rgb)
{
    if (rgb.size() != size_t(a.width) * a.height * 3)
        return 0;
    double sum = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c) {
                // Index 2 - c pairs the blue-first picture with the red-first reference.
                double d = double(a.At(x, y)[2 - c]) - rgb[(size_t(y) * a.width + x) * 3 + c];
                sum += d * d;
            }
    double mse = sum / (3.0 * a.width * a.height);
    // Identical pictures would divide by zero, so they score a fixed 99.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

void WritePpm(const Picture& p, const std::string& path)
{
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << p.width << " " << p.height << "\n255\n";
    std::vector<char> line(size_t(p.width) * 3);
    for (uint32_t y = 0; y < p.height; ++y) {
        for (uint32_t x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c)
                line[size_t(x) * 3 + c] = char(p.At(x, y)[2 - c]);
        f.write(line.data(), std::streamsize(line.size()));
    }
}

double Psnr(const Picture& a, const uint8_t* b)
{
    double sum = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            const uint8_t* pa = a.At(x, y);
            // Lines of b have no padding: at width 17 they are 68 bytes apart, while those of a
            // are 128 apart.
            const uint8_t* pb = b + (size_t(a.height - 1 - y) * a.width + x) * 4;
            for (int c = 0; c < 3; ++c) {
                double d = double(pa[c]) - pb[c];
                sum += d * d;
            }
        }
    double mse = sum / (3.0 * a.width * a.height);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace xpegtest
