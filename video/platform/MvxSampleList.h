// The intrusive free list of the sample pools: samples are linked through a
// pointer they carry themselves, so pooling one never allocates.
#pragma once

#include "video/platform/MvxDef.h"

// T provides `static T** NextOf(T*)`, the address of its link. The list takes
// no lock; its pool guards it.
template <class T>
class CMvxSampleListT
{
public:
    CMvxSampleListT() : m_List(nullptr), m_nOnList(0) {}

    T* Head() const { return m_List; }
    int32_t GetCount() const { return m_nOnList; }

    // Pushes at the head, so the most recently returned sample comes first.
    void Add(T* pSample)
    {
        *T::NextOf(pSample) = m_List;
        m_List = pSample;
        ++m_nOnList;
    }

    T* RemoveHead()
    {
        T* pSample = m_List;
        if (pSample) {
            m_List = *T::NextOf(pSample);
            *T::NextOf(pSample) = nullptr;
            --m_nOnList;
        }
        return pSample;
    }

    // Unlinks the given sample; false when it is not on the list.
    bool Remove(T* pSample)
    {
        for (T** pp = &m_List; *pp; pp = T::NextOf(*pp)) {
            if (*pp == pSample) {
                *pp = *T::NextOf(pSample);
                *T::NextOf(pSample) = nullptr;
                --m_nOnList;
                return true;
            }
        }
        return false;
    }

private:
    T* m_List;
    int32_t m_nOnList;
};
