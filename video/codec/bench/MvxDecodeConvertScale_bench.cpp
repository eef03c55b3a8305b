// Frames per second of the transcoder's picture road at 720p: decode an
// H.264 stream to RGB24 through the decoder front, then convert back to I420
// and scale to 640x360 through the video processing. Needs ffmpeg with
// libx264 to make the stream and the real modules built beside the engine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "video/codec/MvxModule.h"
#include "video/codec/MvxVideoDecoder.h"
#include "video/codec/MvxVideoProcessing.h"

namespace {

// Used for the ffmpeg command; at 30 frames per second this makes one second of video.
const int kFrames = 30;

// End of the pipeline: it counts the pictures that arrive and ignores their content, so the
// benchmark can tell how many were really delivered.
class CNullDeliverer : public IMvxVideoDeliverer, public CKbUnknown
{
public:
    // Both bases declare the reference methods, so they are forwarded to the counting ones of
    // CKbUnknown.
    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }
    uint32_t DeliverImage(IMvxVideoSample*) override
    {
        ++frames;
        return 0;
    }
    int64_t frames = 0;
};

// Hands every decoded picture to the processing, as the listen channel does.
class CForwardingSink : public IMvxVideoDecoderSink
{
public:
    explicit CForwardingSink(IMvxVideoProcessing* proc) : m_proc(proc) {}
    int32_t OnDecoded(int, uint32_t ts, int w, int h, void* sample) override
    {
        IMvxVideoSample* s = static_cast<IMvxVideoSample*>(sample);
        MvxVideoFormat f = {MvxRGB24, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 30.0f, ts};
        // The format must be set before DeliverImage, which reads it from the sample to choose the
        // conversion and to get the size and time stamp. MvxRGB24 matches the type the decoder is
        // initialized with.
        s->SetVideoFormat(&f);
        m_proc->DeliverImage(s);
        return 0;
    }
    int32_t OnMessage(MvxCodecMessageType, void*) override { return 0; }
    int32_t OnKeyFrameLost() override { return 0; }
    int32_t OnLTRrecoveryRequest(void*) override { return 0; }
    int32_t OnLTRMarking(void*) override { return 0; }

private:
    IMvxVideoProcessing* m_proc;
};

// Encodes a test picture sequence into a temporary file and cuts it into access units. The result
// is empty if ffmpeg fails, and the benchmark is then skipped.
std::vector<std::vector<unsigned char>> MakeStream()
{
    const std::string path = "/tmp/mvxcodec_bench_" + std::to_string(getpid()) + ".h264";
    const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -frames:v " +
                            std::to_string(kFrames) +
                            " -c:v libx264 -profile:v main -bf 0 -pix_fmt yuv420p -x264-params aud=1 -f h264 " + path;
    std::vector<std::vector<unsigned char>> units;
    if (system(cmd.c_str()) != 0)
        return units;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path.c_str());
    size_t start = 0;
    // Starts at 1 so that the delimiter at the very beginning doesn't cut off an empty unit;
    // reaching the end of the data closes the last one.
    for (size_t i = 1; i <= s.size(); ++i) {
        // The aud=1 option puts a delimiter, NAL type 9, in front of each picture. A cut is made
        // at a 4-byte start code whose next byte has 9 in its low five bits, for instance 0x09.
        if (i == s.size() ||
            (i + 4 < s.size() && s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 0 && s[i + 3] == 1 && (s[i + 4] & 0x1F) == 9)) {
            units.emplace_back(s.begin() + start, s.begin() + i);
            start = i;
        }
    }
    return units;
}

void BM_Decode720pToRgbThenScale(benchmark::State& state)
{
    MvxSetModuleDir(BENCH_MODULE_DIR);
    // Static because the library may call this function several times; the stream is made just
    // once.
    static const std::vector<std::vector<unsigned char>> units = MakeStream();
    if (units.empty()) {
        state.SkipWithError("ffmpeg with libx264 is needed to make the stream");
        return;
    }
    IMvxVideoSampleAllocator* alloc = nullptr;
    CreateVideoSampleAllocator(16, &alloc);
    IMvxVideoProcessing* proc = nullptr;
    if (CreateVideoProcessing(MvxRGB24, alloc, &proc) != MVX_S_OK) {
        alloc->Release();
        state.SkipWithError("processing module missing");
        return;
    }
    MvxProcessingParam param{};
    // 1280x720 scales by exactly one half to 640x360, so the fit method fills the output and
    // leaves no borders.
    param.out_format = {MvxI420, 640, 360, 30.0f, 0};
    param.method = FIT_METHORD;
    proc->SetProcessParams(&param);
    CNullDeliverer out;
    // The object lives on the stack, so this reference is kept and never released: the count can't
    // reach 0 when the processing drops its own.
    out.AddRef();
    void* pv = nullptr;
    // AppendVideoDeliverer belongs to IMvxVideoProvider, which the processing offers only through
    // QueryInterface; the reference obtained is released at the end.
    proc->QueryInterface(MVXIID_IMvxVideoProvider, &pv);
    IMvxVideoProvider* provider = static_cast<IMvxVideoProvider*>(pv);
    provider->AppendVideoDeliverer(&out);
    CForwardingSink sink(proc);

    for (auto _ : state) {
        // A new decoder for each pass, so every iteration decodes the stream from its start
        // without state from the last one. Its creation and teardown are part of the measured
        // time.
        CMvxVideoDecoder* front = new CMvxVideoDecoder(alloc);
        front->AddRef();
        front->Init(MvxRGB24, videoCodecH264AVC, &sink);
        for (const std::vector<unsigned char>& au : units) {
            // DecodeFrame gets a writable buffer, so it works on a copy and the shared units stay
            // intact for later passes.
            std::vector<unsigned char> copy = au;
            front->DecodeFrame(0, copy.data(), static_cast<int>(copy.size()));
        }
        front->Unint();
        front->Release();
    }
    // Total pictures delivered over all iterations, divided by the elapsed time.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(out.frames), benchmark::Counter::kIsRate);
    // The deliverer is taken off the list before it goes out of scope.
    provider->RemoveVideoDeliverer(&out);
    provider->Release();
    proc->Release();
    alloc->Release();
}
// Wall-clock time is used, so work done on other threads counts towards the rate as well.
BENCHMARK(BM_Decode720pToRgbThenScale)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
