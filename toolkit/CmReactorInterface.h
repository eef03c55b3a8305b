// The reactor's contract: the event handler sockets register with, the event
// mask bits, and the reactor interface that is also the network thread's
// event queue and timer queue.
#pragma once

#include "toolkit/CmDef.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmSocket.h"
#include "toolkit/CmTimerQueueBase.h"

class CM_OS_EXPORT ACmEventHandler
{
public:
    // Masks travel as signed 32-bit values.
    typedef int32_t MASK;
    enum
    {
        NULL_MASK = 0,
        ACCEPT_MASK = (1 << 0),
        CONNECT_MASK = (1 << 1),
        READ_MASK = (1 << 2),
        WRITE_MASK = (1 << 3),
        EXCEPT_MASK = (1 << 4),
        TIMER_MASK = (1 << 5),
        ALL_EVENTS_MASK = READ_MASK | WRITE_MASK | EXCEPT_MASK | ACCEPT_MASK | CONNECT_MASK | TIMER_MASK,
        // In a removal mask: call OnClose after removing the handler.
        CALL_ONCLOSE_MASK = (1 << 6),
        // In a notification: remove the handler with OnClose.
        CLOSE_MASK = (1 << 7),
        // In a notification without handler: run posted events.
        EVENTQUEUE_MASK = (1 << 8),
        // In a registration: the handler is a UDP socket.
        UDP_LINK_MASK = (1 << 9)
    };

    // Callback results: 0 handled, -2 would block (the handler stays), any
    // other value a failure that removes the handler and calls its OnClose.
    virtual CM_HANDLE GetHandle() const;
    virtual int OnInput(CM_HANDLE aFd = CM_INVALID_HANDLE);
    virtual int OnOutput(CM_HANDLE aFd = CM_INVALID_HANDLE);
    virtual int OnException(CM_HANDLE aFd = CM_INVALID_HANDLE);
    // The handler has been removed after a failure; aMask is the mask it had.
    virtual int OnClose(CM_HANDLE aFd, MASK aMask);

    virtual ~ACmEventHandler();
};

class CM_OS_EXPORT ICmReactor : public ICmEventQueue, public ICmTimerQueue
{
public:
    // Transports read this bit: set, they ask for WRITE_MASK only while they
    // have unsent data.
    enum
    {
        PROPERTY_WRITE_ON_DEMAND = 1
    };

    explicit ICmReactor(int32_t aProperty) : m_Property(aProperty) {}
    ~ICmReactor() override;

    // Must run on the thread that will run the loop.
    virtual CmResult Open() = 0;
    // Loop thread only. CM_ERROR_FOUND when the descriptor's mask was replaced.
    virtual CmResult RegisterHandler(ACmEventHandler* aEh, ACmEventHandler::MASK aMask) = 0;
    // Loop thread only. CM_ERROR_FOUND when some of the handler's events remain.
    virtual CmResult RemoveHandler(ACmEventHandler* aEh,
                                   ACmEventHandler::MASK aMask = ACmEventHandler::ALL_EVENTS_MASK) = 0;
    // Any thread: the event reaches the handler on the loop thread.
    virtual CmResult NotifyHandler(ACmEventHandler* aEh, ACmEventHandler::MASK aMask) = 0;
    virtual CmResult RunEventLoop() = 0;
    // Any thread.
    virtual CmResult StopEventLoop() = 0;
    // Loop thread, after the loop has returned.
    virtual CmResult Close() = 0;

    int32_t GetProperty() const { return m_Property; }

protected:
    int32_t m_Property;
};
