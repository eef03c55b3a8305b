// A host session that answers the engine and records nothing, for the fuzz
// target and the benchmark: applications are shared, presses go on, the
// extension's output goes to a stream of its own when asked for.
#pragma once

#include "appshare/host/XhAsce.h"

namespace appshare {
namespace test {

class XhQuietSession : public IXhAsceSession {
public:
    explicit XhQuietSession(bool withOutput) : m_bOutput(withOutput) {}
    void OnCompatibleXRelayVersion() override {}
    void OnIncompatibleXRelayVersion() override {}
    void DestroyMyself() override {}
    int IsApplicationSharing() override { return 1; }
    int IsOnCallSession() override { return 0; }
    void SetXServerVersion(int) override {}
    CXhWStream* GetXRelayOutputStream() override { return m_bOutput ? &m_out : nullptr; }
    void SetSharedUserId(uint32_t) override {}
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

private:
    bool m_bOutput;
    CXhWStream m_out{256};
};

}  // namespace test
}  // namespace appshare
