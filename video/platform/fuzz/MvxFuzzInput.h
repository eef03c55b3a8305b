// A bounds-checked little-endian cursor over a fuzz input, shared by the
// encode controller's fuzz targets. Reads past the end give 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class CMvxFuzzInput
{
public:
    CMvxFuzzInput(const uint8_t* data, size_t size) : m_p(data), m_n(size) {}

    size_t Left() const { return m_n; }

    uint8_t U8()
    {
        if (m_n < 1)
            return 0;
        const uint8_t v = m_p[0];
        ++m_p;
        --m_n;
        return v;
    }

    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(U8()) << (8 * i);
        return v;
    }

    int32_t I32() { return static_cast<int32_t>(U32()); }

    // Any bit pattern, NaN and infinities included.
    float F32()
    {
        const uint32_t bits = U32();
        float f;
        memcpy(&f, &bits, sizeof(f));
        return f;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
};
