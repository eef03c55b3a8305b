// The media payload cipher behind a small abstract interface, for callers of
// libmedialink that bind only C functions and abstract interfaces.
#pragma once

#include "crypto/NewMultMediaEncrypt.h"

// The slot order is part of the interface. There is no release operation:
// the object from MMGetMultMediaEncrypt lives until the process ends. One
// object serves one thread at a time; its results point into buffers it
// owns until the next call of the same direction or initialisation.
class INewMultMediaEncryptWrap
{
public:
    virtual CmResult InitialEx(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID,
                               DWORD dwMeetingNumber, BOOL bStream, DWORD dwDefMemSize, LPBYTE lpIV, DWORD IVLength,
                               WORD wKeyVersion) = 0;
    virtual CmResult InitialForE2E(BYTE* lpKey, DWORD dwKeyLen, BOOL bStream, DWORD dwDefMemSize, LPBYTE lpIV,
                                   DWORD IVLength) = 0;
    virtual CmResult MultiMediaDataEncrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen,
                                           DWORD dwEncryOffSet) = 0;
    virtual CmResult MultiMediaDataDecrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen,
                                           DWORD dwDecryOffSet) = 0;

protected:
    ~INewMultMediaEncryptWrap() = default;
};

// Passes every call unchanged to the cipher it holds.
class CNewMultMediaEncryptWrap : public INewMultMediaEncryptWrap
{
public:
    CNewMultMediaEncryptWrap() = default;
    virtual ~CNewMultMediaEncryptWrap() = default;

    CmResult InitialEx(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID, DWORD dwMeetingNumber,
                       BOOL bStream, DWORD dwDefMemSize, LPBYTE lpIV, DWORD IVLength, WORD wKeyVersion) override;
    CmResult InitialForE2E(BYTE* lpKey, DWORD dwKeyLen, BOOL bStream, DWORD dwDefMemSize, LPBYTE lpIV,
                           DWORD IVLength) override;
    CmResult MultiMediaDataEncrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen,
                                   DWORD dwEncryOffSet) override;
    CmResult MultiMediaDataDecrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen,
                                   DWORD dwDecryOffSet) override;

private:
    CNewMultMediaEncrypt m_newMultMediaEncrypt;
};

extern "C" {
// A new wrapper each call; 0, or 10007 without memory.
CM_OS_EXPORT CmResult MMGetMultMediaEncrypt(INewMultMediaEncryptWrap*& pMultMediaEncrypt);
}
