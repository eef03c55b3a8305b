// The main window object of the framework, so far in least form: it takes
// the engine's faces, opens the recording the host names through the play
// control, and reports what the framework tells it (init data, states,
// play time, errors, links) in the framework's trace log. The player
// window, its components and its play logic build on it.
#pragma once

#include <cstdint>

#include "platform/trvbase/TRVString.h"
#include "player/framework/pfw_source_info.h"
#include "player/framework/rvn_ui_mgr.h"

class CRVNMainFrame : public IRVNMainFrame {
public:
    CRVNMainFrame() = default;
    ~CRVNMainFrame() override;
    CRVNMainFrame(const CRVNMainFrame&) = delete;
    CRVNMainFrame& operator=(const CRVNMainFrame&) = delete;

    RVNBOOL LoadFrame(CRVNUIMgr* pUIMgr) override;
    uint32_t OnHandleCommand(uint32_t nCmdType, uintptr_t nCmdId, uintptr_t wCmdParam, uint32_t dwCmdSize,
                             uint8_t* lpCmdContent, RVNBOOL& bHandled) override;

    CRVNUIMgr* GetUIMgr() const { return m_pUIMgr; }
    IRVNCCPSECtl* GetPSECtl() const { return m_pPSECtl; }
    IRVNPlayCCSink* GetPlaySink() const { return m_pPlaySink; }
    // Opens the recording the session info names (command 200 to the
    // framework); 1 when there is nothing to open or no manager.
    uint32_t RVNOpenFile(RVNBOOL bLocal, const tagRVNPSESessionInfo* pInfo);
    // The text of an error id as the player shows it.
    static TRVString ErrorText(uint32_t dwErrorID);

private:
    CRVNUIMgr* m_pUIMgr = nullptr;
    IRVNCCPSECtl* m_pPSECtl = nullptr;
    IRVNPlayCCSink* m_pPlaySink = nullptr;
    CRVNSourceInfo* m_pSInfo = nullptr;
};
