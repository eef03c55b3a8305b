// The name resolver tree and its paths.
#include "base/OXResolvableObject.h"

#include "base/OXTrace.h"

namespace {

// Passes a path down a tree of nodes, each of which looks up the first name in its own map,
// removes it and hands the shortened path and the context to the child. The result of the node
// that finally handles the path comes back unchanged through the callers. The map and its
// references change only under the node's lock.
constexpr char kUnit[] = "oxnmresv";

}  // namespace

bool operator<(const COXCharStr& left, const COXCharStr& right)
{
    // The map uses this order for its keys, so "Log" and "LOG" are the same entry to count and
    // find.
    return left.CompareNoCase(right) < 0;
}

COXResolvablePath::~COXResolvablePath()
{
    Flush();
}

void COXResolvablePath::PushName(const char* lpszName)
{
    if (lpszName)
        m_listNames.push_back(std::make_unique<COXCharStr>(lpszName));
}

void COXResolvablePath::PopName()
{
    if (!m_listNames.empty())
        m_listNames.pop_front();
}

char* COXResolvablePath::operator[](int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetNameCount())
        return nullptr;
    return m_listNames[static_cast<size_t>(nIndex)]->GetData();
}

void COXResolvablePath::Flush()
{
    for (auto it = m_listNames.begin(); it != m_listNames.end(); ++it)
        OX_ASSERT(kUnit, *it);
    m_listNames.clear();
}

COXResolvableObject::~COXResolvableObject()
{
    Cleanup();
}

int COXResolvableObject::InstallResolver(const char* lpszName, COXResolvableObject* pResolver)
{
    OX_ASSERT(kUnit, pResolver);
    if (!pResolver)
        return 0;
    COXLock guard(m_lock);
    COXCharStr name(lpszName);
    if (m_mapResolvers.count(name))
        return 0;
    pResolver->AddRef();
    m_mapResolvers.emplace(name, pResolver);
    return 1;
}

int COXResolvableObject::UninstallResolver(COXResolvableObject* pResolver)
{
    OX_ASSERT(kUnit, pResolver);
    {
        COXLock guard(m_lock);
        auto it = m_mapResolvers.begin();
        while (it != m_mapResolvers.end() && it->second != pResolver)
            ++it;
        if (it == m_mapResolvers.end() || !pResolver)
            return 0;
        // The entry goes under the lock but the reference is given up after it, so whatever
        // ReleaseRef sets off in the child does not run with this lock held.
        m_mapResolvers.erase(it);
    }
    pResolver->ReleaseRef();
    return 1;
}

int COXResolvableObject::Resolve(COXResolvablePath& path, void* pContext)
{
    if (path.GetNameCount() == 0)
        return OnResolve(path, pContext);
    COXResolvableObject* pChild = nullptr;
    {
        COXLock guard(m_lock);
        auto it = m_mapResolvers.find(COXCharStr(path[0]));
        if (it != m_mapResolvers.end()) {
            pChild = it->second;
            // Taken before the lock is released, so that an uninstall on another thread does not
            // give up the last counted reference while the child is still resolving.
            pChild->AddRef();
        }
    }
    if (!pChild)
        return OnResolve(path, pContext);
    // The name is removed only once its child is found. For the path a, b, c where c is unknown to
    // b, the OnResolve of b still sees c as the first name.
    path.PopName();
    const int nResult = pChild->Resolve(path, pContext);
    pChild->ReleaseRef();
    return nResult;
}

void COXResolvableObject::Cleanup()
{
    COXLock guard(m_lock);
    for (auto& entry : m_mapResolvers) {
        OX_ASSERT(kUnit, entry.second);
        if (entry.second)
            entry.second->ReleaseRef();
    }
    m_mapResolvers.clear();
}
