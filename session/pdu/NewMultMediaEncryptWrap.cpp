// The exported face of the media payload cipher.
#include "session/pdu/NewMultMediaEncryptWrap.h"

#include <new>

// The cipher takes the vector length as an int: a length beyond its range
// arrives negative, which the cipher takes as no vector.

CmResult CNewMultMediaEncryptWrap::InitialEx(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID,
                                             DWORD dwSiteID, DWORD dwMeetingNumber, BOOL bStream,
                                             DWORD dwDefMemSize, LPBYTE lpIV, DWORD IVLength, WORD wKeyVersion)
{
    return m_newMultMediaEncrypt.InitialEx(lpRandomNum, dwLenRandomNum, dwConfID, dwSiteID, dwMeetingNumber, bStream,
                                           dwDefMemSize, lpIV, static_cast<int>(IVLength), wKeyVersion);
}

CmResult CNewMultMediaEncryptWrap::InitialForE2E(BYTE* lpKey, DWORD dwKeyLen, BOOL bStream, DWORD dwDefMemSize,
                                                 LPBYTE lpIV, DWORD IVLength)
{
    return m_newMultMediaEncrypt.InitialForE2E(lpKey, dwKeyLen, bStream, dwDefMemSize, lpIV,
                                               static_cast<int>(IVLength));
}

CmResult CNewMultMediaEncryptWrap::MultiMediaDataEncrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen,
                                                         DWORD dwEncryOffSet)
{
    return m_newMultMediaEncrypt.MultiMediaDataEncrypt(pIn, dwInLen, pOut, dwOutLen, dwEncryOffSet);
}

CmResult CNewMultMediaEncryptWrap::MultiMediaDataDecrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen,
                                                         DWORD dwDecryOffSet)
{
    return m_newMultMediaEncrypt.MultiMediaDataDecrypt(pIn, dwInLen, pOut, dwOutLen, dwDecryOffSet);
}

CmResult MMGetMultMediaEncrypt(INewMultMediaEncryptWrap*& pMultMediaEncrypt)
{
    pMultMediaEncrypt = new (std::nothrow) CNewMultMediaEncryptWrap;
    return pMultMediaEncrypt ? CM_OK : CM_ERROR_OUT_OF_MEMORY;
}
