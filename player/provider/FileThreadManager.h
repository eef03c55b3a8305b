// The provider's file threads: toolkit task threads that only run file work,
// each made when first asked for, and the caller-thread lookup of the proxies.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "player/provider/CacheFileManager.h"
#include "toolkit/CmDef.h"

class ACmThread;

class CFileThreadManager;

// One registration as a user of the local read/write thread, taken once and
// given back once.
class CLocalRWThreadUser
{
public:
    void Acquire();
    void Release();

private:
    bool m_bRegistered = false;
};

class CFileThreadManager
{
public:
    // Made on the first call; never destroyed.
    static CFileThreadManager* Instance();

    // The thread of the slot, started when the slot is empty; null when the
    // start failed (the next call tries again).
    ACmThread* GetPrimaryNFSThread();
    ACmThread* GetBackupNFSThread();
    ACmThread* GetLocalRWThread();

    // The toolkit thread object of the calling thread, or null.
    ACmThread* GetCallerThread();

    // Empties the slot holding pThread, stops the thread and waits for its
    // end (called on that thread itself, returns at once: the next getter
    // call after its end, or else the toolkit's clean-up, joins it); events
    // posted before still run, later posts get 10002. Null or a thread in
    // no slot is ignored. The thread object is freed once it has ended and
    // no proxy is bound to it any more.
    void StopThread(ACmThread* pThread);

    // Handlers that run files on the local read/write thread register here;
    // the release of the last one stops that thread.
    void AddLocalRWUser();
    void ReleaseLocalRWUser();

    // Proxies bound to a file thread; a stopped thread object lives until
    // the last of them is gone.
    void AttachProxy(ACmThread* pThread);
    void DetachProxy(ACmThread* pThread);

    // Returns once the local read/write thread has run everything posted to
    // it before the call (at once when it is not running), so that direct
    // reads see the writes queued until then.
    CmResult WaitLocalRWIdle();

    CmResult CheckNFSStatus(CCacheFileManager::LinkType aLinkType);
    CmResult CheckTempFiles();

    CFileThreadManager(const CFileThreadManager&) = delete;
    CFileThreadManager& operator=(const CFileThreadManager&) = delete;

private:
    class CCleanUp;

    CFileThreadManager() = default;

    ACmThread* GetSlotThread(ACmThread*& pSlot, const char* lpszError);
    // Waits for the end of a stopped thread, then frees it or keeps it for
    // the proxies still bound to it.
    void JoinAndRelease(ACmThread* pThread);
    // Joins and releases the threads stopped from themselves whose run is over.
    void JoinEndedThreads();
    // Drops every thread pointer once the toolkit's clean-up has joined the
    // threads and is about to free them.
    void ForgetThreads();

    std::mutex m_Lock;
    ACmThread* m_pPrimaryNFSThread = nullptr;
    ACmThread* m_pBackupNFSThread = nullptr;
    ACmThread* m_pLocalRWThread = nullptr;
    int m_nLocalRWUsers = 0;
    std::map<ACmThread*, int> m_mapProxies;
    std::set<ACmThread*> m_setStopped;
    // Stopped from themselves and not joined yet.
    std::set<ACmThread*> m_setUnjoined;
    // Whether a clean-up object is listed with the toolkit's singletons.
    std::atomic<bool> m_bCleanUpListed{false};
};
