// Frame admission by a per-priority leaky bucket and the send bit-rate
// statistics behind its thresholds.
#include "video/rtp/MvxSendAdaptor.h"

#include <algorithm>
#include <cstring>

#include "video/platform/MvxTrace.h"
#include "video/rtp/MvxDataBuff.h"

CMvxSendBpsStat::CMvxSendBpsStat(IMvxSendBpsStatSink* pSink) : m_pSink(pSink)
{
    Reset();
}

CMvxSendBpsStat::~CMvxSendBpsStat() = default;

void CMvxSendBpsStat::Reset()
{
    std::memset(m_nDataSizeStat, 0, sizeof(m_nDataSizeStat));
    std::memset(m_nBpsStat, 0, sizeof(m_nBpsStat));
    m_nLastStatTime = 0;
}

void CMvxSendBpsStat::UpdateInput(unsigned long dwTimeStamp, const int nLen, unsigned char nPriority)
{
    if (nPriority >= MVX_PRIORITY_LEVELS)
        return;
    const uint32_t dwNow = static_cast<uint32_t>(dwTimeStamp);
    if (m_nLastStatTime == 0)
        m_nLastStatTime = dwNow;
    m_nDataSizeStat[nPriority] += nLen;
    if (dwNow - m_nLastStatTime <= STAT_INTERVAL_TIME)
        return;

    int64_t nTotalDataSize = 0;
    for (int32_t n : m_nDataSizeStat)
        nTotalDataSize += n;
    if (nTotalDataSize == 0) {
        std::fill(std::begin(m_nDataSizeStat), std::end(m_nDataSizeStat), 1);
        nTotalDataSize = MVX_PRIORITY_LEVELS;
    }
    int aiHavePriority[MVX_PRIORITY_LEVELS];
    int64_t nDataSize = 0;
    for (int i = 0; i < MVX_PRIORITY_LEVELS; ++i) {
        aiHavePriority[i] = m_nDataSizeStat[i] != 0 ? 1 : 0;
        nDataSize += m_nDataSizeStat[i];
        const int32_t pct = static_cast<int32_t>(nDataSize * 100 / nTotalDataSize);
        m_nBpsStat[i] = m_nBpsStat[i] == 0 ? pct : (3 * m_nBpsStat[i] + pct) / 4;
    }
    if (m_pSink)
        m_pSink->OnUpdateSendBpsStat(m_nBpsStat, aiHavePriority);
    std::memset(m_nDataSizeStat, 0, sizeof(m_nDataSizeStat));
    m_nLastStatTime = dwNow;
}

CMvxSendAdaptor::CMvxSendAdaptor()
    : m_Clock(-1),
      m_pfnClock(nullptr),
      m_ClockStart(0),
      m_dwRate(0),
      m_lPreOcc(0),
      m_PreTimes(0),
      m_bEnableDropP0(false),
      // Nothing is held back before the first drop.
      m_iLastDropPriority(MVX_LOWEST_PRIORITY),
      m_cBpsStat(nullptr),
      m_nConnectionType(MVX_CONN_UDP),
      m_bLastIDRDropped(false),
      m_iMaxDelayBase(VIRTUAL_BUFFER_LENGTH),
      m_nVirtual_buffer_len(VIRTUAL_BUFFER_LENGTH)
{
    std::memset(m_LevelThresHold, 0, sizeof(m_LevelThresHold));
    SetBandwidth(2097152);
    m_cBpsStat.SetSink(this);
}

CMvxSendAdaptor::~CMvxSendAdaptor() = default;

void CMvxSendAdaptor::SetClock(MvxUsClock clock)
{
    m_pfnClock = clock;
    m_ClockStart = clock ? clock() : 0;
    m_Clock.reset(-1);
    m_PreTimes = 0;
}

int64_t CMvxSendAdaptor::Elapsed() const
{
    return m_pfnClock ? m_pfnClock() - m_ClockStart : m_Clock.elapsed();
}

int32_t CMvxSendAdaptor::GetBufSize() const
{
    return static_cast<int32_t>(m_nVirtual_buffer_len * (m_dwRate / 8000));
}

MvxFilterType CMvxSendAdaptor::adaptFrame(const CMvxEncoderOutput& output)
{
    int64_t Time_Interval = Elapsed() - m_PreTimes;
    if (Time_Interval < 0) {
        m_PreTimes = Elapsed();
        Time_Interval = 0;
    }
    // 64-bit so that a long pause drains the bucket instead of wrapping.
    const int64_t reduce = (Time_Interval / 1000) * static_cast<int64_t>(m_dwRate / 8000);
    const int32_t reduceSize = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(reduce, 0), INT32_MAX));
    const int32_t lNewOcc = std::max(m_lPreOcc - reduceSize, 0);
    m_PreTimes += Time_Interval;

    const unsigned char prioirty = static_cast<unsigned char>(output.priority & 0xFF);
    const int32_t ulTotalPacketLen = output.nTotalLen + MVX_PACKET_OVERHEAD * output.nCPacketCount;
    m_cBpsStat.UpdateInput(output.time_stamp, output.nTotalLen, prioirty);

    const bool bLayered = prioirty >= 1 && prioirty < MVX_LOWEST_PRIORITY;
    MvxFilterType type = MVX_PACKET_PASS;
    if (prioirty > MVX_LOWEST_PRIORITY) {
        MVX_ASSERT_FAILED("prioirty <= 0x0F");
        MVX_ERROR_TRACE("[Send Adaptor] CMvxSendAdaptor::adaptFrame, GetPriority error, priority=" << prioirty);
        type = MVX_PACKET_NOUSE;
    } else if (prioirty == MVX_LOWEST_PRIORITY) {
        type = MVX_PACKET_NOUSE;
    } else if (bLayered && m_iLastDropPriority <= prioirty) {
        MVX_INFO_TRACE("[Send Adaptor] CMvxSendAdaptor::adaptFrame, drop due to reference relation. priority = "
                       << prioirty << " m_iLastDropPriority = " << m_iLastDropPriority);
        type = MVX_PACKET_DROP;
    } else if (bLayered && lNewOcc + ulTotalPacketLen >= m_LevelThresHold[prioirty]) {
        type = MVX_PACKET_DROP;
    } else if (prioirty == 0 && lNewOcc + ulTotalPacketLen >= m_LevelThresHold[0] && m_bEnableDropP0) {
        m_bLastIDRDropped = true;
        MVX_INFO_TRACE("[Send Adaptor] CMvxSendAdaptor::adaptFrame"
                       << ", lNewOcc = " << lNewOcc << ", ulPacketLen = " << ulTotalPacketLen
                       << ", m_LevelThresHold[0] = " << m_LevelThresHold[0]
                       << ", m_bEnableDropP0 = " << static_cast<int>(m_bEnableDropP0));
        type = MVX_PACKET_DROP;
    } else if (bLayered && m_bLastIDRDropped) {
        type = MVX_PACKET_DROP;
    } else if (prioirty == 0) {
        m_bLastIDRDropped = false;
    }

    if (type == MVX_PACKET_PASS) {
        if ((m_iLastDropPriority != MVX_LOWEST_PRIORITY && m_iLastDropPriority > prioirty) ||
            (m_iLastDropPriority == 0 && prioirty == 0)) {
            m_iLastDropPriority = MVX_LOWEST_PRIORITY;
            MVX_INFO_TRACE("[Send Adaptor] CMvxSendAdaptor::adaptFrame() error recovered update m_iLastDropPriority = "
                           << m_iLastDropPriority);
        }
        m_lPreOcc = lNewOcc + ulTotalPacketLen;
    } else {
        if (m_iLastDropPriority > prioirty) {
            m_iLastDropPriority = prioirty;
            if (output.pIDataDropNotifySink)
                output.pIDataDropNotifySink->OnDataDropped(output.eFrame_Idc, output.priority, output.time_stamp);
            MVX_INFO_TRACE("[Send Adaptor] CMvxSendAdaptor::adaptFrame() update m_iLastDropPriority = "
                           << m_iLastDropPriority);
        }
        m_lPreOcc = lNewOcc;
    }
    return type;
}

void CMvxSendAdaptor::AdjustVirtualBufferLen()
{
    float factor = 1.0f;
    if (m_dwRate <= 100000)
        factor = 2.0f;
    else if (m_dwRate <= 200000)
        factor = static_cast<float>(static_cast<int32_t>(m_dwRate) - 100000) / -100000.0f + 2.0f;
    m_nVirtual_buffer_len = static_cast<uint32_t>(static_cast<float>(m_iMaxDelayBase) * factor);
}

void CMvxSendAdaptor::SetBandwidth(int bandwidth)
{
    if (static_cast<uint32_t>(bandwidth) == m_dwRate)
        return;
    m_dwRate = static_cast<uint32_t>(bandwidth);
    MVX_INFO_TRACE("[NET CONTROL]CMvxSendAdaptor::SetBandwidth()"
                   << ", m_dwRate = " << m_dwRate << ", bandwidth = " << bandwidth << ", this= " << this);
    AdjustVirtualBufferLen();
    const int32_t buff_size = GetBufSize();
    if (m_LevelThresHold[0] != 0) {
        const double dLevel0 = m_LevelThresHold[0];
        for (int i = MVX_PRIORITY_LEVELS - 1; i >= 0; --i)
            m_LevelThresHold[i] = static_cast<int32_t>(static_cast<double>(buff_size) * m_LevelThresHold[i] / dLevel0);
    } else {
        ResetLevelThreshold(0xFFFFFFFF);
    }
    m_lPreOcc = std::min(m_lPreOcc, m_LevelThresHold[0]);
}

void CMvxSendAdaptor::SetMaxDelay(unsigned long iMaxDelayms)
{
    m_iMaxDelayBase = static_cast<uint32_t>(iMaxDelayms);
    AdjustVirtualBufferLen();
}

void CMvxSendAdaptor::EnableDropP0(bool bEnable)
{
    if (m_bEnableDropP0 == bEnable)
        return;
    m_bEnableDropP0 = bEnable;
    MVX_INFO_TRACE("[NET CONTROL] CMvxSendAdaptor::EnableDropP0 = " << static_cast<int>(bEnable)
                                                                    << ", this=" << this);
}

void CMvxSendAdaptor::SetCongestStatus(DWORD nStatus)
{
    if (m_nConnectionType != MVX_CONN_TCP)
        return;
    if (nStatus == 2)
        m_lPreOcc = std::min(m_lPreOcc, m_LevelThresHold[0] / 2);
    else if (nStatus == 4)
        m_lPreOcc = std::min(m_lPreOcc, static_cast<int32_t>(static_cast<int64_t>(m_LevelThresHold[0]) * 3 / 4));
    MVX_INFO_TRACE("[NET CONTROL] CMvxSendAdaptor::SetCongestStatus  Congest Status is "
                   << nStatus << "m_lPreOcc is " << m_lPreOcc << ", this=" << this);
}

void CMvxSendAdaptor::ResetLevelThreshold(unsigned long dwBandwidth)
{
    if (static_cast<uint32_t>(dwBandwidth) != 0xFFFFFFFF)
        m_dwRate = static_cast<uint32_t>(dwBandwidth);
    const int32_t nLevel = GetBufSize();
    if (nLevel == 0) {
        std::memset(m_LevelThresHold, 0, sizeof(m_LevelThresHold));
        return;
    }
    m_LevelThresHold[0] = nLevel;
    for (int i = 1; i < MVX_PRIORITY_LEVELS; ++i)
        m_LevelThresHold[i] = static_cast<int32_t>(static_cast<int64_t>((15 - i) * static_cast<double>(nLevel) / 22.5));
    m_bLastIDRDropped = false;
}

long CMvxSendAdaptor::OnUpdateSendBpsStat(int* nBpsStat, int* aiHavePriority)
{
    const int64_t nBufSize = GetBufSize();
    int aiLinearLine[MVX_PRIORITY_LEVELS] = {};
    LinearConversion(nBpsStat, aiHavePriority, aiLinearLine);
    for (int i = 0; i < MVX_PRIORITY_LEVELS; ++i)
        m_LevelThresHold[i] = static_cast<int32_t>((100 - aiLinearLine[i]) * nBufSize / 100);
    return 0;
}

void CMvxSendAdaptor::LinearConversion(int* aiBitsRatio, int* aiHavePriority, int* aiLinearLine)
{
    const int kLast = MVX_PRIORITY_LEVELS - 1;
    if (!aiHavePriority[0])
        return;
    int iSecondNonZero = 0;
    for (int i = 1; i <= kLast; ++i) {
        if (aiHavePriority[i]) {
            iSecondNonZero = i;
            break;
        }
    }
    if (iSecondNonZero == 0) {
        for (int j = 0; j <= kLast; ++j)
            aiLinearLine[j] = 100 * j / 15;
        return;
    }
    for (int j = 0; j <= iSecondNonZero; ++j)
        aiLinearLine[j] = aiBitsRatio[0] * j / iSecondNonZero;

    int iPrevIndex = 0;
    int iCurrentIndex = iSecondNonZero;
    // Fills (iCurrentIndex, last] on the line through the previous two
    // present priorities, reaching the current one's share at span.
    auto interpolate = [&](int last, int span) {
        for (int j = iCurrentIndex + 1; j <= last; ++j) {
            const float fRatio = static_cast<float>(j - iCurrentIndex) / static_cast<float>(span - iCurrentIndex);
            aiLinearLine[j] = static_cast<int>(
                aiBitsRatio[iPrevIndex] + (aiBitsRatio[iCurrentIndex] - aiBitsRatio[iPrevIndex]) * fRatio);
        }
    };
    for (int i = iSecondNonZero + 1; i <= kLast; ++i) {
        if (!aiHavePriority[i])
            continue;
        interpolate(i, i);
        iPrevIndex = iCurrentIndex;
        iCurrentIndex = i;
    }
    if (iCurrentIndex < kLast)
        interpolate(kLast, MVX_PRIORITY_LEVELS);
}
