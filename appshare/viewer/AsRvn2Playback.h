// The recorded-sharing playback: the module's side of the contract with the
// playback engine and the player framework. It keeps the recorded sessions
// with their index tables, answers each announced play range with one
// request for exactly the file ranges it needs, and passes every recorded
// sharing package to the view session (HandleAsPDU).
#pragma once

#include "appshare/viewer/AsRvn2Session.h"
#include "player/framework/rvn_pfw_interface.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace appshare {

class CAsRvn2Playback;

// The engine's PDUs to the module (RVN_PSE_SEND_CC_*: 1001 index, 1003 user,
// 1004 recorded package, 1007 package of the second format, 1008 session
// activity), their controls (RVN_PSE_CTRL_CMD_*) and the framework's play
// commands (RVN_PFW_CC_CMD_*) are the names of player/framework/rvn_pfw_interface.h.

// The highest recorded sharing data version this module reads.
constexpr uint32_t kAsRvn2MaxVersion = 3;

class CAsRvn2PSESink : public IRVNCCPSESink {
public:
    void SetAsRvn2Playback(CAsRvn2Playback* p) { m_pAsRvn2Playback = p; }
    uint32_t NotifyRequestData(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime, uint32_t dwEndTime,
                               RVNBOOL bOnlineDownload) override;
    uint32_t OnDataIndication(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen,
                              const uint8_t* pDataPDU) override;
    void SetCurPlayTime(uint32_t) override {}

private:
    CAsRvn2Playback* m_pAsRvn2Playback = nullptr;
};

class CAsRvn2PlayCtl : public IRVNPlayCCCtl {
public:
    void SetAsRvn2Playback(CAsRvn2Playback* p) { m_pAsRvn2Playback = p; }
    RVNBOOL HandlePlayCmd(uint32_t dwCmdID, uint32_t dwPlayTime) override;
    RVNBOOL HandleCtlInfo(uint32_t dwCtlID, uintptr_t dwCtlParam, uint32_t dwInfoSize, uint8_t* lpCtlInfo) override;

private:
    CAsRvn2Playback* m_pAsRvn2Playback = nullptr;
};

class CAsRvn2Playback {
public:
    CAsRvn2Playback() = default;
    CAsRvn2Playback(const CAsRvn2Playback&) = delete;
    CAsRvn2Playback& operator=(const CAsRvn2Playback&) = delete;

    virtual void OnSwitchFullScrn(bool) {}
    virtual bool OnPlay(uint32_t) { return true; }
    virtual ~CAsRvn2Playback() { Cleanup(); }
    virtual bool NewInstance(void*) { return true; }
    virtual void DeleteInstance() {}
    // One recorded sharing package (and the second format's optional data);
    // nonzero when it holds nothing that can be read (shorter than its head,
    // its body not unpacked).
    virtual int HandleAsPDU(const uint8_t*, uint32_t, const uint8_t*, uint32_t, bool) { return 0; }
    virtual void ClearScreen() {}
    // Binds the engine's face and hands out the module's two faces; false
    // for a missing out-pointer.
    virtual bool Initialize(uint32_t dwSessionId, IRVNCCPSECtl* pCCPSECtl, IRVNPlayCCSink* pPlayCCSink,
                            IRVNCCPSESink** ppCCPSESink, IRVNPlayCCCtl** ppPlayCCCtl);

    RVNBOOL HandlePlayCmd(uint32_t dwCmdID, uint32_t dwPlayTime);
    RVNBOOL HandleCtlInfo(uint32_t dwCtlID, uintptr_t dwCtlParam, uint32_t dwInfoSize, uint8_t* lpCtlInfo);
    bool OnSkip(uint32_t dwPlayTime);
    // 1 for a PDU of another session or type, else the handler's result.
    uint32_t OnDataIndication(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen,
                              const uint8_t* pDataPDU);
    uint32_t NotifyRequestData(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime, uint32_t dwEndTime,
                               bool bOnlineDownload);
    // Sends one request of code 1100 with the file entries; the engine's
    // result, 0 without an engine face.
    int32_t RequestData(uint32_t dwSessionId, uint32_t dwRequestId, uint32_t dwStartTime, uint32_t dwEndTime,
                        const tagReqFileInfo* pRfi, uint32_t nFileCount);

    CAsRvn2Session* GetSession(uint32_t t) const;
    CAsRvn2Session* GetPreviousSession(uint32_t t) const;
    bool IsInASSession(uint32_t dwStartTime, uint32_t dwEndTime) const;
    void AddSession(uint32_t dwStartTime, uint32_t dwEndTime);
    bool OnSetSessionTime(uint32_t, uint32_t dwSize, const uint8_t* pInfo);
    void OnEnterNewSession();
    bool ParseIndexData(const uint8_t* lpData, uint32_t dwDataLen, uint32_t dwFileID);

    size_t GetSessionCount() const { return m_vctSession.size(); }
    CAsRvn2Session* GetSessionAt(size_t i) const { return m_vctSession[i].get(); }
    uint32_t GetVersion() const { return m_dwRVN2ASVersion; }
    bool IsEditedFile() const { return m_bEditedFile; }
    bool IsSkipping() const { return m_bSkip; }

protected:
    void Cleanup();
    uint32_t GetSessionId() const { return m_dwSessionId; }
    IRVNCCPSECtl* GetCCPSECtl() const { return m_pCCPSECtl; }

private:
    uint32_t HandleInitPDUBuffer(uint32_t dwLen, const uint8_t* pData);
    uint32_t HandleUserDataPDUBuffer(uint32_t dwLen, const uint8_t* pData);
    uint32_t HandleSessionActivity(uint32_t dwLen, const uint8_t* pData);
    uint32_t HandleAsPDUBuffer(uint32_t nCtlCmd, const uint8_t* pData, uint32_t dwLen, bool bASP);
    void PlayReadyAfterSkip();
    // Tells the user once that a package of time dwStamp cannot be read.
    void NoteUnreadablePackage(uint32_t dwStamp);
    // Tells of a damaged index record once (dwStamp its time, 0 when that
    // is damaged too); false, what the parse of the record answers.
    bool NoteDamagedIndex(uint32_t dwStamp);

    bool m_bEditedFile = false;
    // The recording's start (user PDU), which the user's times count from.
    uint32_t m_dwRecordStart = 0;
    bool m_bUnreadableTold = false;
    bool m_bDamagedIndexTold = false;
    bool m_bFirstNotifyForOnline = true;
    bool m_bVersionNotifyToPSE = false;
    uint32_t m_dwRVN2ASVersion = kAsRvn2MaxVersion;
    std::vector<std::unique_ptr<CAsRvn2Session>> m_vctSession;
    CASPCacheMap m_ASPPlaybackedCacheMap;
    uint32_t m_SkipTime = 0;
    bool m_bSkip = false;
    uint32_t m_dwSessionId = 0;
    IRVNCCPSECtl* m_pCCPSECtl = nullptr;
    IRVNPlayCCSink* m_pPlayCCSink = nullptr;
    std::unique_ptr<CAsRvn2PSESink> m_pCCPSESink;
    std::unique_ptr<CAsRvn2PlayCtl> m_pPlayCCCtl;
};

// Sorts file entries by file id, then offset, joins an entry to the one
// before it when it continues it in the same file (neither open-ended), and
// drops an entry asked twice or lying within the one before.
void MergeFileRanges(ReqFileList& vctRfi);

}  // namespace appshare
