// Big-endian byte stream over which the T.120 PDUs are encoded.
#include "t120/T120ByteStream.h"

#include <atomic>
#include <cstring>
#include <new>

#include "t120/T120Diag.h"

namespace {
std::atomic<bool> g_need_init{true};

// Every static runs init first while the host's byte order is unsettled.
void init_once()
{
    if (g_need_init.load())
        T120_Byte_Stream::init();
}
} // namespace

bool T120_Byte_Stream::s_is_little_endian = true;

void t120_raise(const char* expr, const char* file, int line)
{
    t120_assert_trace(true, expr, file, line);
    throw T120_DECODE_ERROR;
}

void T120_Byte_Stream::init()
{
    const uint16_t probe = 0x55AA;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    s_is_little_endian = first == 0xAA;
    g_need_init.store(false);
    if (!s_is_little_endian && t120_trace_enabled(T120_DIAG_INFO))
        t120_trace_write(T120_DIAG_INFO, "host byte order is big endian");
}

bool T120_Byte_Stream::s_hbo_is_le()
{
    init_once();
    return s_is_little_endian;
}

uint16_t T120_Byte_Stream::s_swap_i16(const uint16_t& v)
{
    init_once();
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

uint32_t T120_Byte_Stream::s_swap_i32(const uint32_t& v)
{
    init_once();
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

void T120_Byte_Stream::swap(void* data, int length)
{
    init_once();
    if (!s_is_little_endian)
        return;
    auto* p = static_cast<uint8_t*>(data);
    for (int i = 0, j = length - 1; i < j; ++i, --j) {
        uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

uint32_t T120_Byte_Stream::seek(uint32_t pos)
{
    cur_pos = pos;
    if (buf_size != 0 && cur_pos > buf_size)
        T120_RAISE("cur_pos<=buf_size");
    return cur_pos;
}

uint32_t T120_Byte_Stream::skip(int32_t dis)
{
    // A move back past the start wraps to a huge position and fails the bound.
    cur_pos += static_cast<uint32_t>(dis);
    if (buf_size != 0 && cur_pos > buf_size)
        T120_RAISE("cur_pos<=buf_size");
    return cur_pos;
}

void T120_Byte_Stream::check_room(uint32_t length) const
{
    if (buf_size != 0 && static_cast<uint64_t>(cur_pos) + length > buf_size)
        T120_RAISE("cur_pos+length<=buf_size");
}

void T120_Byte_Stream::check_remain(uint32_t length) const
{
    check_room(length);
}

T120_Byte_Stream& T120_Byte_Stream::write(const void* data, uint32_t length)
{
    if (length == 0)
        return *this;
    check_room(length);
    std::memmove(buf + cur_pos, data, length);
    cur_pos += length;
    return *this;
}

T120_Byte_Stream& T120_Byte_Stream::read(void* data, uint32_t length)
{
    if (length == 0)
        return *this;
    check_room(length);
    std::memmove(data, buf + cur_pos, length);
    cur_pos += length;
    return *this;
}

T120_Byte_Stream& T120_Byte_Stream::operator<<(const char* str)
{
    if (str == nullptr)
        return *this << static_cast<uint16_t>(0);
    // Longer texts are cut to their length modulo 65536, as the field allows.
    const auto n = static_cast<uint16_t>(std::strlen(str));
    *this << n;
    return write(str, n);
}

T120_Byte_Stream& T120_Byte_Stream::operator>>(char*& str)
{
    T120_CHECK_TRACE("FALSE");
    uint16_t n = 0;
    *this >> n;
    if (n == 0) {
        if (str != nullptr)
            str[0] = '\0';
        return *this;
    }
    check_room(n);
    if (str == nullptr) {
        str = new (std::nothrow) char[n + 1u];
        if (str == nullptr)
            T120_RAISE("str");
    }
    read(str, n);
    str[n] = '\0';
    return *this;
}

char* T120_Byte_Stream::read_string(uint32_t max_len)
{
    uint16_t n = 0;
    *this >> n;
    if (n >= max_len)
        T120_RAISE("len<max_len");
    if (n == 0)
        return nullptr;
    check_room(n);
    char* str = new (std::nothrow) char[n + 1u];
    if (str == nullptr)
        T120_RAISE("str");
    try {
        read(str, n);
    } catch (...) {
        delete[] str;
        throw;
    }
    str[n] = '\0';
    return str;
}

void T120_Byte_Stream::read_string(char* str, uint32_t max_len)
{
    if (str == nullptr)
        T120_RAISE("str");
    str[0] = '\0';
    uint16_t n = 0;
    *this >> n;
    if (n >= max_len)
        T120_RAISE("len<max_len");
    read(str, n);
    str[n] = '\0';
}
