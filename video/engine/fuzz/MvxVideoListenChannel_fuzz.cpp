// Drives a transcoding listen channel in the synchronous mode with raw bytes:
// RTP packets of any content (optionally given a valid version and payload
// type), whole encoded frames, flushes, and a cipher that answers with
// byte-chosen lengths, failures and empty blocks. Every block the cipher hands
// out must come back exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "video/engine/tests/ListenChannelTestUtil.h"
#include "video/platform/fuzz/MvxFuzzInput.h"

namespace {

// Lengths, failures and empty blocks as the input chooses.
class OddCipher : public IMvxEncryptSink
{
public:
    explicit OddCipher(CMvxFuzzInput& in) : m_in(in) {}
    int32_t Encrypt(unsigned char*, int, unsigned char**, int&) override { return MVX_E_NOTIMPL; }
    int32_t Decrypt(unsigned char* p, int len, unsigned char** out, int& outLen) override
    {
        uint8_t how = m_in.U8();
        if (len <= 0 || how % 7 == 0)
            return MVX_E_FAIL;
        if (how % 7 == 1) {
            *out = nullptr;
            outLen = len;
            return MVX_S_OK;
        }
        int n = how % 7 == 2 ? -static_cast<int>(m_in.U8()) : static_cast<int>(m_in.U32() % 70000);
        size_t alloc = n > 0 ? static_cast<size_t>(n) : 1;
        *out = new unsigned char[alloc];
        for (size_t i = 0; i < alloc; ++i)
            (*out)[i] = static_cast<unsigned char>(p[i % static_cast<size_t>(len)] ^ how);
        outLen = n;
        ++live;
        return MVX_S_OK;
    }
    int32_t FreeBlock(unsigned char* p) override
    {
        delete[] p;
        --live;
        return MVX_S_OK;
    }
    int live = 0;

private:
    CMvxFuzzInput& m_in;
};

// Byte-chosen operations until the input is used up.
void Drive(CMvxVideoListenChannel* ch, CMvxFuzzInput& in)
{
    std::vector<unsigned char> packet;
    while (in.Left()) {
        uint8_t op = in.U8();
        switch (op % 5) {
        case 0:
        case 1: {  // an RTP packet; op 1 makes its first two bytes valid
            size_t len = static_cast<size_t>(in.U8()) + (op & 0x80 ? 256u * in.U8() : 0u);
            packet.assign(len, 0);
            for (size_t i = 0; i < len; ++i)
                packet[i] = in.U8();
            if (op % 5 == 1 && len >= 2) {
                packet[0] = static_cast<unsigned char>(0x80 | (packet[0] & 0x10));
                packet[1] = static_cast<unsigned char>((packet[1] & 0x80) | 98);
            }
            ch->InputPacket(packet.empty() ? nullptr : packet.data(), static_cast<int>(len), 0, MVX_RTP);
            break;
        }
        case 2:
            ch->SetComponentStatus(MVX_CRYPTION, op & 0x10);
            break;
        case 3:
            ch->Flush();
            break;
        default: {  // a whole encoded frame
            size_t len = in.U8();
            packet.assign(len, 0);
            for (size_t i = 0; i < len; ++i)
                packet[i] = in.U8();
            ch->InputPacket(packet.empty() ? nullptr : packet.data(), static_cast<int>(len), in.U32(),
                            MVX_ENCODED_FRAME);
            break;
        }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMvxFuzzInput in(data, size);
    OddCipher cipher(in);
    {
        mvxlistentest::CheckingDecoder* decoder = new mvxlistentest::CheckingDecoder();
        decoder->AddRef();
        mvxlistentest::SyncChannelRig rig(decoder);
        rig.channel->RegisterComponent(MVX_CRYPTION, static_cast<IMvxEncryptSink*>(&cipher), nullptr);
        Drive(rig.channel, in);
        rig.channel->Flush();
    }
    if (cipher.live != 0)
        abort();
    return 0;
}
