// HTTP channels as their users see them: a transport made for a URL that
// opens itself, the shaping of its request and the reading of its response.
// The virtual slot order of each interface is part of the contract.
#pragma once

#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmString.h"

class CCmHttpUrl;
class ICmChannelSink;

class ICmChannel : public ICmTransport
{
public:
    // CM_OK when the attempt is under way; the outcome comes through
    // aSink's OnConnect.
    virtual CmResult AsyncOpen(ICmChannelSink* aSink) = 0;
    // The channel's URL with one reference for the caller;
    // CM_ERROR_NOT_INITIALIZED when it has none.
    virtual CmResult GetUrl(CCmHttpUrl*& aUrl) = 0;
};

class ICmChannelHttpClient : public ICmChannel
{
public:
    // An empty value removes the header.
    virtual CmResult SetOrAddRequestHeader(const CCmString& aHeader, const CCmString& aValue) = 0;
    virtual CmResult SetRequestMethod(const CCmString& aMethod) = 0;
    // The request URI, verbatim.
    virtual CmResult SetPath(const CCmString& aPath) = 0;
    virtual CmResult GetRequestMethod(CCmString& aMethod) = 0;
    // -1 with CM_ERROR_FAILURE before a status line arrived.
    virtual CmResult GetResponseStatus(int32_t& aStatus) = 0;
    virtual CmResult GetResponseHeader(const CCmString& aHeader, CCmString& aValue) = 0;
};

class ICmChannelSink : public ICmTransportSink
{
public:
    // 0: connected and ready for SendData.
    virtual void OnConnect(CmResult aReason, ICmChannel* aChannelId) = 0;
};
