// 32-bit handles for objects whose handles travel in 32-bit fields (device
// contexts, regions): a tag in the top bits, a generation that makes a stale
// handle miss, and a slot index. The table owns nothing.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

template <typename T, uint32_t Tag>
class CDvHandleTable {
public:
    static constexpr uint32_t kTagMask = 0xC0000000;
    static constexpr uint32_t kIndexBits = 20;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kGenerationMask = 0x3FF;

    static bool IsHandle(uint32_t h) { return (h & kTagMask) == Tag && (h & kIndexMask) != 0; }

    // 0 when the table is full, cannot grow, or p is null.
    uint32_t Add(T* p)
    {
        if (!p)
            return 0;
        uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            if (m_slots.size() >= kIndexMask)
                return 0;
            index = uint32_t(m_slots.size());
            try {
                m_slots.push_back({nullptr, 0});
            } catch (const std::bad_alloc&) {
                return 0;
            }
        }
        m_slots[index].p = p;
        return Tag | (m_slots[index].generation << kIndexBits) | (index + 1);
    }

    T* Get(uint32_t h) const
    {
        const Slot* s = Find(h);
        return s ? s->p : nullptr;
    }

    // The object the handle named, now forgotten; null for a handle that
    // names nothing.
    T* Remove(uint32_t h)
    {
        Slot* s = const_cast<Slot*>(Find(h));
        if (!s)
            return nullptr;
        T* p = s->p;
        s->p = nullptr;
        s->generation = (s->generation + 1) & kGenerationMask;
        // Without memory for the free list the slot is only not used again.
        try {
            m_free.push_back((h & kIndexMask) - 1);
        } catch (const std::bad_alloc&) {
        }
        return p;
    }

private:
    struct Slot {
        T* p;
        uint32_t generation;
    };

    const Slot* Find(uint32_t h) const
    {
        if (!IsHandle(h))
            return nullptr;
        const uint32_t index = (h & kIndexMask) - 1;
        if (index >= m_slots.size())
            return nullptr;
        const Slot& s = m_slots[index];
        if (!s.p || s.generation != ((h >> kIndexBits) & kGenerationMask))
            return nullptr;
        return &s;
    }

    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
};
