// BSD socket wrappers; errno stays what the failing system call left.
#include "toolkit/CmSocket.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmTrace.h"

std::atomic<int> cm_ipv4_enabled{-1};
std::atomic<int> cm_ipv6_enabled{-1};

namespace {

// The system calls return ssize_t; callers get an int, so one call never
// moves more than INT_MAX bytes.
size_t ClampLength(DWORD aLen)
{
    return aLen > static_cast<DWORD>(INT_MAX) ? static_cast<size_t>(INT_MAX) : aLen;
}

int NameSize(const sockaddr_storage& aName)
{
    return aName.ss_family == AF_INET ? static_cast<int>(sizeof(sockaddr_in)) : static_cast<int>(sizeof(sockaddr_in6));
}

// getsockname or getpeername into aAddr, which is left alone on failure.
int GetName(int (*aCall)(int, sockaddr*, socklen_t*), CM_HANDLE aFd, CCmInetAddr& aAddr)
{
    sockaddr_storage name;
    socklen_t len = sizeof(name);
    const int nRet = aCall(aFd, reinterpret_cast<sockaddr*>(&name), &len);
    if (nRet == 0)
        aAddr.SetIpAddrPortBySock(reinterpret_cast<const sockaddr*>(&name), NameSize(name));
    return nRet;
}

}  // namespace

void CCmIPCBase::SetHandle(CM_HANDLE aNew)
{
    CM_ASSERTE(m_Handle == CM_INVALID_HANDLE || aNew == CM_INVALID_HANDLE);
    m_Handle = aNew;
}

int CCmIPCBase::SwitchOption(int aValue, bool aOn) const
{
    if (aValue != NON_BLOCK) {
        {
            CCmErrnoGuard guard;
            if (aOn)
                CM_ERROR_TRACE("CCmIPCBase::Enable, aValue=" << aValue);
            else
                CM_ERROR_TRACE("CCmIPCBase::Disable, aValue=" << aValue);
        }
        return -1;
    }
    const int nFlags = ::fcntl(m_Handle, F_GETFL);
    if (nFlags == -1)
        return -1;
    const int nNew = aOn ? (nFlags | O_NONBLOCK) : (nFlags & ~O_NONBLOCK);
    if (::fcntl(m_Handle, F_SETFL, nNew) == -1)
        return -1;
    return 0;
}

int CCmIPCBase::Enable(int aValue) const
{
    return SwitchOption(aValue, true);
}

int CCmIPCBase::Disable(int aValue) const
{
    return SwitchOption(aValue, false);
}

int CCmIPCBase::Control(int aCmd, void* aArg) const
{
    return ::ioctl(m_Handle, static_cast<unsigned long>(aCmd), aArg);
}

CCmSocketBase::~CCmSocketBase()
{
    Close();
}

int CCmSocketBase::Open(int aFamily, int aType, int aProtocol, BOOL aReuseAddr)
{
    if (m_Handle != CM_INVALID_HANDLE)
        Close();
    m_Handle = ::socket(aFamily, aType, aProtocol);
    if (m_Handle == CM_INVALID_HANDLE)
        return -1;
    if (aFamily != AF_UNIX && aReuseAddr) {
        const int nOne = 1;
        if (SetOption(SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof(nOne)) == -1) {
            CCmErrnoGuard guard;
            Close();
            return -1;
        }
    }
    return 0;
}

int CCmSocketBase::Close()
{
    if (m_Handle == CM_INVALID_HANDLE)
        return 0;
    const int nRet = ::close(m_Handle);
    m_Handle = CM_INVALID_HANDLE;
    return nRet;
}

int CCmSocketBase::OpenAndBind(int aType, BOOL aReuseAddr, const CCmInetAddr& aLocal)
{
    if (Open(aLocal.GetType(), aType, 0, aReuseAddr) == -1)
        return -1;
    if (::bind(m_Handle, aLocal.GetPtr(), static_cast<socklen_t>(aLocal.GetSize())) == -1) {
        CCmErrnoGuard guard;
        Close();
        return -1;
    }
    return 0;
}

int CCmSocketBase::SetOption(int aLevel, int aOption, const void* aOptval, int aOptlen) const
{
    return ::setsockopt(m_Handle, aLevel, aOption, aOptval, static_cast<socklen_t>(aOptlen));
}

int CCmSocketBase::GetOption(int aLevel, int aOption, void* aOptval, int* aOptlen) const
{
    socklen_t len = aOptlen ? static_cast<socklen_t>(*aOptlen) : 0;
    const int nRet = ::getsockopt(m_Handle, aLevel, aOption, aOptval, &len);
    if (nRet == 0 && aOptlen)
        *aOptlen = static_cast<int>(len);
    return nRet;
}

int CCmSocketBase::GetLocalAddr(CCmInetAddr& aAddr) const
{
    return GetName(::getsockname, m_Handle, aAddr);
}

int CCmSocketBase::GetRemoteAddr(CCmInetAddr& aAddr) const
{
    return GetName(::getpeername, m_Handle, aAddr);
}

int CCmSocketBase::Recv(char* aBuf, DWORD aLen, int aFlag) const
{
    CM_ASSERTE(aBuf);
    return static_cast<int>(::recv(m_Handle, aBuf, ClampLength(aLen), aFlag));
}

int CCmSocketBase::RecvV(iovec aIov[], DWORD aCount) const
{
    CM_ASSERTE(aIov);
    return static_cast<int>(::readv(m_Handle, aIov, static_cast<int>(aCount)));
}

int CCmSocketBase::Send(const char* aBuf, DWORD aLen, int aFlag) const
{
    CM_ASSERTE(aBuf);
    return static_cast<int>(::send(m_Handle, aBuf, ClampLength(aLen), aFlag));
}

int CCmSocketBase::SendV(const iovec aIov[], DWORD aCount) const
{
    CM_ASSERTE(aIov);
    return static_cast<int>(::writev(m_Handle, aIov, static_cast<int>(aCount)));
}

int CCmSocketBase::RecvFrom(char* aBuf, DWORD aLen, CCmInetAddr& aAddr, int aFlag) const
{
    CM_ASSERTE(aBuf);
    sockaddr_storage name;
    socklen_t len = sizeof(name);
    const int nRet = static_cast<int>(
        ::recvfrom(m_Handle, aBuf, ClampLength(aLen), aFlag, reinterpret_cast<sockaddr*>(&name), &len));
    if (nRet >= 0 && len > 0)
        aAddr.SetIpAddrPortBySock(reinterpret_cast<const sockaddr*>(&name), NameSize(name));
    return nRet;
}

int CCmSocketBase::SendTo(const char* aBuf, DWORD aLen, const CCmInetAddr& aAddr, int aFlag) const
{
    CM_ASSERTE(aBuf);
    return static_cast<int>(::sendto(m_Handle, aBuf, ClampLength(aLen), aFlag, aAddr.GetPtr(),
                                     static_cast<socklen_t>(aAddr.GetSize())));
}

int CCmSocketBase::SendVTo(const iovec aIov[], DWORD aCount, const CCmInetAddr& aAddr) const
{
    CM_ASSERTE(aIov);
    msghdr msg = {};
    msg.msg_name = const_cast<sockaddr*>(aAddr.GetPtr());
    msg.msg_namelen = static_cast<socklen_t>(aAddr.GetSize());
    msg.msg_iov = const_cast<iovec*>(aIov);
    msg.msg_iovlen = aCount;
    return static_cast<int>(::sendmsg(m_Handle, &msg, 0));
}

int CCmSocketTcp::Open(BOOL aReuseAddr, int aFamily)
{
    return CCmSocketBase::Open(aFamily, SOCK_STREAM, 0, aReuseAddr);
}

int CCmSocketTcp::Open(BOOL aReuseAddr, const CCmInetAddr& aLocal)
{
    return OpenAndBind(SOCK_STREAM, aReuseAddr, aLocal);
}

int CCmSocketTcp::Close(CmResult /*aReason*/)
{
    return CCmSocketBase::Close();
}

int CCmSocketTcp::CloseWriter()
{
    return ::shutdown(m_Handle, SHUT_WR);
}

int CCmSocketTcp::CloseReader()
{
    return ::shutdown(m_Handle, SHUT_RD);
}

int CCmSocketUdp::Open(const CCmInetAddr& aLocal)
{
    return OpenAndBind(SOCK_DGRAM, FALSE, aLocal);
}

int ip_check(std::atomic<int>& ipvn_enabled, int pf)
{
    int nValue = ipvn_enabled.load(std::memory_order_acquire);
    if (nValue != -1)
        return nValue;
    const int fd = ::socket(pf, SOCK_DGRAM, 0);
    nValue = fd != -1 ? 1 : 0;
    if (fd != -1)
        ::close(fd);
    // Two first callers may both probe; the first answer stays.
    int nUnknown = -1;
    if (!ipvn_enabled.compare_exchange_strong(nUnknown, nValue, std::memory_order_acq_rel))
        return nUnknown;
    return nValue;
}

int ipv4_enabled()
{
    return ip_check(cm_ipv4_enabled, AF_INET);
}

int ipv6_enabled()
{
    return ip_check(cm_ipv6_enabled, AF_INET6);
}
