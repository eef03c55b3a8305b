// Transport thread proxy: its events in both directions, the send queue on
// the network thread and the deletion that ends there.
#include "session/transport/CmTransportThreadProxy.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmThreadProxyUtil.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmTrace.h"

// Carries calls and notices between the user thread and the network thread as event objects, and
// keeps what the transport could not take. A send becomes a duplicated chain in an event, runs
// through Send_i on the network thread and ends in the actual transport or in m_SendBuffer; the
// transport's OnSend drains that queue. m_bIsBufferFull is the back-pressure shared by both sides:
// Send_i writes it and SendData refuses while it is set. Notices go the other way and are checked
// against the stop flag on the user thread just before the sink is called. The last release must
// come after a stop, and it leads through a timer or an event to the destructor on the network
// thread.
typedef CCmThreadProxyEventT<CCmTransportThreadProxy> CCmTransportProxyEventBase;

// An event that carries a copy of the caller's parameter, or none.
class CCmTransportProxyParaEvent : public CCmTransportProxyEventBase
{
public:
    CCmTransportProxyParaEvent(CCmTransportThreadProxy* aProxy, const CCmTransportParameter* aPara)
        : CCmTransportProxyEventBase(aProxy), m_pParaTransportParameter(nullptr)
    {
        // The pointer also says whether a parameter was given: it is null or aims at this event's
        // own copy, so the caller's object may be gone by the time the event fires.
        if (aPara) {
            m_TransportParameter = *aPara;
            m_pParaTransportParameter = &m_TransportParameter;
        }
    }

protected:
    // On the user thread: the sink a notice goes to. Null when the proxy is
    // stopped (the notice is dropped; aResult 0) or has no sink yet.
    ICmTransportSink* NoticeSink(CmResult& aResult)
    {
        CCmTransportThreadProxy* pProxy = m_pOwnerThreadProxy.Get();
        CM_ASSERTE(CmIsCurrentThread(pProxy->m_pThreadUser));
        aResult = CM_OK;
        // The stop is tested before the sink because Disconnect sets the flag and then clears the
        // sink. A null sink without the flag therefore means that OpenWithSink has not run yet,
        // which is answered as an error and not as a dropped notice.
        if (pProxy->IsFlagStopped())
            return nullptr;
        ICmTransportSink* pSink = pProxy->m_pSinkActual.load(std::memory_order_acquire);
        if (!pSink)
            aResult = CM_ERROR_NULL_POINTER;
        return pSink;
    }

    // Read only through the pointer below, so this default priority is not passed on when the
    // caller gave no parameter.
    CCmTransportParameter m_TransportParameter{CCmConnectionManager::CPRIORITY_NORMAL};
    CCmTransportParameter* m_pParaTransportParameter;
};

// Owns its chain until it fires; Send_i then takes the chain over.
class CCmTransportProxyEventSendData : public CCmTransportProxyParaEvent
{
public:
    CCmTransportProxyEventSendData(CCmTransportThreadProxy* aProxy, CCmMessageBlock* aData,
                                   const CCmTransportParameter* aPara)
        : CCmTransportProxyParaEvent(aProxy, aPara), m_pMessageBlock(aData)
    {
    }

    ~CCmTransportProxyEventSendData() override
    {
        // Still set only when the event is destroyed without having fired.
        if (m_pMessageBlock)
            m_pMessageBlock->DestroyChained();
    }

    CmResult OnEventFire() override
    {
        CM_ASSERTE(CmIsCurrentThread(m_pOwnerThreadProxy->m_pThreadNetwork));
        CCmMessageBlock* pData = m_pMessageBlock;
        // Cleared before the call because Send_i frees or queues the chain itself; left set, the
        // destructor would free it a second time.
        m_pMessageBlock = nullptr;
        // The parameter is the event's copy, so a sent count written by the transport here does
        // not reach the caller, who was given the full length when the event was posted.
        return m_pOwnerThreadProxy->Send_i(pData, m_pParaTransportParameter, TRUE);
    }

private:
    CCmMessageBlock* m_pMessageBlock;
};

// Goes straight to the actual transport and does not drain m_SendBuffer first; chains still queued
// there are freed with the proxy at the latest.
class CCmTransportProxyEventDisconnect : public CCmTransportProxyEventBase
{
public:
    CCmTransportProxyEventDisconnect(CCmTransportThreadProxy* aProxy, CmResult aReason)
        : CCmTransportProxyEventBase(aProxy), m_Reason(aReason)
    {
    }

    CmResult OnEventFire() override
    {
        CM_ASSERTE(CmIsCurrentThread(m_pOwnerThreadProxy->m_pThreadNetwork));
        ICmTransport* pActual = m_pOwnerThreadProxy->m_pTransportActual.Get();
        if (!pActual)
            return CM_ERROR_NULL_POINTER;
        return pActual->Disconnect(m_Reason);
    }

private:
    CmResult m_Reason;
};

// An address asked off the network thread: the socket under the transport
// belongs to the network thread, which closes and reconnects it, so the
// question runs there while the caller waits (the answer is written into
// the caller's value, alive until the wait ends).
class CCmTransportProxyEventGetAddr : public CCmTransportProxyEventBase
{
public:
    CCmTransportProxyEventGetAddr(CCmTransportThreadProxy* aProxy, DWORD aCommand, void* aArg)
        : CCmTransportProxyEventBase(aProxy), m_Command(aCommand), m_pArg(aArg)
    {
    }

    CmResult OnEventFire() override
    {
        CM_ASSERTE(CmIsCurrentThread(m_pOwnerThreadProxy->m_pThreadNetwork));
        ICmTransport* pActual = m_pOwnerThreadProxy->m_pTransportActual.Get();
        if (!pActual)
            return CM_ERROR_NULL_POINTER;
        return pActual->GetOption(m_Command, m_pArg);
    }

private:
    DWORD m_Command;
    void* m_pArg;
};

// An option value copied off the caller's thread: the string of 144 and 145,
// else the 32-bit value every other option points at; a null argument stays null.
class CCmTransportProxyEventSetOption : public CCmTransportProxyEventBase
{
public:
    CCmTransportProxyEventSetOption(CCmTransportThreadProxy* aProxy, DWORD aCommand, void* aArg)
        : CCmTransportProxyEventBase(aProxy), m_Command(aCommand), m_bNull(aArg == nullptr)
    {
        if (!aArg)
            return;
        if (IsStringOption(aCommand)) {
            const CCmString& str = *static_cast<const CCmString*>(aArg);
            // Copied by length and not up to a terminator, so zero bytes inside the string survive
            // the trip.
            m_Value.assign(str.data(), str.data() + str.size());
        } else {
            m_Value.resize(sizeof(uint32_t));
            // Reads exactly four bytes, so a non-null argument of a non-string option must point
            // at that many at least.
            memcpy(m_Value.data(), aArg, sizeof(uint32_t));
        }
    }

    CmResult OnEventFire() override
    {
        CM_ASSERTE(CmIsCurrentThread(m_pOwnerThreadProxy->m_pThreadNetwork));
        // Calls the proxy's own SetOption again. It now runs on the network thread, so it takes
        // the direct branch there and posts nothing more.
        if (m_bNull)
            return m_pOwnerThreadProxy->SetOption(m_Command, nullptr);
        if (IsStringOption(m_Command)) {
            // Rebuilt as a local, as is the number below: the pointer handed to the transport is
            // good only during the call.
            CCmString str(m_Value.data(), m_Value.size());
            return m_pOwnerThreadProxy->SetOption(m_Command, &str);
        }
        uint32_t dwValue = 0;
        memcpy(&dwValue, m_Value.data(), sizeof(dwValue));
        return m_pOwnerThreadProxy->SetOption(m_Command, &dwValue);
    }

    // Asked both when the value is packed and when it is unpacked, so the two sides agree on the
    // layout. A new option with a string argument has to be added here, or its object would be
    // read as a 32-bit number.
    static bool IsStringOption(DWORD aCommand)
    {
        return aCommand == CM_OPT_TRANSPORT_CRC_KEY || aCommand == CM_OPT_TRANSPORT_CRC_IV;
    }

private:
    DWORD m_Command;
    // Kept apart from m_Value because an empty string leaves that vector empty too, and is still
    // passed on as a string and not as null.
    bool m_bNull;
    std::vector<char> m_Value;
};

// Keeps its chain through the callback and frees it in the destructor, whether or not a sink was
// there to take it.
class CCmTransportProxyEventOnReceive : public CCmTransportProxyParaEvent
{
public:
    CCmTransportProxyEventOnReceive(CCmTransportThreadProxy* aProxy, CCmMessageBlock* aData,
                                    const CCmTransportParameter* aPara)
        : CCmTransportProxyParaEvent(aProxy, aPara), m_pData(aData)
    {
        CM_ASSERTE(m_pData);
    }

    ~CCmTransportProxyEventOnReceive() override
    {
        if (m_pData)
            m_pData->DestroyChained();
    }

    CmResult OnEventFire() override
    {
        CmResult rv = CM_OK;
        ICmTransportSink* pSink = NoticeSink(rv);
        if (!pSink)
            return rv;
        if (!m_pData)
            return CM_ERROR_NULL_POINTER;
        // The sink gets the chain by reference and does not own it. The chain is destroyed with
        // the event, so a sink that needs the data later has to duplicate it.
        pSink->OnReceive(*m_pData, m_pOwnerThreadProxy.Get(), m_pParaTransportParameter);
        return CM_OK;
    }

private:
    CCmMessageBlock* m_pData;
};

// Tells the user's sink that sending may go on; the queue was already worked on by the proxy's
// OnSend before this event was posted.
class CCmTransportProxyEventOnSend : public CCmTransportProxyParaEvent
{
public:
    CCmTransportProxyEventOnSend(CCmTransportThreadProxy* aProxy, const CCmTransportParameter* aPara)
        : CCmTransportProxyParaEvent(aProxy, aPara)
    {
    }

    CmResult OnEventFire() override
    {
        CmResult rv = CM_OK;
        ICmTransportSink* pSink = NoticeSink(rv);
        if (pSink)
            pSink->OnSend(m_pOwnerThreadProxy.Get(), m_pParaTransportParameter);
        return rv;
    }
};

// Ends the notices: the first one to fire sets the stop flag, so a second one, or one that fires
// after the user's own Disconnect, does not reach the sink.
class CCmTransportProxyEventOnDisconnect : public CCmTransportProxyEventBase
{
public:
    CCmTransportProxyEventOnDisconnect(CCmTransportThreadProxy* aProxy, CmResult aReason)
        : CCmTransportProxyEventBase(aProxy), m_Reason(aReason)
    {
    }

    CmResult OnEventFire() override
    {
        CCmTransportThreadProxy* pProxy = m_pOwnerThreadProxy.Get();
        CM_ASSERTE(CmIsCurrentThread(pProxy->m_pThreadUser));
        if (pProxy->IsFlagStopped()) {
            CM_WARNING_TRACE_THIS("CEventOnDisconnect::OnEventFire, stopped. m_pOwnerThreadProxy="
                                  << static_cast<const void*>(pProxy));
            return CM_OK;
        }
        // The sink stays recorded; the stop drops every later notice.
        pProxy->SetStopFlag();
        ICmTransportSink* pSink = pProxy->m_pSinkActual.load(std::memory_order_acquire);
        if (!pSink)
            return CM_ERROR_NULL_POINTER;
        pSink->OnDisconnect(m_Reason, pProxy);
        return CM_OK;
    }

private:
    CmResult m_Reason;
};

// Takes the chain over; from here the item's destructor frees it unless the item is moved from.
CCmTransportThreadProxy::CItem::CItem(CCmMessageBlock* aMbSend, const CCmTransportParameter* aPara)
    : m_pMbSend(aMbSend), m_pParaTransportParameter(nullptr)
{
    CM_ASSERTE(m_pMbSend);
    if (aPara) {
        m_TransportParameter = *aPara;
        m_pParaTransportParameter = &m_TransportParameter;
    }
}

// The parameter pointer is aimed at the new item's own copy. Taking over the old pointer would
// leave it inside the source item, dangling once that is gone.
CCmTransportThreadProxy::CItem::CItem(CItem&& aOther) noexcept
    : m_pMbSend(aOther.m_pMbSend),
      m_TransportParameter(aOther.m_TransportParameter),
      m_pParaTransportParameter(aOther.m_pParaTransportParameter ? &m_TransportParameter : nullptr)
{
    // Without this both items would destroy the same chain.
    aOther.m_pMbSend = nullptr;
}

CCmTransportThreadProxy::CItem::~CItem()
{
    if (m_pMbSend)
        m_pMbSend->DestroyChained();
}

CCmTransportThreadProxy::CCmTransportThreadProxy(ICmTransport* aActual, ACmThread* aThreadNetwork,
                                                 ACmThread* aThreadUser, DWORD aType)
    : m_pTransportActual(aActual),
      m_pSinkActual(nullptr),
      m_pThreadUser(aThreadUser),
      m_pThreadNetwork(aThreadNetwork),
      m_Type(aType),
      m_bIsBufferFull(FALSE)
{
    CM_ASSERTE(m_pTransportActual.Get());
    CM_ASSERTE(m_pThreadUser);
    CM_ASSERTE(m_pThreadNetwork);
    // The two threads must differ: each call picks its path by asking whether it is on the network
    // thread, and the user-side methods assert the other one.
    CM_ASSERTE(m_pThreadNetwork != m_pThreadUser);
    SetStartFlag();
    if (m_pThreadUser)
        m_Est.Reset2ThreadId(m_pThreadUser->GetThreadId());
}

CCmTransportThreadProxy::~CCmTransportThreadProxy()
{
    CM_ASSERTE(OnNetworkThread());
    CM_INFO_TRACE_THIS("CCmTransportThreadProxy::~CCmTransportThreadProxy()");
    if (m_pTransportActual.Get()) {
        // May be the second Disconnect the actual transport gets, after the one from the
        // disconnect event or from OnDisconnect.
        m_pTransportActual->Disconnect(CM_OK);
        m_pTransportActual = nullptr;
    }
    // Each item destroys its chain, so data that was never sent is dropped here.
    m_SendBuffer.clear();
    m_TimerReference0.Cancel();
}

DWORD CCmTransportThreadProxy::AddReference()
{
    // The qualified name calls the base's counter directly; an unqualified call would come back to
    // this override.
    return CCmReferenceControlT<CCmMutexThread>::AddReference();
}

DWORD CCmTransportThreadProxy::ReleaseReference()
{
    return CCmReferenceControlT<CCmMutexThread>::ReleaseReference();
}

bool CCmTransportThreadProxy::OnNetworkThread() const
{
    return CmIsCurrentThread(m_pThreadNetwork);
}

bool CCmTransportThreadProxy::OnUserThread() const
{
    return CmIsCurrentThread(m_pThreadUser);
}

bool CCmTransportThreadProxy::IsUdp() const
{
    // Judged by the type word given at construction; the transport is not asked.
    return CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_UDP);
}

CmResult CCmTransportThreadProxy::OpenWithSink(ICmTransportSink* aSink)
{
    CM_ASSERTE(OnUserThread());
    CM_ASSERTE_RETURN(aSink, CM_ERROR_INVALID_ARG);
    CM_ASSERTE(m_pSinkActual.load(std::memory_order_relaxed) != aSink);
    // Pairs with the acquire loads in GetSink and the notice events, so whoever reads the pointer
    // also sees the sink as it was set up before this store. Notices that fire earlier are not
    // kept for the new sink.
    m_pSinkActual.store(aSink, std::memory_order_release);
    return CM_OK;
}

ICmTransportSink* CCmTransportThreadProxy::GetSink()
{
    return m_pSinkActual.load(std::memory_order_acquire);
}

CmResult CCmTransportThreadProxy::SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara)
{
    const DWORD dwTotal = aData.GetChainedLength();
    // Zeroed before the first possible return, so a refused send reports nothing taken.
    if (aPara)
        aPara->m_dwHaveSent = 0;
    // A relaxed read is enough because the flag only limits the flow. A send that still sees FALSE
    // while the network thread is setting TRUE is posted, and Send_i puts it behind the waiting
    // data, so neither bytes nor order are lost.
    if (m_bIsBufferFull.load(std::memory_order_relaxed))
        return CM_ERROR_PARTIAL_DATA;
    if (OnNetworkThread())
        return Send_i(&aData, aPara, FALSE);

    CCmMessageBlock* pDuplicate = aData.DuplicateChained();
    CM_ASSERTE_RETURN(pDuplicate, CM_ERROR_OUT_OF_MEMORY);
    CCmTransportProxyEventSendData* pEvent = new (std::nothrow) CCmTransportProxyEventSendData(this, pDuplicate, aPara);
    // No event took the duplicate over, so it is freed here; otherwise that is the event's duty.
    if (!pEvent)
        pDuplicate->DestroyChained();
    CmResult rv = CmPostToThread(m_pThreadNetwork, pEvent);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CCmTransportThreadProxy::SendData, PostEvent() failed!");
        CM_ASSERTE(!CmIsSendPending(rv));
        return rv;
    }
    // Only now is the caller's chain consumed; after a failed post it is left as it was. For 3000
    // bytes, the chain moves on by 3000 and m_dwHaveSent becomes 3000, although the transport may
    // not have seen any of them yet.
    rv = aData.AdvanceChainedReadPtr(dwTotal);
    CM_ASSERTE(CM_SUCCEEDED(rv));
    if (aPara)
        aPara->m_dwHaveSent = dwTotal;
    return rv;
}

// Traces that the data is dropped as it answers, so ask only where a match really drops a chain.
// Every other failure leaves the chain to be queued or kept.
BOOL CCmTransportThreadProxy::IsRefusedForGood(CmResult aResult) const
{
    // A chain the actual transport refuses as such (one too long for its
    // packets) would be refused at every retry and hold back all behind it.
    if (aResult != CM_ERROR_INVALID_ARG)
        return FALSE;
    CM_ERROR_TRACE_THIS("CCmTransportThreadProxy::Send_i, the transport refuses the data, dropped. rv=" << aResult);
    return TRUE;
}

// Has three stages: try aData directly when nothing waits, append what is left to the queue, then
// drain the queue from the front. A null aData only drains. CM_OK means the data was sent or is
// held here, not that it has left.
CmResult CCmTransportThreadProxy::Send_i(CCmMessageBlock* aData, CCmTransportParameter* aPara, BOOL aIsDuplicated)
{
    if (!m_pTransportActual.Get()) {
        CM_ASSERTE(m_pTransportActual.Get());
        if (aData && aIsDuplicated)
            aData->DestroyChained();
        return CM_ERROR_NULL_POINTER;
    }

    CmResult rvSend = CM_OK;
    // With older chains waiting, a direct send would overtake them and break the byte order.
    if (m_SendBuffer.empty() && aData) {
        const CmResult rv = m_pTransportActual->SendData(*aData, aPara);
        // UDP is never queued: the datagram is finished after one attempt and its result returned.
        // The ownership test stands before IsRefusedForGood so that a caller's chain, which is not
        // dropped, is not traced as such.
        if (rv == CM_OK || IsUdp() || (aIsDuplicated && IsRefusedForGood(rv))) {
            if (aIsDuplicated)
                aData->DestroyChained();
            return rv;
        }
        // A caller on the network thread hears of a broken transport at
        // once; its chain stays its own.
        if (!aIsDuplicated && !CmIsSendPending(rv)) {
            CM_ERROR_TRACE_THIS("CCmTransportThreadProxy::Send_i, SendData() failed. rvSend=" << rv);
            return rv;
        }
        CM_ASSERTE(aData->GetChainedLength() > 0);
        // Reached when the send is pending, or after a hard error on the proxy's own chain, whose
        // sender was already told it was sent. A value other than CM_OK also records that the
        // transport has just been tried.
        rvSend = rv;
    }
    CM_ASSERTE(CM_BIT_DISABLED(m_Type, CCmConnectionManager::CTYPE_UDP));

    if (aData) {
        CCmMessageBlock* pQueued = aData;
        if (!aIsDuplicated) {
            // The caller's chain is taken whole: what the transport did not
            // send waits here, and the caller sees it all as sent.
            const DWORD dwLeft = aData->GetChainedLength();
            pQueued = aData->DuplicateChained();
            // Without a duplicate the caller's chain still holds all that the transport did not
            // take, and the result says so.
            CM_ASSERTE_RETURN(pQueued, CM_ERROR_PARTIAL_DATA);
            const CmResult rv = aData->AdvanceChainedReadPtr(dwLeft);
            CM_ASSERTE(CM_SUCCEEDED(rv));
            // Added to what the transport reported itself. If it took 2000 of 5000 bytes, the
            // count stands at 2000, the remaining 3000 are queued, and the caller reads 5000.
            if (aPara)
                aPara->m_dwHaveSent += dwLeft;
        }
        m_SendBuffer.emplace_back(pQueued, aPara);
        // The transport refused a moment ago, so the drain below is skipped; the next OnSend or a
        // later send starts it.
        if (rvSend != CM_OK) {
            m_bIsBufferFull.store(TRUE, std::memory_order_relaxed);
            if (!CmIsSendPending(rvSend))
                CM_ERROR_TRACE_THIS("CCmTransportThreadProxy::Send_i, SendData() failed. rvSend=" << rvSend);
            return CM_OK;
        }
    }

    // Runs for an OnSend, or when a chain was just added behind others that were already waiting.
    while (!m_SendBuffer.empty()) {
        CItem& itTop = m_SendBuffer.front();
        // A partial send advances the item's own chain, so the next attempt goes on from the first
        // byte not yet taken.
        const CmResult rv = m_pTransportActual->SendData(*itTop.m_pMbSend, itTop.m_pParaTransportParameter);
        if (IsRefusedForGood(rv)) {
            m_SendBuffer.pop_front();
            continue;
        }
        // The item stays at the front for any other failure, pending or hard, and those behind it
        // wait to keep the order.
        if (rv != CM_OK) {
            rvSend = rv;
            CM_ASSERTE(itTop.m_pMbSend->GetChainedLength() > 0);
            break;
        }
        CM_ASSERTE(itTop.m_pMbSend->GetChainedLength() == 0);
        m_SendBuffer.pop_front();
    }
    // The flag falls only when the queue is completely empty. After a partial drain SendData goes
    // on refusing, which keeps the queue from growing while the transport is slow.
    if (m_SendBuffer.empty()) {
        m_bIsBufferFull.store(FALSE, std::memory_order_relaxed);
        return CM_OK;
    }

    CM_ASSERTE(CM_FAILED(rvSend));
    // A hard error is only traced: the data is still held, so the result stays CM_OK.
    if (!CmIsSendPending(rvSend))
        CM_ERROR_TRACE_THIS("CCmTransportThreadProxy::Send_i, SendData() failed. rvSend=" << rvSend);
    m_bIsBufferFull.store(TRUE, std::memory_order_relaxed);
    return CM_OK;
}

CmResult CCmTransportThreadProxy::SetOption(DWORD aCommand, void* aArg)
{
    if (!m_pTransportActual.Get())
        return CM_ERROR_NULL_POINTER;
    // Every option travels to the network thread, in order with the sends:
    // a package connection's options change its send buffer and flags,
    // which its sends there read and write.
    if (OnNetworkThread())
        return m_pTransportActual->SetOption(aCommand, aArg);
    return CmPostToThread(m_pThreadNetwork, new (std::nothrow) CCmTransportProxyEventSetOption(this, aCommand, aArg));
}

CmResult CCmTransportThreadProxy::GetOption(DWORD aCommand, void* aArg)
{
    if (!m_pTransportActual.Get())
        return CM_ERROR_NULL_POINTER;
    switch (aCommand) {
    case CM_OPT_TRANSPORT_TRAN_TYPE: {
        DWORD dwType = 0;
        const CmResult rv = m_pTransportActual->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType);
        // The type is fetched into a local and written out only on success, so a failed call
        // leaves the caller's value alone. When both invoke bits are set in m_Type, only the
        // multithread one is added.
        if (rv == CM_OK) {
            DWORD* pType = static_cast<DWORD*>(aArg);
            CM_ASSERTE_RETURN(pType, CM_ERROR_INVALID_ARG);
            *pType = dwType;
            if (CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_INVOKE_MULTITHREAD))
                *pType |= CCmConnectionManager::CTYPE_INVOKE_MULTITHREAD;
            else if (CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_INVOKE_NETWORK_THREAD))
                *pType |= CCmConnectionManager::CTYPE_INVOKE_NETWORK_THREAD;
        }
        return rv;
    }
    case CM_OPT_TRANSPORT_ACTUAL:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        *static_cast<ICmTransport**>(aArg) = m_pTransportActual.Get();
        return CM_OK;
    case CM_OPT_TRANSPORT_LOCAL_ADDR:
    case CM_OPT_TRANSPORT_PEER_ADDR: {
        if (OnNetworkThread())
            return m_pTransportActual->GetOption(aCommand, aArg);
        // A network thread that is stopping has no queue left to ask.
        ICmEventQueue* pQueue = m_pThreadNetwork ? m_pThreadNetwork->GetEventQueue() : nullptr;
        CM_ASSERTE_RETURN(pQueue, CM_ERROR_NOT_INITIALIZED);
        ICmEvent* pEvent = new (std::nothrow) CCmTransportProxyEventGetAddr(this, aCommand, aArg);
        CM_ASSERTE_RETURN(pEvent, CM_ERROR_OUT_OF_MEMORY);
        // The caller blocks until the network thread has run the event, so it must not hold
        // anything that thread is waiting for.
        return pQueue->SendEvent(pEvent);
    }
    default:
        // Runs on whichever thread asked, without a switch to the network thread.
        return m_pTransportActual->GetOption(aCommand, aArg);
    }
}

CmResult CCmTransportThreadProxy::Disconnect(CmResult aReason)
{
    CM_ASSERTE(OnUserThread());
    CM_INFO_TRACE_THIS("CCmTransportThreadProxy::Disconnect, aReason=" << aReason
                       << " tran=" << static_cast<const void*>(m_pTransportActual.Get())
                       << " stop flag = " << (m_bStoppedFlag.load() ? 1 : 0));
    // Also true once a disconnect notice has been delivered, so a user who answers that notice
    // with Disconnect gets CM_OK and nothing is posted.
    if (IsFlagStopped())
        return CM_OK;
    SetStopFlag();
    // Notices already posted to the user thread still fire, but find the stop flag and are dropped
    // without using the sink.
    m_pSinkActual.store(nullptr, std::memory_order_release);
    return CmPostToThread(m_pThreadNetwork, new (std::nothrow) CCmTransportProxyEventDisconnect(this, aReason));
}

void CCmTransportThreadProxy::OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara)
{
    CM_ASSERTE(aTrptId == m_pTransportActual.Get());
    CM_ASSERTE(OnNetworkThread());
    // The sink runs later, after this callback has returned, so the event needs a chain of its
    // own.
    CCmMessageBlock* pDuplicate = aData.DuplicateChained();
    CM_ASSERTE_RETURN_VOID(pDuplicate);
    CmPostToThread(m_pThreadUser, new (std::nothrow) CCmTransportProxyEventOnReceive(this, pDuplicate, aPara));
}

void CCmTransportThreadProxy::OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara)
{
    CM_ASSERTE(aTrptId == m_pTransportActual.Get());
    CM_ASSERTE(OnNetworkThread());
    // Drains before the user is told, so a sink that answers with a new send usually finds the
    // full flag cleared. The notice is posted even if data is left over, and such a send then
    // still gets CM_ERROR_PARTIAL_DATA.
    if (!IsUdp())
        Send_i(nullptr, nullptr, FALSE);
    CmPostToThread(m_pThreadUser, new (std::nothrow) CCmTransportProxyEventOnSend(this, aPara));
}

void CCmTransportThreadProxy::OnDisconnect(CmResult aReason, ICmTransport* aTrptId)
{
    CM_INFO_TRACE_THIS("CCmTransportThreadProxy::OnDisconnect aReason = " << aReason
                       << " aTrptId = " << static_cast<const void*>(aTrptId));
    // A mismatch is traced and asserted, but the held transport is disconnected all the same.
    if (aTrptId != m_pTransportActual.Get()) {
        CM_ERROR_TRACE_THIS("CCmTransportThreadProxy::OnDisconnect input = " << static_cast<const void*>(aTrptId)
                            << " holder = " << static_cast<const void*>(m_pTransportActual.Get()));
        CM_ASSERTE(aTrptId == m_pTransportActual.Get());
    }
    CM_ASSERTE(OnNetworkThread());
    if (m_pTransportActual.Get())
        m_pTransportActual->Disconnect(aReason);
    // The stop flag is not set here but by the event on the user thread, so data notices that fire
    // before it still reach the sink.
    CmPostToThread(m_pThreadUser, new (std::nothrow) CCmTransportProxyEventOnDisconnect(this, aReason));
}

void CCmTransportThreadProxy::OnReferenceDestory()
{
    // The last reference may go only after Disconnect or a delivered disconnect notice has stopped
    // the proxy.
    CM_ASSERTE(CCmStopFlag::m_bStoppedFlag);
    // Off the network thread the releasing thread's next timer check hands
    // the deletion over; on the network thread (or a thread without a timer
    // queue) the deletion event goes there at once. Never inside the release.
    if (!OnNetworkThread()) {
        const CmResult rv = m_TimerReference0.Schedule(this, CCmTimeValue::s_tvZero, 1);
        // CM_ERROR_FOUND counts as success: the timer is already scheduled and will start the
        // deletion.
        if (rv == CM_OK || rv == CM_ERROR_FOUND)
            return;
    }
    LaunchDelete_i();
}

void CCmTransportThreadProxy::LaunchDelete_i()
{
    auto* pEvent = new (std::nothrow) CCmEventDeleteRefT<CCmTransportThreadProxy>(this);
    // Nothing else holds the proxy by now, so without the event it is not deleted.
    if (!pEvent) {
        CM_ERROR_TRACE_THIS("CCmTransportThreadProxy::LaunchDelete_i, out of memory; the proxy stays");
        return;
    }
    // The destructor asserts the network thread, so the event is launched there whichever thread
    // gave up the last reference.
    pEvent->Launch(m_pThreadNetwork);
}

void CCmTransportThreadProxy::OnTimer(CCmTimerWrapperID* aId)
{
    CM_ASSERTE(aId == &m_TimerReference0);
    const CmResult rv = m_TimerReference0.Cancel();
    // The timer was scheduled for a single run and is no longer in its queue when it fires, so
    // finding nothing to cancel is the expected answer.
    CM_ASSERTE(rv == CM_ERROR_NOT_FOUND);
    LaunchDelete_i();
}
