// Fuzzes the walk over a VoIP data record's packets: the first byte picks
// the record type and whether the session is encrypted, the rest is the
// payload. Every packet handed on lies inside the payload (or is its
// decryption), and the walk never claims more bytes than there are.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/converter/audio/AudioConverter.h"
#include "tools/converter/audio/fuzz/NullAudioConvert.h"
#include "tools/converter/fuzz/FuzzFiles.h"

namespace {

// One walker per kind of session for the whole run: setting up the cipher
// costs far more than a walk.
VOIPSessionHandler& Walker(CNullAudioConvert& converter, bool encrypted)
{
    auto make = [&](bool withCipher) {
        tagEncrypt_key_info key{};
        key.bEncryption = withCipher ? 1 : 0;
        key.byVersion = 2;
        key.dwRandomNumLen = 16;
        key.dwIVLen = 16;
        for (int i = 0; i < 16; ++i) {
            key.pRandomNum[i] = static_cast<BYTE>(i * 7);
            key.iv[i] = static_cast<BYTE>(0xF0 - i);
        }
        auto* handler = new VOIPSessionHandler(&converter, key);
        if (handler->init() != 0)
            std::abort();
        return handler;
    };
    static VOIPSessionHandler* const s_clear = make(false);
    static VOIPSessionHandler* const s_encrypted = make(true);
    return encrypted ? *s_encrypted : *s_clear;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    rvn_fuzz::QuietStdout();
    static CNullAudioConvert s_converter;
    s_converter.delivered = 0;
    const bool encrypted = (data[0] & 1) != 0;
    VOIPSessionHandler& handler = Walker(s_converter, encrypted);
    std::vector<BYTE> payload(data + 1, data + size);
    const WORD type = (data[0] & 2) ? 0x01 : 0x40;
    const DWORD walked = handler.consume(type, 1000, payload.data(), static_cast<DWORD>(payload.size()));
    if (walked > payload.size() || (!encrypted && s_converter.delivered > payload.size()))
        std::abort();
    return 0;
}
