// The older forms of the ciphers' initialisers and calls, built only into
// libfeeder, which exports them for the session reader's older revision:
// key version 1 and no IV (the configured default IV), no shared key, the
// standard Base64 alphabet.
#include "crypto/CmDataCryptoHandler.h"
#include "crypto/ExtAesCrypto.h"
#include "crypto/MediaConfEncrypt.h"
#include "crypto/NewMultMediaEncrypt.h"
#include "toolkit/CmTrace.h"

CmResult CNewMultMediaEncrypt::Initialize(BYTE keyType, const char* strConfigRN, const char* strHardCodeRN,
                                          DWORD dwConfID, DWORD dwSiteID, DWORD dwMeetingNumber, BOOL bStream,
                                          DWORD dwDefMemSize)
{
    return Initialize(keyType, strConfigRN, strHardCodeRN, dwConfID, dwSiteID, dwMeetingNumber, bStream, dwDefMemSize,
                      nullptr, 0, 1);
}

CmResult CNewMultMediaEncrypt::InitialEx(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID,
                                         DWORD dwMeetingNumber, BOOL bStream, DWORD dwDefMemSize)
{
    return InitialEx(lpRandomNum, dwLenRandomNum, dwConfID, dwSiteID, dwMeetingNumber, bStream, dwDefMemSize, nullptr,
                     0, 1);
}

CmResult CNewMultMediaEncrypt::InitialForE2E(BYTE* lpKey, DWORD dwKeyLen, BOOL bStream, DWORD dwDefMemSize)
{
    return InitialForE2E(lpKey, dwKeyLen, bStream, dwDefMemSize, nullptr, 0);
}

CmResult CMediaConfEncrypt::Initialize(BYTE keyType, const char* strConfigRN, const char* strHardCodeRN,
                                       DWORD dwConfID, DWORD dwSiteID, DWORD dwMeetingNumber, BOOL bStream)
{
    return Initialize(keyType, strConfigRN, strHardCodeRN, dwConfID, dwSiteID, dwMeetingNumber, bStream, nullptr, 1);
}

CmResult CMediaConfEncrypt::Base64(LPBYTE lpInData, DWORD dwInLen, BOOL bEncode, LPBYTE& lpOutData,
                                   DWORD& dwOutlength)
{
    // The older form is traced under its older class's name.
    CCmT120FuncTracer tracer("CAudioStreamingEncrypt::Base64");
    return Base64(lpInData, dwInLen, bEncode, lpOutData, dwOutlength, FALSE);
}

CmResult CCmDataCryptoHandler::CryptoData(WORD nType, LPBYTE lpInData, int iInDataLength, LPBYTE lpKey,
                                          int iKeyLength, BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength,
                                          BOOL bStream)
{
    return CryptoData(nType, lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData, iOutDataLength, bStream,
                      nullptr, 0);
}

CmResult CCmDataCrypto_AES::CryptoData(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                                       BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream)
{
    return CryptoData(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData, iOutDataLength, bStream, nullptr,
                      0);
}

CmResult CCmDataCrypto_AES::CryptoDataStream(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                                             BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength)
{
    return CryptoDataStream(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData, iOutDataLength, nullptr,
                            0);
}

CmResult CCmDataCrypto_AES::CryptoDataBlock(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                                            BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength)
{
    return CryptoDataBlock(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData, iOutDataLength, nullptr,
                           0);
}

CmResult IExtAesCrypto::CryptoDataEx(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                     LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream)
{
    return CryptoDataEx(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData, iOutDataLength, bStream,
                        nullptr, 0);
}

CmResult IExtAesCrypto::CryptoDataStream(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                                         BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength)
{
    return CryptoDataStream(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData, iOutDataLength, nullptr,
                            0);
}

CmResult IExtAesCrypto::CryptoDataBlock(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                                        BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength)
{
    return CryptoDataBlock(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData, iOutDataLength, nullptr,
                           0);
}
