// Periodic timers and counted time-outs fired by the owner's Tick, with no
// thread or clock of their own.
#pragma once

#include "base/OXDef.h"
#include "base/OXLock.h"

#include <atomic>
#include <vector>

// Reference counting as timer items and resolvers see it.
class OX_EXPORT IOXRefControl {
public:
    virtual void AddRef() = 0;
    virtual void ReleaseRef() = 0;

protected:
    ~IOXRefControl() = default;
};

class COXTimerMgr;

// Base of everything that owns timers. The object must outlive its items:
// after a kill, until the next Tick has deleted them. Its destructor kills
// nothing.
class OX_EXPORT COXTimerObject : public IOXRefControl {
public:
    COXTimerObject() : m_pTimerMgr(nullptr) {}
    void AddRef() override {}
    void ReleaseRef() override {}
    virtual ~COXTimerObject() {}

    // A timer fired. Returning 0 leaves the timer due, so it fires again at
    // the very next Tick.
    virtual int OnTick() { return 1; }
    // A time-out of dwType fired with dwLeft repetitions left after this
    // one (0xFFFFFFFF when endless). Returning 0 makes this firing not count.
    virtual int OnTimeOut(OXDWORD dwType, OXDWORD dwLeft)
    {
        (void)dwType;
        (void)dwLeft;
        return 1;
    }

    void SetTimerMgr(COXTimerMgr* pMgr) { m_pTimerMgr.store(pMgr); }
    COXTimerMgr* GetTimerMgr() const { return m_pTimerMgr.load(); }

private:
    COXTimerObject(const COXTimerObject&) = delete;
    COXTimerObject& operator=(const COXTimerObject&) = delete;

    std::atomic<COXTimerMgr*> m_pTimerMgr;
};

// Millisecond tick count a manager reads once per Tick.
typedef OXDWORD (*PFN_OXTICKCOUNT)();

// Registrations and kills may come from any thread and from callbacks of a
// running Tick: they touch only pending lists and dead flags, so Tick walks
// its lists without holding the lock while it calls back. Tick, Cleanup and
// the destructor run on the owner's thread, one at a time.
class OX_EXPORT COXTimerMgr {
public:
    // One registration: a timer (type 0, count 0) or a time-out.
    class OX_EXPORT CTimerItem {
    public:
        CTimerItem(COXTimerObject* pTimerObject, OXDWORD dwPeriod);
        CTimerItem(COXTimerObject* pTimerObject, OXDWORD dwPeriod, OXDWORD dwType, OXDWORD dwCount);
        ~CTimerItem();

        void SetDead(int bDead) { m_bDead.store(bDead); }
        int IsDead() const { return m_bDead.load(); }
        COXTimerObject* GetTimerObject() const { return m_pTimerObject; }
        OXDWORD GetTimeOutType() const { return m_dwType; }
        void SetStamp(OXDWORD dwStamp) { m_dwStamp = dwStamp; }

        void TimerTick(OXDWORD dwNow);
        void TimeOutTick(OXDWORD dwNow);

    private:
        CTimerItem(const CTimerItem&) = delete;
        CTimerItem& operator=(const CTimerItem&) = delete;

        COXTimerObject* m_pTimerObject;
        std::atomic<int> m_bDead;
        OXDWORD m_dwType;
        // Repetitions left; 0 is endless.
        OXDWORD m_dwCount;
        OXDWORD m_dwPeriod;
        // Tick of creation or of the last counted firing.
        OXDWORD m_dwStamp;
    };

    COXTimerMgr();
    ~COXTimerMgr();

    int Initialize(OXDWORD dwReserved);
    // Several timers and time-outs of one object, even of one type, each
    // fire on their own. 0 for a null object.
    int SetTimer(COXTimerObject* pTimerObject, OXDWORD dwPeriod);
    int SetTimeOut(COXTimerObject* pTimerObject, OXDWORD dwType, OXDWORD dwPeriod, OXDWORD dwCount);
    // Stops the object's first timer (and every pending one).
    void KillTimer(COXTimerObject* pTimerObject);
    void KillTimeOut(COXTimerObject* pTimerObject);
    void KillTimeOut(COXTimerObject* pTimerObject, OXDWORD dwType);
    // Fires each item whose period has passed since its stamp, at most once
    // per Tick, against one reading of the tick count.
    void Tick();
    void Cleanup();

    CTimerItem* FindTimerItem(COXTimerObject* pTimerObject);
    CTimerItem* FindTimeOutItem(COXTimerObject* pTimerObject, OXDWORD dwType);
    int AddTimerItem(COXTimerObject* pTimerObject, CTimerItem* pItem);
    int AddTimeOutItem(COXTimerObject* pTimerObject, OXDWORD dwType, CTimerItem* pItem);
    void KillTimerFromPreList(COXTimerObject* pTimerObject);
    void KillTimeOutFromPreList(COXTimerObject* pTimerObject);
    void KillTimeOutFromPreList(COXTimerObject* pTimerObject, OXDWORD dwType);
    // Removes and returns the first pending item, which the caller then
    // owns; null when none.
    void* GetNextPreTimerItem();
    void* GetNextPreTimeOutItem();
    void TransferPreList();

    // The clock the manager reads (GetTickCount unless replaced); set before
    // the first registration.
    void SetTickSource(PFN_OXTICKCOUNT pfnTick) { m_pfnTick = pfnTick; }

private:
    COXTimerMgr(const COXTimerMgr&) = delete;
    COXTimerMgr& operator=(const COXTimerMgr&) = delete;

    typedef std::vector<CTimerItem*> ItemList;

    // Fires the live items of list; returns how many dead ones it passed.
    static int FireList(ItemList& list, void (CTimerItem::*pfnFire)(OXDWORD), OXDWORD dwNow);
    static void* PopFront(ItemList& list);
    static void DeleteAll(ItemList& list);
    static void Purge(ItemList& list);

    COXCriticalSection m_lock;
    ItemList m_listPreTimer;
    ItemList m_listPreTimeOut;
    ItemList m_listTimer;
    ItemList m_listTimeOut;
    PFN_OXTICKCOUNT m_pfnTick;
};
