// Intrusive reference counting of shared objects, the holder that keeps one
// reference, and the observer interface of notifiers.
#pragma once

#include "toolkit/CmAtomicOperation.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmTrace.h"

class CM_OS_EXPORT ICmReferenceControl
{
public:
    virtual DWORD AddReference() = 0;
    virtual DWORD ReleaseReference() = 0;

    virtual ~ICmReferenceControl() {}
};

// Slot order is part of the contract: destructor pair, AddReference,
// ReleaseReference, GetReference, OnReferenceDestory.
template <class MutexType>
class CCmReferenceControlT
{
public:
    CCmReferenceControlT() : m_Atomic(0) {}
    virtual ~CCmReferenceControlT() {}

    virtual DWORD AddReference() { return static_cast<DWORD>(++m_Atomic); }

    // After a result of 0 the object may be gone.
    virtual DWORD ReleaseReference()
    {
        DWORD dwRef = static_cast<DWORD>(--m_Atomic);
        if (dwRef == 0)
            OnReferenceDestory();
        return dwRef;
    }

    virtual DWORD GetReference() { return static_cast<DWORD>(m_Atomic.GetValue()); }

protected:
    virtual void OnReferenceDestory() { delete this; }

    CCmReferenceControlT(const CCmReferenceControlT&) = delete;
    CCmReferenceControlT& operator=(const CCmReferenceControlT&) = delete;

    CCmAtomicOperationT<MutexType> m_Atomic;
};

// Owns exactly one reference to the object it holds, if any.
template <class T>
class CCmComAutoPtr
{
public:
    CCmComAutoPtr(T* aPtr = nullptr) : m_pRawPtr(aPtr)
    {
        if (m_pRawPtr)
            m_pRawPtr->AddReference();
    }

    CCmComAutoPtr(const CCmComAutoPtr& aOther) : m_pRawPtr(aOther.m_pRawPtr)
    {
        if (m_pRawPtr)
            m_pRawPtr->AddReference();
    }

    ~CCmComAutoPtr()
    {
        if (m_pRawPtr)
            m_pRawPtr->ReleaseReference();
    }

    // The new object gains its reference before the old one loses its own,
    // so assigning an object kept alive only by the current one is safe.
    CCmComAutoPtr& operator=(T* aPtr)
    {
        if (m_pRawPtr == aPtr)
            return *this;
        if (aPtr)
            aPtr->AddReference();
        T* pOld = m_pRawPtr;
        m_pRawPtr = aPtr;
        if (pOld)
            pOld->ReleaseReference();
        return *this;
    }

    CCmComAutoPtr& operator=(const CCmComAutoPtr& aOther) { return *this = aOther.m_pRawPtr; }

    T* Get() const { return m_pRawPtr; }
    T* ParaIn() const { return m_pRawPtr; }
    operator void*() const { return m_pRawPtr; }

    T* operator->() const
    {
        CM_ASSERTE(m_pRawPtr);
        return m_pRawPtr;
    }

    T& operator*() const { return *m_pRawPtr; }

    // For functions that hand out a new reference through an out-parameter.
    T*& ParaOut()
    {
        T* pOld = m_pRawPtr;
        m_pRawPtr = nullptr;
        if (pOld)
            pOld->ReleaseReference();
        return m_pRawPtr;
    }

    T*& ParaInOut() { return m_pRawPtr; }

private:
    T* m_pRawPtr;
};

class CM_OS_EXPORT ICmObserver
{
public:
    virtual void OnObserve(const char* aTopic, void* aData = nullptr) = 0;

    virtual ~ICmObserver() {}
};
