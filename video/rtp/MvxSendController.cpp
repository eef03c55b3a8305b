// The sending controller's options, admission, buffering, padding and pacing
// pass, shared by both pacing drivers.
#include "video/rtp/MvxSendController.h"

#include <algorithm>
#include <cstring>

#include "video/platform/MvxTrace.h"
#include "video/rtp/MvxRtpPacket.h"
#include "video/rtp/RtpExtend.h"

// Decides which encoded frames may go out and spreads the admitted packets over time. QueueData
// gets a verdict from the send adaptor and copies a passed frame, packet by packet, into
// m_DataBuff, with a marked second copy in m_PaddingDataBuff while padding is on. A driver calls
// DeliveryData periodically; it turns the current rate and the elapsed time into a byte budget and
// drains the buffers against it. SmoothDelivery wraps one packet for the data sink. m_Mutex guards
// the buffers and the bit counter, since queueing and pacing may run on different threads.
CMmMvxSendControllerBase::CMmMvxSendControllerBase()
    : m_pSink(nullptr),
      m_pDataSink(nullptr),
      m_dwBandWidth(0),
      m_bStarted(FALSE),
      m_bIsBandwidthEnough(false),
      m_dwMillsNextSend(0),
      m_dwLastTicker(0),
      m_dwBaseRate(0),
      m_bPadding(FALSE),
      m_dwPaddingTargetBandWidth(0),
      m_dwSmoothedSendingRate(0),
      m_dwLastSmoothTimeStamp(0),
      m_dwAccSendedRate(0),
      m_dwLastDeliver(0),
      m_ulLastPacketDropTime(0),
      m_DataBuff(EMM_MEMSIZE, EMM_BLOCKNUM, this),
      m_PaddingDataBuff(EMM_MEMSIZE, EMM_BLOCKNUM, this),
      m_pfnClock(mvx_tick_clock_ms)
{
}

CMmMvxSendControllerBase::~CMmMvxSendControllerBase()
{
    if (m_bStarted)
        CMmMvxSendControllerBase::UnInitalize();
}

DWORD CMmMvxSendControllerBase::Initalize(DWORD dwInitBw, DWORD /*dwTimeResolution*/)
{
    // This class only reads m_bStarted here; the drivers set it once their thread or timer is in
    // place. A call while started leaves rate and buffers as they are.
    if (m_bStarted) {
        MVX_INFO_TRACE("StartSending, has started");
        return 0;
    }
    m_dwBandWidth = dwInitBw;
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    m_DataBuff.BuildBuff();
    m_PaddingDataBuff.BuildBuff();
    return 0;
}

void CMmMvxSendControllerBase::UnInitalize()
{
    // Cleared before the buffers are emptied, so that QueueData turns new frames away first.
    m_bStarted = FALSE;
    m_pSink = nullptr;
    m_pDataSink = nullptr;
    m_dwMillsNextSend = 0;
    // Zero means that nothing has been sent yet; the first pass after a restart then gets the
    // fixed 10 ms allowance in DeliveryData.
    m_dwLastTicker = 0;
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
        m_DataBuff.ClearBuff();
        m_PaddingDataBuff.ClearBuff();
    }
    MVX_INFO_TRACE("CMmMvxSendControllerBase::UnInitalize, m_PaddingDataBuff.ClearBuff()");
}

void CMmMvxSendControllerBase::SetSink(IMvxSendingControlSink* pSink)
{
    MVX_INFO_TRACE("CMmMvxSendControllerBase::SetSink: " << static_cast<const void*>(pSink));
    m_pSink = pSink;
}

void CMmMvxSendControllerBase::SetDataSink(IMvxDataSink* pSink)
{
    MVX_INFO_TRACE("CMmMvxSendControllerBase::SetDataSink: " << static_cast<const void*>(pSink));
    m_pDataSink = pSink;
}

DWORD CMmMvxSendControllerBase::SetOption(DWORD _option, void* _val)
{
    // The caller must point _val at the type its option reads: a bool for ENABLE_DROP_P0, a DWORD
    // for the others. RESET_DROP_POINT does not read it but still needs a non-null pointer.
    MVX_ASSERTE_RETURN(_val, 0xFFFFFFFF);
    switch (_option) {
    case MVX_MM_OPT_SENDING_BW: {
        const DWORD dwRate = *static_cast<DWORD*>(_val);
        m_dwBaseRate = dwRate;
        RateUpdate(dwRate);
        m_cSendAdaptor.SetBandwidth(static_cast<int>(dwRate));
        MVX_INFO_TRACE("process send_control_set, m_dwBaseRate=" << dwRate);
        return 0;
    }
    case MVX_MM_OPT_SENDING_ENABLE_DROP_P0:
        m_cSendAdaptor.EnableDropP0(*static_cast<bool*>(_val));
        return 0;
    case MVX_MM_OPT_SENDING_RESET_DROP_POINT:
        m_cSendAdaptor.ResetLevelThreshold(0xFFFFFFFF);
        return 0;
    case MVX_MM_OPT_SENDING_CONNECTION_TYPE:
        m_cSendAdaptor.SetConnectionType(static_cast<MvxTransportMode>(*static_cast<DWORD*>(_val)));
        return 0;
    case MVX_MM_OPT_SENDING_CONGEST_STATUS:
        m_cSendAdaptor.SetCongestStatus(*static_cast<DWORD*>(_val));
        return 0;
    case MVX_MM_OPT_SENDING_MAX_DELAY:
        m_cSendAdaptor.SetMaxDelay(*static_cast<DWORD*>(_val));
        return 0;
    default:
        MVX_ERROR_TRACE("SetOpt, Error, Opt: " << _option);
        return 0xFFFFFFFF;
    }
}

void CMmMvxSendControllerBase::RateUpdate(DWORD dwRate)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    if (dwRate == m_dwBandWidth)
        return;
    m_dwBandWidth = dwRate;
    // The buffer limit is 0.4 s of data counted in packets of 800 bytes: 1000000 bit/s gives 62.5,
    // cut to 62. Rates below 160000 bit/s fall under 10 packets and get the floor of 10.
    const int32_t nPackets = static_cast<int32_t>(static_cast<double>(dwRate) * 0.4 / 8 / 800);
    m_DataBuff.UpdateMaxBuffSize(static_cast<DWORD>(std::max(nPackets, 10)));
}

void CMmMvxSendControllerBase::QueueData(const CMvxEncoderOutput& output, MvxFilterType& type)
{
    MVX_ASSERTE_RETURN_VOID(output.pCPacket);
    MVX_ASSERTE_RETURN_VOID(m_bStarted);

    type = m_cSendAdaptor.adaptFrame(output);
    // The sink is loaded once, so UnInitalize cannot null it between the test and the call. It
    // hears of every verdict, passes included.
    if (IMvxSendingControlSink* pSink = m_pSink)
        pSink->OnPacketFiltered(output, type);
    if (type != MVX_PACKET_PASS) {
        MVX_INFO_TRACE("[Send Control] CMmMvxSendControllerBase::QueueData"
                       << ", time_stamp = " << output.time_stamp << ", iPacketNum = " << output.nCPacketCount
                       << ", type = " << static_cast<int>(type) << ", nPriority = " << output.priority
                       << ", lPacketLen= " << output.nTotalLen + MVX_PACKET_OVERHEAD * output.nCPacketCount);
        // Any verdict other than a pass keeps the frame out, but only this one restarts the drop
        // time that AddDataToDataBuffer measures from.
        if (type == MVX_PACKET_DROP) {
            m_ulLastPacketDropTime = output.time_stamp;
            m_bIsBandwidthEnough = false;
        }
        return;
    }
    AddDataToDataBuffer(output);
}

// The length is not checked here: the caller must already have held it to the block size, as
// AddDataToDataBuffer does with EMM_MEMSIZE.
BYTE* CMmMvxSendControllerBase::CopyPacket(CMmMvxDataBuff& buff, const BYTE* data, DWORD len, int32_t& rv)
{
    BYTE* p = buff.AllocMemBlock();
    if (!p) {
        rv = MVX_E_OUTOFMEMORY;
        return nullptr;
    }
    std::memcpy(p, data, len);
    rv = MVX_S_OK;
    return p;
}

int32_t CMmMvxSendControllerBase::AddDataToDataBuffer(const CMvxEncoderOutput& output)
{
    // Held for the whole frame, so a pacing pass cannot start sending it while later packets are
    // still being copied.
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    const DWORD ts = output.time_stamp;
    const int nPriority = output.priority;
    bool bDrop = false;
    bool bDropCurrentPackets = false;

    if (m_DataBuff.BuffOverFlow()) {
        int iPriority = 0;
        m_DataBuff.GetDropPriority(iPriority);
        // A higher number is less important, and a tie favours the new frame. With 3 reported by
        // the buffer and a new frame of priority 1, buffered packets go; with 0 reported and a new
        // frame of 2, the new frame goes.
        if (iPriority >= nPriority) {
            m_DataBuff.DropSomePackets();
        } else {
            bDropCurrentPackets = true;
            MVX_INFO_TRACE("[Send Control] CMmMvxSendControllerBase::AddDataToDataBuffer, drop current coded packets, "
                           "bDropCurrentPackets = "
                           << 1 << ", nPriority = " << nPriority << ", iPriority = " << iPriority);
        }
        m_ulLastPacketDropTime = ts;
        m_bIsBandwidthEnough = false;
        bDrop = true;
    }
    // Bandwidth counts as enough again only when more than 1000 units of frame time have passed
    // since the last drop. The unsigned difference survives a wrap: from 0xFFFFFF00 to 0x400 is
    // 1280.
    if (!bDrop && ts - m_ulLastPacketDropTime > 1000)
        m_bIsBandwidthEnough = true;
    if (bDropCurrentPackets)
        return 0;

    // Padding repeats only the newest queued frame, so older copies go first.
    m_PaddingDataBuff.DropAllPackets();
    // Read once, so the whole frame is treated alike even if SetPaddingStat changes the flag
    // meanwhile.
    const bool bPadding = m_bPadding != FALSE;
    for (int i = 0; i < output.nCPacketCount; ++i) {
        BYTE* _p = m_DataBuff.AllocMemBlock();
        if (!_p) {
            MVX_ASSERT_FAILED("(_p)");
            return MVX_E_OUTOFMEMORY;
        }
        const CMvxRtpPacket& packet = output.pCPacket[i];
        const int nLen = packet.get_packet_size();
        const BYTE* data = packet.get_buffer();
        if (nLen < 0 || nLen > EMM_MEMSIZE || (nLen > 0 && !data)) {
            // The block is in no list yet, so it has to be returned to the pool by hand.
            m_DataBuff.m_MemPool.Free(_p, m_DataBuff.m_dwMemSize);
            MVX_ASSERT_FAILED("(dwLen<=EMM_MEMSIZE)");
            return MVX_E_FAIL;
        }
        const DWORD dwLen = static_cast<DWORD>(nLen);
        std::memcpy(_p, data, dwLen);
        int32_t rv = MVX_S_OK;
        // Counts bits as they are queued, not as they leave; 1200 bytes add 9600. DeliveryData
        // derives its measured rate from this sum.
        m_dwAccSendedRate += dwLen * 8;
        CMmMvxDataBuff::DataItem item;
        item.m_wDataLen = static_cast<uint16_t>(dwLen);
        item.m_wPriorty = static_cast<uint16_t>(nPriority);
        item.m_dwTimeStamp = ts;
        item.m_pData = _p;
        m_DataBuff.AppendItem(item);

        if (!bPadding)
            continue;
        // A separate block is needed because the header of the copy is altered below while the
        // queued packet must stay as it is.
        BYTE* _pPaddingItem = CopyPacket(m_PaddingDataBuff, data, dwLen, rv);
        if (!_pPaddingItem) {
            MVX_ASSERT_FAILED("(_pPaddingItem)");
            return rv;
        }
        // The far end may discard a padding copy: mark it so, and lowest in
        // every layer's priority.
        unsigned char* element = nullptr;
        int size = 0;
        // The element lies inside the copy and is edited in place. The size test keeps the write
        // within it, and a packet without the extension is left unmarked.
        if (CMvxRtpPacket::get_onebyte_extension_element(_pPaddingItem, nLen, CRtpOneByteHeaderExtend_Priority_Ext::ID,
                                                         element, size) &&
            size >= CRtpOneByteHeaderExtend_Priority_Ext::SIZE)
            CRtpOneByteHeaderExtend_Priority_Ext::SetDiscardableFlag(element, true);
        if (CMvxRtpPacket::get_onebyte_extension_element(_pPaddingItem, nLen, CRtpOneByteHeaderExtend_Priority::ID,
                                                         element, size) &&
            size >= CRtpOneByteHeaderExtend_Priority::SIZE)
            CRtpOneByteHeaderExtend_Priority::SetPriority(element, static_cast<unsigned short>(0xFFFF));
        item.m_pData = _pPaddingItem;
        m_PaddingDataBuff.AppendItem(item);
    }
    return 0;
}

int32_t CMmMvxSendControllerBase::SetPaddingStat(MvxPaddingStat* pPaddingStat)
{
    MVX_ASSERTE_RETURN(pPaddingStat, MVX_E_POINTER);
    if (pPaddingStat->bPaddingFlag) {
        m_dwPaddingTargetBandWidth = pPaddingStat->dwTargetBandwidth;
        m_bPadding = TRUE;
        // Admission follows the larger rate: a target of 500000 over a bandwidth of 300000 admits
        // at 500000.
        m_cSendAdaptor.SetBandwidth(static_cast<int>(std::max<DWORD>(m_dwPaddingTargetBandWidth, m_dwBandWidth)));
    } else {
        m_bPadding = FALSE;
        m_dwPaddingTargetBandWidth = 0;
        {
            CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
            m_PaddingDataBuff.DropAllPackets();
        }
        m_cSendAdaptor.SetBandwidth(static_cast<int>(static_cast<DWORD>(m_dwBandWidth)));
    }
    MVX_WARNING_TRACE("CMmMvxSendControllerBase::SetPaddingStat()"
                      << ", m_bPadding = " << static_cast<int>(m_bPadding) << ", m_dwBandWidth = "
                      << static_cast<DWORD>(m_dwBandWidth) << ", dwTargetBandwidth = "
                      << pPaddingStat->dwTargetBandwidth);
    return 0;
}

void CMmMvxSendControllerBase::SmoothDelivery(DWORD time_stamp, BYTE* data, DWORD len)
{
    MVX_ASSERTE_RETURN_VOID(m_pSink);
    IMvxDataSink* pDataSink = m_pDataSink;
    if (!pDataSink)
        return;
    CMvxEncoderOutput output;
    // Clears the fields that are not filled in below, so the sink sees zeros there.
    std::memset(&output, 0, sizeof(output));
    output.time_stamp = time_stamp;
    output.pDataStream = data;
    output.nLen[0] = static_cast<int32_t>(len);
    output.nal_count = 1;
    output.nTotalLen = static_cast<int32_t>(len);
    pDataSink->OnOutputData(output);
}

void CMmMvxSendControllerBase::DeliveryData()
{
    if (!m_pSink)
        return;
    const DWORD dwNow = m_pfnClock();

    if (m_bPadding) {
        m_dwLastSmoothTimeStamp = dwNow;
        m_dwSmoothedSendingRate = std::max<DWORD>(m_dwBandWidth, m_dwPaddingTargetBandWidth);
    } else if (m_dwLastSmoothTimeStamp == 0) {
        // Nothing has been measured yet, so sending starts at the full bandwidth.
        m_dwLastSmoothTimeStamp = dwNow;
        m_dwSmoothedSendingRate = static_cast<DWORD>(m_dwBandWidth);
    } else if (dwNow - m_dwLastSmoothTimeStamp > 1000) {
        DWORD dwAcc = 0;
        {
            // Reading and zeroing under one lock keeps bits queued in between from being lost.
            CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
            dwAcc = m_dwAccSendedRate;
            m_dwAccSendedRate = 0;
        }
        // Bits per second with 10 percent headroom, then held between 80 and 95 percent of the
        // bandwidth. At 1000000, 900000 bits in 1100 ms give about 900000, which stands; 300000
        // bits give about 300000, raised to 800000.
        const float fMeasured =
            static_cast<float>(dwAcc) * 1.1f * 1000.0f / static_cast<float>(dwNow - m_dwLastSmoothTimeStamp);
        const DWORD dwMeasured = static_cast<DWORD>(static_cast<int64_t>(fMeasured));
        const DWORD dwBandWidth = m_dwBandWidth;
        const DWORD hi = static_cast<DWORD>(dwBandWidth * 0.95);
        const DWORD lo = static_cast<DWORD>(dwBandWidth * 0.8);
        m_dwSmoothedSendingRate = dwMeasured > hi ? hi : std::max(dwMeasured, lo);
        m_dwLastSmoothTimeStamp = dwNow;
    }

    const DWORD dwLastTicker = m_dwLastTicker;
    const DWORD dwMillsNextSend = m_dwMillsNextSend;
    DWORD dwExtTick = 0;
    // Credit runs from the end of the wait, but no further back than the previous pass and at most
    // 40 ms. Last send 1000, wait 12, previous pass 1010, now 1020: the smallest of 8, 10 and 40
    // is 8.
    if (dwLastTicker + dwMillsNextSend <= dwNow && dwLastTicker != 0 && m_dwLastDeliver != 0)
        dwExtTick = std::min({dwNow - dwLastTicker - dwMillsNextSend, dwNow - m_dwLastDeliver, DWORD(40)});
    else if (dwLastTicker == 0)
        dwExtTick = 10;
    if (dwExtTick == 0) {
        // Recorded even when nothing is due, because the next pass limits its credit by this time.
        m_dwLastDeliver = dwNow;
        return;
    }

    {
        CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
        const DWORD dwRate = m_dwSmoothedSendingRate;
        // Shifting by 13 divides by 8192, close to the 8000 that turns bits per second into bytes
        // per ms. At 1000000 over 10 ms this is 122 * 10 = 1220 bytes.
        const DWORD dwLenCanSend = (dwRate >> 13) * dwExtTick;
        const DWORD dwMinLenCanSend = (m_dwPaddingTargetBandWidth >> 13) * dwExtTick;
        DWORD dwExceededSent = 0;
        DWORD dwExceededPaddingSent = 0;
        const DWORD dwSendDataSize = m_DataBuff.DeliveryPackets(dwExceededSent, dwLenCanSend, dwNow);
        DWORD dwPaddingSendDataSize = 0;
        // Signed, because media may use more than the padding target allows: 1220 less 1500 is
        // -280 and no padding goes out, where an unsigned result would wrap to a huge budget.
        const int64_t nLenPaddingCanSend = static_cast<int64_t>(dwMinLenCanSend) - dwSendDataSize;
        if (m_bPadding && nLenPaddingCanSend > 0)
            dwPaddingSendDataSize = m_PaddingDataBuff.DeliveryPackets(
                dwExceededPaddingSent, static_cast<DWORD>(nLenPaddingCanSend), dwNow);
        // Moves only when something went out; an empty pass keeps the time of the last real send.
        if (dwSendDataSize != 0 || dwPaddingSendDataSize != 0)
            m_dwLastTicker = dwNow;
        if (dwExceededSent == 0 && dwExceededPaddingSent == 0) {
            m_dwMillsNextSend = 0;
        } else {
            // Bytes sent beyond the budget are paid back as waiting time in ms: 500 bytes at
            // 1000000 bit/s give 4. The wait is then kept within 1 to 80 ms, so a zero rate gives
            // 1.
            DWORD dwWait = dwRate == 0 ? 0 : (dwExceededPaddingSent + dwExceededSent) * 8000 / dwRate;
            m_dwMillsNextSend = std::min<DWORD>(std::max<DWORD>(dwWait, 1), 80);
        }
    }
    m_dwLastDeliver = dwNow;
}
