// Id lists of the timeline's objects: read only when the body holds them.
#include "docshare/anim/PDTiming.h"

#include <new>

bool CPDAnimIDList::Allocate(uint32_t n)
{
    Clear();
    // A list of no ids is still a list: its parent owns no children.
    std::unique_ptr<uint32_t[]> p(new (std::nothrow) uint32_t[n ? n : 1]);
    if (!p)
        return false;
    for (uint32_t i = 0; i < n; ++i)
        p[i] = PD_ANIM_NO_ID;
    m_pIDs = std::move(p);
    m_nCount = n;
    m_bPresent = true;
    return true;
}

bool CPDAnimIDList::Set(const uint32_t* pIDs, uint32_t n)
{
    if (!pIDs || !Allocate(n))
        return false;
    for (uint32_t i = 0; i < n; ++i)
        m_pIDs[i] = pIDs[i];
    return true;
}

void CPDAnimIDList::Clear()
{
    m_pIDs.reset();
    m_nCount = 0;
    m_bPresent = false;
}

bool CPDAnimIDList::Read(PDBodyIn& in, uint32_t n)
{
    Clear();
    if (!in.Room(4 * int64_t(n)))
        return false;
    if (!Allocate(n)) {
        // Without memory for them the ids are passed over.
        in.Archive().Seek(PDSEEK_CUR, static_cast<int32_t>(4 * n));
        return true;
    }
    for (uint32_t i = 0; i < n; ++i)
        in >> m_pIDs[i];
    return in.Ok();
}

void CPDAnimIDList::Write(CPDArchive& ar) const
{
    for (uint32_t i = 0; i < m_nCount; ++i)
        ar << m_pIDs[i];
}
