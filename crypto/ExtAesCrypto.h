// AES into the caller's buffer, used per media payload, and the digests the
// media and conference ciphers derive their keys with.
#pragma once

#include "crypto/CmBase64Algorithm.h"
#include "toolkit/CmDef.h"

// Arguments of the AES operations: input, its length, key, key length in
// bytes (16, 24 or 32), encrypt flag, the caller's output buffer (at least
// the input length), the output length, then for CryptoDataEx the stream
// flag, and the IV with its length. An IV is used only when it is exactly 16
// bytes; otherwise the configured default IV applies.
class CM_OS_EXPORT IExtAesCrypto
{
public:
    // Checks input and key, then runs the stream (AES-OFB-128) or block
    // (AES-CBC of whole blocks, no padding) operation; the thread's OpenSSL
    // error queue is empty afterwards.
    static CmResult CryptoDataEx(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                 LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream, LPBYTE lpIV, int iIVLength);
    static CmResult CryptoDataStream(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                     LPBYTE& lpOutData, int& iOutDataLength, LPBYTE lpIV, int iIVLength);
    // The input length must be a multiple of 16 in both directions.
    static CmResult CryptoDataBlock(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                    LPBYTE& lpOutData, int& iOutDataLength, LPBYTE lpIV, int iIVLength);
    // The older forms without an IV, which libfeeder exports: the
    // configured default IV.
    static CmResult CryptoDataEx(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                 LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream);
    static CmResult CryptoDataStream(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                     LPBYTE& lpOutData, int& iOutDataLength);
    static CmResult CryptoDataBlock(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                    LPBYTE& lpOutData, int& iOutDataLength);
};

class CM_OS_EXPORT IExtCommUtils
{
public:
    // Write the 32-byte SHA-256 (20-byte SHA-1) of the data into md and
    // return md; null, with md untouched, for a null pointer or a length of 0.
    static unsigned char* SHA256(const unsigned char* d, DWORD n, unsigned char* md);
    static unsigned char* SHA1(const unsigned char* d, DWORD n, unsigned char* md);
};
