// The converter tests' transcoder engine.
#include "tools/converter/video/tests/FakeTranscoder.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/converter/sample/RecordingWriter.h"

namespace rvn_test {

namespace {

// Plays the video engine through a table of entry points that lead to an engine object and from
// there to transcoders. InputData passes whole units to unitDone, which decrypts and logs them,
// while a packet's marker bit only notes its frame as finished. emitDone later hands that frame to
// frameDone, which counts it or sends the sink a prepared access unit. The configuration and the
// log are shared by all the objects, so InstallFakeEngine has to run before the engine is used.
FakeEngineConfig g_config;
// Destructors write here too, so an object released after the next install is counted in the new
// log.
FakeLog g_log;

// Counts the 4-byte start code, which the units here do not carry: the first 12 bytes of a unit
// are in the clear.
constexpr size_t kClearWithStartCode = 16;
constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalFuA = 28;

// Reference counting of the fake objects: the last Release deletes.
template <class Interface>
class FakeUnknown : public Interface
{
public:
    // Virtual because Release deletes through this base, and the derived destructors do the
    // counting in the log.
    virtual ~FakeUnknown() = default;
    uint32_t AddRef() override { return ++m_ref; }
    uint32_t Release() override
    {
        // Kept in a local, since no member may be read once the object has deleted itself.
        const uint32_t left = --m_ref;
        if (left == 0)
            delete this;
        return left;
    }
    uint32_t QueryInterface(const KBIID&, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return static_cast<uint32_t>(MVX_E_NOINTERFACE);
    }

private:
    // Starts at 0, so whoever creates an object calls AddRef before handing it out.
    uint32_t m_ref = 0;
};

class FakeTranscoder : public FakeUnknown<IMvxTranscoder>
{
public:
    FakeTranscoder() { ++g_log.transcodersCreated; }
    ~FakeTranscoder() override { ++g_log.transcodersDestroyed; }

    int32_t Init(MvxTranscoderParams* pParam, IMvxTranscoderSink* pSink) override
    {
        // Borrowed without AddRef: the sink must outlive its use here, up to Uninit.
        m_sink = pSink;
        // Logs the mode in force now, so SetOption must come before Init for its mode to show.
        g_log.modes.push_back(m_mode);
        if (pParam && pParam->output_num > 0) {
            g_log.outputWidths.push_back(pParam->output_settings[0].width);
            g_log.outputHeights.push_back(pParam->output_settings[0].height);
        }
        return g_config.transcoderInitResult;
    }
    int32_t Uninit() override
    {
        m_sink = nullptr;
        m_cipher = nullptr;
        return 0;
    }
    int32_t InputData(MvxVideoFormat& format, unsigned char* data, uint32_t size, MvxFrameFlag dwFlag,
                      bool bRefresh) override
    {
        // Logged before the size check, so calls without usable data show up in the log too.
        g_log.inputTimes.push_back(format.time_stamp);
        g_log.inputIdr.push_back(dwFlag == MVX_FRAME_FLAG_IDR);
        g_log.inputRefresh.push_back(bRefresh);
        // Taken before a waiting frame is sent on below, so the request already applies to that
        // frame. It also counts when the call brings no data.
        if (dwFlag == MVX_FRAME_FLAG_IDR)
            m_bIdrPending = true;
        // A fixed 12-byte RTP header and at least one payload byte, which makes reading payload[0]
        // valid.
        if (!data || size < 13)
            return 0;
        // As the engine's receiving channel: a frame goes on when a later one
        // begins (or at Flush), stamped with its RTP time in milliseconds.
        const uint32_t key = format.video_type == MvxSVCStream ? format.time_stamp : RtpTimestamp(data) / 90;
        // Must precede the handling of this packet's units: a new SPS in it would otherwise change
        // the size the finished frame is counted under. Packets with the same key do not push the
        // frame out.
        if (m_bFrameDone && key != m_doneKey)
            emitDone();
        // A frame decoded as a reference only gives no output.
        if (dwFlag == MVX_FRAME_FLAG_DECODE_ONLY)
            m_decodeOnly.insert(key);
        const std::string payload(reinterpret_cast<char*>(data) + 12, size - 12);
        const uint8_t type = static_cast<uint8_t>(payload[0]) & 0x1F;
        if (type == kNalFuA && payload.size() >= 2) {
            // The FU header: 0x80 marks the first fragment, 0x40 the last, and the low five bits
            // hold the unit's real type. The unit's first byte is rebuilt from both bytes: 0x7C
            // and 0x85 give 0x60 | 0x05 = 0x65, an IDR slice.
            const uint8_t fu = static_cast<uint8_t>(payload[1]);
            if (fu & 0x80)
                m_nal.assign(1, static_cast<char>((payload[0] & 0xE0) | (fu & 0x1F)));
            m_nal += payload.substr(2);
            if (fu & 0x40)
                unitDone(m_nal);
        } else {
            unitDone(payload);
        }
        // The RTP marker bit ends a frame. Without a marked packet a frame is never noted as
        // finished and gives no output.
        if (data[1] & 0x80) {
            m_bFrameDone = true;
            m_doneKey = key;
        }
        return 0;
    }
    int32_t Flush() override
    {
        if (m_bFrameDone)
            emitDone();
        return 0;
    }
    int32_t Reset(MvxTranscoderParams*) override { return 0; }
    int32_t GetTransParams(MvxTranscoderParams*) override { return 0; }
    int32_t GetDefaultTransParams(MvxTranscoderParams* pParam) override
    {
        if (!pParam)
            return MVX_E_POINTER;
        // Only these two fields are written; the others keep what the caller had in them.
        pParam->in_format.frame_rate = kMvxDefaultFrameRate;
        pParam->resize_mode = FIT_METHORD;
        return 0;
    }
    int32_t GetTransStat(MvxTransStat* pStat) override
    {
        pStat->info_num = static_cast<uint32_t>(m_stat.size());
        // Points into the transcoder's own vector: valid until a new size is added or the
        // transcoder is deleted.
        pStat->pFormatInfo = m_stat.empty() ? nullptr : m_stat.data();
        return 0;
    }
    int32_t SetOption(MvxTranscoderOption option, void* pParam) override
    {
        // The cipher is borrowed, and a null one turns decryption off. Options not handled here
        // are accepted without effect.
        if (option == TRASCODER_OPTION_ENCRYPT)
            m_cipher = static_cast<IMvxEncryptSink*>(pParam);
        else if (option == TRASCODER_OPTION_MODE && pParam)
            m_mode = *static_cast<int32_t*>(pParam);
        return 0;
    }
    int32_t GetOption(MvxTranscoderOption, void*) override { return 0; }

private:
    void unitDone(std::string nal)
    {
        if (nal.empty())
            return;
        const uint8_t type = static_cast<uint8_t>(nal[0]) & 0x1F;
        // Units of 12 bytes or fewer have no ciphered part; at 13 bytes, one byte is decrypted.
        // SEI units are taken as they are.
        if (m_cipher && nal.size() + 4 > kClearWithStartCode && type != kNalSei) {
            const size_t clear = kClearWithStartCode - 4;
            std::string tail = nal.substr(clear);
            unsigned char* out = nullptr;
            int outLength = 0;
            if (m_cipher->Decrypt(reinterpret_cast<unsigned char*>(&tail[0]), static_cast<int>(tail.size()), &out,
                                  outLength) != 0 ||
                !out) {
                // The unit is left out of the log, but its frame still finishes by the marker bit.
                ++g_log.decryptFailures;
                return;
            }
            nal = nal.substr(0, clear) + std::string(reinterpret_cast<char*>(out), static_cast<size_t>(outLength));
        }
        g_log.nals.push_back(nal);
        if (type != kNalSps)
            return;
        // Compared after decryption, as the configured sets are plain. An unknown SPS leaves the
        // previous size in force.
        for (const FakeSize& size : g_config.sizes) {
            if (size.sps == nal) {
                m_width = size.width;
                m_height = size.height;
            }
        }
    }

    // Reads the big-endian time stamp: bytes 00 00 23 28 are 9000, which InputData divides by 90
    // to get 100 ms.
    static uint32_t RtpTimestamp(const unsigned char* packet)
    {
        return static_cast<uint32_t>(packet[4]) << 24 | static_cast<uint32_t>(packet[5]) << 16 |
               static_cast<uint32_t>(packet[6]) << 8 | packet[7];
    }

    void emitDone()
    {
        // Cleared first, so a Flush made from within the sink's callback cannot send the frame
        // twice.
        m_bFrameDone = false;
        frameDone(m_doneKey);
    }

    void frameDone(uint32_t key)
    {
        // Erasing uses up the mark. A pending IDR request stays for the next frame that does give
        // output.
        if (m_decodeOnly.erase(key) > 0)
            return;
        if (m_mode == MVX_TRANSCODER_MODE_EXTRACT) {
            if (m_width == 0)
                return;
            // One entry per size, even when a size returns: 64x48, 32x24, 64x48 gives two entries,
            // counting 2 and 1.
            for (MvxTransStat::FormatInfo& info : m_stat) {
                if (info.Format.width == m_width && info.Format.height == m_height) {
                    ++info.frame_num;
                    return;
                }
            }
            MvxTransStat::FormatInfo info = {};
            info.Format.width = m_width;
            info.Format.height = m_height;
            info.frame_num = 1;
            m_stat.push_back(info);
            return;
        }
        if (!m_sink || g_config.accessUnits.empty())
            return;
        const bool idr = m_bIdrPending;
        if (idr) {
            m_bIdrPending = false;
            m_next = 0;
        }
        const size_t unit = m_next;
        // Wraps at the end: three units go out as 0, 1, 2, 0. Only a request sets the IDR flag,
        // not the wrap.
        m_next = (m_next + 1) % g_config.accessUnits.size();
        g_log.frames.push_back({unit, key, idr});
        // A copy, so that the sink gets a writable buffer and the configuration stays unchanged.
        // It lives only for the duration of the call.
        std::string bytes = g_config.accessUnits[unit];
        m_sink->OnOutputData(0, reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<uint32_t>(bytes.size()), key,
                             idr ? MVX_FRAME_FLAG_IDR : MVX_FRAME_FLAG_NOSETTING);
    }

    IMvxTranscoderSink* m_sink = nullptr;
    IMvxEncryptSink* m_cipher = nullptr;
    int32_t m_mode = MVX_TRANSCODER_MODE_TRANSCODE;
    std::string m_nal;
    // Zero until a configured SPS is seen; extract mode counts no frame before that.
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::vector<MvxTransStat::FormatInfo> m_stat;
    bool m_bIdrPending = false;
    size_t m_next = 0;
    // A frame whose last packet came and that has not gone on yet.
    bool m_bFrameDone = false;
    std::set<uint32_t> m_decodeOnly;
    uint32_t m_doneKey = 0;
};

class FakeEngine : public FakeUnknown<IMvxTranscoderEngine>
{
public:
    ~FakeEngine() override { ++g_log.enginesDestroyed; }
    int32_t GetVersion(int& major, int& minor) override
    {
        major = 1;
        minor = 0;
        return 0;
    }
    int32_t CreateTranscoder(IMvxTranscoder** ppTranscoder) override
    {
        if (!ppTranscoder)
            return MVX_E_POINTER;
        // Compares with all transcoders made since the install, so releasing one frees no place.
        // With a limit of 2 the third is refused.
        if (g_config.transcoderLimit >= 0 && g_log.transcodersCreated >= g_config.transcoderLimit)
            return MVX_E_OUTOFMEMORY;
        FakeTranscoder* transcoder = new FakeTranscoder();
        transcoder->AddRef();
        *ppTranscoder = transcoder;
        return 0;
    }
};

int32_t FakeInit(uint32_t)
{
    ++g_log.inits;
    g_log.entryCalls.push_back("MvxInit");
    return g_config.initResult;
}

int32_t FakeUninit()
{
    ++g_log.uninits;
    g_log.entryCalls.push_back("MvxUninit");
    return 0;
}

int32_t FakeSetTraceSink(IMvxTraceSink* sink)
{
    ++g_log.traceSinkCalls;
    g_log.entryCalls.push_back("MvxSetExternalTraceSink");
    // The call is logged even when refused, and the sink set earlier stays.
    if (g_config.traceSinkResult != 0)
        return g_config.traceSinkResult;
    g_log.traceSink = sink;
    return 0;
}

int32_t FakeCreateEngine(IMvxTranscoderEngine** ppEngine)
{
    g_log.entryCalls.push_back("MvxCreateTrancoderEngine");
    if (!ppEngine)
        return MVX_E_INVALIDARG;
    FakeEngine* engine = new FakeEngine();
    engine->AddRef();
    *ppEngine = engine;
    return 0;
}

}  // namespace

void InstallFakeEngine(const FakeEngineConfig& config)
{
    g_config = config;
    g_log = FakeLog();
    // Static, so the table's address stays valid after this function returns.
    static const CVideoEngineApi kFake = {FakeInit, FakeUninit, FakeSetTraceSink, FakeCreateEngine};
    SetVideoEngineApi(&kFake);
}

void UninstallFakeEngine()
{
    // The log is left alone, so a test can still read it afterwards.
    SetVideoEngineApi(nullptr);
}

FakeLog& GetFakeLog()
{
    return g_log;
}

std::vector<std::string> SplitAccessUnits(const std::string& stream)
{
    std::vector<std::string> units;
    std::string current;
    for (const std::string& nal : SplitAnnexB(stream)) {
        // The explicit length is needed because the start code begins with zero bytes.
        current += std::string("\0\0\0\1", 4) + nal;
        const uint8_t type = static_cast<uint8_t>(nal[0]) & 0x1F;
        // Each slice closes a unit, so this expects one slice per picture. Units after the last
        // slice are dropped.
        if (type == 1 || type == 5) {
            units.push_back(current);
            current.clear();
        }
    }
    return units;
}

namespace {

std::string MakeH264WithGop(const std::string& path, int frames, int width, int height, int gop, bool noisy)
{
    std::ostringstream cmd;
    // Switching scenecut off keeps the encoder from adding IDR frames of its own, so gop alone
    // decides where they fall.
    cmd << "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" << width << "x" << height
        << ":rate=10 -frames:v " << frames << (noisy ? " -vf noise=alls=60:allf=t" : "")
        << " -c:v libx264 -bf 0 -g " << gop << " -x264-params scenecut=0 -pix_fmt yuv420p -f h264 " << path;
    if (std::system(cmd.str().c_str()) != 0)
        return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string MakeIdrOnceH264(const std::string& path, int frames, int width, int height, bool noisy)
{
    // The interval of 1000 gives a single IDR frame as long as frames does not exceed it.
    return MakeH264WithGop(path, frames, width, height, 1000, noisy);
}

std::string MakeAllIdrH264(const std::string& path, int frames, int width, int height)
{
    return MakeH264WithGop(path, frames, width, height, 1, false);
}

}  // namespace rvn_test
