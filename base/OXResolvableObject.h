// A tree of named resolvers: a path of names is handed down one name per
// level until the names run out or a name is unknown, where the node reached
// handles the rest.
#pragma once

#include "base/OXCharStr.h"
#include "base/OXDef.h"
#include "base/OXLock.h"
#include "base/OXTimerMgr.h"

#include <deque>
#include <map>
#include <memory>

// Resolver names are ordered without regard to case.
OX_EXPORT bool operator<(const COXCharStr& left, const COXCharStr& right);

// The names still to resolve, first name first. Used by one thread at a time.
class OX_EXPORT COXResolvablePath {
public:
    COXResolvablePath() = default;
    virtual ~COXResolvablePath();

    // A null name is ignored.
    void PushName(const char* lpszName);
    void PopName();
    int GetNameCount() const { return static_cast<int>(m_listNames.size()); }
    // Null when the index is out of range.
    char* operator[](int nIndex) const;
    void Flush();

private:
    COXResolvablePath(const COXResolvablePath&) = delete;
    COXResolvablePath& operator=(const COXResolvablePath&) = delete;

    std::deque<std::unique_ptr<COXCharStr>> m_listNames;
};

// One node. Its map holds a reference to each child; the lock is released
// before the call descends, so resolving never holds two nodes' locks.
class OX_EXPORT COXResolvableObject : public IOXRefControl {
public:
    COXResolvableObject() = default;
    void AddRef() override {}
    void ReleaseRef() override {}
    virtual ~COXResolvableObject();
    // Handles a path whose first name this node does not know, or an empty
    // one.
    virtual int OnResolve(COXResolvablePath& path, void* pContext)
    {
        (void)path;
        (void)pContext;
        return 1;
    }

    // 0 when the name (in any letter case) is taken already.
    int InstallResolver(const char* lpszName, COXResolvableObject* pResolver);
    // Removes the first entry, in name order, that holds the child; 0 when
    // none does.
    int UninstallResolver(COXResolvableObject* pResolver);
    int Resolve(COXResolvablePath& path, void* pContext);
    void Cleanup();

private:
    COXResolvableObject(const COXResolvableObject&) = delete;
    COXResolvableObject& operator=(const COXResolvableObject&) = delete;

    COXCriticalSection m_lock;
    std::map<COXCharStr, COXResolvableObject*> m_mapResolvers;
};
