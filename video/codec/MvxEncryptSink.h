// The engine user's media cipher, installed through a source or receiving
// channel; the transcoder contract, where users meet it, includes it.
#pragma once

#include <cstdint>

// The caller's media cipher. Blocks it returns belong to it and go back
// through FreeBlock; no base and no destructor slot.
class IMvxEncryptSink
{
public:
    // Ciphers len bytes at pData into a new block (*ppOut, outLen); 0 on success.
    virtual int32_t Encrypt(unsigned char* pData, int len, unsigned char** ppOut, int& outLen) = 0;
    virtual int32_t Decrypt(unsigned char* pData, int len, unsigned char** ppOut, int& outLen) = 0;
    virtual int32_t FreeBlock(unsigned char* p) = 0;

protected:
    ~IMvxEncryptSink() = default;
};
