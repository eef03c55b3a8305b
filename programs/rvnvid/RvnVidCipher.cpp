// Keying the media payload cipher from the camera index's key description.
#include "programs/rvnvid/RvnVidCipher.h"

#include "audio/convert/EncryptInfo.h"
#include "crypto/CmCryptoSettings.h"
#include "video/platform/MvxTrace.h"

namespace {

// The cipher's first work buffer; it grows with the payloads.
constexpr DWORD kCipherWorkBuffer = 2048;
constexpr uint8_t kEventKey = 18;
constexpr uint8_t kEventKeyIV = 20;

}  // namespace

// Decodes the description, sorts out clear recordings, settles the IV and then keys m_cipher.
// KEY_CLEAR returns before the cipher is touched, so the caller must not take it as keyed.
CRvnVidCipher::Result CRvnVidCipher::SetKey(uint8_t event, const std::vector<uint8_t>& description)
{
    if ((event != kEventKey && event != kEventKeyIV) || description.empty())
        return KEY_BAD;
    // Both lengths are set before decoding, and the values they hold afterwards are what the IV
    // check and InitialEx use.
    tagEncrypt_key_info key = {};
    key.dwRandomNumLen = ENCRYPT_RANDOM_NUM_LEN;
    key.dwIVLen = ENCRYPT_INFO_IV_LEN;
    int length = int(description.size());
    const BOOL decoded =
        event == kEventKey
            ? CEncrypt_info::decode_encrypt_info(description.data(), length, key.bEncryption, key.dwMeetingKey,
                                                 key.dwSiteID, key.dwConfID, key.dwRandomNumLen, key.pRandomNum)
            : CEncrypt_info::decode_encrypt_IV_info(description.data(), length, key.bEncryption, key.dwMeetingKey,
                                                    key.dwSiteID, key.dwConfID, key.dwRandomNumLen, key.pRandomNum,
                                                    key.dwIVLen, key.iv);
    if (!decoded)
        return KEY_BAD;
    // Encryption kinds 2 and 6 encipher the media; any other is clear.
    if (key.bEncryption != 2 && key.bEncryption != 6)
        return KEY_CLEAR;
    // The key's own IV counts when the event is 20 and its length is exactly CM_CRYPTO_AES_IV_LEN;
    // an event 20 key with any other length takes the default.
    const bool ownIV = event == kEventKeyIV && key.dwIVLen == CM_CRYPTO_AES_IV_LEN;
    // Filled just to learn whether a default IV is configured. Its bytes go no further: InitialEx
    // gets a null IV of length 0.
    BYTE fallback[CM_CRYPTO_AES_IV_LEN];
    if (!ownIV && CCmCryptoSettings::GetDefaultAesIV(fallback) != CM_OK) {
        MVX_ERROR_TRACE("CRvnVidCipher::SetKey, the key has no IV of its own and no default IV is configured");
        return KEY_BAD;
    }
    // The last argument follows the event, not the IV: event 20 passes 2 even when it falls back
    // to the default.
    if (m_cipher.InitialEx(key.pRandomNum, key.dwRandomNumLen, key.dwConfID, key.dwSiteID, key.dwMeetingKey, FALSE,
                           kCipherWorkBuffer, ownIV ? key.iv : nullptr, ownIV ? int(key.dwIVLen) : 0,
                           event == kEventKeyIV ? 2 : 1) != CM_OK)
        return KEY_BAD;
    return KEY_OK;
}

int32_t CRvnVidCipher::Encrypt(unsigned char*, int, unsigned char**, int&)
{
    // The panel only receives.
    return MVX_E_NOTIMPL;
}

int32_t CRvnVidCipher::Decrypt(unsigned char* pData, int len, unsigned char** ppOut, int& outLen)
{
    // Bad arguments return before the cipher is called and are not counted as refused payloads.
    if (!pData || len <= 0 || !ppOut)
        return MVX_E_INVALIDARG;
    LPBYTE out = nullptr;
    DWORD outLength = 0;
    // On failure ppOut and outLen keep the caller's values, so the return code must be checked
    // before either is used.
    if (m_cipher.MultiMediaDataDecrypt(pData, DWORD(len), out, outLength, 0) != CM_OK) {
        ++m_dwRefused;
        return MVX_E_FAIL;
    }
    *ppOut = out;
    outLen = int(outLength);
    return MVX_S_OK;
}
