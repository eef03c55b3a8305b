// Reading little-endian payloads field by field: every field is checked
// against the bytes that remain before it is read, and after the first
// shortfall every read fails.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

class CDvPayloadReader {
public:
    CDvPayloadReader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool Ok() const { return m_ok; }

    uint32_t U32() { return uint32_t(Bytes(4, 4)); }
    int32_t I32() { return int32_t(U32()); }
    int16_t I16() { return int16_t(uint16_t(Bytes(2, 2))); }
    uint16_t U16() { return uint16_t(Bytes(2, 2)); }
    uint8_t U8() { return uint8_t(Bytes(1, 1)); }
    // n raw bytes, or null when fewer remain.
    const uint8_t* Raw(size_t n)
    {
        if (!m_ok || n > m_n - m_pos) {
            m_ok = false;
            return nullptr;
        }
        const uint8_t* p = m_p + m_pos;
        m_pos += n;
        return p;
    }
    // A text of a 32-bit length read whole; its first keep bytes returned.
    std::string Text(int64_t length, size_t keep)
    {
        if (length < 0) {
            m_ok = false;
            return std::string();
        }
        const uint8_t* p = Raw(size_t(length));
        if (p == nullptr)
            return std::string();
        return std::string(reinterpret_cast<const char*>(p), std::min(size_t(length), keep));
    }

private:
    uint64_t Bytes(size_t n, size_t width)
    {
        const uint8_t* p = Raw(n);
        uint64_t v = 0;
        for (size_t i = 0; p != nullptr && i < width; ++i)
            v |= uint64_t(p[i]) << (8 * i);
        return v;
    }

    const uint8_t* m_p;
    size_t m_n;
    size_t m_pos = 0;
    bool m_ok = true;
};
