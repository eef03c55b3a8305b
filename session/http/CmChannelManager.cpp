// Channel manager: URLs and channels by flag word.
#include "session/http/CmChannelManager.h"

#include <new>

#include "session/http/CmChannelHttpClient.h"
#include "session/http/CmChannelHttpClientSelector.h"
#include "toolkit/CmTrace.h"

CCmChannelManager CCmChannelManager::s_ChannelManagerSingleton;

CCmChannelManager* CCmChannelManager::Instance()
{
    return &s_ChannelManagerSingleton;
}

CmResult CCmChannelManager::CreateUrl(CCmHttpUrl*& aUrl, const CCmString& aSepc)
{
    CM_ASSERTE(!aUrl);
    CCmHttpUrl* pUrl = new (std::nothrow) CCmHttpUrl();
    if (!pUrl)
        return CM_ERROR_OUT_OF_MEMORY;
    if (!pUrl->Init(aSepc)) {
        delete pUrl;
        return CM_ERROR_FAILURE;
    }
    aUrl = pUrl;
    aUrl->AddReference();
    return CM_OK;
}

CmResult CCmChannelManager::CreateChannelHttpClient(ICmChannelHttpClient*& aClient, CCmHttpUrl* aURL, DWORD aFlag)
{
    CM_INFO_TRACE_THIS("CCmChannelManager::CreateChannelHttpClient aURL = " << static_cast<const void*>(aURL)
                       << " aFlag = " << aFlag);
    CM_ASSERTE_RETURN(aURL, CM_ERROR_INVALID_ARG);
    CM_ASSERTE(!aClient);
    ICmChannelHttpClient* pMade = nullptr;
    if (CM_BIT_ENABLED(aFlag, CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY))
        pMade = new (std::nothrow) CCmChannelHttpClientSelector(aURL, aFlag, TRUE);
    else if (CM_BIT_ENABLED(aFlag, CFLAG_WITH_BROWER_PROXY))
        pMade = new (std::nothrow) CCmChannelHttpClientSelector(aURL, aFlag, FALSE);
    else
        pMade = new (std::nothrow) CCmChannelHttpClient(aURL, aFlag);
    if (!pMade)
        return CM_ERROR_OUT_OF_MEMORY;
    aClient = pMade;
    aClient->AddReference();
    return CM_OK;
}

CmResult CCmChannelManager::CreateChannelHttpClientWithProxy(ICmChannelHttpClient*& aClient, CCmHttpUrl* aURL,
                                                             CCmHttpProxyInfo* aPi)
{
    CM_ASSERTE(!aClient);
    CCmChannelHttpClient* pMade = new (std::nothrow) CCmChannelHttpClient(aURL, aPi);
    if (!pMade)
        return CM_ERROR_OUT_OF_MEMORY;
    aClient = pMade;
    aClient->AddReference();
    return CM_OK;
}
