// Small big-endian byte builder and exception probe for the T.120 tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends integers, high byte first, and byte runs to one vector, each appender returning the same
// object so that calls chain in output order.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u8(uint32_t x)
    {
        v.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    // Each u8 keeps only the low eight bits, so 0x12345 is appended as 23 45.
    Bytes& u16(uint32_t x) { return u8(x >> 8).u8(x); }
    Bytes& u32(uint32_t x) { return u16(x >> 16).u16(x); }
    Bytes& raw(const std::vector<uint8_t>& b)
    {
        v.insert(v.end(), b.begin(), b.end());
        return *this;
    }
    Bytes& fill(size_t n, uint8_t b = 0xAB)
    {
        v.insert(v.end(), n, b);
        return *this;
    }
    // The length prefix is 16 bits and counts bytes without a terminator, so s must not exceed
    // 65535 bytes.
    Bytes& str(const std::string& s)
    {
        u16(static_cast<uint32_t>(s.size()));
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& blk(const std::vector<uint8_t>& b) { return u32(static_cast<uint32_t>(b.size())).raw(b); }
    uint32_t size() const { return static_cast<uint32_t>(v.size()); }
};

// The integer a call raised, or 0.
template <class F> int raised(F f)
{
    // Exceptions of other types pass through to the caller.
    try {
        f();
    } catch (int e) {
        return e;
    }
    return 0;
}
