// The main window object of the framework, in least form.
#include "player/framework/mainframe.h"

#include <new>

#include "platform/trvbase/TRVStream.h"
#include "player/framework/rvn_addition_params.h"
#include "player/framework/rvn_pfw_command.h"
#include "player/framework/rvn_unix_res.h"
#include "player/framework/rvnpfwlog.h"

IRVNMainFrame* RVNCreateMainFrame()
{
    return new (std::nothrow) CRVNMainFrame();
}

CRVNMainFrame::~CRVNMainFrame()
{
    delete m_pSInfo;
}

RVNBOOL CRVNMainFrame::LoadFrame(CRVNUIMgr* pUIMgr)
{
    m_pUIMgr = pUIMgr;
    return 1;
}

TRVString CRVNMainFrame::ErrorText(uint32_t dwErrorID)
{
    TRVString text;
    switch (dwErrorID) {
    case 257:
        text = LoadString(1312);
        break;
    case 258:
        text = LoadString(1313);
        break;
    default:
        text.Printf(LoadString(1243), int(dwErrorID));
        break;
    }
    return text;
}

uint32_t CRVNMainFrame::RVNOpenFile(RVNBOOL bLocal, const tagRVNPSESessionInfo* pInfo)
{
    if (!pInfo || !pInfo->pszAddr) {
        RVNPFWLOG("CRVNMainFrame::RVNOpenFile, no recording named (local=%d)", bLocal);
        return 1;
    }
    delete m_pSInfo;
    m_pSInfo = new (std::nothrow) CRVNSourceInfo(bLocal, *pInfo);
    if (!m_pSInfo || !m_pSInfo->IsReady() || !m_pUIMgr)
        return 1;
    RVNPFWLOG("CRVNMainFrame::RVNOpenFile, local=%d", bLocal);
    return m_pUIMgr->OnUICommand(RVN_UI_PLAY_CMDTYPE_INITDATA, uintptr_t(bLocal), 1,
                                 reinterpret_cast<uint8_t*>(&m_pSInfo->GetSessionInfo()));
}

uint32_t CRVNMainFrame::OnHandleCommand(uint32_t nCmdType, uintptr_t nCmdId, uintptr_t wCmdParam, uint32_t dwCmdSize,
                                        uint8_t* lpCmdContent, RVNBOOL& bHandled)
{
    bHandled = 1;
    switch (nCmdType) {
    case RVN_PLAY_UI_CMDTYPE_INIT_INTERFACE:
        if (lpCmdContent && dwCmdSize == RVN_UI_CTLS_SIZE) {
            const tagUICtls* ctls = reinterpret_cast<const tagUICtls*>(lpCmdContent);
            m_pPSECtl = ctls->pCCPSECtl;
            m_pPlaySink = ctls->pPlayCCSink;
        }
        break;
    case RVN_PLAY_UI_CMDTYPE_INIT_DATA:
        RVNPFWLOG("CRVNMainFrame::OnHandleCommand, nCmdId=%d. %u bytes", int(nCmdId), dwCmdSize);
        break;
    case RVN_PLAY_UI_CMDTYPE_CONN_STATUS:
        RVNPFWLOG("CRVNMainFrame::OnHandleCommand, connection state %d", int(nCmdId));
        break;
    case RVN_PLAY_UI_CMDTYPE_DATA_STATUS:
        RVNPFWLOG("CRVNMainFrame::OnHandleCommand, data state %d (%u)", int(nCmdId), unsigned(wCmdParam));
        break;
    case RVN_PLAY_UI_CMDTYPE_TIME_DISP:
        RVNPFWLOG("CRVNMainFrame::OnHandleCommand, play time %u", unsigned(wCmdParam));
        break;
    case RVN_PLAY_UI_CMDTYPE_SET_NAME:
        RVNOpenFile(RVNBOOL(wCmdParam), dwCmdSize == RVN_PSE_SESSION_INFO_SIZE
                                            ? reinterpret_cast<const tagRVNPSESessionInfo*>(lpCmdContent)
                                            : nullptr);
        break;
    case RVN_PLAY_UI_CMDTYPE_ERROR_ID:
        RVNPFWLOG("CRVNMainFrame::OnHandleCommand, error %u: %s", unsigned(nCmdId),
                  ErrorText(uint32_t(nCmdId)).c_str());
        break;
    case RVN_PLAY_UI_CMDTYPE_URLINFO: {
        CRVNAdditionParams params;
        TRVMemoryInputStream in(lpCmdContent, lpCmdContent ? dwCmdSize : 0);
        TRVDataStream ds(in);
        if (params.SerializeFrom(ds) && ds.IsOk()) {
            TRVString url1, url2, homepage, version;
            params.GetURLs(url1, url2, homepage);
            params.GetClientBuildVersion(version);
            // Links may carry access tokens: only their lengths are traced.
            RVNPFWLOG("CRVNMainFrame::OnHandleCommand, links of %u, %u and %u bytes, version \"%s\"",
                      unsigned(url1.Len()), unsigned(url2.Len()), unsigned(homepage.Len()), version.c_str());
        }
        break;
    }
    default:
        RVNPFWLOG("CRVNMainFrame::OnHandleCommand, command %u", nCmdType);
        break;
    }
    return 0;
}
