// Session manager: sessions, the connection pattern they share, the
// command transport pairs, and the routing of command-transport events and
// PDUs to the sessions.
#include "session/client/MmClientSessionManager.h"

#include <algorithm>
#include <new>

#include "session/client/MmClientSession.h"
#include "session/client/MmCommandTransport.h"
#include "session/client/MmDataTransportProxy.h"
#include "session/pdu/MmSessionDataPDU.h"
#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

// ---- transport pairs ----

CseTptPair::~CseTptPair()
{
    // Frees the transports at once, which suits ClearTptPairs. ReleaseTptPair passes them to
    // DeleteLater and nulls the pointers first, so the deletes here then do nothing.
    delete m_pCmdTpt;
    m_pCmdTpt = nullptr;
    ClearDataTpts();
}

// Owns its proxy and deletes it, unless DetachLater has already let go of it.
CseTptPair::DataTptInstance::~DataTptInstance()
{
    CM_INFO_TRACE_THIS("DataTptInstance::~DataTptInstance");
    delete m_pDataTpt;
    m_pDataTpt = nullptr;
}

// Tells whether a request may join this proxy. The port must match. A session type already on the
// proxy is let in by the sharing flag; another type needs an application data bit in common. With
// types 1 on the proxy, a request of type 4 for data 2 joins if the proxy carries data 2.
BOOL CseTptPair::DataTptInstance::ExistedDataTpt(WORD data_tpt_port, MM_SESSION_TYPE sess_type,
                                                 DWORD app_data_type) const
{
    if (m_wDataTptPort != data_tpt_port)
        return FALSE;
    if (m_dwSessType & sess_type) {
        CM_INFO_TRACE_THIS("DataTptInstance::ExistedDataTpt, SessType " << sess_type << ", " << m_dwSessType);
        return m_bSharedForSameSessionType;
    }
    return (app_data_type & m_dwAppDataType) != 0;
}

// Adds one user. The count decides how long the proxy lives and the type bits record who is on it,
// so each call needs a matching ReleaseDataTpt.
CMmDataTransportProxy* CseTptPair::DataTptInstance::ShareDataTpt(MM_SESSION_TYPE sess_type)
{
    ++m_dwRefCount;
    m_dwSessType |= sess_type;
    return m_pDataTpt;
}

// Makes the proxy and counts the creator as its first user, so ShareDataTpt must not be called for
// the creator as well. If memory runs out the fields stay unset and the caller deletes the
// instance.
CMmDataTransportProxy* CseTptPair::DataTptInstance::CreateDataTpt(WORD data_tpt_port, MM_SESSION_TYPE sess_type,
                                                                  DWORD app_data_type, IMmDataLinkRouter* p_manger,
                                                                  DWORD dwServerType)
{
    m_pDataTpt = new (std::nothrow) CMmDataTransportProxy(CCmConnectionManager::Instance(), p_manger, sess_type,
                                                          app_data_type, dwServerType);
    CM_ASSERTE_RETURN(m_pDataTpt, nullptr);
    m_wDataTptPort = data_tpt_port;
    m_dwSessType = sess_type;
    m_dwRefCount = 1;
    m_dwAppDataType = app_data_type;
    return m_pDataTpt;
}

// False when there is no proxy or it has no forced type.
BOOL CseTptPair::DataTptInstance::GetForceConnType(DWORD& forced_conn_type) const
{
    return m_pDataTpt && m_pDataTpt->GetForceConnType(forced_conn_type);
}

// Passes the proxy to DeleteLater instead of deleting it, because a release can start inside that
// transport's own disconnect report and the object may still be in use further up the stack. The
// pointer is nulled so the destructor does not delete it a second time.
void CseTptPair::DataTptInstance::DetachLater()
{
    if (m_pDataTpt)
        m_pDataTpt->DeleteLater();
    m_pDataTpt = nullptr;
}

// Lets go of the proxies but keeps the instances in the list; the pair's destructor deletes those.
void CseTptPair::DetachDataTptsLater()
{
    for (DataTptInstance* pInst : m_data_instances)
        pInst->DetachLater();
}

// TRUE means the last user has gone and the caller must dispose of the instance. A zero count is
// refused, since the unsigned count would otherwise wrap to its highest value.
BOOL CseTptPair::DataTptInstance::ReleaseDataTpt(MM_SESSION_TYPE sess_type)
{
    CM_ASSERTE_RETURN(m_dwRefCount, FALSE);
    m_dwSessType &= ~static_cast<DWORD>(sess_type);
    return --m_dwRefCount == 0;
}

// Finds or makes a proxy for each requested kind of application data. It first shares what exists,
// striking the covered bits off the request, and then creates one proxy for each bit left. For
// data 5 with a matching proxy for 1, that one is shared and a new one is made for 4. The caller
// can tell them apart by m_new_created, as a new proxy has yet to be connected.
CmResult CseTptPair::GetDataTpt(MM_SESSION_TYPE sess_type, WORD data_tpt_port, DWORD app_data_type,
                                IMmDataLinkRouter* p_manger, DataTptAtContents& at_contents,
                                DWORD& forced_conn_type, DWORD dwServerType)
{
    // The result list must come in empty, or entries of an earlier request would be mixed with
    // those of this one.
    if (!at_contents.empty() || app_data_type == 0) {
        CM_ERROR_TRACE_THIS("CseTptPair::GetDataTpt, Error, " << at_contents.size());
        return CM_ERROR_FAILURE;
    }
    for (DataTptInstance* pInst : m_data_instances) {
        if (app_data_type == 0)
            break;
        if (pInst->ExistedDataTpt(data_tpt_port, sess_type, app_data_type)) {
            DataTptAt at;
            at.m_ptpt = pInst->ShareDataTpt(sess_type);
            at_contents.push_back(at);
            app_data_type &= ~pInst->GetAppDataType();
        }
    }
    forced_conn_type = 0;
    // A new proxy should follow a connection type already forced on one of its neighbours; the
    // first one found counts. If everything was shared there is nothing to pass on and the value
    // stays 0.
    if (app_data_type != 0) {
        for (DataTptInstance* pInst : m_data_instances) {
            if (pInst->GetForceConnType(forced_conn_type))
                break;
        }
    }
    for (DWORD bit = 0; bit < 32 && app_data_type != 0; ++bit) {
        const DWORD one = 1u << bit;
        if (!(app_data_type & one))
            continue;
        // Each instance gets a single bit, so kinds of data can later be found and released one by
        // one.
        auto* pInst = new (std::nothrow) DataTptInstance(m_bSharedForSameSessionType);
        CM_ASSERTE_RETURN(pInst, CM_ERROR_FAILURE);
        CMmDataTransportProxy* pProxy = pInst->CreateDataTpt(data_tpt_port, sess_type, one, p_manger, dwServerType);
        if (!pProxy) {
            CM_ERROR_TRACE_THIS("CseTptPair::GetDataTpt, Null");
            delete pInst;
            return CM_ERROR_FAILURE;
        }
        // Added to the list just after the proxy exists, so searches do not meet an instance
        // without one from here.
        m_data_instances.push_back(pInst);
        DataTptAt at;
        at.m_new_created = TRUE;
        at.m_ptpt = pProxy;
        at_contents.push_back(at);
        app_data_type &= ~one;
    }
    if (at_contents.empty()) {
        CM_ERROR_TRACE_THIS("CseTptPair::GetDataTpt, Empty");
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

BOOL CseTptPair::ExistedThisDataTpt(const CMmDataTransportProxy* data_tpt) const
{
    for (const DataTptInstance* pInst : m_data_instances) {
        if (pInst->IsSameDataTpt(data_tpt))
            return TRUE;
    }
    return FALSE;
}

// Compares for equality, not for a common bit. As instances are made with one bit each, a mask of
// two bits finds nothing.
CMmDataTransportProxy* CseTptPair::find_its_data_tpt(MM_SESS_APPDATA_TYPE app_type) const
{
    for (const DataTptInstance* pInst : m_data_instances) {
        if (pInst->GetAppDataType() == app_type)
            return pInst->GetThisDataTpt();
    }
    return nullptr;
}

// Takes one session's use off each listed proxy. An empty entry is logged and skipped, so the rest
// are still released.
void CseTptPair::ReleaseDataTpt(const TypeDataTpts& rel_tpt_contents, MM_SESSION_TYPE sess_type)
{
    for (CMmDataTransportProxy* p : rel_tpt_contents) {
        if (!p) {
            CM_ERROR_TRACE_THIS("CseTptPair::ReleaseDataTpt, Null");
            continue;
        }
        RelDataTpt(p, sess_type);
    }
}

// Drops one use and, if it was the last, removes the instance. A proxy that is not in this pair is
// logged and left alone.
void CseTptPair::RelDataTpt(CMmDataTransportProxy* p_data_tpt, MM_SESSION_TYPE sess_type)
{
    if (!p_data_tpt)
        return;
    auto it = std::find_if(m_data_instances.begin(), m_data_instances.end(),
                           [p_data_tpt](DataTptInstance* p) { return p->IsSameDataTpt(p_data_tpt); });
    if (it == m_data_instances.end()) {
        CM_ERROR_TRACE_THIS("CseTptPair::RelDataTpt, Error");
        return;
    }
    if ((*it)->ReleaseDataTpt(sess_type)) {
        // The pointer is saved first because erase makes the iterator invalid. The instance leaves
        // the list before it is deleted, and its proxy is detached before that so it outlives the
        // instance.
        DataTptInstance* pInst = *it;
        m_data_instances.erase(it);
        pInst->DetachLater();
        delete pInst;
    }
}

// Checks that the given proxy uses the same protocol as the others in the pair. The mask holds
// what is still possible and each proxy takes away the other protocol. With one UDP neighbour it
// falls from 3 to 1; a TCP proxy then leaves 1 & 2 = 0, which is FALSE. A proxy that is neither
// UDP nor TCP does not change it.
BOOL CseTptPair::DataTptConsisent(const CMmDataTransportProxy* p_data_tpt) const
{
    // Bit 0: UDP, bit 1: TCP. A proxy being rebuilt for a protocol change
    // is left out: its protocol is about to change.
    DWORD mask = 3;
    bool found = false;
    for (const DataTptInstance* pInst : m_data_instances) {
        const CMmDataTransportProxy* p = pInst->GetThisDataTpt();
        if (!p)
            continue;
        // Set aside until the others are known, so its own protocol is weighed last.
        if (p == p_data_tpt) {
            found = true;
            continue;
        }
        if (p->RebuildingByProtChange())
            continue;
        if (mask == 0)
            continue;
        if (p->UdpConnType())
            mask &= 1;
        else if (p->TcpConnType())
            mask &= 2;
    }
    // The neighbours already disagree with each other, so no protocol of the given proxy could fit
    // them.
    if (mask == 0) {
        CM_ERROR_TRACE_THIS("CseTptPair::DataTptConsisent, data_tpt: " << (const void*)p_data_tpt << ", data_nums: "
                                                                       << m_data_instances.size()
                                                                       << ", sess_type: " << m_dwSessType);
        return FALSE;
    }
    // A proxy from outside this pair is not a conflict within it.
    if (!found) {
        CM_ERROR_TRACE_THIS("CseTptPair::DataTptConsisent, not found data_tpt: " << (const void*)p_data_tpt
                                                                                 << ", sess_type: " << m_dwSessType);
        return TRUE;
    }
    if (p_data_tpt->UdpConnType())
        mask &= 1;
    else if (p_data_tpt->TcpConnType())
        mask &= 2;
    return mask != 0;
}

// Deletes the proxies at once and without looking at their user counts, unlike RelDataTpt.
void CseTptPair::ClearDataTpts()
{
    CM_INFO_TRACE_THIS("CseTptPair::ClearDataTpts, Size: " << m_data_instances.size());
    for (DataTptInstance* pInst : m_data_instances)
        delete pInst;
    m_data_instances.clear();
}

// Tells whether a session may use this pair's command transport. Port and address must both match.
// Sessions of different types then share it, while a second one of the same type is let in just if
// the flag allows it.
BOOL CseTptPair::ExistedCmdTpt(const CCmString& mcs_addr, WORD cmd_port, MM_SESSION_TYPE sess_type)
{
    if (m_wCmdTptPort != cmd_port || m_mcs_addr != mcs_addr)
        return FALSE;
    if (m_dwSessType & sess_type) {
        CM_INFO_TRACE_THIS("CseTptPair::ExistedCmdTpt, " << sess_type << ", " << m_dwSessType);
        return m_bSharedForSameSessionType;
    }
    return TRUE;
}

// Adds a user to the command transport; ReleaseCmdTpt is the counterpart.
CMmCommandTransport* CseTptPair::ShareCmdTpt(MM_SESSION_TYPE sess_type)
{
    ++m_dwRefCount;
    m_dwSessType |= sess_type;
    return m_pCmdTpt;
}

// Fills in the address and port that later requests are compared with and counts the creator as
// the first user. On failure those stay unset and GetCmdTpt throws the pair away.
CMmCommandTransport* CseTptPair::CreateCmdTpt(const CCmString& mcs_addr, WORD cmd_port, MM_SESSION_TYPE sess_type,
                                              CMmClientSessionManager* p_manger, DWORD wdServerType)
{
    m_pCmdTpt = new (std::nothrow) CMmCommandTransport(CCmConnectionManager::Instance(), p_manger, wdServerType);
    CM_ASSERTE_RETURN(m_pCmdTpt, nullptr);
    m_mcs_addr = mcs_addr;
    m_wCmdTptPort = cmd_port;
    m_dwSessType = sess_type;
    m_dwRefCount = 1;
    return m_pCmdTpt;
}

// Works like DataTptInstance::ReleaseDataTpt: TRUE for the last user, with disposal left to the
// caller.
BOOL CseTptPair::ReleaseCmdTpt(MM_SESSION_TYPE sess_type)
{
    CM_ASSERTE_RETURN(m_dwRefCount, FALSE);
    m_dwSessType &= ~static_cast<DWORD>(sess_type);
    return --m_dwRefCount == 0;
}

// Returns a shared or new command transport for this address and port. is_new_created tells the
// caller whether it still has to be connected; it is not written when nullptr is returned.
CMmCommandTransport* CseTptManger::GetCmdTpt(MM_SESSION_TYPE sess_type, const CCmString& mcs_addr,
                                             WORD cmd_tpt_port, CMmClientSessionManager* p_manger,
                                             BOOL& is_new_created, DWORD dwServerType)
{
    for (CseTptPair* pPair : m_tpt_pairs) {
        if (pPair->ExistedCmdTpt(mcs_addr, cmd_tpt_port, sess_type)) {
            is_new_created = FALSE;
            return pPair->ShareCmdTpt(sess_type);
        }
    }
    auto* pTptPair = new (std::nothrow) CseTptPair();
    CM_ASSERTE_RETURN(pTptPair, nullptr);
    CMmCommandTransport* pTpt = pTptPair->CreateCmdTpt(mcs_addr, cmd_tpt_port, sess_type, p_manger, dwServerType);
    if (!pTpt) {
        CM_ERROR_TRACE_THIS("CseTptManger::GetCmdTpt, Null");
        delete pTptPair;
        return nullptr;
    }
    // Stored once the transport exists, so the list does not gain a pair that has none.
    m_tpt_pairs.push_back(pTptPair);
    is_new_created = TRUE;
    return pTpt;
}

// For a session that holds no data proxies: gives back the command transport alone.
void CseTptManger::ReleaseTptPair(MM_SESSION_TYPE sess_type, CMmCommandTransport* p_cmd_tpt)
{
    ReleaseTptPair(sess_type, p_cmd_tpt, TypeDataTpts());
}

// Gives back a session's share of a pair. The command transport leads: when its last user goes,
// the whole pair goes with its data proxies, whatever their own counts. While others remain, this
// session's data proxies are released one by one.
void CseTptManger::ReleaseTptPair(MM_SESSION_TYPE sess_type, CMmCommandTransport* p_cmd_tpt,
                                  const TypeDataTpts& tpt_contents)
{
    if (!p_cmd_tpt) {
        CM_INFO_TRACE_THIS("CseTptManger::ReleaseTptPair, Null");
        return;
    }
    auto it = std::find_if(m_tpt_pairs.begin(), m_tpt_pairs.end(),
                           [p_cmd_tpt](CseTptPair* p) { return p->IsSameCmdTpt(p_cmd_tpt); });
    if (it == m_tpt_pairs.end()) {
        CM_ERROR_TRACE_THIS("CseTptManger::ReleaseTptPair, Error");
        return;
    }
    if ((*it)->ReleaseCmdTpt(sess_type)) {
        CseTptPair* pPair = *it;
        // Taken off the list first, so a search started by the teardown no longer finds this pair.
        m_tpt_pairs.erase(it);
        // As with the data proxies, deletion is put off because the transport may be the one
        // reporting its loss right now. Both kinds must be detached before the pair is deleted, or
        // its destructor would free them at once.
        pPair->m_pCmdTpt->DeleteLater();
        pPair->m_pCmdTpt = nullptr;
        pPair->DetachDataTptsLater();
        delete pPair;
        return;
    }
    if (tpt_contents.empty())
        CM_INFO_TRACE_THIS("CseTptManger::ReleaseTptPair, Empty");
    else
        (*it)->ReleaseDataTpt(tpt_contents, sess_type);
}

// A data proxy belongs to the pair of the session's command transport, so that one has to be
// obtained first with GetCmdTpt. An unknown command transport is an error and creates nothing.
CmResult CseTptManger::GetDataTpt(MM_SESSION_TYPE sess_type, const CMmCommandTransport* p_cmd_tpt,
                                  WORD data_tpt_port, DWORD app_data_type, IMmDataLinkRouter* p_manger,
                                  DataTptAtContents& at_contents, DWORD& forced_conn_type, DWORD dwServerType)
{
    CM_ASSERTE_RETURN(p_cmd_tpt, CM_ERROR_FAILURE);
    for (CseTptPair* pPair : m_tpt_pairs) {
        if (!pPair->IsSameCmdTpt(p_cmd_tpt))
            continue;
        const CmResult rv = pPair->GetDataTpt(sess_type, data_tpt_port, app_data_type, p_manger, at_contents,
                                              forced_conn_type, dwServerType);
        if (rv != CM_OK)
            CM_ERROR_TRACE_THIS("CseTptManger::GetDataTpt, Error, " << 1);
        return rv;
    }
    CM_ERROR_TRACE_THIS("CseTptManger::GetDataTpt, Error, " << 0);
    return CM_ERROR_FAILURE;
}

// Answers TRUE when a transport is missing or the pair is unknown, so that FALSE stands for a real
// clash of protocols.
BOOL CseTptManger::DataTptConsisent(const CMmCommandTransport* pCmdTpt, const CMmDataTransportProxy* pDataTpt) const
{
    CM_ASSERTE_RETURN(pCmdTpt && pDataTpt, TRUE);
    const CseTptPair* pPair = FindPair(pCmdTpt);
    if (!pPair) {
        CM_ERROR_TRACE_THIS("CseTptManger::DataTptConsisent, Error");
        return TRUE;
    }
    return pPair->DataTptConsisent(pDataTpt);
}

// Looks in the pair of cmd_tpt for the proxy carrying exactly app_type; null if either is unknown.
CMmDataTransportProxy* CseTptManger::find_its_data_tpt(const CMmCommandTransport* cmd_tpt,
                                                       MM_SESS_APPDATA_TYPE app_type) const
{
    if (app_type == 0)
        return nullptr;
    const CseTptPair* pPair = FindPair(cmd_tpt);
    return pPair ? pPair->find_its_data_tpt(app_type) : nullptr;
}

// The way back from a data proxy to its command transport. It relies on a proxy being in one pair:
// the first pair that has it gives the answer.
CMmCommandTransport* CseTptManger::find_corresponding_cmd_tpt(const CMmDataTransportProxy* data_tpt) const
{
    if (!data_tpt)
        return nullptr;
    for (const CseTptPair* pPair : m_tpt_pairs) {
        if (pPair->ExistedThisDataTpt(data_tpt))
            return pPair->GetComdTpt();
    }
    return nullptr;
}

CMmDataTransportProxy* CMmClientSessionManager::find_its_data_tpt(const CMmCommandTransport* cmd_tpt,
                                                                  MM_SESS_APPDATA_TYPE app_type) const
{
    if (!cmd_tpt || app_type == 0) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::find_its_data_tpt, cmd_tpt: " << (const void*)cmd_tpt
                                                                                    << ", apptype: " << app_type);
        return nullptr;
    }
    return m_tpt_manger.find_its_data_tpt(cmd_tpt, app_type);
}

CMmCommandTransport* CMmClientSessionManager::find_corresponding_cmd_tpt(const CMmDataTransportProxy* data_tpt) const
{
    if (!data_tpt) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::find_corresponding_cmd_tpt, datatpt=null");
        return nullptr;
    }
    return m_tpt_manger.find_corresponding_cmd_tpt(data_tpt);
}

// TRUE when no pair has a data transport left, counted over all sessions.
BOOL CMmClientSessionManager::CanStopSmoothSend() const
{
    const DWORD dwNums = m_tpt_manger.GetAllDataTptNums();
    CM_INFO_TRACE_THIS("CMmClientSessionManager::CanStopSmoothSend, " << dwNums);
    return dwNums == 0 ? TRUE : FALSE;
}

DWORD CseTptManger::GetAllDataTptNums() const
{
    DWORD n = 0;
    for (const CseTptPair* pPair : m_tpt_pairs)
        n += pPair->GetAllDataTptNums();
    return n;
}

// Deletes transports immediately and ignores user counts, so a session still holding one would be
// left with a dangling pointer. ReleaseTptPair is the way for normal use.
void CseTptManger::ClearTptPairs()
{
    CM_INFO_TRACE_THIS("CseTptManger::ClearTptPairs, Size, " << m_tpt_pairs.size());
    for (CseTptPair* pPair : m_tpt_pairs)
        delete pPair;
    m_tpt_pairs.clear();
}

const CseTptPair* CseTptManger::FindPair(const CMmCommandTransport* p_cmd_tpt) const
{
    for (const CseTptPair* pPair : m_tpt_pairs) {
        if (pPair->IsSameCmdTpt(p_cmd_tpt))
            return pPair;
    }
    return nullptr;
}

// ---- sessions ----

CMmClientSessionManager::CMmClientSessionManager()
{
    CM_INFO_TRACE_THIS("CMmClientSessionManager::CMmClientSessionManager");
}

CMmClientSessionManager::~CMmClientSessionManager()
{
    CM_INFO_TRACE_THIS("CMmClientSessionManager::~CMmClientSessionManager");
    // Drops the pointers without deleting the sessions; that is done in RemoveSession and
    // RemoveSess.
    m_SessionVector.clear();
}

// Creates a session and adds it to the list. A second session of the same type is logged but still
// made, which AddSess refuses.
void CMmClientSessionManager::AddSession(MM_SESSION_TYPE cType, IMmClientSessionSink* pSink,
                                         IMmClientSession*& pClientSession)
{
    for (CMmClientSession* pSess : m_SessionVector) {
        if (pSess->m_cSessionType == cType)
            CM_ERROR_TRACE_THIS("ClientSessManger, AddSess, sess_type: " << cType << ", it_sess_type: "
                                                                         << pSess->m_cSessionType
                                                                         << ", sess_sink: " << (const void*)pSink);
    }
    ++m_dwCount;
    auto* pSession = new CMmClientSession(cType, pSink, this);
    pClientSession = pSession;
    // The number differs for each session made here, so a join answer can be told apart from one
    // meant for an earlier or neighbouring session.
    pSession->m_dwSeqOfCreate = ++m_dwSeqOfCreate;
    m_SessionVector.push_back(pSession);
}

// Creates a session unless one of this type exists; in that case _p is left as the caller passed
// it.
void CMmClientSessionManager::AddSess(MM_SESSION_TYPE sess_type, IMmClientSessionSink* p_sink, CMmClientSession*& _p)
{
    for (CMmClientSession* pSess : m_SessionVector)
        CM_ASSERTE_RETURN_VOID(sess_type != pSess->m_cSessionType);
    _p = new CMmClientSession(sess_type, p_sink, this);
    ++m_dwCount;
    _p->m_dwSeqOfCreate = ++m_dwSeqOfCreate;
    m_SessionVector.push_back(_p);
}

// Deletes a listed session and nulls the caller's pointer. An unknown pointer is ignored and keeps
// its value, so the session must not be used as deleted on that ground. It does not call
// LeaveSession itself, as RemoveSess does.
void CMmClientSessionManager::RemoveSession(CMmClientSession*& pSession, BOOL /*bAtOnce*/)
{
    auto it = std::find(m_SessionVector.begin(), m_SessionVector.end(), pSession);
    if (it == m_SessionVector.end())
        return;
    m_SessionVector.erase(it);
    delete pSession;
    pSession = nullptr;
    --m_dwCount;
}

// Leaves the session properly and then deletes it, so the server is told while the transports are
// still there.
void CMmClientSessionManager::RemoveSess(CMmClientSession*& _r)
{
    auto it = std::find(m_SessionVector.begin(), m_SessionVector.end(), _r);
    if (it == m_SessionVector.end()) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::RemoveSess, Can not Find Sess");
        return;
    }
    _r->LeaveSession(CMmSID(0), 0);
    // Looked up again because LeaveSession runs other code that may change the list, which would
    // make the earlier iterator invalid.
    it = std::find(m_SessionVector.begin(), m_SessionVector.end(), _r);
    if (it != m_SessionVector.end())
        m_SessionVector.erase(it);
    delete _r;
    _r = nullptr;
    --m_dwCount;
}

// Looks for an MCS address already known to a session of another type, so that this one can use
// the same server. The result points into that session and lives until its next ReSet.
BOOL CMmClientSessionManager::IsMCSExist(CMmClientSession* pClientSession, char*& pszAddrExisted)
{
    pszAddrExisted = nullptr;
    // With one session there is no other to ask.
    if (m_dwCount <= 1 || !pClientSession)
        return FALSE;
    for (CMmClientSession* pSess : m_SessionVector) {
        if (pSess != pClientSession && pSess->m_pszMCSAddr &&
            pSess->m_cSessionType != pClientSession->m_cSessionType) {
            pszAddrExisted = pSess->m_pszMCSAddr;
            return TRUE;
        }
    }
    return FALSE;
}

// A pattern in m_dwConPatten comes first; the saved one counts while that is 0. With 0 and 4 the
// result is 4, with 2 and 4 it is 2.
DWORD CMmClientSessionManager::GetConnType() const
{
    return m_conn_manger.m_dwConPatten != 0 ? m_conn_manger.m_dwConPatten : m_conn_manger.m_dwSecondaryConnPatt;
}

// Writes the secondary pattern, so the saved type has no effect on GetConnType while m_dwConPatten
// is set.
void CMmClientSessionManager::SaveConnType(DWORD dwConnType)
{
    CM_INFO_TRACE_THIS("CMmClientSessionManager::SaveConnType, contype: " << dwConnType);
    m_conn_manger.m_dwSecondaryConnPatt = dwConnType;
}

CMmCommandTransport* CMmClientSessionManager::GetCmdTpt(MM_SESSION_TYPE sess_type, const CCmString& mcs_addr,
                                                        WORD cmd_tpt_port, BOOL& is_new_created, DWORD dwServerType)
{
    return m_tpt_manger.GetCmdTpt(sess_type, mcs_addr, cmd_tpt_port, this, is_new_created, dwServerType);
}

void CMmClientSessionManager::ReleaseTptPair(MM_SESSION_TYPE sess_type, CMmCommandTransport* p_cmd_tpt)
{
    m_tpt_manger.ReleaseTptPair(sess_type, p_cmd_tpt);
}

// ---- transport events ----

void CMmClientSessionManager::OnConnect(CmResult cmResult, BOOL bIsCmdTransport, CMmSessionTransport* pTransport)
{
    CM_INFO_TRACE_THIS("CMmClientSessionManager::OnConnect, result = " << cmResult << " bIsCmdTransport = "
                                                                       << bIsCmdTransport << " pTransport = "
                                                                       << (const void*)pTransport);
    // Connects of data transports are not passed on from here.
    if (!bIsCmdTransport)
        return;
    // Works on a copy, because OnConnect may add or remove sessions and so upset a loop over the
    // list itself. A session removed on the way is still in the copy as a dead pointer, hence the
    // check against the live list before it is touched.
    const std::vector<CMmClientSession*> sessions = m_SessionVector;
    for (CMmClientSession* pSess : sessions) {
        if (std::find(m_SessionVector.begin(), m_SessionVector.end(), pSess) == m_SessionVector.end())
            continue;
        // No early exit: sessions of different types can share the transport, and each has to
        // learn of the result.
        if (pSess->IsSameCmdTpt(pTransport))
            pSess->OnConnect(cmResult, pTransport);
    }
}

// Passes the loss of a command transport to the sessions using it. Sessions answer by releasing
// transports and starting their reconnect timers.
void CMmClientSessionManager::OnDisconnect(CmResult cmReason, BOOL bIsCmdTransport, CMmSessionTransport* pTransport)
{
    if (!pTransport) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnDisconnect, IsCmdTpt: " << bIsCmdTransport);
        return;
    }
    CM_INFO_TRACE_THIS("CMmClientSessionManager::OnDisconnect, bIsCmdTransport: "
                       << bIsCmdTransport << ", pTransport: " << (const void*)pTransport << ", res: " << cmReason);
    // Tested before the kind of transport, so too many resets on a data link also move the
    // sessions to SSL.
    if (cmReason == CM_ERROR_NETWORK_RESET_TOO_OFTEN) {
        GoToSsl(pTransport);
        return;
    }
    if (!bIsCmdTransport)
        return;
    // Loops over a copy and asks IsAlive first, since a session's handler calls the host, which
    // may remove sessions.
    for (CMmClientSession* pSess : std::vector<CMmClientSession*>(m_SessionVector)) {
        if (IsAlive(pSess) && pSess->IsSameCmdTpt(pTransport))
            pSess->OnDisconnect(cmReason, pTransport);
    }
}

// Forces SSL and then makes each session with a command transport treat it as lost, so that they
// all reconnect. Sessions without one are skipped. pTransport serves the trace alone.
void CMmClientSessionManager::GoToSsl(const void* pTransport)
{
    // Must come before the disconnects, so the reconnects they start already find SSL forced.
    ForceConnToSSL();
    const std::vector<CMmClientSession*> sessions = m_SessionVector;
    CM_INFO_TRACE_THIS("CMmClientSessionManager::OnDisconnect, GotoSSL, pTpt: " << pTransport << ", SessSize: "
                                                                                << sessions.size());
    for (CMmClientSession* pSess : sessions) {
        if (IsAlive(pSess) && pSess->GetComdTpt())
            pSess->OnDisconnect(CM_ERROR_NETWORK_RESET_TOO_OFTEN, pSess->GetComdTpt());
    }
}

// ---- command PDUs ----

void CMmClientSessionManager::OnMCSSessionJoin(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport)
{
    CM_INFO_TRACE_THIS("CMmClientSessionManager::OnMCSSessionJoin");
    CM_ASSERTE_RETURN_VOID(pTransport);
    CM_ASSERTE_RETURN_VOID(pmbBlock);
    CMmSessionJoinPDUResponse pdu;
    const CmResult res = pdu.Decode(*pmbBlock);
    CM_ASSERTE_RETURN_VOID(res == CM_OK);
    // A session waiting for its join answer has no session id to match yet. The creation number
    // takes its place, and the transport is compared too.
    for (CMmClientSession* pSess : m_SessionVector) {
        if (pSess->IsSameCmdTpt(pTransport) && pSess->m_dwSeqOfCreate == pdu.GetSeqOfCreate()) {
            pSess->OnMCSSessionJoin(&pdu, pTransport);
            return;
        }
    }
    CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMCSSessionJoin, Error, " << pdu.GetReturnCode());
    // A refused join put nobody into the session on the server, so there is nothing to undo.
    if (pdu.GetReturnCode() != CM_OK)
        return;
    // Admitted for nobody here: leave again so the server does not keep a ghost.
    CMmSessionLeavePDURequest leave(pdu.GetSessionID(), pdu.GetConfID(), 0);
    CCmMessageBlock mb(leave.GetLength());
    CmResult rv = leave.Encode(mb);
    if (rv == CM_OK)
        rv = pTransport->Send(&mb);
    CM_ASSERTE(CM_SUCCEEDED(rv));
}

// Finds the session by id and command transport and hands it the answer; one that fits nobody is
// logged and dropped.
void CMmClientSessionManager::OnMCSSessionLeave(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport)
{
    CM_ASSERTE_RETURN_VOID(pTransport);
    CM_ASSERTE_RETURN_VOID(pmbBlock);
    CMmSessionLeavePDUResponse pdu;
    const CmResult res = pdu.Decode(*pmbBlock);
    CM_ASSERTE_RETURN_VOID(res == CM_OK);
    if (CMmClientSession* pSess = FindBySessionAndCmd(pdu.GetSessionID(), pTransport))
        pSess->OnMCSSessionLeave(&pdu, pTransport);
    else
        CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMCSSessionLeave, Error");
}

// The answer is ignored: no session is told that a channel was left.
void CMmClientSessionManager::OnMCSChannelLeave(CCmMessageBlock* /*pmbBlock*/, CMmSessionTransport* /*pTransport*/)
{
}

// Routes application data by session id alone, without comparing the transport. Data that cannot
// be decoded or has no session is logged and dropped.
void CMmClientSessionManager::OnMCSDataReceive(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport)
{
    CM_ASSERTE_RETURN_VOID(pmbBlock);
    CMmAppDataPduQ4 pdu;
    if (pdu.Decode(*pmbBlock) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnMCSDataReceive, Decode Data Error");
        return;
    }
    for (CMmClientSession* pSess : m_SessionVector) {
        if (pSess->m_SessionID == pdu.GetSessionID()) {
            pSess->OnMCSDataReceive(&pdu, pTransport);
            return;
        }
    }
    CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMCSDataReceive, Error");
}

// RTCP data arriving here is ignored.
void CMmClientSessionManager::OnMCSRtcpDataReceive(CCmMessageBlock* /*pmbBlock*/, CMmSessionTransport* /*pTransport*/)
{
}

// Routed by session id and command transport, so a status from a connection the session no longer
// uses does not reach it.
void CMmClientSessionManager::OnMCSSessionStatus(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport)
{
    CM_ASSERTE_RETURN_VOID(pmbBlock);
    CMmSessionStatusPUDResponse pdu;
    const CmResult res = pdu.Decode(*pmbBlock);
    CM_ASSERTE_RETURN_VOID(res == CM_OK);
    if (CMmClientSession* pSess = FindBySessionAndCmd(pdu.GetSessionID(), pTransport))
        pSess->OnMCSSessionStatus(&pdu, pTransport);
    else
        CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMCSSessionStatus, Error");
}

void CMmClientSessionManager::OnMCSCommandReceive(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport)
{
    CM_ASSERTE_RETURN_VOID(pmbBlock);
    CMmApplicationCommandPDURVN2 pdu;
    const CmResult res = pdu.Decode(*pmbBlock);
    CM_ASSERTE_RETURN_VOID(res == CM_OK);
    if (CMmClientSession* pSess = FindBySessionAndCmd(pdu.GetSessionID(), pTransport))
        pSess->OnMCSCommandReceive(&pdu, pTransport);
    else
        CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMCSCommandReceive, Error");
}

// The common lookup for command PDUs. Both parts must match: after a reconnect a late PDU from the
// previous command transport finds no session, even with the right id. Callers must expect null.
CMmClientSession* CMmClientSessionManager::FindBySessionAndCmd(const CMmSID& aSessionID,
                                                               const CMmSessionTransport* pTransport) const
{
    for (CMmClientSession* pSess : m_SessionVector) {
        if (pSess->m_SessionID == aSessionID && pSess->IsSameCmdTpt(pTransport))
            return pSess;
    }
    return nullptr;
}

void CMmClientSessionManager::OnMCSChannelJoin(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport)
{
    CM_ASSERTE_RETURN_VOID(pTransport);
    CM_ASSERTE_RETURN_VOID(pmbBlock);
    CMmChannelJoinPDUResponse pdu;
    const CmResult res = pdu.Decode(*pmbBlock);
    CM_ASSERTE_RETURN_VOID(res == CM_OK);
    // By user id alone: the answer may come on another command transport.
    for (CMmClientSession* pSess : m_SessionVector) {
        if (pSess->m_UserID == pdu.GetUserID()) {
            pSess->OnMCSChannelJoin(&pdu, pTransport);
            return;
        }
    }
    CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMCSChannelJoin, Error");
}

// A session is found by its id together with its present command transport; the decoded PDU lives
// on this stack frame, so the session must copy what it wants to keep.
void CMmClientSessionManager::OnMCSChannelChange(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport)
{
    CM_ASSERTE_RETURN_VOID(pTransport);
    CM_ASSERTE_RETURN_VOID(pmbBlock);
    CMmChannelChangePDUResponse pdu;
    const CmResult res = pdu.Decode(*pmbBlock);
    CM_ASSERTE_RETURN_VOID(res == CM_OK);
    if (CMmClientSession* pSess = FindBySessionAndCmd(pdu.GetSessionID(), pTransport))
        pSess->OnMCSChannelChange(&pdu, pTransport);
    else
        CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMCSChannelChange, Error");
}

void CMmClientSessionManager::OnMCSChannelSubscribe(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport)
{
    CM_ASSERTE_RETURN_VOID(pTransport);
    CM_ASSERTE_RETURN_VOID(pmbBlock);
    CMmChannelSubscribePDUResponse pdu;
    const CmResult res = pdu.Decode(*pmbBlock);
    CM_ASSERTE_RETURN_VOID(res == CM_OK);
    if (CMmClientSession* pSess = FindBySessionAndCmd(pdu.GetSessionID(), pTransport))
        pSess->OnMCSChannelSubscribe(&pdu, pTransport);
    else
        CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMCSChannelSubscribe, Error");
}

// Accepts what CM_SUCCEEDED accepts, where the neighbouring handlers ask for exactly CM_OK.
void CMmClientSessionManager::OnMCSRosterChange(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport)
{
    CM_ASSERTE_RETURN_VOID(pTransport);
    CM_ASSERTE_RETURN_VOID(pmbBlock);
    CMmRosterChangePDUResponse pdu;
    const CmResult res = pdu.Decode(*pmbBlock);
    CM_ASSERTE_RETURN_VOID(CM_SUCCEEDED(res));
    if (CMmClientSession* pSess = FindBySessionAndCmd(pdu.GetSessionID(), pTransport))
        pSess->OnMCSRosterChange(&pdu, pTransport);
    else
        CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMCSRosterChange, Error");
}

// The report is matched without a session id: it goes to the first session of type 4 on this
// transport. Others sharing the transport do not see it, and a report that fails to decode is
// dropped without a trace.
void CMmClientSessionManager::OnMCSPerfRpt(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport)
{
    CM_ASSERTE_RETURN_VOID(pmbBlock != NULL && pTransport != NULL);
    CMmPerfReptPDU pdu(0, 0);
    if (pdu.Decode(*pmbBlock) != CM_OK)
        return;
    for (CMmClientSession* pSess : m_SessionVector) {
        if (pSess->m_cSessionType == 4 && pSess->IsSameCmdTpt(pTransport)) {
            pSess->OnMCSPerfRpt(&pdu, pTransport);
            return;
        }
    }
}

// Needs both the session id and the user id to match, so a rejection meant for another user of the
// same session does not hit this one.
void CMmClientSessionManager::OnMcsRejectUser(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport)
{
    CM_ASSERTE_RETURN_VOID(pmbBlock != NULL && pTransport != NULL);
    CMmSessionRejectUserPDU pdu;
    if (pdu.Decode(*pmbBlock) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnMcsRejectUser, Decode Error");
        return;
    }
    for (CMmClientSession* pSess : m_SessionVector) {
        if (pSess->m_SessionID == pdu.GetSessionID() && pSess->m_UserID == pdu.GetUserID()) {
            pSess->OnMcsRejectUser(&pdu, pTransport);
            return;
        }
    }
    CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMcsRejectUser, SessionId = "
                          << pdu.GetSessionID().GetBuffer() << ", UserId = " << pdu.GetUserID().GetBuffer());
}

// The report is matched by user id alone, and the transport is passed on unchecked.
void CMmClientSessionManager::OnMCSBandWidthAdjust(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport)
{
    CM_ASSERTE_RETURN_VOID(pmbBlock);
    CMmRecvStausRptPDU pdu;
    // A report cut short would be matched by the user id read so far: dropped.
    if (pdu.Decode(*pmbBlock) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnMCSBandWidthAdjust(), Decode Error");
        return;
    }
    for (CMmClientSession* pSess : m_SessionVector) {
        // The PDU has the user id in raw form, so it is compared with the raw value inside
        // m_UserID.
        if (pSess->m_UserID.GetBuffer() == pdu.GetUserId()) {
            pSess->OnMCSBandWidthAdjust(&pdu, pTransport);
            return;
        }
    }
    CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMCSBandWidthAdjust(), Doesn't match");
}

// Routed like the other command PDUs, but an unmatched one passes without a warning.
void CMmClientSessionManager::OnMcsEncryptInfo(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport)
{
    CM_ASSERTE_RETURN_VOID(pTransport);
    CM_ASSERTE_RETURN_VOID(pmbBlock);
    CMmSessionServerEncryptInfoExPdu pdu;
    const CmResult res = pdu.Decode(*pmbBlock);
    CM_ASSERTE_RETURN_VOID(res == CM_OK);
    if (CMmClientSession* pSess = FindBySessionAndCmd(pdu.GetSessionId(), pTransport))
        pSess->OnMcsEncryptInfo(&pdu, pTransport);
}

} // namespace _NEWCS_
