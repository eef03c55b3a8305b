#include "player/sessreader/MmClientReader.h"

#include <cstring>
#include <memory>
#include <new>

#include "player/sessreader/MmSessionPduRvn2.h"
#include "session/pdu/MmSessionDataPDU.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace {

constexpr DWORD kClearAppData = 24;
constexpr DWORD kClearVoipPacket = 17;
constexpr DWORD kClearSvcData = 48;
constexpr DWORD kCipherMemory = 1536;

}  // namespace

// Made when the library loads, gone when it unloads.
CNewMultMediaEncrypt CMmClientReader::s_MmEncryHandle;

CNewMultMediaEncrypt& CMmClientReader::Cipher()
{
    return s_MmEncryHandle;
}

int32_t CMmClientReader::Initlize(IMmSessionReaderSink* pSink)
{
    if (!pSink)
        return 1;
    m_pSink = pSink;
    return 0;
}

bool CMmClientReader::Deliver(uint32_t dwSession, const CCmString& data, DWORD dwLen, bool bEnciphered, DWORD dwClear)
{
    uint8_t* lpData = reinterpret_cast<uint8_t*>(const_cast<char*>(data.data()));
    if (!bEnciphered) {
        m_pSink->OnReceiveData(dwSession, lpData, dwLen);
        return true;
    }
    LPBYTE lpOut = nullptr;
    DWORD dwOut = 0;
    const CmResult res = Cipher().MultiMediaDataDecrypt(lpData, dwLen, lpOut, dwOut, dwClear);
    CM_ASSERTE_RETURN(res == CM_OK, false);
    m_pSink->OnReceiveData(dwSession, lpOut, dwOut);
    return true;
}

template <typename Pdu>
int32_t CMmClientReader::HandleCombined(uint32_t dwSession, Pdu& pdu, BYTE cCount, bool bEnciphered)
{
    BYTE cLeft = cCount;
    while (cLeft) {
        CCmString packet;
        if (pdu.GetPacket(packet) != CM_OK) {
            CM_ERROR_TRACE("CMmClientReader::HandleMmSessionData(), GetPacket() failed");
            break;
        }
        --cLeft;
        if (!Deliver(dwSession, packet, DWORD(packet.length()), bEnciphered, kClearVoipPacket))
            return MM_SESSION_READER_FAILED;
    }
    return MM_SESSION_READER_OK;
}

int32_t CMmClientReader::HandleMmSessionData(uint32_t dwSession, uint8_t* lpData, uint32_t dwLen)
{
    if (!m_pSink || !lpData || !dwLen)
        return MM_SESSION_READER_FAILED;
    CCmMessageBlock mb(dwLen, reinterpret_cast<const char*>(lpData), CCmMessageBlock::DONT_DELETE, dwLen);
    CMmSessionPDUBase head;
    if (head.Decode(mb) != CM_OK)
        return MM_SESSION_READER_FAILED;
    switch (head.GetPDUType()) {
    case MM_SESSION_PDU_TYPE_APPLICATION_DATA_Q3: {
        CMmApplicationDataPDUQ3 pdu;
        pdu.Decode(mb);
        Deliver(dwSession, pdu.GetData(), pdu.GetDataLength(), false, 0);
        return MM_SESSION_READER_OK;
    }
    case MM_SESSION_PDU_TYPE_APPLICATION_COMMAND_RVN2:
    case MM_SESSION_PDU_TYPE_APP_CMD_Q4: {
        CMmApplicationCommandPDURVN2 pdu;
        pdu.Decode(mb);
        m_pSink->OnReceiveCommand(dwSession, reinterpret_cast<uint8_t*>(const_cast<char*>(pdu.GetCommand().data())),
                                  pdu.GetCmdLength());
        return MM_SESSION_READER_OK;
    }
    case MM_SESSION_PDU_TYPE_VOIP_DATA_COMBINED_RVN2: {
        CMmVOIPDataCombinedPDURVN2 pdu;
        pdu.Decode(mb);
        BOOL bFlag = FALSE;
        return HandleCombined(dwSession, pdu, pdu.GetNumOfPacket(bFlag), false);
    }
    case MM_SESSION_PDU_TYPE_APPLICATION_DATA_Q4: {
        CMmAppDataPduQ4 pdu;
        pdu.Decode(mb);
        const bool bEnciphered = DataEncyFlagOpt::GetEncyFlag(pdu.GetRecordFlag()) != 0;
        return Deliver(dwSession, pdu.GetData(), pdu.GetDataLength(), bEnciphered, kClearAppData)
                   ? MM_SESSION_READER_OK
                   : MM_SESSION_READER_FAILED;
    }
    case MM_SESSION_PDU_TYPE_VOIP_DATA_COMBINED_Q4: {
        CMmVOIPDataCombinedPDUQ4 pdu;
        pdu.Decode(mb);
        BYTE cCount = pdu.GetPacketNum();
        BOOL bFlag = FALSE;
        CMmVOIPDataCombinedPDURVN2::GetFlag(cCount, TRUE, bFlag);
        const bool bEnciphered = DataEncyFlagOpt::GetEncyFlag(pdu.GetRecordFlag()) != 0;
        return HandleCombined(dwSession, pdu, cCount, bEnciphered);
    }
    case MM_SESSION_PDU_TYPE_SVC_ENGINE_DATA: {
        CMmAppDataSvcEngine pdu;
        if (pdu.Decode(mb) != CM_OK) {
            CM_ERROR_TRACE_THIS("HandleMmSessionData, Decode Error");
            return MM_SESSION_READER_FAILED;
        }
        const bool bEnciphered = DataEncyFlagOpt::GetEncyFlag(pdu.GetRecordFlag()) != 0;
        return Deliver(dwSession, pdu.GetRecvedData(), pdu.GetRecvedDataLen(), bEnciphered, kClearSvcData)
                   ? MM_SESSION_READER_OK
                   : MM_SESSION_READER_FAILED;
    }
    case MM_SESSION_PDU_TYPE_APP_MEDIA_STREAMING_DATA: {
        AppMediaStreamingData pdu;
        if (pdu.Decode(mb) != CM_OK) {
            CM_ERROR_TRACE_THIS("HandleMmSessionData, AppMediaStreamingData, Decode Error");
            return MM_SESSION_READER_FAILED;
        }
        Deliver(dwSession, pdu.GetRecvedData(), pdu.GetRecvedDataLen(), false, 0);
        return MM_SESSION_READER_OK;
    }
    default:
        return MM_SESSION_READER_UNKNOWN_TYPE;
    }
}

MM_SESSION_READER_EXPORT int32_t CreateMmSessionReader(IMmSessionReader** ppReader)
{
    if (!ppReader)
        return 1;
    *ppReader = new (std::nothrow) CMmClientReader();
    return *ppReader ? 0 : 1;
}

MM_SESSION_READER_EXPORT int32_t DestroyMmSessionReader(IMmSessionReader** ppReader)
{
    if (!ppReader || !*ppReader)
        return 1;
    delete *ppReader;
    *ppReader = nullptr;
    return 0;
}

MM_SESSION_READER_EXPORT int32_t SetMmEncryInfo(uint32_t dwConfId, uint32_t dwSiteId, uint32_t dwMeetingKey,
                                                const char* lpRandomNum, uint32_t dwRandomNumLen)
{
    const char* pTmp = lpRandomNum && dwRandomNumLen ? lpRandomNum : nullptr;
    CM_ASSERTE_RETURN(pTmp && *pTmp, 1);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[size_t(dwRandomNumLen) + 1]);
    pTmp = copy.get();
    CM_ASSERTE_RETURN(pTmp, 1);
    memcpy(copy.get(), lpRandomNum, dwRandomNumLen);
    copy[dwRandomNumLen] = 0;
    CM_INFO_TRACE("SetEncryInfo, ConfId: " << dwConfId << ", SiteId: " << dwSiteId
                                           << ", RandomNumLen: " << dwRandomNumLen);
    const CmResult res = CMmClientReader::Cipher().Initialize(1, copy.get(), nullptr, dwConfId, dwSiteId, dwMeetingKey,
                                                              FALSE, kCipherMemory, nullptr, 0, 1);
    if (res != CM_OK)
        CM_ERROR_TRACE("SetMmEncryInfo, Error: " << res);
    return res;
}
