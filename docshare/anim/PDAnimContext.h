// The animation context of a page: where its timeline's sequences and
// effects stand, as the presenter's side records it and the document keeps
// it until the page is shown.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

class CPDAnimContext {
public:
    CPDAnimContext() = default;
    virtual ~CPDAnimContext() = default;

    int32_t GetPageNo() const { return m_nPageNo; }
    void SetPageNo(int32_t nPageNo) { m_nPageNo = nPageNo; }
    // A deep copy owned by the caller; null when out of memory.
    virtual CPDAnimContext* Clone() const { return new (std::nothrow) CPDAnimContext(*this); }

    int32_t m_nPageNo = 0;
    // The state of each sequence and of each effect, in timeline order.
    std::vector<uint32_t> m_aSequenceStatus;
    std::vector<uint32_t> m_aEffectStatus;

protected:
    CPDAnimContext(const CPDAnimContext&) = default;
    CPDAnimContext& operator=(const CPDAnimContext&) = default;
};
