// What the engine's managers call of the data parser, which reads the
// provider's deliveries and writes the engine's requests and init data.
#pragma once

#include <cstdint>
#include <map>

#include "player/framework/rvn_pfw_interface.h"

class CPSEDataBlock;
class CRVNPSEBufferMgr;
class CRVNPSESCCMgr;
class IRVNARM;
class IMmSessionReader;
struct PSE_REQUEST_INFO;

typedef std::map<uint32_t, PSE_REQUEST_INFO*> PSERequestMap;

// Receives the time stamps of a session's buffered blocks, in time order.
class IPSESessBeginSink {
public:
    virtual ~IPSESessBeginSink() {}
    virtual void CalSessionbeginTime(uint32_t dwSessionId, uint32_t dwTimeStamp) = 0;
};

class IPSEDataParser {
public:
    virtual ~IPSEDataParser() {}
    // Links the parser to the managers it hands data and requests to; 1.
    virtual int Initialize(CRVNPSEBufferMgr* pBufferMgr, CRVNPSESCCMgr* pSCCMgr) = 0;

    // One provider delivery.
    virtual int ParseData(const uint8_t* lpData, uint32_t dwLen) = 0;
    // The slots the reader loaders fill.
    virtual IRVNARM** GetARMReaderPointer() = 0;
    virtual IMmSessionReader** GetMMSReader() = 0;

    // Delivers a buffered block: 0, or 1 when it cannot.
    virtual int SendPDUToCC(uint32_t dwSessionId, const CPSEDataBlock* pBlock, uint32_t nCtlCmd) = 0;
    virtual IPSESessBeginSink* GetSessActMgr() = 0;

    // Provider requests: 0 when sent, else the result named by each.
    // The result of the send, 1 without a provider manager.
    virtual uint32_t PackInitDataRequest(uint32_t dwRequestId) = 0;
    // Lists every pending request; drops the play requests from the map.
    virtual uint32_t PackCancelRequest(PSERequestMap& requests, uint32_t dwRequestId) = 0;
    virtual int PackRawDataPlayRequest(PSE_REQUEST_INFO* pInfo) = 0;
    virtual int PackRawDataDownloadRequest(PSE_REQUEST_INFO* pInfo) = 0;

    // Init data for the modules and the framework (0 when sent).
    virtual int IsGetAllInitData() = 0;
    virtual int PackRecordVersionData() = 0;
    virtual int SendSAInfoDataPDU() = 0;
    virtual int PackUserDataPDU() = 0;
    virtual int PackHostInfoToPFW() = 0;
    // A sync PDU with the play position to one session; the delivery's result.
    virtual int PackSyncDataToCC(uint32_t dwSyncTime, uint32_t dwSessionId) = 0;

    // Telephony: the recorded files the audio module describes.
    virtual void CreateTeleMgr(uint32_t dwCount, const TelephoneFileInfo* pInfo) = 0;
    virtual void DestroyTeleMgr() = 0;
    virtual int HasTeleMgr() = 0;
    virtual int IsGetAllTeleParam() = 0;
    virtual void RestoreTeleVarible() = 0;
    // Takes the recorded pauses off a telephony time (bSub 1) or adds them back.
    virtual uint32_t ModifyRequestTime(uint32_t dwTime, int bSub) = 0;

    // Forgets what was learned of the recording.
    virtual void ClearConfDataInfo() = 0;
    // On the engine's tick: parses the deliveries that came on another
    // thread meanwhile.
    virtual void ParseQueuedData() {}
};
