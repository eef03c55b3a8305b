// The crypto module "librivirova_jni.so" of the document-share module: its
// data entries over the crypto library's data mode 512 (AES-CBC, a last
// partial block zero-padded; 16-, 24- or 32-byte keys; a 16-byte IV, else the
// crypto library's default-IV setting). Buffers it hands out go back through
// Free.
#include "crypto/RiVirova.h"

#define RIVIROVA_EXPORT extern "C" __attribute__((visibility("default")))

RIVIROVA_EXPORT int CryptoDataEx(unsigned char* lpInData, int iInDataLength, unsigned char* lpKey, int iKeyLength, int bEncrypt,
                 unsigned char** lpOutData, int* iOutDataLength, int bStream, int nType)
{
    if (!lpOutData || !iOutDataLength)
        return CM_ERROR_NULL_POINTER;
    LPBYTE pOut = nullptr;
    int nOut = 0;
    const CmResult rv = IRiVirova::CryptoDataEx(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, pOut, nOut,
                                                bStream, nullptr, 0, IRiVirova::CryptoType(nType));
    *lpOutData = rv == CM_OK ? pOut : nullptr;
    *iOutDataLength = rv == CM_OK ? nOut : 0;
    return int(rv);
}

RIVIROVA_EXPORT int CryptoDataEx2(unsigned char* lpInData, int iInDataLength, unsigned char* lpKey, int iKeyLength,
                  unsigned char* lpIVec, int iIVecLength, int bEncrypt, unsigned char** lpOutData,
                  int* iOutDataLength, int bStream, int nType)
{
    if (!lpOutData || !iOutDataLength)
        return CM_ERROR_NULL_POINTER;
    LPBYTE pOut = nullptr;
    int nOut = 0;
    const CmResult rv = IRiVirova::CryptoDataEx(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, pOut, nOut,
                                                bStream, lpIVec, iIVecLength, IRiVirova::CryptoType(nType));
    *lpOutData = rv == CM_OK ? pOut : nullptr;
    *iOutDataLength = rv == CM_OK ? nOut : 0;
    return int(rv);
}

RIVIROVA_EXPORT void Free(void* p)
{
    IRiVirova::Free(p);
}
