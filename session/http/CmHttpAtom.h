// Interned header names and request methods: every name the HTTP code handles
// is turned into one atom, so lookups compare pointers instead of texts.
#pragma once

#include <set>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmSingleton.h"
#include "toolkit/CmString.h"

// A pointer to a constant text owned by the atom list (or null: no atom).
class CCmHttpAtom
{
public:
    // constexpr, so the fixed atoms are set before any code runs.
    constexpr CCmHttpAtom(const char* aVal = nullptr) : m_strVal(aVal) {}
    CCmHttpAtom(const CCmHttpAtom&) = default;
    CCmHttpAtom& operator=(const CCmHttpAtom&) = default;
    CCmHttpAtom& operator=(const char* aVal)
    {
        m_strVal = aVal;
        return *this;
    }

    operator const char*() const { return m_strVal; }
    const char* get() const { return m_strVal; }

    // Case-insensitive order of the texts; only the list's table uses it.
    bool operator<(const CCmHttpAtom& aRight) const;

private:
    const char* m_strVal;
};

// The process-wide table of atoms: the fixed names below, then every further
// name that is resolved with bAdd, up to MAX_ADDED_ATOMS of them.
class CCmHttpAtomList
{
public:
    // Names interned from received heads beyond the fixed atoms; further
    // unknown names from a peer are refused, so a hostile peer cannot grow
    // the table without end. Names this program's own callers pass in are
    // never refused.
    enum { MAX_ADDED_ATOMS = 1024 };

    static CCmHttpAtomList* Instance();

    // The atom of a header name or method (spaces around it are ignored,
    // letter case is not significant). An unknown name is interned when
    // bAdd is TRUE and, for a name read from the network (bFromPeer), the
    // table has room; otherwise the null atom.
    CCmHttpAtom ResolveAtom(const CCmString& aValue, BOOL bAdd, BOOL bFromPeer = FALSE);

    void CreateAtomTable();
    static void CleanupMutex() {}

    // Names interned so far beyond the fixed atoms.
    DWORD GetAddedCount();

    static const CCmHttpAtom Accept;
    static const CCmHttpAtom Accept_Charset;
    static const CCmHttpAtom Authorization;
    static const CCmHttpAtom Connection;
    static const CCmHttpAtom Content_Length;
    static const CCmHttpAtom Content_Type;
    static const CCmHttpAtom From;
    static const CCmHttpAtom Host;
    static const CCmHttpAtom If_Modified_Since;
    static const CCmHttpAtom If_Unmodified_Since;
    static const CCmHttpAtom Keep_Alive;
    static const CCmHttpAtom Location;
    static const CCmHttpAtom Max_Forwards;
    static const CCmHttpAtom Proxy_Authenticate;
    static const CCmHttpAtom Proxy_Authorization;
    static const CCmHttpAtom Proxy_Connection;
    static const CCmHttpAtom Referer;
    static const CCmHttpAtom Title;
    static const CCmHttpAtom Transfer_Encoding;
    static const CCmHttpAtom URI;
    static const CCmHttpAtom User_Agent;
    static const CCmHttpAtom WWW_Authenticate;
    static const CCmHttpAtom Set_Cookie;
    static const CCmHttpAtom Cookie;

    static const CCmHttpAtom Options;
    static const CCmHttpAtom Head;
    static const CCmHttpAtom Post;
    static const CCmHttpAtom Put;
    static const CCmHttpAtom Get;
    static const CCmHttpAtom Index;
    static const CCmHttpAtom Delete;
    static const CCmHttpAtom Trace;
    static const CCmHttpAtom Connect;
    static const CCmHttpAtom M_Post;

    CCmHttpAtomList(const CCmHttpAtomList&) = delete;
    CCmHttpAtomList& operator=(const CCmHttpAtomList&) = delete;

private:
    friend class CCmSingletonT<CCmHttpAtomList>;

    CCmHttpAtomList();
    ~CCmHttpAtomList();

    std::set<CCmHttpAtom> s_AtomTables;
    BOOL s_bAtomTableCreated;
    DWORD m_dwAdded;
    BOOL m_bFullTraced;
    CCmMutexThread m_Mutex;
};
