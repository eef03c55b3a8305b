// What the data-link fuzz targets share: a data transport bound to a fake
// connection whose owner decodes the bind responses and hands them over, as
// the proxy does, and a router that reads nothing further.
#pragma once

#include <cstdint>

#include "session/client/MmDataTransport.h"
#include "session/pdu/MmSessionControlPDU.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmMessageBlock.h"

namespace mmfuzz {

// Plays the connection under the data transport without any socket. The reference counts are
// constant and nothing here deletes the object, so it can live on a target's stack; declare it
// before the data transport so that it is destroyed after it.
class CFuzzTransport : public ICmTransport
{
public:
    DWORD AddReference() override { return 1; }
    DWORD ReleaseReference() override { return 1; }
    CmResult OpenWithSink(ICmTransportSink*) override { return CM_OK; }
    ICmTransportSink* GetSink() override { return nullptr; }
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter*) override
    {
        // An empty block is refused, so a request that encoded to nothing does not pass as sent.
        return aData.GetChainedLength() ? CM_OK : CM_ERROR_INVALID_ARG;
    }
    // Reads the argument as a string for the key and IV options only and accepts the rest unread.
    // A trap ends the run on the offending input, where an error code could be swallowed by the
    // caller: a 23-byte key stops here, a 24-byte one returns CM_OK.
    CmResult SetOption(DWORD aCommand, void* aArg) override
    {
        // What the link would be handed must have the sizes its cipher takes.
        if (aCommand == CM_OPT_TRANSPORT_CRC_KEY && static_cast<CCmString*>(aArg)->size() != 24)
            __builtin_trap();
        if (aCommand == CM_OPT_TRANSPORT_CRC_IV && static_cast<CCmString*>(aArg)->size() != 16)
            __builtin_trap();
        return CM_OK;
    }
    CmResult GetOption(DWORD aCommand, void* aArg) override
    {
        // The transport type is the one query answered, with TCP; for others the caller's argument
        // is left unwritten.
        if (aCommand != CM_OPT_TRANSPORT_TRAN_TYPE)
            return CM_ERROR_INVALID_ARG;
        *static_cast<DWORD*>(aArg) = CCmConnectionManager::CTYPE_TCP;
        return CM_OK;
    }
    CmResult Disconnect(CmResult) override { return CM_OK; }
};

// Keeps no state: both bind callbacks only add their type number and go through Bind.
class CFuzzOwner : public _NEWCS_::IMmDataTptOwner
{
public:
    void OnConnect(CmResult, _NEWCS_::CMmDataTransport*) override {}
    void OnDisconnect(CmResult, _NEWCS_::CMmDataTransport*) override {}
    void OnMCSBindDataChannel(CCmMessageBlock& msg, _NEWCS_::CMmDataTransport* p) override { Bind(22, msg, p); }
    void OnMcsBindRespNew(CCmMessageBlock& msg, _NEWCS_::CMmDataTransport* p) override { Bind(215, msg, p); }
    _NEWCS_::IMmMultipleDataTpt* GetMultipleDataTransport() override { return nullptr; }

    // Static, so a target can feed a response in directly, without the transport's dispatch. The
    // type comes separately because msg starts after the type byte. A response that fails to
    // decode is dropped before ApplyBindResult, leaving the transport as it was.
    static void Bind(BYTE cType, CCmMessageBlock& msg, _NEWCS_::CMmDataTransport* p)
    {
        _NEWCS_::StMmBindResult result;
        if (_NEWCS_::MmDecodeBindResponse(cType, msg, result) == CM_OK)
            p->ApplyBindResult(result);
    }
};

class CFuzzRouter : public _NEWCS_::IMmDataLinkRouter
{
public:
    void OnMCSRVN2DataReceive(CCmMessageBlock*, _NEWCS_::IMmDataTptOwner*) override {}
    void OnMCSVoipDataCombinedReceive(CCmMessageBlock*, _NEWCS_::IMmDataTptOwner*,
                                      _NEWCS_::CMmDataTransport*) override {}
    void OnMcsSvcCmdRecv(CCmMessageBlock*, _NEWCS_::IMmDataTptOwner*) override {}
    void OnMcsSvcEngineDataRecv(CCmMessageBlock*, _NEWCS_::IMmDataTptOwner*) override {}
    void OnMcsRoomlinkDataRecv(CCmMessageBlock*, _NEWCS_::IMmDataTptOwner*) override {}
    void OnMcsMediaStreamingDataRecv(CCmMessageBlock*, _NEWCS_::IMmDataTptOwner*) override {}
    void OnMcsDownLinkReport(CCmMessageBlock*, BYTE, _NEWCS_::IMmDataTptOwner*) override {}
    void OnSendData(_NEWCS_::IMmDataTptOwner*, BYTE) override {}
    void OnDataConnInfoToMcs(const MmStConnInfo&, BYTE, _NEWCS_::IMmDataTptOwner*) override {}
};

// A voice data transport over TCP with its bind request sent.
inline void MmFuzzBindSent(_NEWCS_::CMmDataTransport& aData, CFuzzTransport& aTpt, CFuzzOwner& aOwner)
{
    // The owner is set before the connect is reported, and the link is up before the request goes
    // out. The ids are fixed, so inputs differ only in their own bytes.
    aData.SetDataTpProxy(&aOwner);
    aData.OnConnectIndication(CM_OK, &aTpt, nullptr);
    StMmRevedInfo info;
    CMmBindRequestEx req(CMmSID(2001), 0x0A0B0C0D, CMmSID(1001), 1, 0x03080200, info);
    CCmMessageBlock mb(req.GetLength() + 1);
    req.Encode(mb);
    aData.SendBindRequest(mb);
}

} // namespace mmfuzz
