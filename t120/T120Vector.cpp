// Pointer array of the T.120 layer.
#include "t120/T120Vector.h"

#include <cstring>
#include <new>

namespace {
// Elements lie packed from slot 0 in one heap block, so an insertion or removal ahead of the end
// shifts the tail by one slot. Each insertion goes through expand first, which makes sure of a
// free slot before anything is written. The slot that a removal gives up is set to null.
constexpr int32_t kGrowStep = 256;
}

T120_Vector::~T120_Vector()
{
    clear();
}

bool T120_Vector::expand()
{
    if (used < alloc)
        return true;
    // The new block is taken before the old one is released, so a failed allocation leaves the
    // array as it was.
    void** grown = new (std::nothrow) void*[static_cast<size_t>(alloc) + kGrowStep];
    if (!grown)
        return false;
    if (used > 0)
        std::memcpy(grown, head, sizeof(void*) * static_cast<size_t>(used));
    delete[] head;
    head = grown;
    alloc += kGrowStep;
    return true;
}

int32_t T120_Vector::find(void* lpv) const
{
    for (int32_t i = 0; i < used; ++i)
        if (head[i] == lpv)
            return i;
    return -1;
}

bool T120_Vector::push_back(void* lpv, bool check_duplicate)
{
    if (!expand())
        return false;
    if (check_duplicate && find(lpv) >= 0)
        return false;
    head[used++] = lpv;
    return true;
}

bool T120_Vector::push_front(void* lpv, bool check_duplicate)
{
    if (!expand())
        return false;
    if (check_duplicate && find(lpv) >= 0)
        return false;
    return insert_at(0, lpv);
}

void* T120_Vector::back() const
{
    return used > 0 ? head[used - 1] : nullptr;
}

void* T120_Vector::front() const
{
    return used > 0 ? head[0] : nullptr;
}

void* T120_Vector::pop_back()
{
    if (used == 0)
        return nullptr;
    void* p = head[--used];
    head[used] = nullptr;
    return p;
}

void* T120_Vector::pop_front()
{
    if (used == 0)
        return nullptr;
    void* p = head[0];
    remove_at(0);
    return p;
}

bool T120_Vector::insert_at(int32_t index, void* lpv)
{
    if (index < 0 || index > used)
        return false;
    if (!expand())
        return false;
    // The ranges overlap, hence memmove: with 5 elements and index 2, slots 2 to 4 move to 3 to 5.
    std::memmove(head + index + 1, head + index, sizeof(void*) * static_cast<size_t>(used - index));
    head[index] = lpv;
    ++used;
    return true;
}

bool T120_Vector::remove_at(int32_t i)
{
    if (i < 0 || i >= used)
        return false;
    std::memmove(head + i, head + i + 1, sizeof(void*) * static_cast<size_t>(used - i - 1));
    head[--used] = nullptr;
    return true;
}

bool T120_Vector::remove(void* lpv)
{
    // A pointer not found gives -1, which remove_at refuses; of duplicates only the first goes.
    return remove_at(find(lpv));
}

void T120_Vector::clear()
{
    // Resetting all three fields lets the array be filled again.
    delete[] head;
    head = nullptr;
    alloc = 0;
    used = 0;
}

void* T120_Vector::operator[](int32_t i) const
{
    return (i >= 0 && i < used) ? head[i] : nullptr;
}
