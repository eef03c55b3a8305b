// The engine user's media cipher, installed through a source or receiving
// channel. Blocks it returns belong to it and go back through FreeBlock.
#pragma once

#include <cstdint>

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
