// The engine contract: slot order of the interfaces that cross the library
// boundary and the format record's layout.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/engine/AudioJitterBuffer.h"
#include "audio/engine/TrvAJBPolicy.h"
#include "audio/engine/TrvAeMediaBlock.h"
#include "audio/engine/TrvAudioEngine.h"

namespace {

// The vtable slot a pointer to a virtual member function names (Itanium C++
// ABI: the pointer holds 1 + the slot's byte offset in the vtable).
template <class Pmf>
size_t SlotOf(Pmf pmf)
{
    struct
    {
        uintptr_t ptr;
        ptrdiff_t adj;
    } raw;
    static_assert(sizeof(pmf) == sizeof(raw), "pointer to member function layout");
    std::memcpy(&raw, &pmf, sizeof(raw));
    return (raw.ptr - 1) / sizeof(void*);
}

template <class... Pmf>
std::vector<size_t> Slots(Pmf... pmf)
{
    return {SlotOf(pmf)...};
}

std::vector<size_t> Consecutive(size_t first, size_t count)
{
    std::vector<size_t> slots;
    for (size_t i = 0; i < count; ++i)
        slots.push_back(first + i);
    return slots;
}

}  // namespace

TEST(TrvAudioEngineContract, EngineSlotsFollowTheDestructorPair)
{
    typedef ITrvAudioEngine I;
    const std::vector<size_t> got = Slots(
        &I::GetDeviceEnumeratorInst, &I::GetPerformanceInst, &I::SetAudioEngineSink, &I::Init, &I::Terminate,
        &I::SetTraceFileName, &I::SetTraceFilter, &I::SetRecordDevice, &I::SetPlaybackDevice,
        &I::MaxNumOfRecordChannels, &I::CreateRecordChannel, &I::DeleteRecordChannel, &I::PauseRecordChannel,
        &I::UnPauseRecordChannel, &I::MaxNumOfPlaybackChannels, &I::CreatePlaybackChannel, &I::DeletePlaybackChannel,
        &I::PausePlaybackChannel, &I::UnPausePlaybackChannel, &I::SetSendTransport, &I::StartPlayback,
        &I::StopPlayback, &I::StartSend, &I::StopSend, &I::ReceivedRTPPacket, &I::SetNSStatus, &I::GetNSStatus,
        &I::SetMicAGCStatus, &I::SetVADStatus, &I::GetVADStatus, &I::GetMicAGCStatus, &I::SetSpeakerDVolumeScale,
        &I::GetSpeakerDVolumeScale, &I::SetSpeakerAGCStatus, &I::GetSpeakerAGCStatus, &I::SetECStatus,
        &I::GetECStatus, &I::GetVersion, &I::GetLastError, &I::EnableDropSeconds, &I::GetDropSeconds,
        &I::GetCurrentPlaybackDelay, &I::GetCurrentCaptureDelay, &I::GetNumberOfCodecs, &I::GetCodec,
        &I::SetSendCodec, &I::GetSendCodec, &I::GetInputSpeechLevel, &I::GetOutputSpeechLevel, &I::SetEncryptor,
        &I::SetQosOption, &I::GetQosOption, &I::SetQosSink, &I::SetExternalMediaProcessing, &I::EnableRedCoding,
        &I::SetWriteDebugInfo, &I::GetPlayBackRawData);
    EXPECT_EQ(got, Consecutive(2, 57));
}

TEST(TrvAudioEngineContract, SmallInterfacesKeepTheirSlots)
{
    // Faces without destructor slots start at slot 0.
    EXPECT_EQ(Slots(&IInfoCollector::SetErrorMessage, &IInfoCollector::SetQosInfo, &IInfoCollector::AdjustMicVolume,
                    &IInfoCollector::GetMicVolume, &IInfoCollector::AdjustDSpeakerVolume),
              Consecutive(0, 5));
    EXPECT_EQ(Slots(&IMixerSource::GetSource, &IMixerSource::GetFrameInterval, &IMixerSource::AlignSourceList),
              Consecutive(0, 3));
    // Caller interfaces and the engine's shared objects begin with the destructor pair.
    EXPECT_EQ(Slots(&ITrvAudioEngineSink::OnError), Consecutive(2, 1));
    EXPECT_EQ(Slots(&ITrvAeQosSink::OnQosReport), Consecutive(2, 1));
    EXPECT_EQ(Slots(&ITrvAeTransport::SendPacket, &ITrvAeTransport::SendRTCPPacket), Consecutive(2, 2));
    EXPECT_EQ(Slots(&ITrvMediaProcess::Process), Consecutive(2, 1));
    EXPECT_EQ(Slots(&ITrvAe_Encryptor::Encrypt, &ITrvAe_Encryptor::Decrypt, &ITrvAe_Encryptor::FreeBlock),
              Consecutive(2, 3));
    EXPECT_EQ(Slots(&ITRVReference::AddRef, &ITRVReference::Release), Consecutive(2, 2));
    EXPECT_EQ(Slots(&ITrvJitterPolicy::JitterPolicy, &ITrvJitterPolicy::GetJitterInformation,
                    &ITrvJitterPolicy::SetDelay, &ITrvJitterPolicy::Reset, &ITrvJitterPolicy::GetAverageDelay),
              Consecutive(2, 5));
    typedef ITrvAdaptiveJitterBuffer J;
    EXPECT_EQ(Slots(&J::InitialJitterBuffer, &J::SetExternalJitterPolicy, &J::InputPacket, &J::GetOutputPacket,
                    &J::GetPacketDataCopy, &J::RemoveFirstPacket, &J::AdjustPlaytime, &J::SetDelay, &J::Empty,
                    &J::Size, &J::GetStatus, &J::GetStatistics, &J::GetEstimationDelay, &J::Reset),
              Consecutive(2, 14));
}

TEST(TrvAudioEngineContract, FormatRecordFieldsSitInOrder)
{
    EXPECT_EQ(offsetof(TRVWAVEFORMAT, dwSize), 0u);
    EXPECT_EQ(offsetof(TRVWAVEFORMAT, wFormatTag), 4u);
    EXPECT_EQ(offsetof(TRVWAVEFORMAT, nChannels), 6u);
    EXPECT_EQ(offsetof(TRVWAVEFORMAT, nSamplesPerSec), 8u);
    EXPECT_EQ(offsetof(TRVWAVEFORMAT, nAvgBytesPerSec), 12u);
    EXPECT_EQ(offsetof(TRVWAVEFORMAT, nBlockAlign), 16u);
    EXPECT_EQ(offsetof(TRVWAVEFORMAT, wBitsPerSample), 18u);
    EXPECT_EQ(sizeof(TRVAE_QOS_NETWORK_PARAM), 12u);
}
