// A frame owner for tests, fuzzing and benchmarks of picture assembly: hands
// out samples of its own pool and remembers each one, so a caller can check
// that every sample came back exactly once.
#pragma once

#include <set>

#include "video/platform/MvxEncodedFrame.h"
#include "video/platform/tests/MvxSampleAllocatorTestPeer.h"

class CCountingFrameOwner : public IMvxEncodedFrameOwner
{
public:
    CMvxSample* GetSample(uint32_t dwSize) override
    {
        if (m_bFailAlloc)
            return nullptr;
        CMvxSample* pSample = m_pool.GetSample(dwSize);
        if (pSample)
            m_handedOut.insert(pSample);
        return pSample;
    }
    uint32_t GetSourceID() override { return 7; }

    // A sample released twice would stand twice in the pool's free list; one
    // never released would be missing from it.
    bool AllReturned()
    {
        return CMvxSampleAllocatorTestPeer::GetFreeCount(m_pool) == static_cast<int32_t>(m_handedOut.size());
    }

    CMvxSampleAllocator m_pool;
    std::set<CMvxSample*> m_handedOut;
    bool m_bFailAlloc = false;
};
