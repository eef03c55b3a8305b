// The process's single poll loop over file descriptors, with an idle call
// between passes and pending attach and detach calls applied at each pass.
#pragma once

#include "base/OXDef.h"

#include <poll.h>

#include <vector>

// Base of everything the loop polls. The loop does not own these objects.
class OX_EXPORT COXPollableObject {
public:
    explicit COXPollableObject(int nPollHandle) : m_nPollHandle(nPollHandle) {}
    virtual ~COXPollableObject() {}

    // The poll() events wanted; only objects that want a readable event
    // (POLLIN, POLLPRI, POLLRDNORM or POLLRDBAND) are polled.
    virtual OXDWORD GetPollOption() { return POLLIN | POLLPRI | POLLERR | POLLHUP | POLLNVAL | POLLRDNORM | POLLRDBAND; }
    virtual void OnPollEvent(OXDWORD dwEvents) { (void)dwEvents; }

    int GetPollHandle() const { return m_nPollHandle; }

private:
    int m_nPollHandle;
};

// An application derives from it, overrides OnPollIdle for periodic work and
// CheckExit to end the loop, constructs one instance, attaches its objects
// and calls Run. Everything runs on the loop's thread; nothing is locked.
class OX_EXPORT COXPollApp {
public:
    COXPollApp();
    virtual ~COXPollApp();

    // Called about every half time-out between passes.
    virtual void OnPollIdle() {}
    // Non-zero ends Run with the code set here.
    virtual int CheckExit(int& nExitCode)
    {
        (void)nExitCode;
        return 0;
    }
    virtual int Run();

    // The poll() time-out in milliseconds (20 by default).
    int Initialize(OXDWORD dwTimeout);
    void Cleanup() {}
    // Both take effect at the start of the next pass, in the order they were
    // called: an object attached and then detached before that pass is never
    // polled. An object detached during a pass is still called back in that
    // pass.
    int Attach(COXPollableObject* pObject);
    void Detach(COXPollableObject* pObject);
    int GetWorkListCount() const { return static_cast<int>(m_listWork.size()); }
    void RemoveFromWorkList(COXPollableObject* pObject);
    void ProcessPollLists();
    // Grows the arrays in steps of 1024 entries to hold nCount and zeroes
    // them; 0 when memory runs out (the old arrays stay).
    int AllocPollHandleArray(int nCount);
    int GetPollHandleCapacity() const { return m_nCapacity; }

private:
    COXPollApp(const COXPollApp&) = delete;
    COXPollApp& operator=(const COXPollApp&) = delete;

    // A pending Attach (true) or Detach (false) of one object.
    struct PendingChange {
        COXPollableObject* pObject;
        bool bAttach;
    };

    std::vector<COXPollableObject*> m_listWork;
    std::vector<PendingChange> m_listPending;
    OXDWORD m_dwTimeout;
    pollfd* m_pPollArray;
    COXPollableObject** m_ppObjectArray;
    int m_nCapacity;

    static COXPollApp* s_pApp;
    friend COXPollApp* OXGetPollApp();
};

// The instance, or null when there is none.
OX_EXPORT COXPollApp* OXGetPollApp();
