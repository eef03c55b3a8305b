// A channel that only answers what authenticators ask of it: its URL and
// its request method. Everything else is refused.
#pragma once

#include "session/http/CmChannelInterface.h"
#include "session/http/CmHttpUrl.h"

// Gives code under test an HTTP channel whose URL and request method are fixed at construction,
// with no network behind it. GetUrl and GetRequestMethod hand those two back, or
// CM_ERROR_NOT_INITIALIZED when the constructor was given null for them. Disconnect succeeds and
// does nothing, while opening, sending, options and headers report CM_ERROR_NOT_IMPLEMENTED.
class CFakeHttpChannel : public ICmChannelHttpClient
{
public:
    CFakeHttpChannel(const char* aUrl, const char* aMethod) : m_strMethod(aMethod)
    {
        if (aUrl) {
            m_pUrl = new CCmHttpUrl();
            m_pUrl->Init(aUrl);
        }
    }

    // The count is constant and no release deletes the object, so whoever created the channel owns
    // it and must keep it alive while others hold it.
    DWORD AddReference() override { return 1; }
    DWORD ReleaseReference() override { return 1; }
    CmResult OpenWithSink(ICmTransportSink*) override { return CM_ERROR_NOT_IMPLEMENTED; }
    ICmTransportSink* GetSink() override { return nullptr; }
    CmResult SendData(CCmMessageBlock&, CCmTransportParameter*) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult SetOption(DWORD, void*) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult GetOption(DWORD, void*) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult Disconnect(CmResult) override { return CM_OK; }
    CmResult AsyncOpen(ICmChannelSink*) override { return CM_ERROR_NOT_IMPLEMENTED; }

    CmResult GetUrl(CCmHttpUrl*& aUrl) override
    {
        if (!m_pUrl.Get())
            return CM_ERROR_NOT_INITIALIZED;
        aUrl = m_pUrl.Get();
        // The added reference belongs to the caller, who must release it; the channel keeps its
        // own in m_pUrl.
        aUrl->AddReference();
        return CM_OK;
    }

    CmResult SetOrAddRequestHeader(const CCmString&, const CCmString&) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult SetRequestMethod(const CCmString&) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult SetPath(const CCmString&) override { return CM_ERROR_NOT_IMPLEMENTED; }

    CmResult GetRequestMethod(CCmString& aMethod) override
    {
        if (!m_strMethod)
            return CM_ERROR_NOT_INITIALIZED;
        aMethod = m_strMethod;
        return CM_OK;
    }

    CmResult GetResponseStatus(int32_t&) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult GetResponseHeader(const CCmString&, CCmString&) override { return CM_ERROR_NOT_IMPLEMENTED; }

private:
    CCmComAutoPtr<CCmHttpUrl> m_pUrl;
    // Borrowed, not copied: the text given to the constructor must outlive the channel.
    const char* m_strMethod;
};
