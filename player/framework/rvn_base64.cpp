// Base64 of the framework over the base runtime's coder.
#include "player/framework/rvn_base64.h"

#include <cstddef>
#include <new>

#include "base/OXBase64.h"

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
    if (len % 4 != 0 || (len && !in))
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
