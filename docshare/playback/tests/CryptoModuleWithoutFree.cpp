// A crypto module that lacks Free: the loader must take it as none.
#define NOFREE_EXPORT extern "C" __attribute__((visibility("default")))

NOFREE_EXPORT int CryptoDataEx(unsigned char*, int, unsigned char*, int, int, unsigned char** lpOutData,
                               int* iOutDataLength, int, int)
{
    *lpOutData = nullptr;
    *iOutDataLength = 0;
    return 0;
}

NOFREE_EXPORT int CryptoDataEx2(unsigned char*, int, unsigned char*, int, unsigned char*, int, int,
                                unsigned char** lpOutData, int* iOutDataLength, int, int)
{
    *lpOutData = nullptr;
    *iOutDataLength = 0;
    return 0;
}
