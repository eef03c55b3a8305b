// Base64 of the framework over the base runtime's coder.
#include "player/framework/rvn_base64.h"

#include <cstddef>
#include <new>

#include "base/OXBase64.h"

namespace {

bool InAlphabet(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Whole groups of the alphabet; padding only as "x=" / "==" closing a group.
bool IsWellFormed(const unsigned char* in, uint32_t len)
{
    for (uint32_t g = 0; g < len; g += 4) {
        const unsigned char* c = in + g;
        if (!InAlphabet(c[0]) || !InAlphabet(c[1]))
            return false;
        if (c[2] == '=') {
            if (c[3] != '=')
                return false;
        } else if (!InAlphabet(c[2]) || (c[3] != '=' && !InAlphabet(c[3]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

void CRVNBase64Algorithm::InitDecodeTable()
{
    XBase64InitDecodeTable();
}

int CRVNBase64Algorithm::Encode(unsigned char* in, uint32_t len, unsigned char*& out, uint32_t& outLen)
{
    uint32_t size = GetEncodeBufSize(len);
    unsigned char* buffer = new (std::nothrow) unsigned char[size_t(size) + 1]();
    if (!buffer)
        return 1;
    static unsigned char kNone = 0;
    outLen = XBase64Encode(in ? in : &kNone, in ? len : 0, buffer, size);
    out = buffer;
    return 0;
}

int CRVNBase64Algorithm::Decode(unsigned char* in, uint32_t len, unsigned char*& out, uint32_t& outLen)
{
    if (len % 4 != 0 || (len && !in) || (len && !IsWellFormed(in, len)))
        return 1;
    InitDecodeTable();
    uint32_t size = GetDecodeBufSize(len);
    unsigned char* buffer = new (std::nothrow) unsigned char[size_t(size) + 1]();
    if (!buffer)
        return 1;
    outLen = len ? XBase64Decode(in, len, buffer, size) : 0;
    out = buffer;
    return 0;
}
