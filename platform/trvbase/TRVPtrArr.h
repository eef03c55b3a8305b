// Array of untyped pointers of the base class library; it owns none of them.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/trvbase/TRVBaseDef.h"

class TRV_EXPORT TRVPtrArr {
public:
    // Appends p count times.
    void Add(void* p, size_t nCount = 1) { m_items.insert(m_items.end(), nCount, p); }
    // Inserts before index; an index past the end appends.
    void Insert(void* p, size_t nIndex);
    // Removes count items from index, as many as there are.
    void RemoveAt(size_t nIndex, size_t nCount = 1);
    // Removes the first item equal to p; false when there is none.
    bool Remove(void* p);
    void RemoveAll() { m_items.clear(); }
    size_t GetCount() const { return m_items.size(); }
    size_t Count() const { return m_items.size(); }
    // Null past the end.
    void* Item(size_t i) const { return i < m_items.size() ? m_items[i] : nullptr; }
    // Slot i, which must exist.
    void*& operator[](size_t i) { return m_items[i]; }
    void* operator[](size_t i) const { return m_items[i]; }
    // Position of the first item equal to p, or -1.
    int Index(void* p) const;

private:
    std::vector<void*> m_items;
};
