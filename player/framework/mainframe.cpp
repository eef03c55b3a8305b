// The main window object of the framework, in least form.
#include "player/framework/mainframe.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/trvbase/TRVStream.h"
#include "player/framework/component.h"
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
    if (m_timerId)
        g_source_remove(m_timerId);
    delete m_pSInfo;
}

int CRVNMainFrame::CreateTimer()
{
    if (!m_timerId)
        m_timerId = g_timeout_add(100, TimerCallback, this);
    return ++m_nTimerUses;
}

int CRVNMainFrame::DeleteTimer()
{
    if (m_nTimerUses > 0 && --m_nTimerUses == 0 && m_timerId) {
        g_source_remove(m_timerId);
        m_timerId = 0;
    }
    return m_nTimerUses;
}

gboolean CRVNMainFrame::TimerCallback(gpointer data)
{
    static_cast<CRVNMainFrame*>(data)->OnTimer();
    return TRUE;
}

void CRVNMainFrame::OnTimer()
{
    // A tick may make a module stop its timer or change the list: walk a copy.
    const std::vector<CComponent*> components = m_components;
    for (CComponent* component : components)
        if (component->IsNeedTimer())
            component->TimeTick();
}

void CRVNMainFrame::AddComponent(CComponent* pComponent)
{
    if (pComponent && std::find(m_components.begin(), m_components.end(), pComponent) == m_components.end())
        m_components.push_back(pComponent);
}

void CRVNMainFrame::RemoveComponent(CComponent* pComponent)
{
    m_components.erase(std::remove(m_components.begin(), m_components.end(), pComponent), m_components.end());
}

void CRVNMainFrame::SetRgbData(uint32_t type, rgb_t frame)
{
    RVNPFWLOG("CRVNMainFrame::SetRgbData, type=%u %ux%u bpp=%u", type, frame.rowstride, frame.height,
              frame.bits_per_pixel);
    free(frame.title);
}

void CRVNMainFrame::SetPixData(uint32_t type, GdkPixdata* pixdata, int flags, char* title)
{
    RVNPFWLOG("CRVNMainFrame::SetPixData, type=%u %ux%u flags=%d", type, pixdata ? pixdata->width : 0,
              pixdata ? pixdata->height : 0, flags);
    free(title);
}

void CRVNMainFrame::SetSVSStatus(uint32_t status)
{
    m_dwSVSStatus = status;
}

void CRVNMainFrame::CComponentNotify(CComponent* pComponent, int notify)
{
    if (!pComponent)
        return;
    RVNPFWLOG("CRVNMainFrame::CComponentNotify, type=%u visible=%d", pComponent->GetSessionType(), notify);
    if (pComponent->GetFlag() & CC_FLAG_FLOAT)
        m_layout.SetPosition(static_cast<CComponentUIFloat*>(pComponent));
}

void CRVNMainFrame::SetUIVolume()
{
    RVNPFWLOG("CRVNMainFrame::SetUIVolume");
}

void CRVNMainFrame::OpenURL(const TRVString& url)
{
    if (url.Len() == 0)
        return;
    const char* browser = getenv("RVN_BROWSER");
    gchar* argv[] = {const_cast<gchar*>(browser && *browser ? browser : "xdg-open"), const_cast<gchar*>(url.c_str()),
                     nullptr};
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr))
        RVNPFWLOG("CRVNMainFrame::OpenURL, the browser could not be started");
}

void CRVNMainFrame::SetMainWindow(GtkWidget* window)
{
    m_pMainWindow = window;
    m_layout.SetMainWindow(window);
}

void CRVNMainFrame::SetVersions(const TRVString& train, const TRVString& client)
{
    m_trainVersion = train;
    m_clientVersion = client;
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
