// Little-endian payloads of the live client's user actions, built field by
// field for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dv_test {

struct Payload {
    Payload& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    Payload& U16(uint16_t v)
    {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
        return *this;
    }
    Payload& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Payload& I32(int32_t v) { return U32(uint32_t(v)); }
    // Bytes as they stand.
    Payload& Raw(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // A counted text: a 32-bit byte count, then the bytes.
    Payload& Text(const std::string& s) { return U32(uint32_t(s.size())).Raw(s); }
    // UTF-16 text as the text action carries it: i32 byte count, units.
    Payload& Utf16(const std::u16string& s)
    {
        I32(int32_t(2 * s.size()));
        for (char16_t c : s)
            U16(uint16_t(c));
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return bytes; }
    std::vector<uint8_t> bytes;
};

} // namespace dv_test
