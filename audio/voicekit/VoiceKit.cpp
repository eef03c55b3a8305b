// The voice-engine kit over the system's audio engine.
#include "audio/voicekit/GIPSVoiceEngine.h"
#include "audio/voicekit/SpeechLevel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/codecs/G711.h"
#include "audio/codecs/TrvAeCodec.h"
#include "audio/device/TrvAeDeviceID.h"
#include "audio/engine/TrvAudioEngine.h"
#include "common/BigEndian.h"
#include "toolkit/CmTrace.h"

namespace {

constexpr int kMaxChannels = MAX_PLAYBACK_CHANNEL_NUM;
constexpr int kSendRate = 8000;
constexpr int kSendSamples = 160;  // 20 ms of PCMU a packet
constexpr int kPcmuType = 0;

// The kit's codec names for the engine's payload types.
const char* KitName(int pltype)
{
    switch (pltype) {
    case 0: return "PCMU";
    case 8: return "PCMA";
    case 9: return "G722";
    case 13: return "CN";
    case 101: return "opus";
    case 102: return "iLBC";
    case 103: return "ISAC";
    case 104: return "ISACSWB";
    case 127: return "red";
    default: return nullptr;
    }
}

// The engine's codec table is fixed for the library's life: which of the
// 128 payload types it lists is read from it once, not for every packet.
bool EngineDecodes(int pltype)
{
    static const std::array<bool, 128> s_decodes = [] {
        std::array<bool, 128> decodes{};
        uint32_t rows = 0;
        TrvAEGetSupportedCodecNum(rows);
        tagTrvAECodecInst row;
        for (uint32_t i = 0; i < rows; ++i)
            if (EnumerateTrvAECodec(row, i) == 0 && row.pltype >= 0 && row.pltype < 128)
                decodes[static_cast<size_t>(row.pltype)] = true;
        return decodes;
    }();
    return pltype >= 0 && pltype < 128 && s_decodes[static_cast<size_t>(pltype)];
}

// Checks an RTP packet: version 2, header with its contributing sources and
// extension inside the packet, padding inside the payload, a payload left.
// Gives the payload type, or -1.
int RtpPayloadType(const uint8_t* p, int len)
{
    if (len < 12 || (p[0] >> 6) != 2)
        return -1;
    int header = 12 + 4 * (p[0] & 0x0F);
    if ((p[0] & 0x10) != 0) {
        if (len < header + 4)
            return -1;
        header += 4 + 4 * BeRead16(p + header + 2);
    }
    int payload = len - header;
    if ((p[0] & 0x20) != 0 && payload > 0)
        payload -= p[len - 1];
    if (payload <= 0)
        return -1;
    return p[1] & 0x7F;
}

// One kit channel: an engine playback channel, its per-channel output hook
// (scaling and level), and the send side.
struct KitChannel : public ITrvMediaProcess
{
    int engineId = -1;
    bool playing = false;
    bool sending = false;
    bool inputMute = false;
    GIPS_transport* transport = nullptr;
    int minDelayMs = 0;
    std::atomic<float> scaling{1.0f};
    std::atomic<unsigned int> level{0};
    // Send side: PCMU packets of 20 ms.
    std::vector<int16_t> pending;
    uint16_t seq = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;

    void Process(int, char* data, int length, TRVWAVEFORMAT) override
    {
        auto* pcm = reinterpret_cast<int16_t*>(data);
        const size_t n = static_cast<size_t>(std::max(length, 0)) / 2;
        const float s = scaling.load();
        if (s == 0.0f)
            std::memset(data, 0, n * 2);
        else if (s != 1.0f)
            for (size_t i = 0; i < n; ++i)
                pcm[i] = static_cast<int16_t>(std::clamp(static_cast<int>(pcm[i] * s), -32768, 32767));
        level.store(VoiceKitLevelOf(pcm, n));
    }
};

class CVoiceKit final : public GIPSVoiceEngine,
                        public GIPSVEBase,
                        public GIPSVECodec,
                        public GIPSVEVQE,
                        public GIPSVEHardware,
                        public GIPSVEVolumeControl,
                        public GIPSVENetwork,
                        public GIPSVEVideoSync,
                        private ITrvAePullListener
{
public:
    explicit CVoiceKit(int deviceMode) : m_deviceMode(deviceMode) {}
    ~CVoiceKit() override { GIPSVE_Terminate(); }

    int AddRef() { return ++m_refs; }
    int Refs() const { return m_refs; }
    int Release() override { return m_refs > 0 ? --m_refs : 0; }

    // Base.
    int GIPSVE_GetVersion(char* version, int bufferLength) override
    {
        if (!version || bufferLength <= 0)
            return Fail(VE_BAD_ARGUMENT);
        std::snprintf(version, static_cast<size_t>(bufferLength), "VoiceKit 3.4 over the system audio engine");
        return Ok();
    }
    int GIPSVE_Init(int, int, int, bool, int) override
    {
        std::lock_guard<std::mutex> life(m_lifeMutex);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_engine)
            return Ok();
        if (CreateAudioEngineInstEx(&m_engine, m_deviceMode) != 0 || !m_engine) {
            m_engine = nullptr;
            return Fail(VE_ENGINE_ERROR);
        }
        if (m_engine->Init() != 0) {
            DeleteAudioEngineInst(m_engine);
            m_engine = nullptr;
            return Fail(VE_ENGINE_ERROR);
        }
        return Ok();
    }
    int GIPSVE_Terminate() override
    {
        std::lock_guard<std::mutex> life(m_lifeMutex);
        // The owner's prepare may call the kit: it is removed (and a running
        // one waited for) before the kit's lock is taken.
        ITrvAudioEngine* engine = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            engine = m_engine;
        }
        if (engine && m_prepare) {
            engine->SetPullListener(nullptr);
            m_prepare = nullptr;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_engine)
            return Ok();
        for (int ch = 0; ch < kMaxChannels; ++ch)
            DropChannel(ch);
        m_engine->Terminate();
        DeleteAudioEngineInst(m_engine);
        m_engine = nullptr;
        return Ok();
    }
    int GIPSVE_MaxNumOfChannels() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_engine)
            return Fail(VE_NOT_INITED);
        return std::min(kMaxChannels, m_engine->MaxNumOfPlaybackChannels());
    }
    int GIPSVE_CreateChannel() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_engine)
            return Fail(VE_NOT_INITED);
        for (int ch = 0; ch < kMaxChannels; ++ch) {
            if (m_channels[ch])
                continue;
            auto kc = std::make_unique<KitChannel>();
            kc->engineId = m_engine->CreatePlaybackChannel();
            if (kc->engineId < 0)
                return Fail(VE_NO_CHANNEL_LEFT);
            if (m_engine->SetExternalMediaProcessing(TRVAE_PLAYBACK_PER_CHANNEL, kc->engineId, true, kc.get()) != 0) {
                m_engine->DeletePlaybackChannel(kc->engineId);
                return Fail(VE_ENGINE_ERROR);
            }
            kc->ssrc = 0x564B0000u + static_cast<uint32_t>(ch);
            m_channels[ch] = std::move(kc);
            return ch;
        }
        return Fail(VE_NO_CHANNEL_LEFT);
    }
    int GIPSVE_DeleteChannel(int channel) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Channel(channel))
            return Fail(VE_BAD_CHANNEL);
        DropChannel(channel);
        return Ok();
    }
    int GIPSVE_StartPlayout(int channel) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KitChannel* kc = Channel(channel);
        if (!kc)
            return Fail(VE_BAD_CHANNEL);
        if (!kc->playing) {
            if (m_engine->StartPlayback(kc->engineId) != 0)
                return Fail(VE_ENGINE_ERROR);
            kc->playing = true;
        }
        return Ok();
    }
    int GIPSVE_StopPlayout(int channel) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KitChannel* kc = Channel(channel);
        if (!kc)
            return Fail(VE_BAD_CHANNEL);
        if (kc->playing) {
            if (m_engine->StopPlayback(kc->engineId) != 0)
                return Fail(VE_ENGINE_ERROR);
            kc->playing = false;
            kc->level.store(0);
        }
        return Ok();
    }
    int GIPSVE_StartSend(int channel) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KitChannel* kc = Channel(channel);
        if (!kc)
            return Fail(VE_BAD_CHANNEL);
        if (!kc->transport)
            return Fail(VE_NO_TRANSPORT);
        kc->sending = true;
        return Ok();
    }
    int GIPSVE_StopSend(int channel) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KitChannel* kc = Channel(channel);
        if (!kc)
            return Fail(VE_BAD_CHANNEL);
        kc->sending = false;
        kc->pending.clear();
        return Ok();
    }
    int GIPSVE_LastError() override { return m_lastError.load(); }

    // Codecs: the engine's decoders under the kit's names. Sending is PCMU.
    int GIPSVE_NumOfCodecs() override { return static_cast<int>(Codecs().size()); }
    int GIPSVE_GetCodec(int index, GIPS_CodecInst& codec) override
    {
        const std::vector<GIPS_CodecInst> list = Codecs();
        if (index < 0 || index >= static_cast<int>(list.size()))
            return Fail(VE_BAD_ARGUMENT);
        codec = list[static_cast<size_t>(index)];
        return Ok();
    }
    int GIPSVE_SetSendCodec(int channel, const GIPS_CodecInst& codec) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Channel(channel))
            return Fail(VE_BAD_CHANNEL);
        if (codec.pltype != kPcmuType || codec.plfreq != kSendRate)
            return Fail(VE_NOT_SUPPORTED);
        return Ok();
    }
    int GIPSVE_SetVADStatus(int channel, bool enable, int, bool) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Channel(channel))
            return Fail(VE_BAD_CHANNEL);
        // PCMU is sent without silence suppression.
        return enable ? Fail(VE_NOT_SUPPORTED) : Ok();
    }

    // Voice processing, the engine's own.
    int GIPSVE_SetNSStatus(bool enable, int mode) override
    {
        return Engine([&](ITrvAudioEngine* e) {
            return e->SetNSStatus(enable, static_cast<TRV_NSLevel>(std::clamp(mode, 0, 3)));
        });
    }
    int GIPSVE_SetECStatus(bool enable, int mode, int, int) override
    {
        return Engine([&](ITrvAudioEngine* e) { return e->SetECStatus(enable, static_cast<TRV_ECmode>(mode)); });
    }
    int GIPSVE_SetAGCStatus(bool enable, int mode) override
    {
        return Engine([&](ITrvAudioEngine* e) {
            return e->SetMicAGCStatus(enable, enable ? static_cast<TRV_AGCMode>(std::clamp(mode, 1, 2)) : TRVAE_AGC_NONE);
        });
    }

    // Hardware.
    int GIPSVE_SetPlayoutPrepare(GIPS_playoutPrepare* prepare) override
    {
        std::lock_guard<std::mutex> life(m_lifeMutex);
        ITrvAudioEngine* engine = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            engine = m_engine;
        }
        if (!engine)
            return Fail(VE_NOT_INITED);
        if (m_deviceMode != TRVAE_DEVICE_MODE_SYSTEM)
            return Fail(VE_NOT_SUPPORTED);
        // Unset first: the engine waits for a call to the old one to end.
        if (engine->SetPullListener(nullptr) != 0)
            return Fail(VE_ENGINE_ERROR);
        m_prepare = prepare;
        if (prepare && engine->SetPullListener(this) != 0)
            return Fail(VE_ENGINE_ERROR);
        return Ok();
    }
    int GIPSVE_SetSoundDevices(const char* recordName, const char* playbackName) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_engine)
            return Fail(VE_NOT_INITED);
        // Each named device (an ALSA PCM name or OSS device path) goes to the
        // engine; a side without a name keeps the engine's choice.
        for (const auto& [name, flow] : {std::make_pair(recordName, TRVAE_DEVICE_CAPTURE),
                                         std::make_pair(playbackName, TRVAE_DEVICE_RENDER)}) {
            if (!name)
                continue;
            TrvAEdeviceID id;
            id.flow = flow;
            id.sFriendlyName = name;
            id.sInterfaceID = name;
            const int rv = flow == TRVAE_DEVICE_RENDER ? m_engine->SetPlaybackDevice(&id) : m_engine->SetRecordDevice(&id);
            if (rv != 0) {
                CM_WARNING_TRACE("VoiceKit::SetSoundDevices, device " << name << " refused: " << rv);
                return Fail(VE_ENGINE_ERROR);
            }
        }
        return Ok();
    }
    int GIPSVE_SetSoundCardObject(SndCardObject*) override { return Fail(VE_NOT_SUPPORTED); }
    int GIPSVE_NeedMorePlayData(int16_t* buffer, int samplesPerSec, int, int, int& samples) override
    {
        samples = 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_engine)
            return Fail(VE_NOT_INITED);
        if (!buffer || samplesPerSec <= 0 || samplesPerSec % 100 != 0)
            return Fail(VE_BAD_ARGUMENT);
        unsigned char raw[2 * 48000 / 100 * 2];
        int got = 0;
        if (m_engine->GetPlayBackRawData(raw, static_cast<int>(sizeof(raw)), got) != 0 || got <= 0)
            return Fail(VE_ENGINE_ERROR);
        const int have = got / 2;  // 10 ms at the engine's rate
        const int want = samplesPerSec / 100;
        if (have % want != 0)
            return Fail(VE_BAD_ARGUMENT);
        const int step = have / want;
        for (int i = 0; i < want; ++i) {
            int sum = 0;
            for (int k = 0; k < step; ++k) {
                const int at = 2 * (i * step + k);
                sum += static_cast<int16_t>(raw[at] | (raw[at + 1] << 8));
            }
            buffer[i] = static_cast<int16_t>(sum / step);
        }
        samples = want;
        return Ok();
    }
    int GIPSVE_RecordedDataIsAvailable(const int16_t* buffer, int samplesPerSec, int, int, int& zero) override
    {
        zero = 0;
        if (!buffer || samplesPerSec <= 0 || samplesPerSec % kSendRate != 0)
            return Fail(VE_BAD_ARGUMENT);
        const int step = samplesPerSec / kSendRate;
        const int count = kSendRate / 100;
        std::vector<int16_t> frame(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            int sum = 0;
            for (int k = 0; k < step; ++k)
                sum += buffer[i * step + k];
            frame[static_cast<size_t>(i)] = static_cast<int16_t>(sum / step);
        }
        m_inputLevel.store(VoiceKitLevelOf(frame.data(), frame.size()));
        struct Outgoing
        {
            int channel;
            GIPS_transport* transport;
            std::vector<uint8_t> packet;
        };
        std::vector<Outgoing> out;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int ch = 0; ch < kMaxChannels; ++ch) {
                KitChannel* kc = m_channels[ch].get();
                if (!kc || !kc->sending || !kc->transport)
                    continue;
                for (int16_t s : frame)
                    kc->pending.push_back(kc->inputMute ? 0 : s);
                while (kc->pending.size() >= kSendSamples)
                    out.push_back({ch, kc->transport, Packetize(*kc)});
            }
        }
        // The transport is called without the kit's lock: it may call back in.
        bool ok = true;
        for (const Outgoing& o : out)
            ok = o.transport->SendPacket(o.channel, o.packet.data(), static_cast<int>(o.packet.size())) >= 0 && ok;
        return ok ? Ok() : Fail(VE_ENGINE_ERROR);
    }

    // Volume and levels.
    int GIPSVE_SetChannelOutputVolumeScaling(int channel, float scaling) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KitChannel* kc = Channel(channel);
        if (!kc)
            return Fail(VE_BAD_CHANNEL);
        if (!(scaling >= 0.0f && scaling <= 10.0f))
            return Fail(VE_BAD_ARGUMENT);
        kc->scaling.store(scaling);
        return Ok();
    }
    int GIPSVE_SetInputMute(int channel, bool mute) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KitChannel* kc = Channel(channel);
        if (!kc)
            return Fail(VE_BAD_CHANNEL);
        kc->inputMute = mute;
        return Ok();
    }
    int GIPSVE_GetSpeechOutputLevel(int channel, unsigned int& level) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KitChannel* kc = Channel(channel);
        if (!kc)
            return Fail(VE_BAD_CHANNEL);
        level = kc->level.load();
        return Ok();
    }
    int GIPSVE_GetSpeechInputLevel(unsigned int& level) override
    {
        level = m_inputLevel.load();
        return Ok();
    }

    // Network.
    int GIPSVE_SetExternalTransport(int channel, bool enable, GIPS_transport* transport) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KitChannel* kc = Channel(channel);
        if (!kc)
            return Fail(VE_BAD_CHANNEL);
        if (enable && !transport)
            return Fail(VE_BAD_ARGUMENT);
        kc->transport = enable ? transport : nullptr;
        return Ok();
    }
    int GIPSVE_ReceivedRTPPacket(int channel, const void* data, int len) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KitChannel* kc = Channel(channel);
        if (!kc)
            return Fail(VE_BAD_CHANNEL);
        if (!data || len <= 0)
            return Fail(VE_BAD_ARGUMENT);
        const int pt = RtpPayloadType(static_cast<const uint8_t*>(data), len);
        if (pt < 0) {
            CM_WARNING_TRACE("VoiceKit::ReceivedRTPPacket, channel " << channel << ", not an RTP packet, length " << len);
            return Fail(VE_BAD_RTP_PACKET);
        }
        if (!EngineDecodes(pt)) {
            CM_WARNING_TRACE("VoiceKit::ReceivedRTPPacket, channel " << channel << ", payload type " << pt
                                                                     << " not decoded, packet dropped");
            return Fail(VE_UNKNOWN_PAYLOAD);
        }
        if (m_engine->ReceivedRTPPacket(kc->engineId, data, static_cast<unsigned int>(len)) != 0)
            return Fail(VE_ENGINE_ERROR);
        return Ok();
    }

    // Playout delay.
    int GIPSVE_SetMinimumPlayoutDelay(int channel, int delayMs) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KitChannel* kc = Channel(channel);
        if (!kc)
            return Fail(VE_BAD_CHANNEL);
        if (delayMs < 0)
            return Fail(VE_BAD_ARGUMENT);
        kc->minDelayMs = delayMs;
        return Ok();
    }
    int GIPSVE_GetDelayEstimate(int channel, int& delayMs) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KitChannel* kc = Channel(channel);
        if (!kc)
            return Fail(VE_BAD_CHANNEL);
        uint32_t ms = 0;
        if (kc->playing && m_engine->GetCurrentPlaybackDelay(kc->engineId, ms) != 0)
            return Fail(VE_ENGINE_ERROR);
        delayMs = static_cast<int>(std::min<uint32_t>(ms, 0x7FFFFFFF));
        return Ok();
    }

private:
    int Ok()
    {
        m_lastError.store(VE_OK);
        return 0;
    }
    int Fail(int error)
    {
        m_lastError.store(error);
        return -1;
    }
    template <typename F>
    int Engine(F call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_engine)
            return Fail(VE_NOT_INITED);
        return call(m_engine) == 0 ? Ok() : Fail(VE_ENGINE_ERROR);
    }
    KitChannel* Channel(int channel)
    {
        if (!m_engine || channel < 0 || channel >= kMaxChannels)
            return nullptr;
        return m_channels[channel].get();
    }
    void DropChannel(int ch)
    {
        if (!m_channels[ch])
            return;
        m_engine->StopPlayback(m_channels[ch]->engineId);
        m_engine->DeletePlaybackChannel(m_channels[ch]->engineId);
        m_channels[ch].reset();
    }
    static std::vector<GIPS_CodecInst> Codecs()
    {
        std::vector<GIPS_CodecInst> list;
        uint32_t rows = 0;
        TrvAEGetSupportedCodecNum(rows);
        tagTrvAECodecInst row;
        for (uint32_t i = 0; i < rows; ++i) {
            if (EnumerateTrvAECodec(row, i) != 0)
                continue;
            GIPS_CodecInst c{};
            c.pltype = row.pltype;
            const char* name = KitName(row.pltype);
            std::snprintf(c.plname, sizeof(c.plname), "%s", name ? name : row.codecName);
            c.plfreq = row.plfreq;
            c.pacsize = row.pacsize;
            c.channels = row.channels;
            c.rate = row.rate;
            list.push_back(c);
        }
        return list;
    }
    static std::vector<uint8_t> Packetize(KitChannel& kc)
    {
        std::vector<uint8_t> p(12 + kSendSamples);
        p[0] = 0x80;
        p[1] = kPcmuType;
        p[2] = static_cast<uint8_t>(kc.seq >> 8);
        p[3] = static_cast<uint8_t>(kc.seq);
        for (int i = 0; i < 4; ++i) {
            p[4 + i] = static_cast<uint8_t>(kc.timestamp >> (24 - 8 * i));
            p[8 + i] = static_cast<uint8_t>(kc.ssrc >> (24 - 8 * i));
        }
        for (int i = 0; i < kSendSamples; ++i)
            p[12 + static_cast<size_t>(i)] = linear2ulaw(kc.pending[static_cast<size_t>(i)]);
        kc.pending.erase(kc.pending.begin(), kc.pending.begin() + kSendSamples);
        ++kc.seq;
        kc.timestamp += kSendSamples;
        return p;
    }

    void OnBeforePull() override
    {
        if (GIPS_playoutPrepare* prepare = m_prepare)
            prepare->PrepareToPlay();
    }

    const int m_deviceMode;
    int m_refs = 0;
    // Init, Terminate and the prepare's changes, which wait for the device's
    // thread; never held by that thread.
    std::mutex m_lifeMutex;
    std::mutex m_mutex;
    // Read on the device's thread while the engine holds its listener.
    std::atomic<GIPS_playoutPrepare*> m_prepare{nullptr};
    ITrvAudioEngine* m_engine = nullptr;
    std::unique_ptr<KitChannel> m_channels[kMaxChannels];
    std::atomic<int> m_lastError{VE_OK};
    std::atomic<unsigned int> m_inputLevel{0};
};

template <typename I>
I* Face(GIPSVoiceEngine* engine)
{
    auto* kit = dynamic_cast<CVoiceKit*>(engine);
    if (!kit)
        return nullptr;
    kit->AddRef();
    return kit;
}

} // namespace

GIPSVoiceEngine* GIPSVoiceEngine::Create() { return new (std::nothrow) CVoiceKit(TRVAE_DEVICE_MODE_SYSTEM); }
GIPSVoiceEngine* GIPSVoiceEngine::CreateWithoutDevice() { return new (std::nothrow) CVoiceKit(TRVAE_DEVICE_MODE_NONE); }

bool GIPSVoiceEngine::Delete(GIPSVoiceEngine*& engine, bool ignoreRefCounters)
{
    auto* kit = dynamic_cast<CVoiceKit*>(engine);
    if (!kit)
        return false;
    if (kit->Refs() > 0 && !ignoreRefCounters)
        return false;
    delete kit;
    engine = nullptr;
    return true;
}

GIPSVEBase* GIPSVEBase::GIPSVE_GetInterface(GIPSVoiceEngine* e) { return Face<GIPSVEBase>(e); }
GIPSVECodec* GIPSVECodec::GetInterface(GIPSVoiceEngine* e) { return Face<GIPSVECodec>(e); }
GIPSVEVQE* GIPSVEVQE::GetInterface(GIPSVoiceEngine* e) { return Face<GIPSVEVQE>(e); }
GIPSVEHardware* GIPSVEHardware::GetInterface(GIPSVoiceEngine* e) { return Face<GIPSVEHardware>(e); }
GIPSVEVolumeControl* GIPSVEVolumeControl::GetInterface(GIPSVoiceEngine* e) { return Face<GIPSVEVolumeControl>(e); }
GIPSVENetwork* GIPSVENetwork::GetInterface(GIPSVoiceEngine* e) { return Face<GIPSVENetwork>(e); }
GIPSVEVideoSync* GIPSVEVideoSync::GetInterface(GIPSVoiceEngine* e) { return Face<GIPSVEVideoSync>(e); }
