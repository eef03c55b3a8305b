// The select() event loop of the network thread and the socket pair through
// which other threads wake it.
#pragma once

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmPipe.h"
#include "toolkit/CmReactorBase.h"

class CM_OS_EXPORT CCmReactorNotifyPipe : public ACmEventHandler
{
public:
    CCmReactorNotifyPipe();
    ~CCmReactorNotifyPipe() override;

    CmResult Open(CCmReactorBase* aReactor);
    CmResult Close();

    // Any thread: one 8-byte record {descriptor or -1, mask}.
    CmResult Notify(ACmEventHandler* aEh, ACmEventHandler::MASK aMask);

    CM_HANDLE GetHandle() const override;
    int OnInput(CM_HANDLE aFd = CM_INVALID_HANDLE) override;

private:
    CCmPipe m_PipeNotify;
    CCmReactorBase* m_pReactor;
    // Keeps a sender off the write end while the loop thread closes it.
    CCmMutexThread m_WriteMutex;
};

class CM_OS_EXPORT CCmReactorSelect : public CCmReactorBase
{
public:
    CCmReactorSelect();
    ~CCmReactorSelect() override;

    CmResult Open() override;
    CmResult NotifyHandler(ACmEventHandler* aEh, ACmEventHandler::MASK aMask) override;
    CmResult RunEventLoop() override;
    CmResult StopEventLoop() override;
    CmResult Close() override;

private:
    CCmReactorNotifyPipe m_Notify;
};
