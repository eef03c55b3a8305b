// The input of the renderer's fuzz targets read front to back; past its end
// every byte is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class PDPptFuzzBytes {
public:
    PDPptFuzzBytes(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    uint8_t U8() { return m_i < m_n ? m_p[m_i++] : 0; }
    int16_t I16() { return int16_t(U8() | U8() << 8); }
    uint32_t U32() { return uint32_t(U8()) | uint32_t(U8()) << 8 | uint32_t(U8()) << 16 | uint32_t(U8()) << 24; }
    int32_t I32() { return int32_t(U32()); }
    float F32()
    {
        const uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, sizeof(f));
        return f;
    }
    void Fill(void* out, size_t n)
    {
        auto* o = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i)
            o[i] = U8();
    }
    // The bytes not read yet.
    const uint8_t* Rest(size_t* pSize)
    {
        *pSize = m_n - m_i;
        return m_p + m_i;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
};
