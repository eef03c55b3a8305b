/*
 * Adapts the kit's sound-card hooks to a CTrvAudioChannel that the object creates and owns. Each
 * hook forwards to the channel when there is one, and the level hooks convert between the two
 * scales on the way. Channel results aren't passed back: apart from the two level getters, the
 * hooks return 0 whatever happened.
 */
#include "player/audio/TrvAudioGIPSExternal.h"

#include <cerrno>
#include <new>

int TrvAudioVolumeToLevel(int volume)
{
    // Adding 50 rounds to the nearest level: volume 50 gives 12800 / 100 = 128.
    const int level = (volume * 255 + 50) / 100;
    return level > 255 ? 255 : level;
}

int TrvAudioLevelToVolume(int level)
{
    if (level < 0)
        level = 0;
    // Levels far above 255 would overflow the product; they map to 100 anyway.
    if (level > 255)
        return 100;
    // Level 128 gives 12928 / 255 = 50, so volume 50 survives the trip to a level and back.
    const int volume = (level * 100 + 128) / 255;
    return volume > 100 ? 100 : volume;
}

CTrvAudioGIPSExternal::CTrvAudioGIPSExternal() : m_pChannel(new (std::nothrow) CTrvAudioChannel())
{
    // Without a channel the object remains usable: setters do nothing and the level getters report
    // 0.
    if (!m_pChannel)
        OX_TRACE(0, "CTrvAudioGIPSExternal::CTrvAudioGIPSExternal ===> m_pChannel, errno = %d", errno);
}

CTrvAudioGIPSExternal::~CTrvAudioGIPSExternal()
{
    delete m_pChannel;
    m_pChannel = nullptr;
}

int CTrvAudioGIPSExternal::initSpeaker()
{
    if (m_pChannel)
        m_pChannel->InitSpeaker();
    return 0;
}

int CTrvAudioGIPSExternal::initMicrophone()
{
    if (m_pChannel)
        m_pChannel->InitMicrophone();
    return 0;
}

int CTrvAudioGIPSExternal::initRecording()
{
    // Recording and playback are both opened as mono, 8000 Hz, 16 bits.
    if (m_pChannel)
        m_pChannel->InitRecord(1, 8000, 16);
    return 0;
}

int CTrvAudioGIPSExternal::initPlayback()
{
    if (m_pChannel)
        m_pChannel->InitPlayback(1, 8000, 16);
    return 0;
}

int CTrvAudioGIPSExternal::startRecording()
{
    if (m_pChannel)
        m_pChannel->StartRecord();
    return 0;
}

int CTrvAudioGIPSExternal::startPlayback()
{
    if (m_pChannel)
        m_pChannel->StartPlayback();
    return 0;
}

int CTrvAudioGIPSExternal::stopRecording()
{
    if (m_pChannel)
        m_pChannel->StopRecord();
    return 0;
}

int CTrvAudioGIPSExternal::stopPlayback()
{
    if (m_pChannel)
        m_pChannel->StopPlayback();
    return 0;
}

int CTrvAudioGIPSExternal::shutDown()
{
    // The channel isn't released here but in the destructor.
    return 0;
}

int CTrvAudioGIPSExternal::getMicLevel()
{
    return m_pChannel ? TrvAudioVolumeToLevel(m_pChannel->GetMicrophoneVolume()) : 0;
}

int CTrvAudioGIPSExternal::setMicLevel(int level)
{
    if (m_pChannel)
        m_pChannel->SetMicrophoneVolume(TrvAudioLevelToVolume(level));
    return 0;
}

int CTrvAudioGIPSExternal::getSpeakerLevel()
{
    return m_pChannel ? TrvAudioVolumeToLevel(m_pChannel->GetSpeakerVolume()) : 0;
}

int CTrvAudioGIPSExternal::setSpeakerLevel(int level)
{
    if (m_pChannel)
        m_pChannel->SetSpeakerVolume(TrvAudioLevelToVolume(level));
    return 0;
}

int CTrvAudioGIPSExternal::setDevices(unsigned int nWaveInID, unsigned int nWaveOutID)
{
    if (m_pChannel)
        m_pChannel->SetDevices(static_cast<int>(nWaveInID), static_cast<int>(nWaveOutID));
    return 0;
}
