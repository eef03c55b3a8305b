// Redundant-audio packets through a playback channel whose cipher hands back
// blocks of odd lengths: the plain text of each block is the cipher text less
// a number of bytes the input chooses, or more than it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/object/TrvAudioEngineImpl.h"

namespace {

class CStretchingCipher : public ITrvAe_Encryptor
{
public:
    int32_t Encrypt(unsigned char*, int, unsigned char** out, int& outLen) override
    {
        *out = nullptr;
        outLen = 0;
        return -1;
    }
    int32_t Decrypt(unsigned char* in, int len, unsigned char** out, int& outLen) override
    {
        // The block's first byte decides: nothing back, a shorter or a
        // longer plain text.
        const int pick = len > 0 ? in[0] % 4 : 0;
        if (pick == 0) {
            *out = nullptr;
            outLen = 0;
            return -1;
        }
        outLen = pick == 1 ? len / 2 + 1 : (pick == 2 ? len : len * 2 + 1);
        *out = new unsigned char[static_cast<size_t>(outLen)];
        for (int i = 0; i < outLen; ++i)
            (*out)[i] = static_cast<unsigned char>(in[i % len] ^ 0x33);
        return 0;
    }
    int32_t FreeBlock(unsigned char* p) override
    {
        delete[] p;
        return 0;
    }
};

ITrvAudioEngine* RedEngine()
{
    static CStretchingCipher s_cipher;
    static ITrvAudioEngine* s_pEngine = []() {
        ITrvAudioEngine* p = nullptr;
        if (CreateAudioEngineInstEx(&p, TRVAE_DEVICE_MODE_NONE) != 0 || p->Init() != 0 ||
            p->CreatePlaybackChannel() != 0 || p->SetEncryptor(0, &s_cipher) != 0 || p->StartPlayback(0) != 0)
            __builtin_trap();
        return p;
    }();
    return s_pEngine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1500)
        return 0;
    // An RTP header of payload type 127 with a sequence number and timestamp
    // that move on with every input, then the bytes as the redundant payload.
    static uint16_t seq = 0;
    ++seq;
    const uint32_t ts = 960u * seq;
    std::vector<uint8_t> packet = {0x80, 127, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq),
                                   static_cast<uint8_t>(ts >> 24), static_cast<uint8_t>(ts >> 16),
                                   static_cast<uint8_t>(ts >> 8), static_cast<uint8_t>(ts), 0, 0, 0, 7};
    packet.insert(packet.end(), data, data + size);
    ITrvAudioEngine* e = RedEngine();
    if (e->ReceivedRTPPacket(0, packet.data(), static_cast<unsigned int>(packet.size())) != 0)
        __builtin_trap();
    unsigned char out[960];
    int got = 0;
    for (int i = 0; i < 2; ++i)
        if (e->GetPlayBackRawData(out, sizeof(out), got) != 0)
            __builtin_trap();
    return 0;
}
