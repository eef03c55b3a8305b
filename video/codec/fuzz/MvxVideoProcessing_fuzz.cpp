// Drives the video processing with frames whose declared size, type, buffer
// length, output size and resize method disagree.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "video/codec/MvxModule.h"
#include "video/codec/MvxVideoProcessing.h"

namespace {

// Turns one fuzz input into a video processing run. The first ten bytes choose the type, sizes,
// resize method and buffer length, and the rest is repeated to fill the buffer. The picture goes
// in once straight through Process and once as an allocated sample through DeliverImage, while a
// sink attached to the provider drops what comes out.
class CDropDeliverer : public IMvxVideoDeliverer, public CKbUnknown
{
public:
    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }
    uint32_t DeliverImage(IMvxVideoSample*) override { return 0; }
};

uint32_t Take16(const uint8_t*& p)
{
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
    p += 2;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Header: input type, width, height, output width, height, method,
    // buffer length; the rest is picture bytes.
    if (size < 12)
        return 0;
    MvxSetModuleDir(FUZZ_MODULE_DIR);
    const uint8_t* p = data;
    const MvxVideoType type = static_cast<MvxVideoType>(*p++ % 19);
    const uint32_t w = Take16(p) % 700, h = Take16(p) % 500;
    const uint32_t ow = *p++ * 3, oh = *p++ * 3;
    const MvxResizeMethod method = static_cast<MvxResizeMethod>(*p++ % 6);
    const uint32_t len = Take16(p) * 16;
    // The header takes 10 bytes and the size check asks for 12, so rest is at least 2 and the
    // modulo below never divides by zero.
    const size_t rest = static_cast<size_t>(data + size - p);
    std::vector<unsigned char> frame(len);
    for (uint32_t i = 0; i < len; ++i)
        frame[i] = p[i % rest];

    IMvxVideoSampleAllocator* alloc = nullptr;
    if (CreateVideoSampleAllocator(16, &alloc) != 0)
        return 0;
    IMvxVideoProcessing* proc = nullptr;
    if (CreateVideoProcessing(MvxRGB24, alloc, &proc) == MVX_S_OK) {
        CDropDeliverer sink;
        // The sink lives on the stack, so this reference is never given back: balanced AddRef and
        // Release calls made elsewhere cannot bring its count to zero.
        sink.AddRef();
        void* pv = nullptr;
        proc->QueryInterface(MVXIID_IMvxVideoProvider, &pv);
        IMvxVideoProvider* provider = static_cast<IMvxVideoProvider*>(pv);
        provider->AppendVideoDeliverer(&sink);
        MvxProcessingParam param{};
        param.out_format = {MvxI420, ow, oh, 25.0f, 0};
        param.method = method;
        proc->SetProcessParams(&param);
        MvxVideoFormat f = {type, w, h, 25.0f, 0};
        proc->Process(f, frame.data(), len, f, nullptr, 0);
        // The same bytes as a sample whose length disagrees with its format.
        IMvxVideoSample* s = nullptr;
        // A len of 0 still asks for one byte, and nothing is then copied into the sample.
        if (alloc->GetSample(len ? len : 1, &s) == 0) {
            unsigned char* d = nullptr;
            s->GetDataPointer(&d);
            if (len)
                std::copy(frame.begin(), frame.end(), d);
            s->SetVideoFormat(&f);
            proc->DeliverImage(s);
            s->Release();
        }
        // Detaches the sink before the provider is let go, as the sink dies with this block.
        provider->RemoveVideoDeliverer(&sink);
        provider->Release();
        proc->Release();
    }
    alloc->Release();
    return 0;
}
