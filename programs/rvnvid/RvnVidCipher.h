// The recording's media payload cipher as the video engine's receiving
// channel uses it: the camera sender enciphered each NAL unit past its first
// bytes, and the channel hands the rest here to be deciphered. Keyed from the
// key description of the camera index.
#pragma once

#include <cstdint>
#include <vector>

#include "crypto/NewMultMediaEncrypt.h"
#include "video/engine/MvxTranscoder.h"

class CRvnVidCipher final : public IMvxEncryptSink
{
public:
    enum Result
    {
        KEY_OK = 0,
        KEY_CLEAR = 1,  // the description says the recording is not enciphered
        KEY_BAD = 2,    // a description the cipher cannot use
    };

    CRvnVidCipher() = default;
    ~CRvnVidCipher() = default;

    // event 18: the description's first form; 20: the second, with its IV.
    // Without a 16-byte IV of its own the cipher takes the configured
    // default IV; KEY_BAD when there is none.
    Result SetKey(uint8_t event, const std::vector<uint8_t>& description);

    // IMvxEncryptSink: deciphering only; the output block belongs to the
    // cipher and stays valid until the next call.
    int32_t Encrypt(unsigned char* pData, int len, unsigned char** ppOut, int& outLen) override;
    int32_t Decrypt(unsigned char* pData, int len, unsigned char** ppOut, int& outLen) override;
    int32_t FreeBlock(unsigned char*) override { return 0; }

    uint32_t GetRefused() const { return m_dwRefused; }

private:
    CNewMultMediaEncrypt m_cipher;
    uint32_t m_dwRefused = 0;
};
