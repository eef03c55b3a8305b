// The session manager's routing of data PDUs to a joined playback session
// holding a data transport: the input is a run of PDUs, each a length byte
// and that many bytes starting with the type byte, handed to the routing
// entry the data transport would call for that type.
#include <cstddef>
#include <cstdint>

#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionExports.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmCommandTransport.h"
#include "session/client/MmDataTransportProxy.h"
#include "session/client/fuzz/MmFuzzRecords.h"
#include "session/client/fuzz/MmFuzzThreads.h"
#include "toolkit/CmMessageBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    _NEWCS_::CMmClientSessionManager manager;
    IMmClientSession* pSess = nullptr;
    manager.AddSession(16, nullptr, pSess);
    auto* pSession = static_cast<_NEWCS_::CMmClientSession*>(pSess);
    BOOL bNew = FALSE;
    pSession->m_pCmdTransport = manager.GetCmdTpt(16, "10.0.0.1", 7000, bNew, 0);
    pSession->m_SessionID = 0x01020304;
    pSession->m_UserID = 0x0A0B0C0D;
    _NEWCS_::DataTptAtContents contents;
    DWORD forced = 0;
    if (manager.GetDataTpt(16, pSession->m_pCmdTransport, 9000, 1, contents, forced, 0) == CM_OK)
        pSession->m_data_tpts.push_back(contents.front().m_ptpt);
    _NEWCS_::IMmDataTptOwner* pOwner = contents.empty() ? nullptr : contents.front().m_ptpt;
    MmForEachFuzzPdu(data, size, [&](BYTE type, CCmMessageBlock& mb) {
        switch (type) {
        case 22: manager.OnMCSBindDataChannel(&mb, pOwner, nullptr); break;
        case 215: manager.OnMcsBindRespNew(&mb, pOwner, nullptr); break;
        case 39: manager.OnMCSRVN2DataReceive(&mb, pOwner); break;
        case 72: manager.OnMCSVoipDataCombinedReceive(&mb, pOwner, nullptr); break;
        case 76: manager.OnMcsSvcCmdRecv(&mb, pOwner); break;
        case 80: manager.OnMcsSvcEngineDataRecv(&mb, pOwner); break;
        case 201: manager.OnMcsRoomlinkDataRecv(&mb, pOwner); break;
        case 209: manager.OnMcsMediaStreamingDataRecv(&mb, pOwner); break;
        case 212: manager.OnMcsDownLinkReport(&mb, 1, pOwner); break;
        default: break;
        }
    });
    _NEWCS_::CMmClientSession* pRemove = pSession;
    manager.RemoveSession(pRemove, TRUE);
    // The input's thread is the main thread: released transports go there.
    MmFuzzEndThreads();
    return 0;
}
