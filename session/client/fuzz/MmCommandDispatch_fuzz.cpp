// The command transport's dispatch of received session PDUs through the
// session manager to a joined session. The input is a run of PDUs, each a
// length byte and that many bytes; the session's handlers may release the
// transport, after which the rest is dropped.
#include <cstddef>
#include <cstdint>

#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionExports.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmCommandTransport.h"
#include "session/client/fuzz/MmFuzzThreads.h"
#include "toolkit/CmMessageBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    _NEWCS_::CMmClientSessionManager manager;
    IMmClientSession* pSess = nullptr;
    manager.AddSession(8, nullptr, pSess);
    auto* pSession = static_cast<_NEWCS_::CMmClientSession*>(pSess);
    BOOL bNew = FALSE;
    pSession->m_pCmdTransport = manager.GetCmdTpt(8, "10.0.0.1", 7000, bNew, 0);
    pSession->m_SessionID = 0x01020304;
    pSession->m_UserID = 0x0A0B0C0D;
    size_t pos = 0;
    while (pos < size && pSession->m_pCmdTransport) {
        const size_t n = data[pos++];
        const size_t take = n < size - pos ? n : size - pos;
        CCmMessageBlock mb(static_cast<DWORD>(take), reinterpret_cast<const char*>(data + pos), 0,
                           static_cast<DWORD>(take));
        pSession->m_pCmdTransport->OnReceive(mb, nullptr);
        pos += take;
    }
    _NEWCS_::CMmClientSession* pRemove = pSession;
    manager.RemoveSession(pRemove, TRUE);
    // The input's thread is the main thread: released transports go there.
    MmFuzzEndThreads();
    return 0;
}
