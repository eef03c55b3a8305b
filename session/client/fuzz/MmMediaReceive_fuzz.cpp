// Received media through the session manager to the sessions' sinks: a voice
// session with a cipher, a video session and a streaming session, each
// holding its own data transport. The first byte picks the data transport
// the PDUs arrive on; then a run of PDUs, each a length byte and that many
// bytes starting with the type byte (72, 80, 201 or 209). The sink reads
// every byte it is handed.
#include <cstddef>
#include <cstdint>

#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionExports.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmCommandTransport.h"
#include "session/client/MmDataTransportProxy.h"
#include "session/client/tests/MmNullSink.h"
#include "session/client/fuzz/MmFuzzRecords.h"
#include "session/client/fuzz/MmFuzzThreads.h"
#include "toolkit/CmMessageBlock.h"

namespace {

class CReadingSink : public CMmNullSink
{
public:
    void OnReceiveCommand(CMmSID, DWORD dwLength, BYTE* lpData) override { Read(lpData, dwLength); }
    void OnReceiveData(CMmSID, MM_SESSION_FLOW_TYPE, MM_SEESION_PRIORITY_TYPE, WORD, DWORD dwLength,
                       BYTE* lpData) override
    {
        Read(lpData, dwLength);
    }
    void OnReceiveVideoData(CMmSID, CMmSID, MM_SESSION_FLOW_TYPE, MM_SEESION_PRIORITY_TYPE, WORD, DWORD dwLength,
                            BYTE* lpData, DWORD) override
    {
        Read(lpData, dwLength);
    }

    volatile unsigned m_uSum = 0;

private:
    void Read(const BYTE* p, DWORD n)
    {
        for (DWORD i = 0; i < n; ++i)
            m_uSum = m_uSum + p[i];
    }
};

struct Joined
{
    _NEWCS_::CMmClientSession* pSess = nullptr;
    _NEWCS_::IMmDataTptOwner* pOwner = nullptr;
};

Joined Join(_NEWCS_::CMmClientSessionManager& manager, MM_SESSION_TYPE type, CReadingSink& sink, DWORD sessId)
{
    IMmClientSession* p = nullptr;
    manager.AddSession(type, &sink, p);
    Joined j;
    j.pSess = static_cast<_NEWCS_::CMmClientSession*>(p);
    BOOL bNew = FALSE;
    j.pSess->m_pCmdTransport = manager.GetCmdTpt(type, "10.0.0.1", 7000, bNew, 0);
    j.pSess->m_SessionID = sessId;
    j.pSess->m_UserID = sessId + 1;
    _NEWCS_::DataTptAtContents contents;
    DWORD forced = 0;
    if (manager.GetDataTpt(type, j.pSess->m_pCmdTransport, 9000, j.pSess->m_dwAppDataType, contents, forced, 0) ==
        CM_OK) {
        for (const _NEWCS_::DataTptAt& at : contents)
            j.pSess->m_data_tpts.push_back(at.m_ptpt);
        j.pOwner = contents.front().m_ptpt;
    }
    return j;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CReadingSink sink;
    _NEWCS_::CMmClientSessionManager manager;
    Joined joined[3] = {Join(manager, 8, sink, 0x01020304), Join(manager, 4, sink, 0x01020305),
                        Join(manager, 32, sink, 0x01020306)};
    MmSessionEncryptInfoEx info;
    info.m_keyVersion = 2;
    info.m_randomNumber = "fuzz";
    info.m_iv.assign(16, '\x11');
    joined[0].pSess->InitEncryptEx(&info);
    _NEWCS_::IMmDataTptOwner* pOwner = joined[data[0] % 3].pOwner;
    MmForEachFuzzPdu(data + 1, size - 1, [&](BYTE type, CCmMessageBlock& mb) {
        switch (type) {
        case 72: manager.OnMCSVoipDataCombinedReceive(&mb, pOwner, nullptr); break;
        case 80: manager.OnMcsSvcEngineDataRecv(&mb, pOwner); break;
        case 201: manager.OnMcsRoomlinkDataRecv(&mb, pOwner); break;
        case 209: manager.OnMcsMediaStreamingDataRecv(&mb, pOwner); break;
        default: break;
        }
    });
    for (Joined& j : joined) {
        _NEWCS_::CMmClientSession* pRemove = j.pSess;
        manager.RemoveSession(pRemove, TRUE);
    }
    // The input's thread is the main thread: released transports go there.
    MmFuzzEndThreads();
    return 0;
}
