// Feeds mutated access units through the decoder front and the real decoder
// and processing modules, into I420 and RGB24 outputs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/codec/MvxModule.h"
#include "video/codec/MvxVideoDecoder.h"

namespace {

class CNullSink : public IMvxVideoDecoderSink
{
public:
    int32_t OnDecoded(int, uint32_t, int, int, void*) override { return 0; }
    int32_t OnMessage(MvxCodecMessageType, void*) override { return 0; }
    int32_t OnKeyFrameLost() override { return 0; }
    int32_t OnLTRrecoveryRequest(void*) override { return 0; }
    int32_t OnLTRMarking(void*) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    MvxSetModuleDir(FUZZ_MODULE_DIR);
    IMvxVideoSampleAllocator* alloc = nullptr;
    if (CreateVideoSampleAllocator(16, &alloc) != 0)
        return 0;
    CNullSink sink;
    CMvxVideoDecoder* front = new CMvxVideoDecoder(alloc);
    front->AddRef();
    // The first byte picks the output and the codec; the rest is cut into
    // access units before each access unit delimiter.
    const MvxVideoType type = (data[0] & 1) ? MvxRGB24 : ((data[0] & 2) ? MvxAVCStream : MvxI420);
    const MvxVideoCodecType codec = (data[0] & 4) ? videoCodecH264SVC : videoCodecH264AVC;
    if (front->Init(type, codec, &sink) == MVX_S_OK) {
        int32_t sizeOnly = 1;
        if (data[0] & 8)
            front->SetOption(DECODER_OPTION_FRAME_NUM, &sizeOnly);
        front->SetP2Pmode((data[0] & 16) != 0);
        size_t start = 1;
        for (size_t i = 2; i <= size; ++i) {
            const bool cut = i == size || (i + 4 < size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 &&
                                           data[i + 3] == 1 && (data[i + 4] & 0x1F) == 9);
            if (cut) {
                std::vector<unsigned char> au(data + start, data + i);
                front->DecodeFrame(static_cast<uint32_t>(i), au.data(), static_cast<int>(au.size()));
                start = i;
            }
        }
        front->DecodeFrame(0, nullptr, 0);
    }
    front->Unint();
    front->Release();
    alloc->Release();
    return 0;
}
