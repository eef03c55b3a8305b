// The request queue template.
#pragma once

#include "toolkit/CmTrace.h"

template <class Req>
void CReqQueue<Req>::Append(Req* pReq)
{
    if (!pReq) {
        CM_ERROR_TRACE_THIS("CReqQueue Append(): pReq=NULL");
        return;
    }
    m_ReqList.emplace_back(pReq);
}

template <class Req>
Req* CReqQueue<Req>::GetFirst(BYTE bPeek)
{
    if (m_ReqList.empty())
        return nullptr;
    if (!bPeek)
        m_Cursor = std::next(m_ReqList.begin());
    return m_ReqList.front().get();
}

template <class Req>
Req* CReqQueue<Req>::GetNext()
{
    if (m_Cursor == m_ReqList.end())
        return nullptr;
    Req* pReq = m_Cursor->get();
    ++m_Cursor;
    return pReq;
}

template <class Req>
bool CReqQueue<Req>::Search(WORD wReqNum) const
{
    for (const auto& p : m_ReqList)
        if (p->m_wReqNum == wReqNum)
            return true;
    return false;
}

template <class Req>
void CReqQueue<Req>::Erase(typename List::iterator it)
{
    // A cursor on the erased record moves on with the walk.
    if (m_Cursor == it)
        ++m_Cursor;
    m_ReqList.erase(it);
}

template <class Req>
void CReqQueue<Req>::Modify(WORD wReqNum)
{
    for (auto it = m_ReqList.begin(); it != m_ReqList.end();) {
        auto next = std::next(it);
        if ((*it)->m_wReqNum == wReqNum)
            Erase(it);
        it = next;
    }
}

template <class Req>
void CReqQueue<Req>::RemoveFirst()
{
    if (!m_ReqList.empty())
        Erase(m_ReqList.begin());
}

template <class Req>
void CReqQueue<Req>::Remove(Req* pReq)
{
    for (auto it = m_ReqList.begin(); it != m_ReqList.end(); ++it) {
        if (it->get() == pReq) {
            Erase(it);
            return;
        }
    }
}

template <class Req>
void CReqQueue<Req>::RemoveAll()
{
    m_ReqList.clear();
    m_Cursor = m_ReqList.end();
}

template <class Req>
std::vector<Req*> CReqQueue<Req>::Snapshot() const
{
    std::vector<Req*> all;
    all.reserve(m_ReqList.size());
    for (const auto& p : m_ReqList)
        all.push_back(p.get());
    return all;
}
