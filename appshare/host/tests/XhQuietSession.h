// A presenting session that answers the engine and records nothing, for
// the fuzz targets, the benchmark and as the base of the tests' recording
// session: a session of type 7 without a window whose answers to the
// engine are its own: applications are shared by the extension, presses go
// on, privileges allow control, the extension's output goes to a stream of
// its own when asked for.
#pragma once

#include "appshare/host/XhAsce.h"
#include "appshare/host/XhHostSession.h"

namespace appshare {
namespace test {

class XhQuietSession : public CXHostSession {
public:
    // pHooks: the table its engines start with (null: none).
    explicit XhQuietSession(bool withOutput, const TShareHooks* pHooks = nullptr)
        : CXHostSession(nullptr, 7, 0, nullptr, nullptr, pHooks), m_bOutput(withOutput)
    {
    }
    void OnCompatibleXRelayVersion() override {}
    void OnIncompatibleXRelayVersion() override {}
    void DestroyMyself() override {}
    int IsApplicationSharing() override { return 1; }
    int IsOnCallSession() override { return 0; }
    void SetXServerVersion(int) override {}
    CXhWStream* GetXRelayOutputStream() override { return m_bOutput ? &m_out : nullptr; }
    void SetSharedUserID(uint32_t) override {}
    void SetRemoteControlStatus(int) override {}
    void FlushTShareBuffers() override {}
    void OnClientMask() override {}
    void AckShareConnection(uint32_t) override {}
    int GetSharingApplicationNumber() override { return 1; }
    void ClearCommunicationBuffer(int) override {}
    void ClearTShareCacheIndication() override {}
    void UserJoinIndication(uint32_t) override {}
    int IsRemoteAccessSession() override { return 0; }
    int HandleRemoteMouseButtonPress() override { return 1; }
    int GetMeetingType() override { return 0; }
    int GetSessionType() override { return 7; }
    int IsHandleAttendeeRemoteContrl() override { return 0; }
    uint32_t GetCurrentRequestAttendeeId() override { return m_requestAttendee; }
    void SetCurrentRequestAttendeeId(uint32_t id) override { m_requestAttendee = id; }
    int IsAutoRemoteControl() override { return 0; }
    void StartAutoPromptMsg(uint32_t) override {}
    void OnUserRequestRemoteControl(CXhUser*) override {}
    void OnUserTookRemoteControl(CXhUser*) override {}
    void AddCurrentRequestAnnoAttendeeId(uint32_t) override {}
    void OnUserRequestAnnoRemoteControl(CXhUser*) override {}
    void DisableAnnoRemoteCtrl(uint32_t) override {}
    int OnAnnoMode(int) override { return 0; }
    void ShareControlWithUser(uint32_t) override {}
    uint32_t GetAllowShareUser() override { return 0; }
    void SetAllowShareUser(uint32_t) override {}
    uint32_t GetNodeIdByUserId(uint32_t) override { return 0; }
    int GetRemoteControlPrivilege(uint32_t) override { return 1; }
    void HilightAnnotation(uint32_t, const TSPen&, uint16_t, const TSPoint16*) override {}
    void ShareConnection(uint32_t) override {}
    void UnshareConnection(uint32_t) override {}
    void ChangeColorMode(uint32_t) override {}
    void SetRemotePointerPos(int, int) override {}
    int GetShareMethod() override { return 1; }
    void GetWholeScrSmpImage() override {}
    tagXvPalette* Get256ColorPalette() override { return nullptr; }
    IRVNClock* GetTimerClock() override { return nullptr; }

private:
    bool m_bOutput;
    CXhWStream m_out{256};
    uint32_t m_requestAttendee = 0;
};

}  // namespace test
}  // namespace appshare
