// The allocating AES data cipher and the data-mode dispatcher.
#include "crypto/CmDataCryptoHandler.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "crypto/CmAesEngine.h"
#include "crypto/RiVirova.h"
#include "toolkit/CmTrace.h"

namespace {

// Encrypts and decrypts buffers with AES and returns each result in an array of its own. The
// dispatcher accepts one mode value and passes the call to the cipher class, which picks stream or
// block by bStream. Both paths settle the output length first and end in RunIntoNewBuffer, which
// checks the input, copies it and runs CmAesEngine over the copy. No state is kept between calls,
// and the caller's input is only read.
constexpr int kAesBlock = 16;

// Runs the cipher in place over a new copy of the input of aOutLen bytes
// (zero behind the input) and hands the copy out.
CmResult RunIntoNewBuffer(bool bStream, bool bEncrypt, LPBYTE lpInData, int iInDataLength, int iOutLen, LPBYTE lpKey,
                          int iKeyLength, LPBYTE lpIV, int iIVLength, LPBYTE& lpOutData, int& iOutDataLength)
{
    // Cleared before the first check, so every failing return leaves the caller a null pointer;
    // iOutDataLength is written only on success.
    lpOutData = nullptr;
    if (iInDataLength < 0 || !lpInData) {
        CM_ERROR_TRACE("CCmDataCrypto_AES, invalid input, iInDataLength=" << iInDataLength);
        return CM_ERROR_INVALID_ARG;
    }
    // Empty input still gets an array of one byte, so success hands out an array to free even when
    // the reported length is 0.
    std::unique_ptr<BYTE[]> out(new (std::nothrow) BYTE[iOutLen > 0 ? iOutLen : 1]);
    CM_ASSERTE_RETURN(out, CM_ERROR_OUT_OF_MEMORY);
    std::memset(out.get(), 0, static_cast<size_t>(iOutLen > 0 ? iOutLen : 1));
    if (iInDataLength > 0)
        std::memcpy(out.get(), lpInData, static_cast<size_t>(iInDataLength));
    // Source and destination are the same array, and the length is iOutLen, not iInDataLength, so
    // that the zero tail is encrypted along with the data.
    const CmResult rv =
        CmAesEngine::Run(bStream, bEncrypt, lpKey, iKeyLength, lpIV, iIVLength, out.get(), iOutLen, out.get());
    if (rv != CM_OK)
        return rv;
    lpOutData = out.release();
    iOutDataLength = iOutLen;
    return CM_OK;
}

}  // namespace

CmResult CCmDataCrypto_AES::CryptoData(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                                       BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream,
                                       LPBYTE lpIV, int iIVLength)
{
    if (bStream)
        return CryptoDataStream(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData, iOutDataLength, lpIV,
                                iIVLength);
    return CryptoDataBlock(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData, iOutDataLength, lpIV,
                           iIVLength);
}

// OFB XORs the data with a key stream, so the same operation encrypts and decrypts; that is why
// bEncrypt is ignored and 17 bytes in give 17 bytes out.
CmResult CCmDataCrypto_AES::CryptoDataStream(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                                             BOOL /*bEncrypt*/, LPBYTE& lpOutData, int& iOutDataLength, LPBYTE lpIV,
                                             int iIVLength)
{
    return RunIntoNewBuffer(true, true, lpInData, iInDataLength, iInDataLength, lpKey, iKeyLength, lpIV, iIVLength,
                            lpOutData, iOutDataLength);
}

CmResult CCmDataCrypto_AES::CryptoDataBlock(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                                            BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength, LPBYTE lpIV,
                                            int iIVLength)
{
    int iOutLen = iInDataLength;
    if (iInDataLength % kAesBlock != 0) {
        // The addition below reaches iInDataLength + 16 before it subtracts, so lengths above
        // INT32_MAX - 16 are refused to keep it from overflowing.
        if (!bEncrypt || iInDataLength > INT32_MAX - kAesBlock) {
            lpOutData = nullptr;
            CM_ERROR_TRACE("CCmDataCrypto_AES::CryptoDataBlock, input is not whole blocks, iInDataLength="
                           << iInDataLength);
            return CM_ERROR_FAILURE;
        }
        // Rounds up to whole blocks: 20 bytes become 20 + 16 - 4 = 32. A length of 32 or 0 skips
        // this branch and gains no extra block.
        iOutLen = iInDataLength + kAesBlock - iInDataLength % kAesBlock;
    }
    return RunIntoNewBuffer(false, bEncrypt != 0, lpInData, iInDataLength, iOutLen, lpKey, iKeyLength, lpIV, iIVLength,
                            lpOutData, iOutDataLength);
}

CmResult CCmDataCryptoHandler::CryptoData(WORD nType, LPBYTE lpInData, int iInDataLength, LPBYTE lpKey,
                                          int iKeyLength, BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength,
                                          BOOL bStream, LPBYTE lpIV, int iIVLength)
{
    if (nType != IRiVirova::Data_Encrypt_Mode_AES) {
        lpOutData = nullptr;
        CM_ERROR_TRACE("CCmDataCryptoHandler::CryptoData, unknown type, nType=" << nType);
        return CM_ERROR_INVALID_ARG;
    }
    return CCmDataCrypto_AES::CryptoData(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData,
                                         iOutDataLength, bStream, lpIV, iIVLength);
}

