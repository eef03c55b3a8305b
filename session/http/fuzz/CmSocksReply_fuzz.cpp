// Fuzzes the SOCKS reply judgement as the connector meets it: the bytes of
// a method choice and a connect reply arrive in blocks of sizes drawn from
// the input and are judged after each block. A judgement, once made, must
// not change with later bytes, must never claim more bytes than arrived,
// and the bytes beyond it are what goes on to the tunnel.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/http/CmConnectorSocksProxyT.h"
#include "session/transport/CmTransportTcp.h"

namespace {

// The judgement needs no owner; the connector's type names one.
struct CReplyOwner
{
    int OnConnectIndication(CmResult /*aReason*/, ICmTransport* /*aTrpt*/, ACmConnectorInternal* /*aId*/) { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 2)
        return 0;
    typedef CCmConnectorSocksProxyT<CReplyOwner, CCmTransportTcp, CCmSocketTcp> S;
    const CCmHttpProxyInfo::PROXY_TYPE type =
        aData[0] & 1 ? CCmHttpProxyInfo::SOCK5_PROXY : CCmHttpProxyInfo::SOCK4_PROXY;
    S::SOCKS_STATE state = type == CCmHttpProxyInfo::SOCK5_PROXY && (aData[0] & 2) ? S::STATE_CONNECT_PROXY
                                                                                   : S::STATE_CONNECT_REMOTE;
    const size_t nCuts = std::min<size_t>((aData[0] >> 2) % 8, aSize - 1);
    const uint8_t* pCuts = aData + 1;
    const std::string bytes(reinterpret_cast<const char*>(aData + 1 + nCuts), aSize - 1 - nCuts);

    std::string reply;
    size_t pos = 0;
    size_t cut = 0;
    while (pos < bytes.size()) {
        size_t len = bytes.size() - pos;
        if (cut < nCuts)
            len = std::min<size_t>(len, 1 + pCuts[cut++] % 16);
        reply.append(bytes, pos, len);
        pos += len;
        const int judged = S::JudgeReply(state, type, reply);
        if (judged == 0)
            continue;
        if (judged > static_cast<int>(reply.size()))
            std::abort();
        // Whatever follows, the same bytes give the same judgement.
        if (S::JudgeReply(state, type, reply + bytes.substr(pos)) != judged)
            std::abort();
        if (judged > 0 && state == S::STATE_CONNECT_PROXY) {
            // The method choice is done; the connect reply starts afresh
            // with the bytes after it.
            state = S::STATE_CONNECT_REMOTE;
            reply.erase(0, static_cast<size_t>(judged));
            continue;
        }
        break;
    }
    return 0;
}
