#include "audio/device/TrvAeAudioCapture.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/TrvAeTrace.h"

CTrvAeAudioCapture::CTrvAeAudioCapture(bool bWithDriver)
    : m_pAudioCapPlatform(nullptr), m_bDeviceSet(false), m_bStarted(false), m_lReserveLen(0), m_interval(20)
{
    CM_INFO_TRACE_THIS("CTrvAeAudioCapture::CTrvAeAudioCapture new instance");
    std::memset(&m_format, 0, sizeof(m_format));
    if (bWithDriver && TrvAeCreateCapturePlatform(&m_pAudioCapPlatform) != 0) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioCapture::CTrvAeAudioCapture CreateCapturePlatform erro");
        m_pAudioCapPlatform = nullptr;
    }
    if (m_pAudioCapPlatform)
        m_pAudioCapPlatform->SetSink(this);
}

CTrvAeAudioCapture::~CTrvAeAudioCapture()
{
    CM_INFO_TRACE_THIS("CTrvAeAudioCapture::CTrvAeAudioCapture delete instance");
    if (m_bStarted)
        StopCapture();
    m_CaptureReceiverList.clear();
    if (m_pAudioCapPlatform) {
        TrvAeDestroyCapturePlatform(m_pAudioCapPlatform);
        m_pAudioCapPlatform = nullptr;
    }
    FreeReserve();
}

int CTrvAeAudioCapture::AddCaptureReceiver(ICaptureReceiver* pReceiver)
{
    CM_INFO_TRACE_THIS("CTrvAeAudioCapture::AddCaptureReceiver");
    if (!pReceiver)
        return TRVAE_CAPTURE_NULL_RECEIVER;
    m_CaptureReceiverList.push_back(pReceiver);
    return 0;
}

int CTrvAeAudioCapture::RemoveCaptureReceiver(ICaptureReceiver* pReceiver)
{
    CM_INFO_TRACE_THIS("CTrvAeAudioCapture::RemoveCaptureReceiver");
    if (!pReceiver)
        return TRVAE_CAPTURE_NULL_RECEIVER;
    m_CaptureReceiverList.remove(pReceiver);
    return 0;
}

long CTrvAeAudioCapture::GetCaptureDelay(long& lDelay)
{
    lDelay = 30;
    return 0;
}

long CTrvAeAudioCapture::GetCaptureStatus(CAPTUREPLAYBACKSTATUS& status)
{
    status = m_bStarted ? TRVStarted : TRVNOTStarted;
    return 0;
}

void CTrvAeAudioCapture::SetTimerInterval(unsigned long linterval)
{
    CCmMutexGuardT<CCmMutexThread> guard(m_DataMutex);
    m_interval = static_cast<int32_t>(linterval);
}

void CTrvAeAudioCapture::OnUnifiedTimer()
{
    if (!m_pAudioCapPlatform || !m_bStarted)
        return;
    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    m_pAudioCapPlatform->OnUnifiedTimer();
}

TRVWAVEFORMAT CTrvAeAudioCapture::Format()
{
    CCmMutexGuardT<CCmMutexThread> guard(m_DataMutex);
    return m_format;
}

unsigned long CTrvAeAudioCapture::ReserveLength()
{
    CCmMutexGuardT<CCmMutexThread> guard(m_DataMutex);
    return m_lReserveLen;
}

void CTrvAeAudioCapture::FreeReserve()
{
    CCmMutexGuardT<CCmMutexThread> guard(m_DataMutex);
    std::vector<unsigned char>().swap(m_reserve);
    m_lReserveLen = 0;
}

void CTrvAeAudioCapture::InstallFormat(const TRVWAVEFORMAT& format)
{
    CCmMutexGuardT<CCmMutexThread> guard(m_DataMutex);
    m_format = format;
    if (!m_reserve.empty()) {
        // Bytes of the old format cannot be joined to the new one.
        m_reserve.assign(format.nAvgBytesPerSec * static_cast<uint32_t>(m_interval) * 4u / 1000u + 32u, 0);
        m_lReserveLen = 0;
    }
}

void CTrvAeAudioCapture::OnData(unsigned char* pData, int nLen)
{
    if (!pData || nLen <= 0)
        return;
    CCmMutexGuardT<CCmMutexThread> guard(m_DataMutex);
    uint32_t rate = m_format.nAvgBytesPerSec;
    const int channels = m_format.nChannels;
    const bool mixed = channels >= 2 && channels <= 8;
    if (mixed) {
        const int frames = nLen / (2 * channels);
        int16_t* samples = reinterpret_cast<int16_t*>(pData);
        for (int k = 0; k < frames; ++k) {
            int16_t frame[8];
            std::memcpy(frame, pData + static_cast<size_t>(k) * 2 * channels, 2 * static_cast<size_t>(channels));
            int32_t sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += frame[c];
            const int16_t mono = static_cast<int16_t>(sum / channels);
            std::memcpy(samples + k, &mono, 2);
        }
        nLen /= channels;
        rate /= static_cast<uint32_t>(channels);
    }
    const int32_t blockLen = static_cast<int32_t>(static_cast<int64_t>(m_interval) * rate / 1000);
    if (blockLen <= 0)
        return;
    // The reserve always holds less than one block of the format and
    // interval in effect now.
    if (m_reserve.size() < static_cast<size_t>(blockLen) + 32u)
        m_reserve.resize(static_cast<size_t>(blockLen) + 32u);
    if (static_cast<uint32_t>(nLen) + m_lReserveLen < static_cast<uint32_t>(blockLen)) {
        std::memcpy(m_reserve.data() + m_lReserveLen, pData, static_cast<size_t>(nLen));
        m_lReserveLen += static_cast<uint32_t>(nLen);
        return;
    }
    auto deliver = [&](const unsigned char* head, uint32_t headLen, const unsigned char* body, uint32_t bodyLen) {
        CTrvAeMediaBlock* pBlock = new CTrvAeMediaBlock(static_cast<DWORD>(blockLen) + 32u);
        pBlock->AddRef();
        TRVWAVEFORMAT* f = pBlock->GetWaveFormat();
        *f = m_format;
        if (mixed) {
            f->nChannels = 1;
            f->nAvgBytesPerSec = rate;
            f->nBlockAlign = static_cast<WORD>(f->nBlockAlign / channels);
        }
        if (headLen)
            std::memcpy(pBlock->GetWritePtr(), head, headLen);
        std::memcpy(pBlock->GetWritePtr() + headLen, body, bodyLen);
        pBlock->AdvanceWritePtr(headLen + bodyLen);
        for (ICaptureReceiver* pReceiver : m_CaptureReceiverList) {
            if (TrvAeTraceLevel() >= 20)
                CM_INFO_TRACE_THIS("CTrvAeAudioCapture::OnData call OnCaptureData size = " << pBlock->GetLeftLength());
            pReceiver->OnCaptureData(0, pBlock);
        }
        pBlock->Release();
    };
    const uint32_t firstTake = static_cast<uint32_t>(blockLen) - m_lReserveLen;
    deliver(m_reserve.data(), m_lReserveLen, pData, firstTake);
    m_lReserveLen = 0;
    pData += firstTake;
    nLen -= static_cast<int>(firstTake);
    while (nLen >= blockLen) {
        deliver(nullptr, 0, pData, static_cast<uint32_t>(blockLen));
        pData += blockLen;
        nLen -= blockLen;
    }
    if (nLen > 0) {
        std::memcpy(m_reserve.data(), pData, static_cast<size_t>(nLen));
        m_lReserveLen = static_cast<uint32_t>(nLen);
    }
}

long CTrvAeAudioCapture::SetDevice(TrvAEdeviceID* pDeviceID, TRVWAVEFORMAT* pFormat)
{
    CM_INFO_TRACE_THIS("CTrvAeAudioCapture::SetDevice");
    if (!pDeviceID || !pFormat || !m_pAudioCapPlatform) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioCapture::SetDevice point erro");
        return TRVAE_PLAYBACK_ARGUMENT;
    }
    if (m_pAudioCapPlatform->IsDeviceSet(pDeviceID) && m_bStarted) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioCapture::SetDevice already set erro");
        *pFormat = Format();
        return TRVAE_PLAYBACK_ARGUMENT;
    }
    const bool restart = m_bStarted;
    if (restart)
        StopCapture();
    const long r = m_pAudioCapPlatform->SetDevice(pDeviceID);
    if (r != 0) {
        m_bDeviceSet = false;
        CM_ERROR_TRACE_THIS("CTrvAeAudioCapture::SetDevice platform setdevice error = " << r);
        return r;
    }
    if (!m_pAudioCapPlatform->IsFormatSupport(*pFormat)) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioCapture::SetDevice format not support");
        if (m_pAudioCapPlatform->GetDefaultFormat(pFormat) != 0) {
            m_bDeviceSet = false;
            CM_ERROR_TRACE_THIS("CTrvAeAudioCapture::SetDevice GetDefaultFormat erro");
            return TRVAE_PLAYBACK_FORMAT;
        }
    }
    // The new format is in place before a restart opens the device with it.
    InstallFormat(*pFormat);
    m_bDeviceSet = restart ? StartCapture() == 0 : true;
    const TRVWAVEFORMAT f = Format();
    CM_INFO_TRACE_THIS("CTrvAeAudioCapture::SetDevice format samplerate = "
                       << f.nSamplesPerSec << "channels = " << f.nChannels << "averatgebytes = " << f.nAvgBytesPerSec
                       << "format tag = " << f.wFormatTag << "wBitsPerSample = " << f.wBitsPerSample);
    return 0;
}

long CTrvAeAudioCapture::StartCapture()
{
    CM_INFO_TRACE_THIS("CTrvAeAudioCapture::StartCapture");
    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    if (!m_bDeviceSet) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioCapture::StartCapture m_bDeviceSet not set erro");
        return TRVAE_PLAYBACK_NO_DEVICE;
    }
    if (!m_pAudioCapPlatform)
        return TRVAE_PLAYBACK_DRIVER;
    TRVWAVEFORMAT format;
    {
        CCmMutexGuardT<CCmMutexThread> data(m_DataMutex);
        m_reserve.assign(m_format.nAvgBytesPerSec * static_cast<uint32_t>(m_interval) * 4u / 1000u + 32u, 0);
        m_lReserveLen = 0;
        format = m_format;
    }
    if (m_pAudioCapPlatform->OpenDevice(&format) != 0) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioCapture::StartCapture OpenDevice erro m_format.samplesrate = "
                            << format.nSamplesPerSec);
        return TRVAE_PLAYBACK_OPEN;
    }
    if (m_pAudioCapPlatform->StartCapture() != 0) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioCapture::StartCapture StartCapture erro");
        m_pAudioCapPlatform->CloseDevice();
        return TRVAE_PLAYBACK_DRIVER;
    }
    m_bStarted = true;
    return 0;
}

long CTrvAeAudioCapture::StopCapture()
{
    CM_INFO_TRACE_THIS("CTrvAeAudioCapture::StopCapture");
    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    if (!m_pAudioCapPlatform || !m_bStarted)
        return TRVAE_PLAYBACK_NOT_STARTED;
    m_bStarted = false;
    long result = 0;
    if (m_pAudioCapPlatform->StopCapture() != 0) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioCapture::StopCapture StopCapture erro");
        result = TRVAE_PLAYBACK_STOP;
    } else if (m_pAudioCapPlatform->CloseDevice() != 0) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioCapture::StopCapture CloseDevice erro");
        result = TRVAE_CAPTURE_CLOSE;
    }
    FreeReserve();
    return result;
}
