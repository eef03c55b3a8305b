// Growable array of untyped pointers used by the conference reader's segment
// and cache lists; it never owns what its elements point to.
#pragma once

#include <cstdint>

class T120_Vector
{
public:
    T120_Vector() = default;
    virtual ~T120_Vector();

    T120_Vector(const T120_Vector&) = delete;
    T120_Vector& operator=(const T120_Vector&) = delete;

    int32_t size() const { return used; }
    int32_t capacity() const { return alloc; }

    bool push_back(void* lpv, bool check_duplicate = false);
    bool push_front(void* lpv, bool check_duplicate = false);
    void* back() const;
    void* front() const;
    void* pop_back();
    void* pop_front();
    bool insert_at(int32_t index, void* lpv);
    bool remove_at(int32_t i);
    bool remove(void* lpv);
    void clear();
    void* operator[](int32_t i) const;

    // Makes room for one more element, 256 slots at a time.
    bool expand();

private:
    int32_t find(void* lpv) const;

    void** head = nullptr;
    int32_t alloc = 0;
    int32_t used = 0;
};
