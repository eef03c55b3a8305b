// Fuzzes the walk over a VoIP data record's packets: the first byte picks
// the record type and whether the session is encrypted, the rest is the
// payload. Every packet handed on lies inside the payload (or is its
// decryption), and the walk never claims more bytes than there are.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/converter/audio/AudioConverter.h"
#include "tools/converter/fuzz/FuzzFiles.h"

namespace {

class CountingConverter : public IRVNAudioConvert
{
public:
    void OnInitWAVCount(int) override {}
    bool OnInitIndexVoIP(char*, int, DWORD, tagEncrypt_key_info&) override { return false; }
    void OnInitIndexWAV(char*, int, DWORD) override {}
    void OnInitWAVDuration(WAVSessionInfo*, int) override {}
    void OnInitFinished() override {}
    bool NotifyRequestData(DWORD, DWORD, DWORD, DWORD&, DWORD&, tagReqAudioFileInfo*, int&) override { return false; }
    void OnDataIndication(DWORD, DWORD, char* data, int length) override
    {
        if (!data || length <= 0)
            std::abort();
        total += static_cast<size_t>(length);
    }
    void OnDataFinished(DWORD, DWORD, std::vector<_time_span_t>&, bool) override {}
    bool GetRawDataBuffer(char*&, int&) override { return false; }
    void OnDataEnd(DWORD, std::vector<_time_span_t>&, bool) override {}
    int GetLostSenders(tagLostSender*, int) override { return 0; }

    size_t total = 0;
};

// One walker per kind of session for the whole run: setting up the cipher
// costs far more than a walk.
VOIPSessionHandler& Walker(CountingConverter& converter, bool encrypted)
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
    static CountingConverter s_converter;
    s_converter.total = 0;
    const bool encrypted = (data[0] & 1) != 0;
    VOIPSessionHandler& handler = Walker(s_converter, encrypted);
    std::vector<BYTE> payload(data + 1, data + size);
    const WORD type = (data[0] & 2) ? 0x01 : 0x40;
    const DWORD walked = handler.consume(type, 1000, payload.data(), static_cast<DWORD>(payload.size()));
    if (walked > payload.size() || (!encrypted && s_converter.total > payload.size()))
        std::abort();
    return 0;
}
