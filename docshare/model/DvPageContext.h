// The identity of a page across peers: a node id and a page id, both 0 in
// this system; it still travels inside page records and acknowledge PDUs.
#pragma once

#include "docshare/object/PDArchive.h"

#include <cstdint>

class CDvPageContext {
public:
    CDvPageContext() : m_dwNId(0), m_dwPId(s_dwCurPId) {}

    // Pages of this system carry node id 0 whatever is asked.
    void SetNodeId(uint32_t) { m_dwNId = 0; }
    uint32_t GetNodeId() const { return m_dwNId; }
    uint32_t GetPageId() const { return m_dwPId; }
    bool operator==(const CDvPageContext& o) const { return m_dwNId == o.m_dwNId && m_dwPId == o.m_dwPId; }

    bool SerializeToArchive(CPDArchive& ar) const
    {
        ar << m_dwNId << m_dwPId;
        return true;
    }
    // The two ids are read and both become 0.
    bool SerializeFromArchive(CPDArchive& ar)
    {
        ar >> m_dwNId >> m_dwPId;
        m_dwNId = 0;
        m_dwPId = 0;
        return true;
    }

    uint32_t m_dwNId;
    uint32_t m_dwPId;
    // The page id new contexts take; never changed.
    static constexpr uint32_t s_dwCurPId = 0;
};
