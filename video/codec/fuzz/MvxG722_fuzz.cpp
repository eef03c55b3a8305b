// Decodes arbitrary bytes as G.722 code, mono and stereo, through the codec class.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/codec/MvxG722.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    CG722Codec codec;
    codec.Initialize();
    CMvxAudioCodecProperty prop{0, 16000, (data[0] & 1) ? 2 : 1};
    codec.SetProperty(&prop);
    // An exact copy so any read past the input is caught.
    std::vector<uint8_t> code(data + 1, data + size);
    void* out = nullptr;
    int outLen = 0;
    codec.DecodeFrame(code.data(), (int)code.size(), &out, outLen);
    codec.EncodeFrame(out, outLen, &out, outLen);
    return 0;
}
