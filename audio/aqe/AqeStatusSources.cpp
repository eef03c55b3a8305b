/*
 * Holds one capture and one playback status source and answers delay queries from them. The
 * setters and removers go through HoldOrDrop and the queries through AskDelay, all under the one
 * mutex, so a source is not swapped or dropped while it is being asked.
 */
#include "audio/aqe/AqeStatusSources.h"

#include "audio/engine/TrvAeDeviceStatus.h"

namespace {
// Takes pSource (bHold) or drops the held one, unless another is held.
template <class Source>
AeResult HoldOrDrop(MutexAQE& mutex, Source*& held, Source* pSource, bool bHold)
{
    CCmMutexGuardT<MutexAQE> guard(mutex);
    // With A held, setting or removing B returns 20001 and A stays; A has to be removed before B
    // can be set.
    if (held && held != pSource)
        return AQE_ERROR_FAILED;
    held = bHold ? pSource : nullptr;
    return 0;
}

// The held source's delay, asked under the lock.
template <class Source>
AeResult AskDelay(MutexAQE& mutex, Source* const& held, long (Source::*query)(long&), long& lDelay)
{
    // Cleared first, so a caller that ignores the result reads 0 when no source is held.
    lDelay = 0;
    CCmMutexGuardT<MutexAQE> guard(mutex);
    if (!held)
        return AQE_ERROR_FAILED;
    // Asked with the lock held: a removal on another thread waits for the answer, so the source is
    // not in use here once that removal has returned.
    return (held->*query)(lDelay) == 0 ? 0 : AQE_ERROR_FAILED;
}
}  // namespace

CAqeStatusSources::CAqeStatusSources() : m_pCaptureStatus(nullptr), m_pPlaybackStatus(nullptr) {}

CAqeStatusSources::~CAqeStatusSources() = default;

AeResult CAqeStatusSources::SetCaptureStatus(ITrvAeAudioCaptureStatus* pCaptureStatus)
{
    return HoldOrDrop(m_CaptuePlayStatus_mutex, m_pCaptureStatus, pCaptureStatus, true);
}

AeResult CAqeStatusSources::SetPlaybackStatus(ITrvAeAudioPlayStatus* pPlaybackStatus)
{
    return HoldOrDrop(m_CaptuePlayStatus_mutex, m_pPlaybackStatus, pPlaybackStatus, true);
}

AeResult CAqeStatusSources::RmvCaptureStatus(ITrvAeAudioCaptureStatus* pCaptureStatus)
{
    return HoldOrDrop(m_CaptuePlayStatus_mutex, m_pCaptureStatus, pCaptureStatus, false);
}

AeResult CAqeStatusSources::RmvPlaybackStatus(ITrvAeAudioPlayStatus* pPlaybackStatus)
{
    return HoldOrDrop(m_CaptuePlayStatus_mutex, m_pPlaybackStatus, pPlaybackStatus, false);
}

AeResult CAqeStatusSources::GetCaptureEngineDelay(long& lDelay)
{
    return AskDelay(m_CaptuePlayStatus_mutex, m_pCaptureStatus, &ITrvAeAudioCaptureStatus::GetCaptureDelay, lDelay);
}

AeResult CAqeStatusSources::GetPlaybackEngineDelay(long& lDelay)
{
    return AskDelay(m_CaptuePlayStatus_mutex, m_pPlaybackStatus, &ITrvAeAudioPlayStatus::GetPlaybackDelay, lDelay);
}
