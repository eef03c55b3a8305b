// A crypto module with "CryptoDataEx" alone: the session must not use it.
#define HALF_EXPORT extern "C" __attribute__((visibility("default")))

HALF_EXPORT int CryptoDataEx(unsigned char*, int, unsigned char*, int, int, unsigned char** lpOutData,
                             int* iOutDataLength, int, int)
{
    *lpOutData = nullptr;
    *iOutDataLength = 0;
    return 0;
}
