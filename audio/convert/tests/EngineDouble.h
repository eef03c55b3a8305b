// An audio engine double for the converter's tests: it records the calls
// made of it and hands back 960 bytes of silence per playback pull.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "audio/engine/TrvAudioEngine.h"

// Records the engine calls the channel makes.
class ChannelEngineDouble : public ITrvAudioEngine
{
public:
    std::vector<std::string> calls;
    int nextId = 20;
    int failCreateAt = -1; // CreatePlaybackChannel call that fails
    int creates = 0;
    int received = 0;
    // Every packet handed in: engine channel id and bytes.
    std::vector<std::pair<int, std::vector<unsigned char>>> packets;

    void Note(const std::string& what, int id) { calls.push_back(what + " " + std::to_string(id)); }
    int Count(const std::string& what) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c.compare(0, what.size(), what) == 0;
        return n;
    }

    int Init() override { return 0; }
    int Terminate() override { calls.push_back("Terminate"); return 0; }
    int CreatePlaybackChannel() override { return creates++ == failCreateAt ? -1 : nextId++; }
    int DeletePlaybackChannel(int id) override { Note("Delete", id); return 0; }
    int StartPlayback(int id) override { Note("Start", id); return 0; }
    int StopPlayback(int id) override { Note("Stop", id); return 0; }
    int ReceivedRTPPacket(int id, const void* data, unsigned int length) override
    {
        Note("Received", id);
        ++received;
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        packets.push_back({id, std::vector<unsigned char>(bytes, bytes + length)});
        return 0;
    }
    // The arrival times of packets handed in with one, by their place in packets.
    std::vector<std::pair<size_t, uint32_t>> arrivals;
    int ReceivedRTPPacketAt(int id, const void* data, unsigned int length, uint32_t arrivalMs) override
    {
        arrivals.push_back({packets.size(), arrivalMs});
        return ReceivedRTPPacket(id, data, length);
    }
    int GetOutputSpeechLevel(unsigned int& level) override { level = 0; return 0; }
    int GetCurrentPlaybackDelay(int id, uint32_t& delay) override { Note("Delay", id); delay = 40; return 0; }
    int SetExternalMediaProcessing(TRVAE_ProcessingTypes, int, bool enable, ITrvMediaProcess*) override
    {
        Note("Hook", enable);
        return 0;
    }
    int SetECStatus(BOOL, TRV_ECmode) override { return 0; }
    int GetPlayBackRawData(unsigned char*, int, int& outSize) override { outSize = 960; return 0; }
    int SetPullListener(ITrvAePullListener*) override { return 0; }
    int GetDeviceEnumeratorInst(ITRVDeviceEnumerator*& /*pTrvDeviceEnumerator*/) override { return 0; }
    int GetPerformanceInst(CTrvAePerform*& /*pInst*/) override { return 0; }
    int SetAudioEngineSink(ITrvAudioEngineSink* /*infoSink*/) override { return 0; }
    int SetTraceFileName(const char* /*fileNameUTF8*/, bool /*newFileOnWrap*/) override { return 0; }
    int SetTraceFilter(TrvAeTraceLevel /*filter*/) override { return 0; }
    int SetRecordDevice(TrvAEdeviceID* /*pDeviceID*/) override { return 0; }
    int SetPlaybackDevice(TrvAEdeviceID* /*pDeviceID*/) override { return 0; }
    int MaxNumOfRecordChannels() override { return 0; }
    int CreateRecordChannel(unsigned int /*SsrcId*/) override { return 0; }
    int DeleteRecordChannel(int /*channel*/) override { return 0; }
    int PauseRecordChannel(int /*channel*/) override { return 0; }
    int UnPauseRecordChannel(int /*channel*/) override { return 0; }
    int MaxNumOfPlaybackChannels() override { return 0; }
    int PausePlaybackChannel(int /*channel*/) override { return 0; }
    int UnPausePlaybackChannel(int /*channel*/) override { return 0; }
    int SetSendTransport(int /*channel*/, ITrvAeTransport* /*pTranport*/) override { return 0; }
    int StartSend(int /*channel*/) override { return 0; }
    int StopSend(int /*channel*/) override { return 0; }
    int SetNSStatus(BOOL /*enable*/, TRV_NSLevel /*level*/) override { return 0; }
    int GetNSStatus(BOOL& /*enabled*/, TRV_NSLevel& /*level*/) override { return 0; }
    int SetMicAGCStatus(BOOL /*enable*/, TRV_AGCMode /*mode*/) override { return 0; }
    int SetVADStatus(int /*channel*/, bool /*enable*/, int /*level*/) override { return 0; }
    int GetVADStatus(int /*channel*/, bool& /*enabled*/, int& /*level*/) override { return 0; }
    int GetMicAGCStatus(BOOL& /*enabled*/, TRV_AGCMode /*mode*/) override { return 0; }
    int SetSpeakerDVolumeScale(unsigned int /*volumeScale*/) override { return 0; }
    int GetSpeakerDVolumeScale(unsigned int& /*volumeScale*/) override { return 0; }
    int SetSpeakerAGCStatus(BOOL /*enable*/) override { return 0; }
    int GetSpeakerAGCStatus(BOOL& /*enabled*/) override { return 0; }
    int GetECStatus(BOOL& /*enabled*/, TRV_ECmode& /*mode*/) override { return 0; }
    int GetVersion(char* /*version*/, unsigned int& /*length*/) override { return 0; }
    int GetLastError() override { return 0; }
    int EnableDropSeconds(int /*channelID*/, int /*nMilSec*/, BOOL /*bEnable*/) override { return 0; }
    int GetDropSeconds(int /*channelID*/, int& /*nMilSec*/, BOOL& /*bEnable*/) override { return 0; }
    int GetCurrentCaptureDelay(int /*channelID*/, uint32_t& /*lDelayMs*/) override { return 0; }
    int GetNumberOfCodecs() override { return 0; }
    int GetCodec(int /*index*/, tagTrvAECodecInst& /*codec*/) override { return 0; }
    int SetSendCodec(int /*channel*/, const tagTrvAECodecInst& /*codec*/) override { return 0; }
    int GetSendCodec(int /*channel*/, tagTrvAECodecInst& /*codec*/) override { return 0; }
    int GetInputSpeechLevel(unsigned int& /*level*/) override { return 0; }
    int SetEncryptor(int /*channelID*/, ITrvAe_Encryptor* /*pEncryptor*/) override { return 0; }
    int SetQosOption(TRVAE_QosType /*type*/, void* /*pParam*/, int /*channelID*/) override { return 0; }
    int GetQosOption(TRVAE_QosType /*type*/, void*& /*pParam*/, int /*channelID*/) override { return 0; }
    int SetQosSink(ITrvAeQosSink* /*QosSink*/) override { return 0; }
    int EnableRedCoding(int /*channelID*/, BOOL /*enable*/) override { return 0; }
    int SetWriteDebugInfo(BOOL /*enable*/) override { return 0; }
};
