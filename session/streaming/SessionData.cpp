// The streaming session's received data: the split of the server
// connection's bytes into RTSP answers and interleaved frames, frame
// reassembly across reads in the fixed receive buffer, the RTP check, the
// server's RTCP text commands and the separate data connection's datagrams.
#include <cstring>

#include "common/BigEndian.h"
#include "session/streaming/ABSessionThreadProxy.h"
#include "session/streaming/HKVConnector.h"
#include "session/streaming/Session.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace {

struct CRtcpCommand
{
    const char* pszText;
    DWORD dwCompared;
};
// In the order they are compared.
constexpr CRtcpCommand kRtcpCommands[] = {{"Streaming down", 14}, {"Session Canceld", 15}, {"Session Close", 13}};

} // namespace

int MatchRtcpCommand(const BYTE* pData, DWORD dwLength)
{
    const BYTE* pStart = pData ? static_cast<const BYTE*>(std::memchr(pData, 'S', dwLength)) : nullptr;
    if (!pStart)
        return -1;
    const DWORD dwLeft = dwLength - static_cast<DWORD>(pStart - pData);
    for (int i = 0; i < static_cast<int>(sizeof(kRtcpCommands) / sizeof(kRtcpCommands[0])); ++i) {
        if (dwLeft >= kRtcpCommands[i].dwCompared &&
            std::memcmp(pStart, kRtcpCommands[i].pszText, kRtcpCommands[i].dwCompared) == 0)
            return i;
    }
    return -2;
}

char* CSession::FindChrInStr(char* pszSource, int nDest, DWORD dwLen)
{
    if (!pszSource)
        return nullptr;
    return static_cast<char*>(std::memchr(pszSource, nDest, dwLen));
}

void CSession::DataBeforePlayAnswer()
{
    DWORD dwStatus = 0;
    m_pRTSPClient->GetRTSPClientStatus(dwStatus);
    if (dwStatus == CRTSPClient::CMRGC_Play) {
        m_pRTSPClient->SwitchRTSPClientStatus();
    }
}

void CSession::IndicateConnectType(DWORD dwType)
{
    if (m_bIndicateConnectType)
        return;
    m_bIndicateConnectType = TRUE;
    int iType = -1;
    switch (dwType) {
    case CMRGT_UDP:
        iType = 0;
        break;
    case CMRGT_TCP:
        iType = 1;
        break;
    case CMRGT_HTTP:
        iType = 2;
        break;
    case CMRGT_SSL:
        iType = 3;
        break;
    default:
        break;
    }
    CM_INFO_TRACE_THIS("CSession::OnReceiveAudioData(),connect type = " << dwType << ",conf id = " << m_dwConfID);
    if (iType < 0)
        return;
    if (m_pSink.Get())
        m_pSink->OnConnectionIndication(iType);
    if (m_pJitterProber)
        m_pJitterProber->SetOption(iType);
}

void CSession::OnRecvDataEx(CCmMessageBlock& _block)
{
    CM_ASSERTE_RETURN_VOID(_block.GetNext() == NULL);
    CM_ASSERTE_RETURN_VOID(m_pRTSPClient);
    while (_block.GetTopLevelLength() > 0) {
        const DWORD dwLen = _block.GetTopLevelLength();
        char* pStart = const_cast<char*>(_block.GetTopLevelReadPtr());
        char* pDollar = FindChrInStr(pStart, '$', dwLen);
        if (pDollar && pDollar != pStart && m_dwLeftLen == 0) {
            const DWORD dwLead = static_cast<DWORD>(pDollar - pStart);
            CCmMessageBlock lead(dwLead, pStart, CCmMessageBlock::DONT_DELETE, dwLead);
            OnReceiveHKVResponse(&lead);
            if (m_pRTSPClient->IsUnrounded()) {
                CM_ERROR_TRACE_THIS("CSession::OnRecvDataEx, Error");
                m_pRTSPClient->ReSet();
            }
            _block.AdvanceTopLevelReadPtr(dwLead);
            const DWORD dwBefore = _block.GetTopLevelLength();
            OnReceiveAudioData(&_block);
            // A frame that ends the read (a command, an invalid header)
            // consumed the rest; bytes left unread go round again only when
            // the loop made progress.
            if (_block.GetTopLevelLength() == dwBefore)
                return;
            continue;
        }
        if (pDollar || m_dwLeftLen != 0) {
            if (m_pRTSPClient->IsUnrounded()) {
                CM_ERROR_TRACE_THIS("CSession::OnRecvDataEx, Error");
                m_pRTSPClient->ReSet();
            }
            const DWORD dwBefore = _block.GetTopLevelLength();
            OnReceiveAudioData(&_block);
            if (_block.GetTopLevelLength() == dwBefore)
                return;
            continue;
        }
        OnReceiveHKVResponse(&_block);
        // The reader takes everything; whatever it left is dropped.
        if (_block.GetTopLevelLength() > 0)
            _block.AdvanceTopLevelReadPtr(_block.GetTopLevelLength());
    }
}

void CSession::OnReceiveAudioData(CCmMessageBlock* pMsgBlk)
{
    CM_ASSERTE_RETURN_VOID(pMsgBlk);
    CM_ASSERTE_RETURN_VOID(m_pRTSPClient);
    DataBeforePlayAnswer();
    if (!m_bIndicateConnectType) {
        DWORD dwType = 0;
        m_pHkvConnector->GetConnectorType(dwType);
        IndicateConnectType(dwType);
    }
    // The listen bound runs again from the end of this read.
    m_pListenTimer->Cancel();
    BYTE* const pBuf = m_lpBuffer.get();

    while (pMsgBlk->GetTopLevelLength() > 0) {
        const BYTE* pChunk = reinterpret_cast<const BYTE*>(pMsgBlk->GetTopLevelReadPtr());
        const DWORD dwChunk = pMsgBlk->GetTopLevelLength();
        DWORD dwBody = 0;
        bool bComplete = false;
        if (m_dwLeftLen == 0) {
            if (pChunk[0] != '$')
                break;
            if (dwChunk < MM_HEADER_LEN) {
                CM_WARNING_TRACE_THIS("CSession::OnReceiveAudioData, DataLen: " << dwChunk);
                std::memcpy(pBuf, pChunk, dwChunk);
                m_dwWriteLen = dwChunk;
                m_lpWritePtr = pBuf + dwChunk;
                m_dwLeftLen = kHeaderPartial;
                pMsgBlk->AdvanceTopLevelReadPtr(dwChunk);
                break;
            }
            std::memcpy(pBuf, pChunk, MM_HEADER_LEN);
            m_dwWriteLen = MM_HEADER_LEN;
            pMsgBlk->AdvanceTopLevelReadPtr(MM_HEADER_LEN);
        } else if (m_dwLeftLen == kHeaderPartial) {
            CM_ASSERTE_RETURN_VOID(m_dwWriteLen < MM_HEADER_LEN);
            if (m_dwWriteLen + dwChunk < MM_HEADER_LEN) {
                std::memcpy(pBuf + m_dwWriteLen, pChunk, dwChunk);
                m_dwWriteLen += dwChunk;
                m_lpWritePtr = pBuf + m_dwWriteLen;
                pMsgBlk->AdvanceTopLevelReadPtr(dwChunk);
                break;
            }
            const DWORD dwNeed = MM_HEADER_LEN - m_dwWriteLen;
            std::memcpy(pBuf + m_dwWriteLen, pChunk, dwNeed);
            m_dwWriteLen = MM_HEADER_LEN;
            pMsgBlk->AdvanceTopLevelReadPtr(dwNeed);
        }

        if (m_dwLeftLen == 0 || m_dwLeftLen == kHeaderPartial) {
            const BYTE byChannel = pBuf[1];
            m_wPacketLen = BeRead16(pBuf + 2);
            // A channel-0 body runs to the 16-bit length: a stock server's
            // packets are of its path's MTU.
            if (byChannel > 1 || m_wPacketLen == 0) {
                CM_ERROR_TRACE_THIS("CSession::OnRecvData, Invalid Packet: " << static_cast<unsigned>(byChannel)
                                                                            << ", PackLen: " << m_wPacketLen);
                ReSetReadData();
                pMsgBlk->AdvanceTopLevelReadPtr(pMsgBlk->GetTopLevelLength());
                break;
            }
            m_dwLeftLen = m_wPacketLen;
        }
        // Body bytes: as many as are missing or as the read holds.
        const DWORD dwChainLen = pMsgBlk->GetTopLevelLength();
        const DWORD dwTmp = dwChainLen < m_dwLeftLen ? dwChainLen : m_dwLeftLen;
        CM_ASSERTE_RETURN_VOID(dwChainLen >= dwTmp);
        CM_ASSERTE_RETURN_VOID(m_wPacketLen + MM_HEADER_LEN > m_dwWriteLen);
        dwBody = dwTmp;
        std::memcpy(pBuf + m_dwWriteLen, pMsgBlk->GetTopLevelReadPtr(), dwBody);
        m_dwWriteLen += dwBody;
        m_lpWritePtr = pBuf + m_dwWriteLen;
        m_dwLeftLen -= dwBody;
        pMsgBlk->AdvanceTopLevelReadPtr(dwBody);
        bComplete = m_dwLeftLen == 0;
        if (!bComplete)
            break;

        if (pBuf[1] == 1) {
            const DWORD dwFrame = m_wPacketLen + MM_HEADER_LEN;
            CCmMessageBlock rtcp(dwFrame, reinterpret_cast<const char*>(pBuf), CCmMessageBlock::DONT_DELETE,
                                 dwFrame);
            ReSetReadData();
            // A command ends the read; anything else (a standard server's
            // binary RTCP) lets the read go on, so the media behind it in
            // the same read still arrives.
            if (MatchRtcpCommand(pBuf, dwFrame) >= 0) {
                OnReceiveRTCPCmd(&rtcp);
                if (pMsgBlk->GetTopLevelLength() > 0) {
                    CM_ERROR_TRACE_THIS("CSession::OnReceiveAudioData, Error, ChainLen: "
                                        << pMsgBlk->GetTopLevelLength());
                    pMsgBlk->AdvanceTopLevelReadPtr(pMsgBlk->GetTopLevelLength());
                }
                return;
            }
            OnReceiveRTCPCmd(&rtcp);
            continue;
        }
        OnDeliveryData(pBuf + MM_HEADER_LEN, m_wPacketLen);
        ReSetReadData();
    }
    m_pListenTimer->Schedule(this, m_TimeValue[INTERVAL_LISTEN], 0);
}

BOOL CSession::OnDeliveryData(BYTE* pData, DWORD dwDataLen)
{
    if (dwDataLen <= 12) {
        CM_ASSERTE(dwDataLen > 12);
        return FALSE;
    }
    if (pData[0] == 0x80) {
        StreamDelivered();
        if (m_pSink.Get())
            m_pSink->OnDataIndication(pData, dwDataLen);
        return TRUE;
    }
    CM_ERROR_TRACE_THIS("CSession::OnDeliveryData, WRONG PACKET drop it");
    return FALSE;
}

void CSession::OnReceiveRTCPCmd(CCmMessageBlock* pMsgBlk)
{
    CM_ASSERTE_RETURN_VOID(pMsgBlk);
    const DWORD dwLen = pMsgBlk->GetTopLevelLength();
    const BYTE* pData = reinterpret_cast<const BYTE*>(pMsgBlk->GetTopLevelReadPtr());
    const int nCommand = MatchRtcpCommand(pData, dwLen);
    if (nCommand < 0) {
        CM_ERROR_TRACE_THIS("CSession::OnReceiveRTCPCmd(), Can't match.rtcp cmd is not valid.conf id = "
                            << m_dwConfID);
        return;
    }
    switch (nCommand) {
    case 0:
        CM_INFO_TRACE_THIS("CSession::OnReceiveRTCPCmd(),Streaming down.try reconnect.conf id = " << m_dwConfID);
        Disconnect();
        m_pStreamdownTimer->Schedule(this, m_TimeValue[INTERVAL_STREAM_DOWN], 0);
        if (m_pSink.Get())
            m_pSink->OnSessionStatus(STATUS_REJOINING);
        break;
    case 1:
        CM_INFO_TRACE_THIS("CSession::OnReceiveRTCPCmd(),Session Canceld.try reconnect.conf id = " << m_dwConfID);
        Disconnect();
        m_pSsmTimer->Schedule(this, m_TimeValue[INTERVAL_CANCELLED], 0);
        if (m_pSink.Get())
            m_pSink->OnSessionStatus(STATUS_CANCELLED);
        break;
    default:
        CM_INFO_TRACE_THIS("CSession::OnReceiveRTCPCmd(),Session Close.end session.conf id = " << m_dwConfID);
        Disconnect();
        if (m_pSink.Get())
            m_pSink->OnSessionStatus(STATUS_CLOSED);
        break;
    }
}

void CSession::OnReceiveAudioDataUDP(CCmMessageBlock* pMsgBlk)
{
    CM_ASSERTE_RETURN_VOID(pMsgBlk);
    DataBeforePlayAnswer();
    IndicateConnectType(CMRGT_UDP);
    m_pListenTimer->Cancel();
    const DWORD dwLen = pMsgBlk->GetChainedLength();
    if (dwLen > kReceiveBufferSize) {
        // As an invalid header: the delivery is dropped.
        CM_ERROR_TRACE_THIS("CSession::OnRecvData, Invalid Packet: UDP, PackLen: " << dwLen);
    } else {
        pMsgBlk->Read(m_lpBuffer.get(), dwLen, nullptr, FALSE);
        StreamDelivered();
        if (m_pSink.Get())
            m_pSink->OnDataIndication(m_lpBuffer.get(), dwLen);
    }
    m_pListenTimer->Schedule(this, m_TimeValue[INTERVAL_LISTEN], 0);
}
