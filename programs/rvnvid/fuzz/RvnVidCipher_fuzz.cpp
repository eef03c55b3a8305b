// The panel's media payload cipher keyed from a camera index's key
// description of any bytes, then payloads (FuzzOps.h operations after the
// description's). Kind bit 0 set: the bytes are a payload as recorded,
// deciphered as the channel hands it over (never more bytes out than the
// block-padded input held); clear: the bytes are a plain NAL unit's tail,
// ciphered by the sender's cipher keyed from the same description, and
// the panel's cipher must give it back exactly. The first operation is the
// description, its kind bit 0 choosing event 20 (with an IV) over 18.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/convert/EncryptInfo.h"
#include "crypto/CmCryptoSettings.h"
#include "crypto/NewMultMediaEncrypt.h"
#include "programs/rvnvid/RvnVidCipher.h"
#include "programs/rvnvid/fuzz/FuzzOps.h"

namespace {

// The sender's cipher of the description, keyed as the recording's camera
// keyed it; false when the description does not key one.
bool SenderCipher(uint8_t event, const std::vector<uint8_t>& description, CNewMultMediaEncrypt& cipher)
{
    tagEncrypt_key_info key = {};
    key.dwRandomNumLen = ENCRYPT_RANDOM_NUM_LEN;
    key.dwIVLen = ENCRYPT_INFO_IV_LEN;
    int length = int(description.size());
    const BOOL decoded =
        event == 18 ? CEncrypt_info::decode_encrypt_info(description.data(), length, key.bEncryption,
                                                         key.dwMeetingKey, key.dwSiteID, key.dwConfID,
                                                         key.dwRandomNumLen, key.pRandomNum)
                    : CEncrypt_info::decode_encrypt_IV_info(description.data(), length, key.bEncryption,
                                                            key.dwMeetingKey, key.dwSiteID, key.dwConfID,
                                                            key.dwRandomNumLen, key.pRandomNum, key.dwIVLen, key.iv);
    if (!decoded)
        return false;
    const bool ownIV = event == 20 && key.dwIVLen == CM_CRYPTO_AES_IV_LEN;
    return cipher.InitialEx(key.pRandomNum, key.dwRandomNumLen, key.dwConfID, key.dwSiteID, key.dwMeetingKey, FALSE,
                            2048, ownIV ? key.iv : nullptr, ownIV ? int(key.dwIVLen) : 0, event == 20 ? 2 : 1) ==
           CM_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The configured default IV of a key without its own.
    static const bool s_bIV = setenv(CM_CRYPTO_DEFAULT_IV_ENV, "000102030405060708090a0b0c0d0e0f", 1) == 0;
    (void)s_bIV;
    size_t pos = 0;
    rvnvid_fuzz::Op op;
    if (!rvnvid_fuzz::NextOp(data, size, pos, op))
        return 0;
    const uint8_t event = (op.kind & 1) ? 20 : 18;
    const std::vector<uint8_t> description(op.data, op.data + op.size);
    CRvnVidCipher cipher;
    const CRvnVidCipher::Result result = cipher.SetKey(event, description);
    if (result != CRvnVidCipher::KEY_OK)
        return 0;
    CNewMultMediaEncrypt sender;
    if (!SenderCipher(event, description, sender))
        std::abort();
    uint32_t refused = 0;
    while (rvnvid_fuzz::NextOp(data, size, pos, op)) {
        std::vector<uint8_t> payload(op.data, op.data + op.size);
        if (!(op.kind & 1)) {
            if (payload.empty())
                continue;
            LPBYTE sealed = nullptr;
            DWORD sealedLength = 0;
            if (sender.MultiMediaDataEncrypt(payload.data(), DWORD(payload.size()), sealed, sealedLength, 0) != CM_OK)
                std::abort();
            std::vector<uint8_t> recorded(sealed, sealed + sealedLength);
            unsigned char* out = nullptr;
            int outLength = 0;
            if (cipher.Decrypt(recorded.data(), int(recorded.size()), &out, outLength) != 0 ||
                outLength != int(payload.size()) || std::memcmp(out, payload.data(), payload.size()) != 0)
                std::abort();
            continue;
        }
        unsigned char* out = nullptr;
        int outLength = 0;
        if (cipher.Decrypt(payload.empty() ? nullptr : payload.data(), int(payload.size()), &out, outLength) != 0) {
            ++refused;
            continue;
        }
        if (outLength < 0 || size_t(outLength) > payload.size())
            std::abort();
    }
    if (cipher.GetRefused() > refused)
        std::abort();
    return 0;
}
