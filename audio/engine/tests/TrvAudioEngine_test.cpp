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
#include "testing/TestVtableSlots.h"

TEST(TrvAudioEngineContract, EngineSlotsFollowTheDestructorPair)
{
    typedef ITrvAudioEngine I;
    const std::vector<size_t> got = TestSlots(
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
    EXPECT_EQ(got, TestConsecutiveSlots(2, 57));
}

TEST(TrvAudioEngineContract, SmallInterfacesKeepTheirSlots)
{
    // Faces without destructor slots start at slot 0.
    EXPECT_EQ(TestSlots(&IInfoCollector::SetErrorMessage, &IInfoCollector::SetQosInfo, &IInfoCollector::AdjustMicVolume,
                    &IInfoCollector::GetMicVolume, &IInfoCollector::AdjustDSpeakerVolume),
              TestConsecutiveSlots(0, 5));
    EXPECT_EQ(TestSlots(&IMixerSource::GetSource, &IMixerSource::GetFrameInterval, &IMixerSource::AlignSourceList),
              TestConsecutiveSlots(0, 3));
    // Caller interfaces and the engine's shared objects begin with the destructor pair.
    EXPECT_EQ(TestSlots(&ITrvAudioEngineSink::OnError), TestConsecutiveSlots(2, 1));
    EXPECT_EQ(TestSlots(&ITrvAeQosSink::OnQosReport), TestConsecutiveSlots(2, 1));
    EXPECT_EQ(TestSlots(&ITrvAeTransport::SendPacket, &ITrvAeTransport::SendRTCPPacket), TestConsecutiveSlots(2, 2));
    EXPECT_EQ(TestSlots(&ITrvMediaProcess::Process), TestConsecutiveSlots(2, 1));
    EXPECT_EQ(TestSlots(&ITrvAe_Encryptor::Encrypt, &ITrvAe_Encryptor::Decrypt, &ITrvAe_Encryptor::FreeBlock),
              TestConsecutiveSlots(2, 3));
    EXPECT_EQ(TestSlots(&ITRVReference::AddRef, &ITRVReference::Release), TestConsecutiveSlots(2, 2));
    EXPECT_EQ(TestSlots(&ITrvJitterPolicy::JitterPolicy, &ITrvJitterPolicy::GetJitterInformation,
                    &ITrvJitterPolicy::SetDelay, &ITrvJitterPolicy::Reset, &ITrvJitterPolicy::GetAverageDelay),
              TestConsecutiveSlots(2, 5));
    typedef ITrvAdaptiveJitterBuffer J;
    EXPECT_EQ(TestSlots(&J::InitialJitterBuffer, &J::SetExternalJitterPolicy, &J::InputPacket, &J::GetOutputPacket,
                    &J::GetPacketDataCopy, &J::RemoveFirstPacket, &J::AdjustPlaytime, &J::SetDelay, &J::Empty,
                    &J::Size, &J::GetStatus, &J::GetStatistics, &J::GetEstimationDelay, &J::Reset),
              TestConsecutiveSlots(2, 14));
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
