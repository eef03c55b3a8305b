/*
 * Keeps a time-ordered queue of data blocks behind one mutex, each block a private heap copy of
 * the caller's bytes. Both ways of adding go through Queue, which picks the key that decides a
 * block's place. Readers look at or copy the front block without taking it off, so a consumer
 * calls RemoveFirst when done with it. Removal frees the bytes, as does the destructor.
 */
#include "audio/convert/DataTable.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
typedef CCmMutexGuardT<CCmMutexThreadRecursive> TableGuard;
}

CAudioRVNDataTable::~CAudioRVNDataTable()
{
    RemoveAll();
}

BOOL CAudioRVNDataTable::Append(void* data, int dataLen, DWORD type, DWORD timestamp)
{
    return Queue(data, dataLen, type, timestamp, false);
}

BOOL CAudioRVNDataTable::InsertByTime(void* data, int dataLen, DWORD type, DWORD timestamp)
{
    return Queue(data, dataLen, type, timestamp, true);
}

// Returns 0 for null data, a length of zero or less, or failed allocation, and the queue is then
// unchanged. With keys 100 and 200 queued, appending timestamp 150 stores it under key 200, behind
// both, while its DataInfo still says 150; by time it would go between them.
BOOL CAudioRVNDataTable::Queue(void* data, int dataLen, DWORD type, DWORD timestamp, bool byTime)
{
    if (dataLen <= 0 || data == nullptr)
        return 0;
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(dataLen)));
    if (copy == nullptr)
        return 0;
    // Copying before the lock is taken keeps other threads from waiting on it.
    std::memcpy(copy, data, static_cast<size_t>(dataLen));
    TableGuard guard(m_tableMutex);
    // An appended block goes behind every other: the key of the last one.
    const DWORD key = byTime || m_buffer.empty() ? timestamp : m_buffer.rbegin()->first;
    try {
        if (byTime)
            m_buffer.emplace(key, DataInfo{copy, dataLen, type, timestamp});
        else
            m_buffer.emplace_hint(m_buffer.end(), key, DataInfo{copy, dataLen, type, timestamp});
    } catch (const std::bad_alloc&) {
        // No entry took the copy over, so it has to be freed here.
        std::free(copy);
        return 0;
    }
    return 1;
}

// The pointer refers to the table's own entry, and the lock ends on return: it dangles once that
// entry is removed.
DataInfo* CAudioRVNDataTable::First()
{
    TableGuard guard(m_tableMutex);
    return m_buffer.empty() ? nullptr : &m_buffer.begin()->second;
}

// Runs the callback under the lock, so the front block can't be freed halfway through a copy.
// False means an empty queue or a failed callback.
template <class Copy>
bool CAudioRVNDataTable::CopyFront(Copy&& copy)
{
    TableGuard guard(m_tableMutex);
    return !m_buffer.empty() && copy(m_buffer.begin()->second);
}

BOOL CAudioRVNDataTable::CopyFirst(std::vector<unsigned char>& data, DWORD& type, DWORD& timeStamp)
{
    return CopyFront([&](const DataInfo& first) {
        try {
            // Done first, so a failed allocation leaves type and timeStamp untouched.
            data.assign(first.data, first.data + first.dataLen);
        } catch (const std::bad_alloc&) {
            return false;
        }
        type = first.type;
        timeStamp = first.timeStamp;
        return true;
    }) ? 1 : 0;
}

// The caller owns the result and its separately allocated data array; null means an empty queue or
// no memory.
RVN_DATA* CAudioRVNDataTable::CopyFirst()
{
    RVN_DATA* copy = nullptr;
    CopyFront([&copy](const DataInfo& first) {
        copy = new (std::nothrow) RVN_DATA{nullptr, first.dataLen, first.type};
        if (copy == nullptr || first.dataLen <= 0)
            return copy != nullptr;
        copy->data = new (std::nothrow) unsigned char[static_cast<size_t>(first.dataLen)];
        if (copy->data == nullptr) {
            delete copy;
            copy = nullptr;
            return false;
        }
        std::memcpy(copy->data, first.data, static_cast<size_t>(first.dataLen));
        return true;
    });
    return copy;
}

BOOL CAudioRVNDataTable::IsEmpty()
{
    TableGuard guard(m_tableMutex);
    return m_buffer.empty() ? 1 : 0;
}

int CAudioRVNDataTable::Size()
{
    TableGuard guard(m_tableMutex);
    return static_cast<int>(m_buffer.size());
}

void CAudioRVNDataTable::RemoveFirst()
{
    TableGuard guard(m_tableMutex);
    if (m_buffer.empty())
        return;
    // Pairs with the malloc in Queue, and must precede the erase, which discards the pointer.
    std::free(m_buffer.begin()->second.data);
    m_buffer.erase(m_buffer.begin());
}

void CAudioRVNDataTable::RemoveAll()
{
    TableGuard guard(m_tableMutex);
    while (!m_buffer.empty()) {
        std::free(m_buffer.begin()->second.data);
        m_buffer.erase(m_buffer.begin());
    }
}
