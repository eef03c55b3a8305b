// AES data cipher that hands out new buffers (freed with IRiVirova::Free),
// behind the dispatcher of the wrapper's data-cipher modes.
#pragma once

#include "crypto/CmBase64Algorithm.h"
#include "toolkit/CmDef.h"

// Same arguments as IExtAesCrypto, but lpOutData receives a new array. On
// failure lpOutData is null.
class CM_OS_EXPORT CCmDataCrypto_AES
{
public:
    static CmResult CryptoData(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                               LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream, LPBYTE lpIV, int iIVLength);
    // AES-OFB-128; the output is as long as the input.
    static CmResult CryptoDataStream(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                     LPBYTE& lpOutData, int& iOutDataLength, LPBYTE lpIV, int iIVLength);
    // AES-CBC. Encryption completes a last partial block with zero bytes;
    // decryption takes whole blocks and keeps the zero bytes.
    static CmResult CryptoDataBlock(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                    LPBYTE& lpOutData, int& iOutDataLength, LPBYTE lpIV, int iIVLength);
    // The older forms without an IV, which libfeeder exports: the
    // configured default IV.
    static CmResult CryptoData(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                               LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream);
    static CmResult CryptoDataStream(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                     LPBYTE& lpOutData, int& iOutDataLength);
    static CmResult CryptoDataBlock(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                    LPBYTE& lpOutData, int& iOutDataLength);
};

class CM_OS_EXPORT CCmDataCryptoHandler
{
public:
    // Mode 512 (AES) is the only data mode; others give CM_ERROR_INVALID_ARG.
    static CmResult CryptoData(WORD nType, LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                               BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream, LPBYTE lpIV,
                               int iIVLength);
    // The older form without an IV, which libfeeder exports: the configured
    // default IV.
    static CmResult CryptoData(WORD nType, LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                               BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream);
};
