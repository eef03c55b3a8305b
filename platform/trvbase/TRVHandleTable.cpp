#include "platform/trvbase/TRVHandleTable.h"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<uint32_t, std::pair<uint32_t, std::shared_ptr<const void>>> objects;
    uint32_t next = 1;
};

// The table goes with the library: what is still registered when the player
// unloads its modules is released then, not left behind in memory nothing
// reaches any more.
HandleTable& Table()
{
    static HandleTable table;
    return table;
}

}  // namespace

uint32_t TRVHandleRegister(uint32_t dwKind, std::shared_ptr<const void> pObject)
{
    if (!pObject)
        return 0;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.objects.size() >= 0xFFFFFFFEu)
        return 0;
    // Handles are not reused while live; after a wrap the next free one.
    while (t.next == 0 || t.objects.count(t.next))
        ++t.next;
    uint32_t h = t.next++;
    t.objects.emplace(h, std::make_pair(dwKind, std::move(pObject)));
    return h;
}

std::shared_ptr<const void> TRVHandleLookup(uint32_t dwHandle, uint32_t dwKind)
{
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(dwHandle);
    if (it == t.objects.end() || it->second.first != dwKind)
        return nullptr;
    return it->second.second;
}

void TRVHandleRelease(uint32_t dwHandle)
{
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.objects.erase(dwHandle);
}
