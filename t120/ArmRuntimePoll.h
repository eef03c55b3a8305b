// The reader's poll loop: every pass calls the idle hook, applies the queued
// attach and detach calls, polls the readable objects without waiting and
// then sleeps its time-out.
#pragma once

#include "base/OXPollApp.h"

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rvnarm {

// One instance at a time; everything runs on the thread that calls Run, and
// nothing is locked. The loop does not own the objects it polls.
class COXPollApp {
public:
    COXPollApp();
    virtual ~COXPollApp();

    // Called at the start of every pass.
    virtual void OnPollIdle() {}
    // True ends Run with the code set here; asked before every pass.
    virtual bool CheckExit(int& nExitCode)
    {
        (void)nExitCode;
        return false;
    }
    virtual int Run();

    // The sleep after each pass in milliseconds (20 by default). True.
    bool Initialize(uint32_t dwTimeout);
    void Cleanup() {}
    // Both take effect at the start of the next pass, in the order they were
    // called: an object attached and then detached before that pass (and
    // perhaps freed by its caller) is never polled, and one detached and
    // attached again stays.
    bool Attach(COXPollableObject* pObject);
    void Detach(COXPollableObject* pObject);
    int GetWorkListCount() const { return static_cast<int>(m_listWork.size()); }
    // Entries the poll arrays hold: a multiple of 1024.
    int GetPollHandleCapacity() const { return static_cast<int>(m_aPoll.size()); }

private:
    COXPollApp(const COXPollApp&) = delete;
    COXPollApp& operator=(const COXPollApp&) = delete;

    // A queued Attach (true) or Detach (false) of one object.
    struct PendingChange {
        COXPollableObject* pObject;
        bool bAttach;
    };

    void ApplyPendingChanges();
    // Room for nCount entries, all cleared; false when memory runs out.
    bool PrepareArrays(size_t nCount);

    std::vector<COXPollableObject*> m_listWork;
    std::vector<PendingChange> m_listPending;
    uint32_t m_dwTimeout = 20;
    std::vector<pollfd> m_aPoll;
    std::vector<COXPollableObject*> m_aObjects;

    static COXPollApp* s_pApp;
    friend COXPollApp* OXGetPollApp();
};

// The instance, or null when there is none.
COXPollApp* OXGetPollApp();

}  // namespace rvnarm
