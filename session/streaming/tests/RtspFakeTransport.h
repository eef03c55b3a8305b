// A transport that records what the RTSP client sends, with a chosen
// transport type and chosen failures, and the session values DESCRIBE reads.
#pragma once

#include <string>
#include <vector>

#include "session/streaming/RTSPClient.h"
#include "session/streaming/Session.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"

class CRtspFakeTransport : public ICmTransport
{
public:
    DWORD AddReference() override { return ++m_dwRef; }
    DWORD ReleaseReference() override { return --m_dwRef; }
    CmResult OpenWithSink(ICmTransportSink* aSink) override
    {
        m_pSink = aSink;
        return CM_OK;
    }
    ICmTransportSink* GetSink() override { return m_pSink; }
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* /*aPara*/ = nullptr) override
    {
        if (m_rvSend != CM_OK)
            return m_rvSend;
        const CCmString bytes = aData.FlattenChained();
        m_Sent.emplace_back(bytes.c_str(), bytes.length());
        return CM_OK;
    }
    CmResult SetOption(DWORD /*aCommand*/, void* /*aArg*/) override { return CM_OK; }
    CmResult GetOption(DWORD aCommand, void* aArg) override
    {
        if (aCommand != CM_OPT_TRANSPORT_TRAN_TYPE || m_rvGetOption != CM_OK)
            return m_rvGetOption != CM_OK ? m_rvGetOption : CM_ERROR_INVALID_ARG;
        *static_cast<DWORD*>(aArg) = m_dwType;
        return CM_OK;
    }
    CmResult Disconnect(CmResult /*aReason*/) override { return CM_OK; }

    DWORD m_dwType = 1;
    CmResult m_rvSend = CM_OK;
    CmResult m_rvGetOption = CM_OK;
    std::vector<std::string> m_Sent;

private:
    DWORD m_dwRef = 0;
    ICmTransportSink* m_pSink = nullptr;
};

// A session object whose readings the test sets; nothing else of it runs.
class CRtspFakeSession : public CSession
{
public:
    CRtspFakeSession() : CSession(nullptr) {}
    DWORD GetMediaType() override { return m_dwMediaType; }
    DWORD GetRequiredVer() override { return 2; }
    DWORD GetClientVer() override { return 5; }
    DWORD GetSessFeatures() override { return 3; }
    WORD GetClientUdpPort() override { return m_wUdpPort; }

    DWORD m_dwMediaType = 0;
    WORD m_wUdpPort = 2000;
};
