// What the channel fuzzers share: a client channel that takes a transport
// as a connection would hand it over, the feeding of a response cut into
// blocks whose sizes come from the input, and the end of an input, which
// runs the deletions the toolkit defers to the thread's next timer check.
// No socket and no thread per input: each input frees what it made, so the
// fuzzer never has to look for leaks between inputs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "session/http/CmChannelHttpClient.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"

class CFuzzChannel : public CCmChannelHttpClient
{
public:
    explicit CFuzzChannel(CCmHttpUrl* aUrl) : CCmChannelHttpClient(aUrl, DWORD(0)) {}
    CFuzzChannel(CCmHttpUrl* aUrl, CCmHttpProxyInfo* aPi) : CCmChannelHttpClient(aUrl, aPi) {}

    void Attach(ICmTransport* aTransport, ICmChannelSink* aSink)
    {
        m_pSink = aSink;
        m_pChannelSink = aSink;
        m_pTransport = aTransport;
        m_bIsFirstSend = TRUE;
    }
};

// The channel the tunnel connector makes for its CONNECT to
// https://dest.test through the HTTP proxy aProxy, not yet attached.
inline CCmComAutoPtr<CFuzzChannel> CmFuzzTunnelChannel(CCmHttpProxyInfo* aProxy)
{
    CCmComAutoPtr<CCmHttpUrl> pUrl(new CCmHttpUrl);
    pUrl->Init(CCmString("https://dest.test"));
    CCmComAutoPtr<CFuzzChannel> pChannel(new CFuzzChannel(pUrl.Get(), aProxy));
    pChannel->SetRequestMethod(CCmString("Connect"));
    DWORD dwSkip = 1;
    pChannel->SetOption(CM_OPT_HTTP_SKIP_CONTENT_LENGTH, &dwSkip);
    return pChannel;
}

// The input: a count byte, that many cut sizes, then the response. Feeds
// the response in blocks while aGoOn answers true.
inline void CmFuzzFeedResponse(const uint8_t* aData, size_t aSize, CCmChannelHttpClient* aChannel,
                               ICmTransport* aTransport, const std::function<bool()>& aGoOn)
{
    if (aSize < 1)
        return;
    const size_t nCuts = std::min<size_t>(aData[0] % 8, aSize - 1);
    const uint8_t* pCuts = aData + 1;
    const std::string response(reinterpret_cast<const char*>(aData + 1 + nCuts), aSize - 1 - nCuts);
    size_t pos = 0;
    size_t cut = 0;
    while (pos < response.size() && aGoOn()) {
        size_t len = response.size() - pos;
        if (cut < nCuts)
            len = std::min<size_t>(len, 1 + pCuts[cut++] % 64);
        CCmMessageBlock mb(static_cast<DWORD>(len), response.data() + pos, CCmMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(len));
        static_cast<CCmChannelHttpBase*>(aChannel)->OnReceive(mb, aTransport, nullptr);
        pos += len;
    }
}

// Runs the main thread's due timers and events: what the input released is
// deleted before the next input.
inline void CmFuzzRunDeferred()
{
    if (CCmThreadManager* pManager = CCmThreadManager::Instance()) {
        if (ACmThread* pMain = pManager->GetThread(CCmThreadManager::TT_MAIN))
            pMain->OnThreadRun();
    }
}
