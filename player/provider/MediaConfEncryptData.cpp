/*
 * Forwards each call to the crypto library's cipher of the same purpose and fills in the arguments
 * the older signatures lack. Those are a null initialisation vector, with length 0 where the
 * library asks for one, and key version 1 where a key is derived. The two cipher classes keep
 * their state in m_Cipher, so one of their initialising calls has to come before data is
 * processed; the static AES helpers take the key with each call. Results and error codes come back
 * as the library gives them.
 */
#include "player/provider/MediaConfEncryptData.h"

#include "crypto/CmDataCryptoHandler.h"
#include "crypto/ExtAesCrypto.h"

namespace rvnfeeder {

namespace {

// The older revision knows one key derivation and no IV.
constexpr WORD kKeyVersion = 1;

}  // namespace

CFeederNewMultMediaEncrypt::CFeederNewMultMediaEncrypt() = default;
CFeederNewMultMediaEncrypt::~CFeederNewMultMediaEncrypt() = default;

// pOut and dwOutLen are references handed straight on, so the cipher decides which buffer and
// length the caller sees. The offset is passed on untouched as well.
CmResult CFeederNewMultMediaEncrypt::MultiMediaDataEncrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen,
                                                     DWORD dwEncryOffSet)
{
    return m_Cipher.MultiMediaDataEncrypt(pIn, dwInLen, pOut, dwOutLen, dwEncryOffSet);
}

CmResult CFeederNewMultMediaEncrypt::MultiMediaDataDecrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen,
                                                     DWORD dwDecryOffSet)
{
    return m_Cipher.MultiMediaDataDecrypt(pIn, dwInLen, pOut, dwOutLen, dwDecryOffSet);
}

// Here lpOutData is passed by value, so the caller's pointer cannot change and must already point
// to the output buffer; just the length comes back.
CmResult CFeederNewMultMediaEncrypt::Encrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE lpOutData, DWORD& dwOutLength)
{
    return m_Cipher.Encrypt(lpInData, dwInLength, lpOutData, dwOutLength);
}

CmResult CFeederNewMultMediaEncrypt::Decrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE lpOutData, DWORD& dwOutLength)
{
    return m_Cipher.Decrypt(lpInData, dwInLength, lpOutData, dwOutLength);
}

// Both the pointer and the size are references, so the caller must go on with the values found
// after the call and not with earlier copies.
CmResult CFeederNewMultMediaEncrypt::CheckMemSize(DWORD dwInLen, LPBYTE& lpMem, DWORD& dwMemSize)
{
    return m_Cipher.CheckMemSize(dwInLen, lpMem, dwMemSize);
}

// The null pointer and the 0 after dwDefMemSize stand for no initialisation vector. kKeyVersion
// has to stay the same here and in InitialEx, or data keyed under the older derivation no longer
// matches.
CmResult CFeederNewMultMediaEncrypt::Initialize(BYTE keyType, const char* strConfigRN, const char* strHardCodeRN,
                                          DWORD dwConfID, DWORD dwSiteID, DWORD dwMeetingNumber, BOOL bStream,
                                          DWORD dwDefMemSize)
{
    return m_Cipher.Initialize(keyType, strConfigRN, strHardCodeRN, dwConfID, dwSiteID, dwMeetingNumber, bStream,
                               dwDefMemSize, nullptr, 0, kKeyVersion);
}

CmResult CFeederNewMultMediaEncrypt::InitialEx(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID,
                                         DWORD dwMeetingNumber, BOOL bStream, DWORD dwDefMemSize)
{
    return m_Cipher.InitialEx(lpRandomNum, dwLenRandomNum, dwConfID, dwSiteID, dwMeetingNumber, bStream,
                              dwDefMemSize, nullptr, 0, kKeyVersion);
}

// The caller supplies the finished key, so nothing is derived and no key version is passed.
CmResult CFeederNewMultMediaEncrypt::InitialForE2E(BYTE* lpKey, DWORD dwKeyLen, BOOL bStream, DWORD dwDefMemSize)
{
    return m_Cipher.InitialForE2E(lpKey, dwKeyLen, bStream, dwDefMemSize, nullptr, 0);
}

// bStream picks the mode at run time, while CryptoDataBlock and CryptoDataStream fix it by name.
// The leading :: selects the library's class from the global namespace.
CmResult IFeederExtAesCrypto::CryptoDataEx(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                                     BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream)
{
    return ::IExtAesCrypto::CryptoDataEx(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData,
                                         iOutDataLength, bStream, nullptr, 0);
}

CmResult IFeederExtAesCrypto::CryptoDataBlock(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                                        BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength)
{
    return ::IExtAesCrypto::CryptoDataBlock(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData,
                                            iOutDataLength, nullptr, 0);
}

CmResult IFeederExtAesCrypto::CryptoDataStream(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                                         BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength)
{
    return ::IExtAesCrypto::CryptoDataStream(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData,
                                             iOutDataLength, nullptr, 0);
}

// nType names the algorithm and goes through unchecked; an unknown type is left to the library to
// answer.
CmResult CFeederDataCryptoHandler::CryptoData(WORD nType, LPBYTE lpInData, int iInDataLength, LPBYTE lpKey,
                                          int iKeyLength, BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength,
                                          BOOL bStream)
{
    return ::CCmDataCryptoHandler::CryptoData(nType, lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt,
                                              lpOutData, iOutDataLength, bStream, nullptr, 0);
}

CFeederMediaConfEncrypt::CFeederMediaConfEncrypt() = default;
CFeederMediaConfEncrypt::~CFeederMediaConfEncrypt() = default;

// Unlike the media cipher's Encrypt, this one takes lpOutData by reference, so the pointer may be
// a different one after the call.
CmResult CFeederMediaConfEncrypt::Encrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE& lpOutData, DWORD& dwOutLength)
{
    return m_Cipher.Encrypt(lpInData, dwInLength, lpOutData, dwOutLength);
}

CmResult CFeederMediaConfEncrypt::Decrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE& lpOutData, DWORD& dwOutLength)
{
    return m_Cipher.Decrypt(lpInData, dwInLength, lpOutData, dwOutLength);
}

// This cipher's Initialize takes no vector length, so a single null pointer stands before the key
// version.
CmResult CFeederMediaConfEncrypt::Initialize(BYTE keyType, const char* strConfigRN, const char* strHardCodeRN,
                                       DWORD dwConfID, DWORD dwSiteID, DWORD dwMeetingNumber, BOOL bStream)
{
    return m_Cipher.Initialize(keyType, strConfigRN, strHardCodeRN, dwConfID, dwSiteID, dwMeetingNumber, bStream,
                               nullptr, kKeyVersion);
}

// bEncode chooses encoding or decoding. The closing FALSE keeps the standard Base64 alphabet,
// which the older interface offers as its one form.
CmResult CFeederMediaConfEncrypt::Base64(LPBYTE lpInData, DWORD dwInLen, BOOL bEncode, LPBYTE& lpOutData,
                                   DWORD& dwOutlength)
{
    return m_Cipher.Base64(lpInData, dwInLen, bEncode, lpOutData, dwOutlength, FALSE);
}

}  // namespace rvnfeeder
