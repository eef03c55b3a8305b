// The three scalers over one engine parameterised by the pixel size.
#include "appshare/viewer/FastResize.h"

#include "common/LittleEndian.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace appshare {

namespace {

// Accumulated step of an enlarged axis.
struct Enlarge {
    int whole;
    float frac;
    Enlarge(int src, int dst)
    {
        const float step = float(dst) / float(src);
        whole = int(step);
        frac = step - float(whole);
    }
};

// Source element for each target index of a shrunk axis: its start and the
// number of elements the target index spans.
struct Shrink {
    float ratio;
    float frac;
    float acc = 0;
    bool rows;
    Shrink(int src, int dst, bool bRows) : ratio(float(src) / float(dst)), rows(bRows)
    {
        frac = ratio - float(int(ratio));
    }
    void Next(int j, int& start, int& span)
    {
        const float from = float(j) * ratio;
        const float to = float(j + 1) * ratio;
        start = ratio == 1.0f ? j : int(from);
        acc += frac;
        const bool reached = rows ? acc > 1.0f : acc >= 1.0f;
        float width = to - from;
        if (reached) {
            width += acc;
            acc -= 1.0f;
        }
        span = int(width);
    }
};

class Scaler {
public:
    explicit Scaler(int bytesPerPixel) : m_bpp(bytesPerPixel) {}

    unsigned char* Run(int sw, int sh, const uint8_t* src, int dw, int dh)
    {
        if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || !src)
            return nullptr;
        const int64_t srcRow = FastResizeRowBytes(sw, m_bpp * 8), dstRow = FastResizeRowBytes(dw, m_bpp * 8);
        // Sides are ints, so no size below overflows 64 bits; a block is
        // refused only when the heap has none.
        static_assert(sizeof(size_t) >= sizeof(int64_t), "block sizes are taken in 64 bits");
        auto* out = static_cast<uint8_t*>(std::calloc(size_t(dstRow * dh), 1));
        if (!out)
            return nullptr;
        const bool wideUp = dw > sw, highUp = dh > sh;
        if (!wideUp && !highUp) {
            if (dw == sw && dh == sh) {
                std::memcpy(out, src, size_t(dstRow * dh));
                return out;
            }
            Shrink cols(sw, dw, false);
            if (!ShrinkRows(src, sh, srcRow, dh, [&](int r, const uint8_t* row) {
                    ShrinkColumns(cols, row, sw, out + dstRow * r, dw);
                })) {
                std::free(out);
                return nullptr;
            }
            return out;
        }
        // The intermediate block: columns first where they grow, rows first
        // where only the rows grow.
        const bool colsFirst = wideUp;
        const int midH = colsFirst ? sh : dh;
        const int64_t midRow = colsFirst ? dstRow : srcRow;
        auto* midBlock = static_cast<uint8_t*>(std::calloc(size_t(midRow * midH), 1));
        if (!midBlock) {
            std::free(out);
            return nullptr;
        }
        struct Freer {
            uint8_t* p;
            ~Freer() { std::free(p); }
        } freer{midBlock};
        uint8_t* const mid = midBlock;
        if (colsFirst) {
            m_colAcc = 0;
            for (int r = 0; r < sh; ++r)
                EnlargeColumns(src + srcRow * r, sw, mid + midRow * r, dw);
            if (highUp)
                EnlargeRows(mid, sh, midRow, out, dh);
            else if (!ShrinkRows(mid, sh, midRow, dh, [&](int r, const uint8_t* row) {
                         std::memcpy(out + dstRow * r, row, size_t(dstRow));
                     })) {
                std::free(out);
                return nullptr;
            }
        } else {
            EnlargeRows(src, sh, srcRow, mid, dh);
            Shrink cols(sw, dw, false);
            for (int r = 0; r < dh; ++r)
                ShrinkColumns(cols, mid + midRow * r, sw, out + dstRow * r, dw);
        }
        return out;
    }

private:
    const uint8_t* Px(const uint8_t* row, int i) const { return row + i * m_bpp; }

    // Blends of n elements of the given byte count: bytes on their own, or
    // for 16-bit pixels each colour field on its own (blending their two
    // bytes apart gives colours that neither pixel has).
    void BlendN(uint8_t* d, const uint8_t* const* e, int n, int64_t bytes) const
    {
        if (m_bpp != 2) {
            for (int64_t k = 0; k < bytes; ++k) {
                int sum = 0;
                for (int i = 0; i < n; ++i)
                    sum += e[i][k];
                d[k] = uint8_t(sum / n);
            }
            return;
        }
        for (int64_t k = 0; k + 1 < bytes; k += 2) {
            int r = 0, g = 0, b = 0;
            for (int i = 0; i < n; ++i) {
                const int v = LeRead16(e[i] + k);
                r += v >> 11;
                g += (v >> 5) & 0x3F;
                b += v & 0x1F;
            }
            const int v = (r / n) << 11 | (g / n) << 5 | (b / n);
            d[k] = uint8_t(v);
            d[k + 1] = uint8_t(v >> 8);
        }
    }

    void Blend2(uint8_t* d, const uint8_t* a, const uint8_t* b) const
    {
        const uint8_t* e[2] = {a, b};
        BlendN(d, e, 2, m_bpp);
    }

    static int Clamp(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

    // The element (pixel or row) that target index picks over a span of n
    // elements from start: written to d, elements of size bytes.
    void Pick(uint8_t* d, const uint8_t* base, int64_t stride, int count, int start, int n, int64_t bytes) const
    {
        auto at = [&](int i) { return base + stride * Clamp(i, count); };
        if (n < 2) {
            std::memcpy(d, at(start), size_t(bytes));
        } else if (m_bpp == 1) {
            std::memcpy(d, at(n == 2 ? start + 1 : start + n / 2), size_t(bytes));
        } else if (n == 2) {
            const uint8_t* e[2] = {at(start), at(start + 1)};
            BlendN(d, e, 2, bytes);
        } else {
            const int c = start + n / 2;
            const uint8_t* e[3] = {at(c - 1), at(c), at(c + 1)};
            BlendN(d, e, 3, bytes);
        }
    }

    // Rows picked (and blended into a row of their own, never into the
    // source) for each target row.
    template <typename F>
    bool ShrinkRows(const uint8_t* src, int sh, int64_t rowBytes, int dh, F&& emit)
    {
        auto* row = static_cast<uint8_t*>(std::malloc(size_t(rowBytes)));
        if (!row)
            return false;
        Shrink s(sh, dh, true);
        for (int r = 0; r < dh; ++r) {
            int start, n;
            s.Next(r, start, n);
            Pick(row, src, rowBytes, sh, start, n, rowBytes);
            emit(r, row);
        }
        std::free(row);
        return true;
    }

    // The column accumulator runs on through all rows.
    void ShrinkColumns(Shrink& s, const uint8_t* row, int sw, uint8_t* d, int dw)
    {
        for (int j = 0; j < dw; ++j) {
            int start, n;
            s.Next(j, start, n);
            Pick(d + j * m_bpp, row, m_bpp, sw, start, n, m_bpp);
        }
    }

    // One row's pixels enlarged; the accumulator runs on from row to row, so
    // a row may come out a pixel short (the last pixel fills it) or long
    // (the extra is dropped).
    void EnlargeColumns(const uint8_t* row, int sw, uint8_t* d, int dw)
    {
        const Enlarge e(sw, dw);
        int o = 0;
        auto put = [&](const uint8_t* p) {
            if (o < dw)
                std::memcpy(d + o * m_bpp, p, size_t(m_bpp));
            ++o;
        };
        uint8_t blend[3];
        for (int i = 0; i < sw; ++i) {
            for (int k = 0; k < e.whole; ++k)
                put(Px(row, i));
            m_colAcc += e.frac;
            if (m_colAcc >= 1.0f) {
                if (i == sw - 1) {
                    put(Px(row, i));
                } else if (m_bpp == 1) {
                    put(Px(row, i + 1));
                } else {
                    Blend2(blend, Px(row, i), Px(row, i + 1));
                    put(blend);
                }
                m_colAcc -= 1.0f;
            }
        }
        for (; o < dw; ++o)
            std::memcpy(d + o * m_bpp, Px(row, sw - 1), size_t(m_bpp));
    }

    void EnlargeRows(const uint8_t* src, int sh, int64_t rowBytes, uint8_t* d, int dh)
    {
        const Enlarge e(sh, dh);
        float acc = 0;
        int o = 0;
        auto put = [&](const uint8_t* row) {
            if (o < dh)
                std::memcpy(d + rowBytes * o, row, size_t(rowBytes));
            ++o;
        };
        for (int i = 0; i < sh; ++i) {
            const uint8_t* row = src + rowBytes * i;
            for (int k = 0; k < e.whole; ++k)
                put(row);
            acc += e.frac;
            if (acc >= 1.0f) {
                put(row);
                acc -= 1.0f;
            }
        }
        for (; o < dh; ++o)
            std::memcpy(d + rowBytes * o, src + rowBytes * (sh - 1), size_t(rowBytes));
    }

    int m_bpp;
    float m_colAcc = 0;
};

}  // namespace

int64_t FastResizeRowBytes(int64_t width, int bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

unsigned char* FastResize8Image(int sw, int sh, const unsigned char* lpbits, int dw, int dh)
{
    return Scaler(1).Run(sw, sh, lpbits, dw, dh);
}

unsigned char* FastResize16Image(int sw, int sh, const unsigned char* lpbits, int dw, int dh)
{
    return Scaler(2).Run(sw, sh, lpbits, dw, dh);
}

unsigned char* FastResize24Image(int sw, int sh, const unsigned char* lpbits, int dw, int dh)
{
    return Scaler(3).Run(sw, sh, lpbits, dw, dh);
}

}  // namespace appshare
