// The document-share cipher as the document model calls it: whether the
// session enciphers, and enciphering and deciphering of one buffer with the
// meeting's document key. Buffers it returns go back through FreeData.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

class CPDCrypto {
public:
    static bool IsEnabled();
    // False for null or empty input, without a crypto module, or when the
    // module reports an error.
    static bool EncryptData(unsigned char* lpData, DWORD nDataLen, unsigned char*& pEncryptedData,
                            DWORD& nEncryptedDataLen);
    static bool DecryptData(unsigned char* lpData, DWORD nDataLen, unsigned char*& pDecryptedData,
                            DWORD& nDecryptedDataLen);
    static void FreeData(unsigned char* lpData);
};
