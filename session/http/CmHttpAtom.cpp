// The atom table: fixed names, interning and the bound on interned names.
#include "session/http/CmHttpAtom.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "toolkit/CmTrace.h"

// Maps header names and request methods to shared atoms, so that spellings differing only in
// letter case yield the same stored pointer. ResolveAtom trims the name, has CreateAtomTable load
// the fixed names, and searches a set ordered by the operator below; an unknown name is either
// answered with the null atom or copied and added. The table, its count and the trace flag belong
// to the list, and ResolveAtom and GetAddedCount use them under m_Mutex.
bool CCmHttpAtom::operator<(const CCmHttpAtom& aRight) const
{
    // "host" and "Host" compare as 0, so neither is less and the set holds one of them. Both texts
    // must be non-null, so a null atom cannot be a key here.
    return strcasecmp(m_strVal, aRight.m_strVal) < 0;
}

const CCmHttpAtom CCmHttpAtomList::Accept("Accept");
const CCmHttpAtom CCmHttpAtomList::Accept_Charset("Accept-Charset");
const CCmHttpAtom CCmHttpAtomList::Authorization("Authorization");
const CCmHttpAtom CCmHttpAtomList::Connection("Connection");
const CCmHttpAtom CCmHttpAtomList::Content_Length("Content-Length");
const CCmHttpAtom CCmHttpAtomList::Content_Type("Content-Type");
const CCmHttpAtom CCmHttpAtomList::From("From");
const CCmHttpAtom CCmHttpAtomList::Host("Host");
const CCmHttpAtom CCmHttpAtomList::If_Modified_Since("If-Modified-Since");
const CCmHttpAtom CCmHttpAtomList::If_Unmodified_Since("If-Unmodified-Since");
const CCmHttpAtom CCmHttpAtomList::Keep_Alive("Keep-Alive");
const CCmHttpAtom CCmHttpAtomList::Location("Location");
const CCmHttpAtom CCmHttpAtomList::Max_Forwards("Max-Forwards");
const CCmHttpAtom CCmHttpAtomList::Proxy_Authenticate("Proxy-Authenticate");
const CCmHttpAtom CCmHttpAtomList::Proxy_Authorization("Proxy-Authorization");
const CCmHttpAtom CCmHttpAtomList::Proxy_Connection("Proxy-Connection");
const CCmHttpAtom CCmHttpAtomList::Referer("Referer");
const CCmHttpAtom CCmHttpAtomList::Title("Title");
const CCmHttpAtom CCmHttpAtomList::Transfer_Encoding("Transfer-Encoding");
const CCmHttpAtom CCmHttpAtomList::URI("URI");
const CCmHttpAtom CCmHttpAtomList::User_Agent("User-Agent");
const CCmHttpAtom CCmHttpAtomList::WWW_Authenticate("WWW-Authenticate");
const CCmHttpAtom CCmHttpAtomList::Set_Cookie("Set-Cookie");
const CCmHttpAtom CCmHttpAtomList::Cookie("Cookie");

// Methods share one set with the header names, so a header called "Trace" resolves to the atom
// whose text is "TRACE".
const CCmHttpAtom CCmHttpAtomList::Options("OPTIONS");
const CCmHttpAtom CCmHttpAtomList::Head("HEAD");
const CCmHttpAtom CCmHttpAtomList::Post("POST");
const CCmHttpAtom CCmHttpAtomList::Put("PUT");
const CCmHttpAtom CCmHttpAtomList::Get("GET");
const CCmHttpAtom CCmHttpAtomList::Index("INDEX");
const CCmHttpAtom CCmHttpAtomList::Delete("DELETE");
const CCmHttpAtom CCmHttpAtomList::Trace("TRACE");
const CCmHttpAtom CCmHttpAtomList::Connect("CONNECT");
const CCmHttpAtom CCmHttpAtomList::M_Post("M-POST");

namespace {

// Interned texts outlive every list instance: atoms handed out stay valid
// for the life of the process. The store itself stays reachable.
std::vector<std::unique_ptr<char[]>>& InternedTexts()
{
    static auto* s_pTexts = new std::vector<std::unique_ptr<char[]>>();
    return *s_pTexts;
}

}  // namespace

CCmHttpAtomList::CCmHttpAtomList() : s_bAtomTableCreated(FALSE), m_dwAdded(0), m_bFullTraced(FALSE) {}

CCmHttpAtomList::~CCmHttpAtomList() = default;

CCmHttpAtomList* CCmHttpAtomList::Instance()
{
    return CCmSingletonT<CCmHttpAtomList>::Instance();
}

void CCmHttpAtomList::CreateAtomTable()
{
    // Takes no lock itself: ResolveAtom calls it with m_Mutex held. The fixed names leave
    // m_dwAdded alone and so use up none of the allowance for added names.
    if (s_bAtomTableCreated)
        return;
    for (const CCmHttpAtom* pAtom :
         {&Accept, &Accept_Charset, &Authorization, &Connection, &Content_Length, &Content_Type, &From, &Host,
          &If_Modified_Since, &If_Unmodified_Since, &Keep_Alive, &Location, &Max_Forwards, &Proxy_Authenticate,
          &Proxy_Authorization, &Proxy_Connection, &Referer, &Title, &Transfer_Encoding, &URI, &User_Agent,
          &WWW_Authenticate, &Set_Cookie, &Cookie, &Options, &Head, &Post, &Put, &Get, &Index, &Delete, &Trace,
          &Connect, &M_Post})
        s_AtomTables.insert(*pAtom);
    s_bAtomTableCreated = TRUE;
}

CCmHttpAtom CCmHttpAtomList::ResolveAtom(const CCmString& aValue, BOOL bAdd, BOOL bFromPeer)
{
    CCmString strValue(aValue);
    TrimString(strValue, CCmIsSpace());
    CM_ASSERTE_RETURN(!strValue.empty(), CCmHttpAtom());

    // Held from the search to the insertion, so two threads bringing the same new name end up with
    // one text.
    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    CreateAtomTable();

    // This key borrows strValue's buffer and serves the search only; what is returned is the
    // table's own atom, which outlives the local string.
    const auto it = s_AtomTables.find(CCmHttpAtom(strValue.c_str()));
    if (it != s_AtomTables.end())
        return *it;
    if (!bAdd)
        return CCmHttpAtom();
    // Names added by the program's own callers count too, so the total can pass 1024; from 1024
    // on, a new name from a peer gets the null atom while known names still resolve.
    if (bFromPeer && m_dwAdded >= MAX_ADDED_ATOMS) {
        if (!m_bFullTraced) {
            m_bFullTraced = TRUE;
            CM_WARNING_TRACE_THIS("CCmHttpAtomList::ResolveAtom, the table holds "
                                  << m_dwAdded << " added names, further unknown names are dropped");
        }
        return CCmHttpAtom();
    }

    std::unique_ptr<char[]> pText(new (std::nothrow) char[strValue.size() + 1]);
    if (!pText)
        return CCmHttpAtom();
    std::memcpy(pText.get(), strValue.c_str(), strValue.size() + 1);
    const CCmHttpAtom atom(pText.get());
    // Moving the pointer into the store leaves the characters where they are, so the atom made
    // above stays valid, also when the vector grows.
    InternedTexts().push_back(std::move(pText));
    s_AtomTables.insert(atom);
    ++m_dwAdded;
    return atom;
}

DWORD CCmHttpAtomList::GetAddedCount()
{
    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    return m_dwAdded;
}
