// Fakes at the listen channel's borders: an engine that records feedback and
// map removals, an RTP monitor, a decoder that keeps every frame it is given,
// a notify sink, a cipher, and a writer of single-NAL RTP packets.
#pragma once

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "video/engine/MvxVideoListenChannel.h"
#include "video/rtp/tests/MvxRtcpFakeEngine.h"

namespace mvxlistentest {

// Each host call becomes one string, the call's name and the id it was given, kept in arrival
// order, so a test can compare both which calls were made and their sequence. DelListenChannel(7)
// for example leaves "DelListenChannel 7".
class FakeListenEngine : public mvxrtptest::FakeEngine, public IMvxListenChannelHost
{
public:
    int32_t OnKeyFrameLost(int iSrcID) override
    {
        hostCalls.push_back("KeyFrameLost " + std::to_string(iSrcID));
        return MVX_S_OK;
    }
    int32_t OnLTRrecoveryRequest(int iSrcID, void*) override
    {
        hostCalls.push_back("LTRrecovery " + std::to_string(iSrcID));
        return MVX_S_OK;
    }
    int32_t OnLTRMarking(int iSrcID, void*) override
    {
        hostCalls.push_back("LTRMarking " + std::to_string(iSrcID));
        return MVX_S_OK;
    }
    int32_t DelListenChannel(uint32_t dwSSRC, IMvxVideoListenChannel*) override
    {
        // Only the SSRC is noted. The channel pointer is neither kept nor released here, so a
        // channel's lifetime stays with whoever holds its references.
        hostCalls.push_back("DelListenChannel " + std::to_string(dwSSRC));
        return MVX_S_OK;
    }

    std::vector<std::string> hostCalls;
};

// Counts the RTP packets and bytes that reach the monitor. RTCP data is accepted without being
// counted, and the report and congestion queries give fixed answers, so no feedback value here
// depends on the traffic.
class FakeMonitor : public IMvxRtpMonitor
{
public:
    int32_t InputReceivedRtpData(unsigned char*, int len, uint32_t) override
    {
        ++packets;
        bytes += static_cast<uint32_t>(len);
        return MVX_S_OK;
    }
    int32_t InputReceivedRtcpData(unsigned char*, int) override { return MVX_S_OK; }
    int32_t GetReportInfo(ReportBlock&) override { return MVX_S_FALSE; }
    int32_t GetGCCFBInfo(uint32_t&, unsigned char*, int&, uint32_t) override { return MVX_E_NOTIMPL; }
    int GetCongestStatus() override { return 0; }
    int GetPacketNumSincLastReport() override { return 0; }
    int GetSmoothedJitter() override { return 0; }
    int32_t SetNotifier(IMvxRtpMonitorNotifier* p) override
    {
        // A plain pointer without a reference of its own: whoever uses it from a test must know
        // that the notifier is still alive.
        notifier = p;
        return MVX_S_OK;
    }

    IMvxRtpMonitorNotifier* notifier = nullptr;
    uint32_t packets = 0;
    uint32_t bytes = 0;
};

// Keeps a copy of every frame; optionally answers like the extractor, and can
// hold the calling thread until released.
class RecordingDecoder : public IMvxDecoder, public CKbUnknown
{
public:
    // The three reference calls are forwarded to CKbUnknown, so one count serves the object
    // through either base.
    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }

    int32_t Init(MvxVideoType, MvxVideoCodecType, IMvxVideoDecoderSink* pSink) override
    {
        sink = pSink;
        ++inits;
        return MVX_S_OK;
    }
    int32_t Unint() override
    {
        ++unints;
        return MVX_S_OK;
    }
    int32_t SetOption(DECODER_OPTION opt, void* value) override
    {
        // The value is read as an int32_t whatever the option is, so the pointer must be non-null
        // and lead to at least four readable bytes.
        options.push_back(std::make_pair(static_cast<int>(opt), *static_cast<int32_t*>(value)));
        return MVX_S_OK;
    }
    int32_t GetOption(DECODER_OPTION, void* value) override
    {
        *static_cast<int32_t*>(value) = 0;
        return MVX_S_OK;
    }
    // The frame is copied and announced before the wait, so WaitFrames already sees a frame whose
    // thread is still held. The wait gives up the mutex while it sleeps, which lets FrameCount,
    // WaitFrames and SetHold run meanwhile.
    int32_t DecodeFrame(uint32_t ts, unsigned char* src, int len) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            frames.emplace_back(src, src + len);
            stamps.push_back(ts);
            // One condition variable serves two kinds of waiters, those counting frames and those
            // held here, so all are woken and each checks its own predicate again.
            cond.notify_all();
            cond.wait(lock, [this] { return !hold; });
        }
        // Runs after the lock's scope has ended: the sink may call back into FrameCount or
        // SetHold, which would deadlock on this non-recursive mutex otherwise. The reported size
        // is 160 by 96 for whatever frame came in.
        if (echoAsExtractor && sink)
            sink->OnDecoded(videoFormatAVC, ts, 160, 96, nullptr);
        return MVX_S_OK;
    }
    int32_t SetP2Pmode(bool b) override
    {
        p2p = b;
        return MVX_S_OK;
    }

    size_t FrameCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
    // Waits up to ms for at least n frames.
    bool WaitFrames(size_t n, int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tested before sleeping, so enough frames already present return true at
        // once. A timeout returns false if there are still fewer than n.
        return cond.wait_for(lock, std::chrono::milliseconds(ms), [&] { return frames.size() >= n; });
    }
    // A test that sets the hold has to clear it before it waits for the decoding thread, since
    // that thread stays inside DecodeFrame until then.
    void SetHold(bool b)
    {
        std::lock_guard<std::mutex> lock(mutex);
        hold = b;
        cond.notify_all();
    }

    IMvxVideoDecoderSink* sink = nullptr;
    int inits = 0;
    int unints = 0;
    bool p2p = false;
    bool echoAsExtractor = false;
    std::vector<std::pair<int, int32_t>> options;
    std::mutex mutex;
    std::condition_variable cond;
    bool hold = false;
    // Runs parallel to stamps: entry i of both belongs to the same DecodeFrame call, and both are
    // appended under the mutex.
    std::vector<std::vector<unsigned char>> frames;
    std::vector<uint32_t> stamps;
};

// Reads every byte of every frame it is given and keeps nothing.
class CheckingDecoder : public IMvxDecoder, public CKbUnknown
{
public:
    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }
    int32_t Init(MvxVideoType, MvxVideoCodecType, IMvxVideoDecoderSink*) override { return MVX_S_OK; }
    int32_t Unint() override { return MVX_S_OK; }
    int32_t SetOption(DECODER_OPTION, void*) override { return MVX_S_OK; }
    int32_t GetOption(DECODER_OPTION, void*) override { return MVX_S_OK; }
    int32_t DecodeFrame(uint32_t, unsigned char* src, int len) override
    {
        // Touching each byte lets a memory checker notice a pointer or length that does not match
        // the buffer. A null source or a length of zero or less reads nothing.
        for (int i = 0; src && i < len; ++i)
            sum += src[i];
        return MVX_S_OK;
    }
    int32_t SetP2Pmode(bool) override { return MVX_S_OK; }

    uint32_t sum = 0;
};

// Each OnDecodedFrame call appends once to formats, units and outputs, so the same index in the
// three describes one delivered frame. The bytes are copied and can be compared after the call has
// returned.
class RecordingNotifySink : public IMvxVideoListenChannelNotifySink
{
public:
    struct Stat
    {
        uint32_t type;
        uint32_t value;
    };

    int32_t OnKeyFrameLost(uint32_t) override
    {
        ++keyFrameLost;
        return 0;
    }
    int32_t OnRenderBlocked(uint32_t, bool bBlocked) override
    {
        blocked.push_back(bBlocked);
        return 0;
    }
    int32_t OnDecodedFrame(video_frame_struct_ f, unsigned char* data, uint32_t len, bool bOutput) override
    {
        formats.push_back(f);
        units.emplace_back(data, data + len);
        outputs.push_back(bOutput);
        return 0;
    }
    int32_t OnListenParameterChanged(uint32_t, uint32_t type, uint32_t value) override
    {
        stats.push_back(Stat{type, value});
        return 0;
    }

    int keyFrameLost = 0;
    std::vector<bool> blocked;
    std::vector<video_frame_struct_> formats;
    std::vector<std::vector<unsigned char>> units;
    std::vector<bool> outputs;
    std::vector<Stat> stats;
};

// XOR with 0x5A; counts its blocks so a test can see each returned once.
class XorCipher : public IMvxEncryptSink
{
public:
    int32_t Encrypt(unsigned char* p, int len, unsigned char** out, int& outLen) override
    {
        // XOR with a fixed byte undoes itself, so one routine does both directions: 0x41 becomes
        // 0x1B, and 0x1B becomes 0x41 again. Encryptions therefore count in calls too.
        return Decrypt(p, len, out, outLen);
    }
    int32_t Decrypt(unsigned char* p, int len, unsigned char** out, int& outLen) override
    {
        // Counted before the failure check, so refused calls are included. A refused call leaves
        // the out arguments and live as they were.
        ++calls;
        if (fail)
            return MVX_E_FAIL;
        *out = new unsigned char[len];
        for (int i = 0; i < len; ++i)
            (*out)[i] = p[i] ^ 0x5A;
        // A block handed out with nothing in it.
        outLen = empty ? 0 : len;
        // Rises for an empty block as well, because its memory was allocated all the same and must
        // come back through FreeBlock. A balance of 0 at the end means as many blocks returned as
        // were handed out.
        ++live;
        return MVX_S_OK;
    }
    int32_t FreeBlock(unsigned char* p) override
    {
        delete[] p;
        --live;
        return MVX_S_OK;
    }

    int calls = 0;
    int live = 0;
    bool fail = false;
    bool empty = false;
};

// A started transcoding channel in the synchronous mode over fakes, with the
// given decoder, whose first reference it takes over.
struct SyncChannelRig
{
    explicit SyncChannelRig(IMvxDecoder* pDecoder)
    {
        CreateVideoSampleAllocator(16, &alloc);
        channel = new CMvxVideoListenChannel(&engine, 0, &monitor, MVX_TRANSCODING_APP, alloc);
        // The rig's own reference, given back by the Release in the destructor.
        channel->AddRef();
        channel->RegisterComponent(MVX_DECODER, pDecoder, nullptr);
        channel->StartReceive(MvxAVCStream, videoCodecH264AVC, Mvx_LCTM_Sync);
    }
    ~SyncChannelRig()
    {
        // The channel goes first, while the allocator, engine and monitor it was built with still
        // exist. The engine and monitor are members and are destroyed only after this body has
        // run.
        channel->Release();
        alloc->Release();
    }
    // A copy would release the same channel and allocator a second time, and its channel would
    // still point at the first rig's engine and monitor.
    SyncChannelRig(const SyncChannelRig&) = delete;
    SyncChannelRig& operator=(const SyncChannelRig&) = delete;

    FakeListenEngine engine;
    FakeMonitor monitor;
    IMvxVideoSampleAllocator* alloc = nullptr;
    CMvxVideoListenChannel* channel = nullptr;
};

// One RTP packet: version 2, payload type 98, the given fields, payload after
// the fixed header.
inline std::vector<unsigned char> MakeRtp(uint16_t seq, uint32_t ts, uint32_t ssrc,
                                          const std::vector<unsigned char>& payload, bool marker = true)
{
    std::vector<unsigned char> p(12);
    // The top two bits hold version 2. Padding, extension and CSRC count are zero, so the payload
    // starts right at byte 12.
    p[0] = 0x80;
    // The marker is the top bit above the seven-bit payload type: 0xE2 with it, 0x62 without.
    p[1] = static_cast<unsigned char>((marker ? 0x80 : 0) | 98);
    p[2] = static_cast<unsigned char>(seq >> 8);
    p[3] = static_cast<unsigned char>(seq);
    // Network byte order, highest byte first, by shifts of 24, 16, 8 and 0. A timestamp of
    // 0x01020304 fills bytes 4 to 7 with 01 02 03 04, and the SSRC fills bytes 8 to 11 the same
    // way.
    for (int i = 0; i < 4; ++i) {
        p[4 + i] = static_cast<unsigned char>(ts >> (24 - 8 * i));
        p[8 + i] = static_cast<unsigned char>(ssrc >> (24 - 8 * i));
    }
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

// A NAL unit of the given header byte and size, its body a running count
// seeded by tag so different units differ.
inline std::vector<unsigned char> MakeNal(unsigned char header, size_t size, unsigned char tag)
{
    std::vector<unsigned char> nal(size);
    // The size must be at least 1, because the header byte is written unconditionally.
    nal[0] = header;
    // With tag 0x10 and size 4 the body is 11 12 13 in hex. The count wraps after 0xFF, but
    // neighbouring body bytes always differ, so two zeros in a row, and with them a start code,
    // cannot arise inside the body.
    for (size_t i = 1; i < size; ++i)
        nal[i] = static_cast<unsigned char>(tag + i);
    return nal;
}

// The NAL unit as the channel hands it to the decoder: behind 00 00 00 01.
inline std::vector<unsigned char> WithStartCode(const std::vector<unsigned char>& nal)
{
    std::vector<unsigned char> out = {0, 0, 0, 1};
    out.insert(out.end(), nal.begin(), nal.end());
    return out;
}

}  // namespace mvxlistentest
