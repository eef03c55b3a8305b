// Stand-alone helpers of the crypto interface: digests, HMAC, Base64, whole
// files and the one-shot data cipher.
#include "crypto/RiVirova.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "crypto/CmBioErrorTrace.h"
#include "crypto/CmDataCryptoHandler.h"
#include "crypto/RiVirovaImp.h"
#include "toolkit/CmTrace.h"

namespace {

// The algorithm fixes the digest size. DigestInto allocates exactly this many bytes and treats
// another reported length as failure, so the constant must match the EVP_MD it is passed with.
constexpr DWORD kSha256Len = 32;
constexpr DWORD kMd5Len = 16;
// A file larger than this is refused rather than read into memory.
constexpr size_t kMaxFileSize = 64u * 1024u * 1024u;

// Returns null instead of throwing when memory runs out, so callers test the result. The memory
// comes from new BYTE[], which is the form IRiVirova::Free gives back.
LPBYTE NewZeroed(size_t aSize)
{
    LPBYTE p = new (std::nothrow) BYTE[aSize];
    if (p)
        std::memset(p, 0, aSize);
    return p;
}

CmResult DigestInto(const EVP_MD* aMd, DWORD aLen, LPBYTE lpInData, DWORD dwInLen, LPBYTE& lpOutData)
{
    // Cleared before the first check, so each failure path leaves null and the caller never sees a
    // stale pointer; ownership passes only at release(), after the digest has succeeded.
    lpOutData = nullptr;
    CM_ASSERTE_RETURN(lpInData, CM_ERROR_NULL_POINTER);
    std::unique_ptr<BYTE[]> out(NewZeroed(aLen));
    CM_ASSERTE_RETURN(out, CM_ERROR_OUT_OF_MEMORY);
    CCmClearErrorGuard guard;
    unsigned int len = 0;
    if (EVP_Digest(lpInData, dwInLen, out.get(), &len, aMd, nullptr) != 1 || len != aLen)
        return CM_ERROR_FAILURE;
    lpOutData = out.release();
    return CM_OK;
}

}  // namespace

IRiVirova* CreateCrypto()
{
    return new (std::nothrow) CRiVirova();
}

// Only for arrays made with new BYTE[]; memory from malloc or from OpenSSL's allocator needs its
// own release. Null is accepted, so the out pointer of a failed helper can be passed here.
void IRiVirova::Free(void* p)
{
    delete[] static_cast<BYTE*>(p);
}

CmResult IRiVirova::SHA256(LPBYTE lpInData, DWORD dwInLen, LPBYTE& lpOutData)
{
    return DigestInto(EVP_sha256(), kSha256Len, lpInData, dwInLen, lpOutData);
}

CmResult IRiVirova::MD5(LPBYTE lpInData, DWORD dwInLen, LPBYTE& lpOutData)
{
    return DigestInto(EVP_md5(), kMd5Len, lpInData, dwInLen, lpOutData);
}

CmResult IRiVirova::HMacSha256(LPBYTE lpInData, DWORD dwInLen, LPBYTE lpKey, int iKeyLength, LPBYTE& lpOutData,
                               int& dwOutDataLength)
{
    lpOutData = nullptr;
    CM_ASSERTE_RETURN(lpInData, CM_ERROR_NULL_POINTER);
    // A key length of 0 passes with a non-null pointer; a negative length is reported with the
    // same code as a null key. dwOutDataLength is written only on success.
    CM_ASSERTE_RETURN(lpKey && iKeyLength >= 0, CM_ERROR_NULL_POINTER);
    std::unique_ptr<BYTE[]> out(NewZeroed(kSha256Len));
    CM_ASSERTE_RETURN(out, CM_ERROR_OUT_OF_MEMORY);
    CCmClearErrorGuard guard;
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), lpKey, iKeyLength, lpInData, dwInLen, out.get(), &len) || len != kSha256Len)
        return CM_ERROR_FAILURE;
    dwOutDataLength = static_cast<int>(len);
    lpOutData = out.release();
    return CM_OK;
}

CmResult IRiVirova::Base64(LPBYTE lpInData, DWORD dwInLen, BOOL bEncode, LPBYTE& lpOutData, DWORD& dwOutLen)
{
    if (!lpInData) {
        lpOutData = nullptr;
        CM_ASSERTE(lpInData);
        return CM_ERROR_NULL_POINTER;
    }
    if (bEncode)
        return CCmBase64Algorithm::Encode(lpInData, dwInLen, lpOutData, dwOutLen);
    return CCmBase64Algorithm::Decode(lpInData, dwInLen, lpOutData, dwOutLen);
}

CmResult IRiVirova::ReadFromFile(const char* strFileName, LPBYTE& lpData, int& iDataLength)
{
    lpData = nullptr;
    CM_ASSERTE_RETURN(strFileName, CM_ERROR_NULL_POINTER);
    CCmClearErrorGuard guard;
    BIO* bio = BIO_new_file(strFileName, "rb");
    if (!bio) {
        CM_ERROR_TRACE("CRiVirova::ReadFromFile, create BIO fail");
        return CM_ERROR_FAILURE;
    }
    std::vector<BYTE> data;
    BYTE chunk[4096];
    int n = 0;
    bool bTooLarge = false;
    while ((n = BIO_read(bio, chunk, sizeof(chunk))) > 0) {
        // Tested before the bytes are added, so the vector never passes the limit. A file of
        // exactly 67,108,864 bytes is accepted; with one byte more, the last read makes the sum
        // 67,108,865 and the loop stops.
        if (data.size() + static_cast<size_t>(n) > kMaxFileSize) {
            bTooLarge = true;
            break;
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    BIO_free(bio);
    OPENSSL_cleanse(chunk, sizeof(chunk));
    if (bTooLarge) {
        OPENSSL_cleanse(data.data(), data.size());
        CM_ERROR_TRACE("CRiVirova::ReadFromFile, file larger than " << static_cast<DWORD>(kMaxFileSize) << " bytes");
        return CM_ERROR_FAILURE;
    }
    // The zero byte behind the data lets a caller read a text file as a string.
    lpData = NewZeroed(data.size() + 1);
    if (!lpData) {
        OPENSSL_cleanse(data.data(), data.size());
        CM_ASSERTE(lpData);
        return CM_ERROR_OUT_OF_MEMORY;
    }
    if (!data.empty())
        std::memcpy(lpData, data.data(), data.size());
    OPENSSL_cleanse(data.data(), data.size());
    // Leaves out the closing zero byte: a 10-byte file gets an 11-byte buffer and a length of 10.
    // The size limit keeps the cast to int within range.
    iDataLength = static_cast<int>(data.size());
    return CM_OK;
}

CmResult IRiVirova::SaveToFile(LPBYTE lpData, int iDataLength, const char* strFileName)
{
    CM_ASSERTE_RETURN(lpData, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(strFileName, CM_ERROR_NULL_POINTER);
    CCmClearErrorGuard guard;
    // Opened here rather than by name through OpenSSL: the files hold keys,
    // so they are for their owner only, whatever the process's umask, and an
    // existing file written over is narrowed to that too.
    const int fd = open(strFileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0 && fchmod(fd, 0600) != 0) {
        close(fd);
        CM_ERROR_TRACE("CRiVirova::SaveToFile, cannot restrict the file to its owner, errno=" << errno);
        return CM_ERROR_FAILURE;
    }
    // BIO_CLOSE hands the descriptor to the BIO, so BIO_free closes it from here on. If no BIO
    // could be made, fd still belongs to this function and is closed by hand below.
    BIO* bio = fd >= 0 ? BIO_new_fd(fd, BIO_CLOSE) : nullptr;
    if (!bio) {
        if (fd >= 0)
            close(fd);
        CM_ERROR_TRACE("CRiVirova::SaveToFile, create BIO fail");
        return CM_ERROR_FAILURE;
    }
    // A length of 0 or less writes nothing and counts as success, which leaves an empty file. A
    // short write counts as failure.
    const bool ok = iDataLength <= 0 || BIO_write(bio, lpData, iDataLength) == iDataLength;
    const bool flushed = BIO_flush(bio) == 1;
    BIO_free(bio);
    if (!ok || !flushed) {
        CM_ERROR_TRACE("CRiVirova::SaveToFile, write fail, iDataLength=" << iDataLength);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

CmResult IRiVirova::CryptoDataEx(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                 LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream, LPBYTE lpIV, int iIVLength,
                                 CryptoType nType)
{
    lpOutData = nullptr;
    CM_ASSERTE_RETURN(lpInData, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(lpKey, CM_ERROR_NULL_POINTER);
    CCmClearErrorGuard guard;
    // The caller's nType picks the cipher here, while CRiVirova::CryptoData takes the mode stored
    // by SetMode; no object or initialisation is needed.
    return CCmDataCryptoHandler::CryptoData(static_cast<WORD>(nType), lpInData, iInDataLength, lpKey, iKeyLength,
                                            bEncrypt, lpOutData, iOutDataLength, bStream, lpIV, iIVLength);
}
