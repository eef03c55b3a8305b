// Holder that keeps one reference to an engine object counted with
// AddRef/Release (media blocks above all).
#pragma once

template <class T>
class CAeComAutoPtr
{
public:
    CAeComAutoPtr(T* aPtr = nullptr) : m_pRawPtr(aPtr)
    {
        if (m_pRawPtr)
            m_pRawPtr->AddRef();
    }

    CAeComAutoPtr(const CAeComAutoPtr& aOther) : CAeComAutoPtr(aOther.m_pRawPtr) {}

    ~CAeComAutoPtr()
    {
        if (m_pRawPtr)
            m_pRawPtr->Release();
    }

    // The new object gains its reference before the old one loses its own.
    CAeComAutoPtr& operator=(T* aPtr)
    {
        if (m_pRawPtr == aPtr)
            return *this;
        if (aPtr)
            aPtr->AddRef();
        T* pOld = m_pRawPtr;
        m_pRawPtr = aPtr;
        if (pOld)
            pOld->Release();
        return *this;
    }

    CAeComAutoPtr& operator=(const CAeComAutoPtr& aOther) { return *this = aOther.m_pRawPtr; }

    T* Get() const { return m_pRawPtr; }
    operator void*() const { return m_pRawPtr; }
    T* operator->() const { return m_pRawPtr; }
    T& operator*() const { return *m_pRawPtr; }

private:
    T* m_pRawPtr;
};
