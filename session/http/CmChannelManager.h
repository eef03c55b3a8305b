// The factory of HTTP URLs and client channels: callers get an interface
// pointer with one reference. The flags choose the channel: 4 a selector
// that goes direct only when no proxy applies, else 2 a selector whose
// direct attempt may also start on a timer, else a plain client channel.
#pragma once

#include "session/http/CmChannelInterface.h"
#include "session/http/CmHttpProxyInfo.h"
#include "session/http/CmHttpUrl.h"
#include "toolkit/CmString.h"

class CCmChannelManager
{
public:
    enum : DWORD
    {
        CFLAG_WITH_BROWER_PROXY = 0x2,
        CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY = 0x4
    };

    static CCmChannelManager* Instance();

    // 0 with a referenced URL; 10001 when the text is no http, https or
    // file URL (aUrl untouched); 10007.
    CmResult CreateUrl(CCmHttpUrl*& aUrl, const CCmString& aSepc);
    // 0 with a referenced, unopened channel; 10008 without a URL; 10007.
    CmResult CreateChannelHttpClient(ICmChannelHttpClient*& aClient, CCmHttpUrl* aURL, DWORD aFlag);
    // A plain channel that goes through the proxy record aPi.
    CmResult CreateChannelHttpClientWithProxy(ICmChannelHttpClient*& aClient, CCmHttpUrl* aURL,
                                              CCmHttpProxyInfo* aPi);

private:
    static CCmChannelManager s_ChannelManagerSingleton;
};
