// A growable array of untyped pointers with an optional duplicate check,
// one of the module's image utilities. It does not own what its elements
// point to.
#pragma once

namespace appshare {

class COXArray {
public:
    // Capacity grows by this many slots at a time.
    static constexpr int kGrowth = 16;

    COXArray() = default;
    COXArray(const COXArray& other);
    ~COXArray();
    COXArray& operator=(const COXArray& other);

    int GetCount() const { return m_nUsed; }
    int GetCapacity() const { return m_nAlloc; }
    // Appends; false when the array cannot grow, or when bCheckDuplicate is
    // set and lpv is already an element.
    bool Add(void* lpv, bool bCheckDuplicate);
    // Inserts at nIndex (0 to the count); false outside that range or when
    // the array cannot grow.
    bool InsertAt(int nIndex, void* lpv);
    // Removes the first element equal to lpv; false when there is none.
    bool Remove(void* lpv);
    bool RemoveAt(int i);
    void RemoveAll();
    // Element i, or null outside 0 to the count - 1.
    void* operator[](int i) const;
    bool SetAt(int nIndex, void* lpv);
    // Index of the first element equal to lpv, or -1.
    int GetIndex(void* lpv) const;
    // The slots themselves, valid until the capacity next changes.
    void** GetHead() const { return m_ppHead; }
    // Room for one more element; false when the slots cannot be allocated
    // (the array unchanged).
    bool Expand();

private:
    void** m_ppHead = nullptr;
    int m_nAlloc = 0;
    int m_nUsed = 0;
};

}  // namespace appshare
