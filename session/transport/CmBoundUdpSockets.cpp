// UDP sockets bound ahead of their connect.
#include "session/transport/CmBoundUdpSockets.h"

#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "toolkit/CmInetAddr.h"

namespace {

// Keeps a process-wide table of at most one socket per local address, under one mutex. The table
// owns a handle from Deposit until Take hands it out or a later Deposit replaces it.
std::mutex s_Mutex;
// Keyed by the local address text and port.
std::map<std::string, CM_HANDLE> s_Sockets;

std::string KeyOf(const CCmInetAddr& aLocal)
{
    return aLocal.GetIpDisplayName() + ":" + std::to_string(aLocal.GetPort());
}

}  // namespace

void CCmBoundUdpSockets::Deposit(const CCmInetAddr& aLocal, CM_HANDLE aHandle)
{
    if (aHandle == CM_INVALID_HANDLE)
        return;
    CM_HANDLE hdOld = CM_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> guard(s_Mutex);
        const auto result = s_Sockets.emplace(KeyOf(aLocal), aHandle);
        if (!result.second) {
            hdOld = result.first->second;
            result.first->second = aHandle;
        }
    }
    // Closed after the lock is released. Depositing the same handle twice must not close it, as
    // the table still holds it.
    if (hdOld != CM_INVALID_HANDLE && hdOld != aHandle)
        ::close(hdOld);
}

CM_HANDLE CCmBoundUdpSockets::Take(const CCmInetAddr& aLocal)
{
    std::lock_guard<std::mutex> guard(s_Mutex);
    const auto it = s_Sockets.find(KeyOf(aLocal));
    if (it == s_Sockets.end())
        return CM_INVALID_HANDLE;
    const CM_HANDLE hd = it->second;
    // Erased with the lookup under one lock, so two callers never get the same socket.
    s_Sockets.erase(it);
    return hd;
}
