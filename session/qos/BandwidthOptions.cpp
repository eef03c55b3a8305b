// The bandwidth evaluator's options: bandwidth limits and steps, stream
// rates, the transport's mode, the evaluator id that opens the adjust
// report, and the network type with its per-level WiFi bandwidths.
#include "session/qos/BandwidthEvaluator.h"
#include "session/qos/QoSAdjustReport.h"
#include "session/qos/QoSTrace.h"

namespace {

// The cast is unchecked, so each case must name the very type its caller stored: DWORD for rates
// and flags, float for the step and congestion factors, BYTE for the WiFi level, CCmString for the
// id. A null pointer has to be turned away before the call.
template <class T>
T ValueOf(void* optVal)
{
    return *static_cast<T*>(optVal);
}

// The codes of SetOption that read the value they are given.
bool ReadsItsValue(DWORD optCmd)
{
    // Keep this list in step with the second switch of SetOption. A code that is read there but
    // missing here would get past the null check and dereference a null optVal.
    switch (optCmd) {
    case QoS_BW_OPT:
    case QoS_MINBW_OPT:
    case QoS_DROP_FLAG_OPT:
    case QoS_DEC_STEP:
    case QoS_CONGEST_SECTION:
    case QoS_CONGEST_AD_G:
    case QoS_INPUT_RATE_OPT:
    case QoS_OUTPUT_RATE_OPT:
    case QoS_UDP_MODE_OPT:
    case QoS_EVA_ID:
    case QoS_NET_TYPE_OPT:
    case QoS_WIFI_LEVEL_OPT:
    case QoS_ENOUGH_BW_OPT:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Works in two passes under one lock. The first switch serves the codes that do not read optVal,
// so null is acceptable to them; the null check follows, and the second switch reads the value. A
// new code belongs in the first switch only if it can do without its value.
CmResult CBandwidthEvaluator::SetOption(DWORD optCmd, void* optVal)
{
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    switch (optCmd) {
    case QoS_TRANSPORT:
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::SetOption QoS_TRANSPORT to clear the m_UdpAdjustSnapshot after "
                           "replace the transport");
        // With an empty snapshot there is nothing to undo, and the damper keeps its state.
        // Otherwise the rollback runs while the snapshot still holds its entries, and the clear
        // comes last, so that a second QoS_TRANSPORT finds nothing to roll back.
        if (!m_UdpAdjustSnapshot.empty()) {
            RollBackUdpDecrease();
            if (m_pOscDamper)
                m_pOscDamper->Reset();
            m_UdpAdjustSnapshot.clear();
        }
        return CM_OK;
    case QoS_PROBER_OPT:
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::SetOption, StartNetworkProbe, this feature has been disabled");
        return CM_ERROR_FAILURE;
    case QoS_START_PROBE_OPT:
        if (!m_pSink.Get())
            return CM_ERROR_INVALID_ARG;
        // The value is handed on unread, null included, and the sink's result becomes the result
        // of this call.
        return m_pSink->SetOption(optCmd, optVal);
    case QoS_REFRESH_PROBE_OPT:
        // This call takes m_Mutex again while the guard above still holds it, so the mutex type
        // has to tolerate a second lock on the same thread.
        UpdateNetworkProbeInstance();
        return CM_OK;
    default:
        break;
    }

    // An unknown code, null or not, ends in the error trace below.
    if (!optVal && ReadsItsValue(optCmd)) {
        QOS_ASSERT_TEXT("optVal");
        return CM_ERROR_FAILURE;
    }
    switch (optCmd) {
    case QoS_BW_OPT: {
        const DWORD dwValue = ValueOf<DWORD>(optVal);
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::SetOption QoS_BW_OPT option = "
                           << optCmd << ", Val = " << dwValue << ", m_dwBandwidth = " << m_dwBandwidth);
        // A request is taken only while the bandwidth is not marked as down, and only if it does
        // not lower it. With m_dwBandwidth at 100000, a request for 80000 is skipped, while 120000
        // is stored and resets the damper; 100000 itself also counts as accepted.
        if (m_bDownFlag) {
            CM_WARNING_TRACE_THIS("CBandwidthEvaluator::SetOption the bandwidth already adjust and down, skip the "
                                  "adjust requirement from application");
        } else if (dwValue < m_dwBandwidth) {
            CM_WARNING_TRACE_THIS("CBandwidthEvaluator::SetOption the bandwidth has not be down, cannot limit it to "
                                  "a smaller value");
        } else {
            m_dwBandwidth = dwValue;
            if (m_pOscDamper)
                m_pOscDamper->Reset();
        }
        // The skipped requests end here too, so CM_OK does not prove that the value was taken. A
        // caller that needs to know can read QoS_BW_OPT back.
        return CM_OK;
    }
    case QoS_MINBW_OPT:
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::SetOption QoS_MINBW_OPT option = "
                           << optCmd << ", Val = " << ValueOf<DWORD>(optVal)
                           << " m_dwMinBandwidth = " << m_dwMinBandwidth);
        // Stored after the trace, which therefore shows the new value beside the old one. The
        // current bandwidth is not raised or cut to match here.
        m_dwMinBandwidth = ValueOf<DWORD>(optVal);
        return CM_OK;
    case QoS_DROP_FLAG_OPT:
        // StartNetworkProbe reads this flag: while it is set, a bandwidth far above the input rate
        // no longer prevents a probe.
        m_bDropFlag = ValueOf<DWORD>(optVal);
        return CM_OK;
    case QoS_DEC_STEP:
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::SetOption QoS_DEC_STEP option = "
                           << optCmd << ", Val = " << ValueOf<float>(optVal) << " m_fDecreaseStep = " << m_fDecreaseStep);
        m_fDecreaseStep = ValueOf<float>(optVal);
        return CM_OK;
    case QoS_CONGEST_SECTION:
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::SetOption QoS_CONGEST_SECTION option = "
                           << optCmd << ", Val = " << ValueOf<float>(optVal)
                           << " congestSection = " << m_congestionControl.GetCongestSection());
        // Stored without a range check. GetAdjustmentRatio divides by it and answers 0 for as long
        // as it is not above 0.
        m_congestionControl.SetCongestSection(ValueOf<float>(optVal));
        return CM_OK;
    case QoS_CONGEST_AD_G:
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::SetOption QoS_CONGEST_AD_G option = "
                           << optCmd << ", Val = " << ValueOf<float>(optVal)
                           << " congestLevelA_g = " << m_congestionControl.GetCongestLevelA_g());
        // AdjustCongestLevel uses this factor in both directions: it is the share of the gap that
        // is closed when the level rises, but the share that is kept when the level falls.
        m_congestionControl.SetCongestLevelA_g(ValueOf<float>(optVal));
        return CM_OK;
    case QoS_INPUT_RATE_OPT:
        m_dwInputStreamRate = ValueOf<DWORD>(optVal);
        return CM_OK;
    case QoS_OUTPUT_RATE_OPT:
        m_dwOutputStreamRate = ValueOf<DWORD>(optVal);
        return CM_OK;
    case QoS_UDP_MODE_OPT:
        // The mode is set before the trace, so the trace prints the stored mode and not the
        // requested value.
        SetMode(ValueOf<DWORD>(optVal));
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::SetOption Connection is udp protocol = " << m_bUDPMode);
        return CM_OK;
    case QoS_EVA_ID:
        // The id must be stored before OpenReport runs, because the report's file name is built
        // from m_szEvaID.
        m_szEvaID = ValueOf<CCmString>(optVal);
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::SetOption QoS_EVA_ID option = " << optCmd << ", Val = " << m_szEvaID);
        return OpenReport();
    case QoS_NET_TYPE_OPT:
        // Has to arrive before QoS_WIFI_LEVEL_OPT: SetWiFiLevel ignores a level while the type is
        // anything but WIFI_NET.
        m_NetType = static_cast<CQoSControlManangerDefs::QOS_NET_TYPE>(ValueOf<DWORD>(optVal));
        return CM_OK;
    case QoS_WIFI_LEVEL_OPT:
        return SetWiFiLevel(ValueOf<BYTE>(optVal));
    case QoS_ENOUGH_BW_OPT:
        // CFlowControl::ReallocBW sends this after each completed sharing round; it is false when
        // a running filter got less than it asked for.
        m_bEnoughBW = ValueOf<DWORD>(optVal);
        return CM_OK;
    default:
        CM_ERROR_TRACE_THIS("CBandwidthEvaluator::SetOption option = " << optCmd);
        return CM_ERROR_FAILURE;
    }
}

// Unlike SetOption, a null optVal is refused for every code, known or not. The caller's storage
// must fit the type written: float for the step and congestion factors, int for the others' send
// rate, DWORD for the rest.
CmResult CBandwidthEvaluator::GetOption(DWORD optCmd, void* optVal)
{
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    if (!optVal) {
        QOS_ASSERT_TEXT("optVal");
        return CM_ERROR_FAILURE;
    }
    switch (optCmd) {
    case QoS_BW_OPT:
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::GetOption QoS_BW_OPT option = " << optCmd << ", m_dwBandwidth = "
                                                                                 << m_dwBandwidth);
        *static_cast<DWORD*>(optVal) = m_dwBandwidth;
        return CM_OK;
    case QoS_MINBW_OPT:
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::GetOption QoS_MINBW_OPT option = "
                           << optCmd << ", m_dwMinBandwidth = " << m_dwMinBandwidth);
        *static_cast<DWORD*>(optVal) = m_dwMinBandwidth;
        return CM_OK;
    case QoS_DROP_FLAG_OPT:
        *static_cast<DWORD*>(optVal) = m_bDropFlag;
        return CM_OK;
    case QoS_DEC_STEP:
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::GetOption QoS_DEC_STEP option = " << optCmd << ", m_fDecreaseStep = "
                                                                                   << m_fDecreaseStep);
        *static_cast<float*>(optVal) = m_fDecreaseStep;
        return CM_OK;
    case QoS_CONGEST_SECTION:
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::GetOption QoS_CONGEST_SECTION option = "
                           << optCmd << ", congestSection = " << m_congestionControl.GetCongestSection());
        *static_cast<float*>(optVal) = m_congestionControl.GetCongestSection();
        return CM_OK;
    case QoS_CONGEST_AD_G:
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::GetOption QoS_CONGEST_AD_G option = "
                           << optCmd << ", congestLevelA_g = " << m_congestionControl.GetCongestLevelA_g());
        *static_cast<float*>(optVal) = m_congestionControl.GetCongestLevelA_g();
        return CM_OK;
    case QoS_INPUT_RATE_OPT:
        *static_cast<DWORD*>(optVal) = m_dwInputStreamRate;
        return CM_OK;
    case QoS_OUTPUT_RATE_OPT:
        *static_cast<DWORD*>(optVal) = m_dwOutputStreamRate;
        return CM_OK;
    case QoS_UDP_MODE_OPT:
        *static_cast<DWORD*>(optVal) = m_bUDPMode;
        return CM_OK;
    case QoS_OTHERS_SEND_RATE_OPT: {
        int nRate = 0;
        int nPackets = 0;
        // The result is not checked: when no probe is running the call leaves both variables
        // alone, so the caller reads 0 together with CM_OK.
        GetTotalDataSendRateDuringProbe(nRate, nPackets);
        *static_cast<int*>(optVal) = nRate;
        return CM_OK;
    }
    default:
        CM_ERROR_TRACE_THIS("CBandwidthEvaluator::GetOption option = " << optCmd);
        return CM_ERROR_FAILURE;
    }
}

// Runs each time an evaluator id is set. With the export switched off it still returns CM_OK, so
// setting the id succeeds without a report.
CmResult CBandwidthEvaluator::OpenReport()
{
    if (!CQoSControlManangerDefs::IsExportReport())
        return CM_OK;
    const CCmString strName = QoSAdjustReportFileName(this, m_szEvaID);
    CM_INFO_TRACE_THIS("CBandwidthEvaluator::CBandwidthEvaluator report file [" << strName << "]");
    // A second id keeps the report and its file; only a header line is added.
    if (!m_Report.Get())
        m_Report = new CQoSAdjustReport(strName.c_str());
    if (!m_Report.Get()) {
        QOS_ASSERT_TEXT("m_Report");
        return CM_ERROR_FAILURE;
    }
    *m_Report << "EL(ms)\t" << "BW(Bps)\t" << "CL(Bps)\t" << "RR(Bps)\t" << "IR(Bps)\t" << "OR(Bps)\t" << "JT(ms)\t"
              << "LR(%)\t" << "RTT(ms)\t";
    m_Report->flush(true);
    return CM_OK;
}

// Moves the evaluator to another WiFi level. Either the bandwidth recorded for that level is
// restored, or, if it is worse for the direction of the move, the current bandwidth overwrites the
// records on the way.
CmResult CBandwidthEvaluator::SetWiFiLevel(BYTE byLevel)
{
    if (m_NetType != CQoSControlManangerDefs::WIFI_NET) {
        QOS_ASSERT_TEXT("CQoSControlMananger::WIFI_NET == m_NetType");
        return CM_OK;
    }
    CM_INFO_TRACE_THIS("CBandwidthEvaluator::SetOption WiFi energy, level = " << byLevel);
    // The highest valid index of m_WiFiSnapshot. A level equal to WIFI_LEVELS is cut to
    // WIFI_LEVELS - 1, which keeps the lookups below inside the table.
    const BYTE byMaxLevel = CQoSControlManangerDefs::WIFI_LEVELS - 1;
    if (byLevel > byMaxLevel) {
        CM_WARNING_TRACE_THIS("CBandwidthEvaluator::SetOption WiFi energy overflow, use max " << byMaxLevel);
        byLevel = byMaxLevel;
    }
    // Without this return an unchanged level would count as a weaker one, since bStronger is then
    // false, and would reach SkipAdjustOnce.
    if (byLevel == m_nLevel) {
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::SetOption WiFi energy equal as before, do nothing, level = "
                           << byLevel);
        return CM_OK;
    }

    const bool bStronger = byLevel > m_nLevel;
    // The range runs upwards whichever way the level moves: from 1 to 3 and from 3 to 1 both give
    // byFrom 1 and byTo 3, with both ends included.
    const BYTE byFrom = bStronger ? m_nLevel : byLevel;
    const BYTE byTo = bStronger ? byLevel : m_nLevel;
    const DWORD dwLevelBW = m_WiFiSnapshot[byLevel].first.first;
    // The level's recorded bandwidth is the worse one for its direction: the
    // current bandwidth is then recorded for every level passed.
    if (bStronger ? dwLevelBW < m_dwBandwidth : dwLevelBW > m_dwBandwidth) {
        // Going from level 1 to 3 at 90000 with 60000 recorded for level 3, the records of levels
        // 1, 2 and 3 become 90000 with the present congest level. The bandwidth stays as it is and
        // the sink hears nothing.
        for (BYTE i = byFrom; i <= byTo; ++i)
            m_WiFiSnapshot[i].first = std::make_pair(m_dwBandwidth, m_congestionControl.GetCongestLevel());
    } else {
        // Going up at 90000 with 120000 recorded, the bandwidth jumps to 120000; going down with
        // 40000 recorded, it falls to 40000. An equal record also ends here. The assignment comes
        // first because the damper and the sink are given the new value.
        m_dwBandwidth = dwLevelBW;
        m_congestionControl.RestoreCongestLevel(m_WiFiSnapshot[byLevel].first.second, m_dwBandwidth);
        if (m_pOscDamper) {
            if (bStronger)
                m_pOscDamper->Increase(m_dwBandwidth);
            else
                m_pOscDamper->Decrease(m_dwBandwidth);
        }
        if (!m_pSink.Get()) {
            QOS_ASSERT_TEXT("m_pSink");
            return CM_ERROR_INVALID_ARG;
        }
        SinkNetworkAdjustment(ADJUST_RESTORE, m_dwBandwidth, 0, m_WiFiSnapshot[byLevel].second.second, 0,
                              m_dwBandwidth);
    }
    if (!bStronger)
        SkipAdjustOnce();
    // Updated last, since the direction and the range above are worked out from the old level.
    m_nLevel = byLevel;
    return CM_OK;
}
