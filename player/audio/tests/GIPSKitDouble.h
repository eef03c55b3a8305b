// A recording voice-engine kit for the driver's tests: every call is logged
// as text ("StartPlayout 2", "Scaling 1 0.0"), results and levels are set by
// the test, and a driver loads it through KitDoubleBinding().
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "player/audio/TrvAudioGIPSChannel.h"

namespace kit_double {

// One object carries all the interfaces, so whichever one a driver calls, the calls land in a
// single log in the order they were made. An operation that goes through Call() is logged and can
// be made to fail by name; GIPSVE_LastError, Release, GIPSVE_NeedMorePlayData and
// GIPSVE_RecordedDataIsAvailable bypass it and leave no log line. m_mutex guards the log and the
// recorded samples.
class Kit final : public GIPSVoiceEngine,
                  public GIPSVEBase,
                  public GIPSVECodec,
                  public GIPSVEVQE,
                  public GIPSVEHardware,
                  public GIPSVEVolumeControl,
                  public GIPSVENetwork,
                  public GIPSVEVideoSync
{
public:
    Kit() = default;
    ~Kit() override = default;

    // What the test sets.
    int maxChannels = 32;
    int createFailure = -1;  // what a failing CreateChannel gives
    // Holds bare operation names as they begin a log line, such as "StartPlayout" without a
    // channel number, so an entry fails that operation for every channel.
    std::set<std::string> failing;       // operations that return -1
    // The names are those that Binding() passes on: "engine", "base", "codec", "vqe", "hardware",
    // "volume", "network" and "videosync".
    std::set<std::string> missing;       // interfaces the kit does not hand out ("hardware", ...)
    unsigned int outputLevel = 0;
    unsigned int inputLevel = 0;
    int delayEstimate = 0;
    std::vector<GIPS_CodecInst> codecs;
    std::atomic<int> playSamples{0};     // samples that NeedMorePlayData last gave
    std::atomic<int> playCalls{0};
    SndCardObject* soundCard = nullptr;
    GIPS_transport* lastTransport = nullptr;
    // Face() adds one for each interface handed out and Release() takes one off, so 0 after a
    // driver is gone means that it gave back all it took.
    int refs = 0;
    std::function<void()> onCreateChannel;  // called as each channel is asked for

    // Returns a copy made under the lock, so a test can walk through it while the driver goes on
    // logging.
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }
    // What RecordedDataIsAvailable received.
    std::vector<int16_t> Recorded()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_recorded;
    }
    void ClearLog()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.clear();
    }
    // Log lines that begin with prefix.
    size_t Count(const std::string& prefix)
    {
        size_t n = 0;
        // Log() locks and copies once, before the loop. The match is on text, not on words:
        // "StartPlayout 1" also counts "StartPlayout 12".
        for (const std::string& s : Log())
            n += s.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }

    // Only the size is logged; the caller's text buffer is left as it was.
    int GIPSVE_GetVersion(char*, int n) override { return Call("GetVersion " + std::to_string(n)); }
    int GIPSVE_Init(int, int, int, bool, int audio) override { return Call("Init " + std::to_string(audio)); }
    int GIPSVE_Terminate() override { return Call("Terminate"); }
    int GIPSVE_MaxNumOfChannels() override { return Call("MaxNumOfChannels") < 0 ? -1 : maxChannels; }
    int GIPSVE_CreateChannel() override
    {
        // Runs before the call is logged and before failing is looked at, so the hook can still
        // decide this very call. No lock is held here, so it may call Log() or Count() too.
        if (onCreateChannel)
            onCreateChannel();
        if (Call("CreateChannel") < 0)
            return createFailure;
        // Channels are numbered 0, 1, 2 and so on over the kit's life. A deleted number is not
        // given out again, and a failed call uses none up.
        return m_next++;
    }
    int GIPSVE_DeleteChannel(int ch) override { return Call("DeleteChannel " + std::to_string(ch)); }
    int GIPSVE_StartPlayout(int ch) override { return Call("StartPlayout " + std::to_string(ch)); }
    int GIPSVE_StopPlayout(int ch) override { return Call("StopPlayout " + std::to_string(ch)); }
    int GIPSVE_StartSend(int ch) override { return Call("StartSend " + std::to_string(ch)); }
    int GIPSVE_StopSend(int ch) override { return Call("StopSend " + std::to_string(ch)); }
    int GIPSVE_LastError() override { return 8010; }
    // Only counts down and gives the references left; the kit is not destroyed at 0.
    int Release() override { return --refs; }

    int GIPSVE_NumOfCodecs() override { return Call("NumOfCodecs") < 0 ? -1 : static_cast<int>(codecs.size()); }
    int GIPSVE_GetCodec(int i, GIPS_CodecInst& c) override
    {
        if (Call("GetCodec " + std::to_string(i)) < 0)
            return -1;
        // An index outside codecs throws std::out_of_range from at() instead of returning -1.
        c = codecs.at(static_cast<size_t>(i));
        return 0;
    }
    int GIPSVE_SetSendCodec(int ch, const GIPS_CodecInst& c) override
    {
        return Call("SetSendCodec " + std::to_string(ch) + " " + c.plname + " " + std::to_string(c.rate));
    }
    int GIPSVE_SetVADStatus(int ch, bool enable, int mode, bool) override
    {
        return Call("SetVADStatus " + std::to_string(ch) + " " + std::to_string(enable) + " " + std::to_string(mode));
    }

    int GIPSVE_SetNSStatus(bool enable, int mode) override
    {
        return Call("SetNSStatus " + std::to_string(enable) + " " + std::to_string(mode));
    }
    int GIPSVE_SetECStatus(bool enable, int mode, int a, int b) override
    {
        return Call("SetECStatus " + std::to_string(enable) + " " + std::to_string(mode) + " " + std::to_string(a) +
                    " " + std::to_string(b));
    }
    int GIPSVE_SetAGCStatus(bool enable, int mode) override
    {
        return Call("SetAGCStatus " + std::to_string(enable) + " " + std::to_string(mode));
    }

    int GIPSVE_SetSoundDevices(const char* rec, const char* play) override
    {
        return Call(std::string("SetSoundDevices ") + (rec ? rec : "-") + " " + (play ? play : "-"));
    }
    int GIPSVE_SetSoundCardObject(SndCardObject* object) override
    {
        // Stored before Call(), so the pointer is kept even when the operation is set to fail.
        soundCard = object;
        return Call("SetSoundCardObject");
    }
    int GIPSVE_NeedMorePlayData(int16_t* buffer, int rate, int, int, int& samples) override
    {
        // The count comes in through samples and is left unchanged, so the buffer must have room
        // for that many values.
        playSamples = samples;
        ++playCalls;
        // A ramp that goes on from call to call.
        for (int i = 0; i < samples; ++i)
            buffer[i] = static_cast<int16_t>(m_ramp++);
        // Any other rate reports failure, but by then the buffer is filled and the ramp and both
        // counters have moved on.
        return rate == 8000 ? 0 : -1;
    }
    int GIPSVE_SetPlayoutPrepare(GIPS_playoutPrepare* prepare) override
    {
        return Call(std::string("SetPlayoutPrepare ") + (prepare ? "1" : "0"));
    }
    int GIPSVE_RecordedDataIsAvailable(const int16_t* buffer, int rate, int, int, int& zero) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Takes 80 samples, 10 ms at 8000 Hz, whatever length the caller names, so the buffer must
        // hold that many. Other rates also get 0 as the result but add nothing to m_recorded.
        if (rate == 8000)
            m_recorded.insert(m_recorded.end(), buffer, buffer + 80);
        zero = 0;
        return 0;
    }

    int GIPSVE_SetChannelOutputVolumeScaling(int ch, float s) override
    {
        char text[64];
        // One decimal is kept, so a test has to look for "Scaling 1 0.5", and a factor of 0.04 is
        // logged as 0.0.
        std::snprintf(text, sizeof(text), "Scaling %d %.1f", ch, s);
        return Call(text);
    }
    int GIPSVE_SetInputMute(int ch, bool mute) override
    {
        return Call("SetInputMute " + std::to_string(ch) + " " + std::to_string(mute));
    }
    int GIPSVE_GetSpeechOutputLevel(int ch, unsigned int& level) override
    {
        // The level is written even when the call is set to fail, so a driver that ignores the
        // result would still see it.
        level = outputLevel;
        return Call("GetSpeechOutputLevel " + std::to_string(ch));
    }
    int GIPSVE_GetSpeechInputLevel(unsigned int& level) override
    {
        level = inputLevel;
        return Call("GetSpeechInputLevel");
    }

    int GIPSVE_SetExternalTransport(int ch, bool enable, GIPS_transport* t) override
    {
        // Keeps whatever the latest call passed, for any channel and also when transport is being
        // switched off.
        lastTransport = t;
        return Call("SetExternalTransport " + std::to_string(ch) + " " + std::to_string(enable));
    }
    int GIPSVE_ReceivedRTPPacket(int ch, const void*, int len) override
    {
        return Call("ReceivedRTPPacket " + std::to_string(ch) + " " + std::to_string(len));
    }

    int GIPSVE_SetMinimumPlayoutDelay(int ch, int delay) override
    {
        return Call("SetMinimumPlayoutDelay " + std::to_string(ch) + " " + std::to_string(delay));
    }
    int GIPSVE_GetDelayEstimate(int ch, int& delay) override
    {
        delay = delayEstimate;
        return Call("GetDelayEstimate " + std::to_string(ch));
    }

private:
    int Call(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(text);
        // Without a space find() gives npos and the whole text is the name, as for "Terminate";
        // "StartPlayout 2" gives "StartPlayout".
        const std::string op = text.substr(0, text.find(' '));
        // The line is already in the log here, so a failed call shows up there as well.
        return failing.count(op) ? -1 : 0;
    }

    std::mutex m_mutex;
    std::vector<std::string> m_log;
    std::vector<int16_t> m_recorded;
    int m_next = 0;
    int m_ramp = 0;
};

// The kit the next driver loads, and the tick it reads.
inline Kit*& Current()
{
    // A static inside an inline function is one object for the whole program, so a test and the
    // binding's functions see the same pointer. The test owns the kit and must keep it alive while
    // a driver uses it.
    static Kit* s_kit = nullptr;
    return s_kit;
}
inline std::atomic<uint32_t>& Tick()
{
    // Time moves only when a test changes this value, which makes the driver's time-outs
    // repeatable.
    static std::atomic<uint32_t> s_tick{100000};
    return s_tick;
}

// Stands in for an interface lookup. The engine pointer is only tested for null; the object comes
// from Current(), and returning it as I* converts it to that base. A refused interface leaves refs
// alone, so only successful lookups need a Release().
template <typename I>
I* Face(GIPSVoiceEngine* engine, const char* name)
{
    Kit* kit = Current();
    if (!engine || !kit || kit->missing.count(name))
        return nullptr;
    ++kit->refs;
    return kit;
}

// The functions capture nothing and look up Current() and Tick() when they are called, so a test
// may swap the kit or edit missing after making the binding. Members not assigned here stay zero
// from the initializer.
inline TrvAudioGIPSKit Binding(int external = 0)
{
    TrvAudioGIPSKit b = {};
    b.pfnCreate = []() -> GIPSVoiceEngine* { return Current() && !Current()->missing.count("engine") ? Current() : nullptr; };
    // Clears the caller's pointer but deletes nothing, so the test can still read the log after
    // the driver has shut down.
    b.pfnDelete = [](GIPSVoiceEngine*& e, bool) {
        e = nullptr;
        return true;
    };
    b.pfnBase = [](GIPSVoiceEngine* e) { return Face<GIPSVEBase>(e, "base"); };
    b.pfnCodec = [](GIPSVoiceEngine* e) { return Face<GIPSVECodec>(e, "codec"); };
    b.pfnVQE = [](GIPSVoiceEngine* e) { return Face<GIPSVEVQE>(e, "vqe"); };
    b.pfnHardware = [](GIPSVoiceEngine* e) { return Face<GIPSVEHardware>(e, "hardware"); };
    b.pfnVolumeControl = [](GIPSVoiceEngine* e) { return Face<GIPSVEVolumeControl>(e, "volume"); };
    b.pfnNetwork = [](GIPSVoiceEngine* e) { return Face<GIPSVENetwork>(e, "network"); };
    b.pfnVideoSync = [](GIPSVoiceEngine* e) { return Face<GIPSVEVideoSync>(e, "videosync"); };
    b.pfnTickCount = []() { return Tick().load(); };
    b.bExternalSoundCard = external;
    return b;
}

}  // namespace kit_double
