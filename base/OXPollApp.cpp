// The poll loop: one poll() per pass over every attached object.
#include "base/OXPollApp.h"

#include "base/OXTick.h"
#include "base/OXTrace.h"

#include <errno.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr char kUnit[] = "oxselect";
constexpr int kArrayStep = 1024;
constexpr OXDWORD kReadEvents = POLLIN | POLLPRI | POLLRDNORM | POLLRDBAND;

}  // namespace

COXPollApp* COXPollApp::s_pApp = nullptr;

COXPollApp* OXGetPollApp()
{
    return COXPollApp::s_pApp;
}

COXPollApp::COXPollApp() : m_dwTimeout(20), m_pPollArray(nullptr), m_ppObjectArray(nullptr), m_nCapacity(0)
{
    OX_ASSERT(kUnit, !s_pApp);
    s_pApp = this;
}

COXPollApp::~COXPollApp()
{
    delete[] m_pPollArray;
    delete[] m_ppObjectArray;
    OX_ASSERT(kUnit, s_pApp == this);
    // A later instance that replaced this one stays reachable.
    if (s_pApp == this)
        s_pApp = nullptr;
}

int COXPollApp::Initialize(OXDWORD dwTimeout)
{
    m_dwTimeout = dwTimeout;
    return 1;
}

int COXPollApp::Attach(COXPollableObject* pObject)
{
    m_listPending.push_back({pObject, true});
    return 1;
}

void COXPollApp::Detach(COXPollableObject* pObject)
{
    m_listPending.push_back({pObject, false});
}

void COXPollApp::RemoveFromWorkList(COXPollableObject* pObject)
{
    auto it = std::find(m_listWork.begin(), m_listWork.end(), pObject);
    if (it != m_listWork.end())
        m_listWork.erase(it);
}

void COXPollApp::ProcessPollLists()
{
    // In call order: a caller that detaches an object may free it at once,
    // so an earlier attach of it must not survive the detach.
    for (const PendingChange& change : m_listPending) {
        if (change.bAttach)
            m_listWork.push_back(change.pObject);
        else
            RemoveFromWorkList(change.pObject);
    }
    m_listPending.clear();
}

int COXPollApp::AllocPollHandleArray(int nCount)
{
    if (m_nCapacity >= nCount) {
        if (m_nCapacity > 0) {
            std::memset(m_pPollArray, 0, sizeof(pollfd) * static_cast<size_t>(m_nCapacity));
            std::memset(m_ppObjectArray, 0, sizeof(COXPollableObject*) * static_cast<size_t>(m_nCapacity));
        }
        return 1;
    }
    int nNewCapacity = m_nCapacity;
    while (nNewCapacity < nCount)
        nNewCapacity += kArrayStep;
    pollfd* pPollArray = new (std::nothrow) pollfd[nNewCapacity]();
    COXPollableObject** ppObjectArray = new (std::nothrow) COXPollableObject*[nNewCapacity]();
    if (!pPollArray || !ppObjectArray) {
        delete[] pPollArray;
        delete[] ppObjectArray;
        return 0;
    }
    delete[] m_pPollArray;
    delete[] m_ppObjectArray;
    m_pPollArray = pPollArray;
    m_ppObjectArray = ppObjectArray;
    m_nCapacity = nNewCapacity;
    return 1;
}

int COXPollApp::Run()
{
    int nExitCode = 0;
    OXDWORD dwLastIdle = GetTickCount();
    for (;;) {
        if (CheckExit(nExitCode))
            return nExitCode;
        if (CalcSequenceDistance(dwLastIdle, GetTickCount()) >= m_dwTimeout / 2) {
            OnPollIdle();
            dwLastIdle = GetTickCount();
        }
        ProcessPollLists();
        if (!AllocPollHandleArray(GetWorkListCount())) {
            Sleep(m_dwTimeout);
            continue;
        }
        nfds_t n = 0;
        for (COXPollableObject* pObject : m_listWork) {
            OX_ASSERT(kUnit, pObject);
            if (!pObject)
                continue;
            const OXDWORD dwOptions = pObject->GetPollOption();
            if (!(dwOptions & kReadEvents))
                continue;
            m_pPollArray[n].fd = pObject->GetPollHandle();
            m_pPollArray[n].events = static_cast<short>(dwOptions & 0xFFFF);
            m_pPollArray[n].revents = 0;
            m_ppObjectArray[n] = pObject;
            ++n;
        }
        if (n == 0) {
            Sleep(m_dwTimeout);
            continue;
        }
        // poll() takes an int: a time-out beyond it waits without limit.
        const int nTimeout = m_dwTimeout > 0x7FFFFFFF ? -1 : static_cast<int>(m_dwTimeout);
        const int r = poll(m_pPollArray, n, nTimeout);
        if (r > 0) {
            for (nfds_t i = 0; i < n; ++i) {
                if (m_pPollArray[i].revents != 0)
                    m_ppObjectArray[i]->OnPollEvent(static_cast<unsigned short>(m_pPollArray[i].revents));
            }
        } else if (r < 0 && errno != EINTR && errno != EAGAIN && errno != EFAULT) {
            Sleep(m_dwTimeout);
        }
    }
}
