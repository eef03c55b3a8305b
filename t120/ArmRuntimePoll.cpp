// The reader's poll loop over its pollable objects.
#include "t120/ArmRuntimePoll.h"

#include "base/OXTick.h"
#include "t120/ArmRuntimeTrace.h"

#include <algorithm>
#include <new>

namespace rvnarm {

namespace {

constexpr size_t kArrayStep = 1024;
constexpr uint32_t kReadEvents = POLLIN | POLLPRI | POLLRDNORM | POLLRDBAND;

}  // namespace

COXPollApp* COXPollApp::s_pApp = nullptr;

COXPollApp* OXGetPollApp()
{
    return COXPollApp::s_pApp;
}

COXPollApp::COXPollApp()
{
    if (s_pApp)
        OXAssert("!s_pApp", __FILE__, __LINE__);
    s_pApp = this;
}

COXPollApp::~COXPollApp()
{
    if (s_pApp != this)
        OXAssert("s_pApp == this", __FILE__, __LINE__);
    // A later instance that replaced this one stays reachable.
    if (s_pApp == this)
        s_pApp = nullptr;
}

bool COXPollApp::Initialize(uint32_t dwTimeout)
{
    m_dwTimeout = dwTimeout;
    return true;
}

bool COXPollApp::Attach(COXPollableObject* pObject)
{
    m_listPending.push_back({pObject, true});
    return true;
}

void COXPollApp::Detach(COXPollableObject* pObject)
{
    m_listPending.push_back({pObject, false});
}

void COXPollApp::ApplyPendingChanges()
{
    // In call order: a caller that detaches an object may free it at once,
    // so an earlier attach of it must not outlive the detach.
    for (const PendingChange& change : m_listPending) {
        const auto it = std::find(m_listWork.begin(), m_listWork.end(), change.pObject);
        if (change.bAttach)
            m_listWork.push_back(change.pObject);
        else if (it != m_listWork.end())
            m_listWork.erase(it);
    }
    m_listPending.clear();
}

bool COXPollApp::PrepareArrays(size_t nCount)
{
    const size_t nCapacity = (nCount + kArrayStep - 1) / kArrayStep * kArrayStep;
    try {
        if (nCapacity > m_aPoll.size()) {
            m_aPoll.resize(nCapacity);
            m_aObjects.resize(nCapacity);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::fill(m_aPoll.begin(), m_aPoll.end(), pollfd{});
    std::fill(m_aObjects.begin(), m_aObjects.end(), nullptr);
    return true;
}

int COXPollApp::Run()
{
    int nExitCode = 0;
    while (!CheckExit(nExitCode)) {
        OnPollIdle();
        ApplyPendingChanges();
        if (PrepareArrays(m_listWork.size())) {
            nfds_t n = 0;
            for (COXPollableObject* pObject : m_listWork) {
                if (!pObject)
                    continue;
                const uint32_t dwOptions = pObject->GetPollOption();
                if (!(dwOptions & kReadEvents))
                    continue;
                m_aPoll[n].fd = pObject->GetPollHandle();
                m_aPoll[n].events = static_cast<short>(dwOptions & 0xFFFF);
                m_aObjects[n] = pObject;
                ++n;
            }
            if (n > 0 && poll(m_aPoll.data(), n, 0) > 0) {
                for (nfds_t i = 0; i < n; ++i) {
                    if (m_aPoll[i].revents != 0)
                        m_aObjects[i]->OnPollEvent(static_cast<unsigned short>(m_aPoll[i].revents));
                }
            }
        }
        Sleep(m_dwTimeout);
    }
    return nExitCode;
}

}  // namespace rvnarm
