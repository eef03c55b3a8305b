// Decoding of the big-endian key description of a recording's index file.
#include "audio/convert/EncryptInfo.h"

#include <cstring>

#include "audio/convert/AudioConvert.h"

namespace {

constexpr int kFirstFormHead = 15;   // type, three 32-bit values, 16-bit R
constexpr int kSecondFormHead = 19;  // the same plus the 32-bit IV length

bool HostIsLittleEndian()
{
    static const int s_one = 1;
    return *reinterpret_cast<const unsigned char*>(&s_one) == 1;
}

// Copies one big-endian field out of the description into host order.
template <class T>
void ReadField(const BYTE* src, T& value)
{
    std::memcpy(&value, src, sizeof(T));
    CEncrypt_info::swap(&value, static_cast<int>(sizeof(T)));
}

// Steps 2 to 5 of both forms: the fixed fields, and R when it fits the
// capacity in wRandomNumLen. Returns R, or -1 when it does not fit.
int ReadHead(const BYTE* src, BYTE& bEncryption, DWORD& dwMeetingKey, DWORD& dwSiteID, DWORD& dwConfID,
             WORD& wRandomNumLen)
{
    bEncryption = src[0];
    ReadField(src + 1, dwMeetingKey);
    ReadField(src + 5, dwSiteID);
    ReadField(src + 9, dwConfID);
    WORD r = 0;
    ReadField(src + 13, r);
    if (wRandomNumLen < r)
        return -1;
    wRandomNumLen = r;
    return r;
}

}  // namespace

void CEncrypt_info::swap(void* pData, int size)
{
    if (HostIsLittleEndian())
        Swap_Order(pData, size);
}

BOOL CEncrypt_info::decode_encrypt_info(const BYTE* src, int& srcLen, BYTE& bEncryption, DWORD& dwMeetingKey,
                                        DWORD& dwSiteID, DWORD& dwConfID, WORD& wRandomNumLen, BYTE* pRandomNum)
{
    if (!src || !pRandomNum || srcLen < kFirstFormHead)
        return FALSE;
    const int r = ReadHead(src, bEncryption, dwMeetingKey, dwSiteID, dwConfID, wRandomNumLen);
    if (r < 0 || srcLen < kFirstFormHead + r)
        return FALSE;
    std::memcpy(pRandomNum, src + kFirstFormHead, static_cast<size_t>(r));
    return TRUE;
}

BOOL CEncrypt_info::decode_encrypt_IV_info(const BYTE* src, int& srcLen, BYTE& bEncryption, DWORD& dwMeetingKey,
                                           DWORD& dwSiteID, DWORD& dwConfID, WORD& wRandomNumLen,
                                           BYTE* pRandomNum, DWORD& dwIVLen, BYTE* iv)
{
    if (!src || !pRandomNum || !iv || srcLen < kSecondFormHead)
        return FALSE;
    const int r = ReadHead(src, bEncryption, dwMeetingKey, dwSiteID, dwConfID, wRandomNumLen);
    if (r < 0 || srcLen < kSecondFormHead + r)
        return FALSE;
    std::memcpy(pRandomNum, src + kFirstFormHead, static_cast<size_t>(r));
    DWORD v = 0;
    ReadField(src + kFirstFormHead + r, v);
    if (dwIVLen < v)
        return FALSE;
    dwIVLen = v;
    // 64-bit sum: a V near 2^32 must not wrap past the check.
    if (static_cast<int64_t>(srcLen) < static_cast<int64_t>(kSecondFormHead) + r + v)
        return FALSE;
    std::memcpy(iv, src + kSecondFormHead + r, v);
    return TRUE;
}
