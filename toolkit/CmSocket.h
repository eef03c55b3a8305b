// Thin wrappers over BSD sockets: a descriptor with a non-blocking switch,
// and TCP and UDP sockets that report failures as -1 with errno, as the
// connectors above expect; plus the probes for IPv4 and IPv6 support.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <atomic>

#include "toolkit/CmDef.h"

class CCmInetAddr;

// A descriptor as the reactor sees it: signed 32 bits, -1 for none.
typedef int32_t CM_HANDLE;
#define CM_INVALID_HANDLE (-1)

class CM_OS_EXPORT CCmIPCBase
{
public:
    enum
    {
        NON_BLOCK = 0
    };

    CM_HANDLE GetHandle() const { return m_Handle; }
    // Does not close a handle it replaces.
    void SetHandle(CM_HANDLE aNew);

    // NON_BLOCK is the only option; 0, or -1 when the descriptor's flags
    // could not be read or written or the option is unknown.
    int Enable(int aValue) const;
    int Disable(int aValue) const;
    int Control(int aCmd, void* aArg) const;

protected:
    CCmIPCBase() : m_Handle(CM_INVALID_HANDLE) {}

    CM_HANDLE m_Handle;

private:
    int SwitchOption(int aValue, bool aOn) const;
};

// Results are those of the system calls: 0 or a byte count, -1 with errno.
class CM_OS_EXPORT CCmSocketBase : public CCmIPCBase
{
public:
    // Closes a socket already held first. On failure nothing stays open and
    // errno is the failing call's.
    CCmSocketBase() = default;
    ~CCmSocketBase();

    int Open(int aFamily, int aType, int aProtocol, BOOL aReuseAddr);
    int Close();

    int SetOption(int aLevel, int aOption, const void* aOptval, int aOptlen) const;
    int GetOption(int aLevel, int aOption, void* aOptval, int* aOptlen) const;

    // Leave aAddr alone on failure.
    int GetLocalAddr(CCmInetAddr& aAddr) const;
    int GetRemoteAddr(CCmInetAddr& aAddr) const;

    int Recv(char* aBuf, DWORD aLen, int aFlag = 0) const;
    int RecvV(iovec aIov[], DWORD aCount) const;
    int Send(const char* aBuf, DWORD aLen, int aFlag = 0) const;
    int SendV(const iovec aIov[], DWORD aCount) const;

    // aAddr takes the sender's address and port.
    int RecvFrom(char* aBuf, DWORD aLen, CCmInetAddr& aAddr, int aFlag = 0) const;
    int SendTo(const char* aBuf, DWORD aLen, const CCmInetAddr& aAddr, int aFlag = 0) const;
    int SendVTo(const iovec aIov[], DWORD aCount, const CCmInetAddr& aAddr) const;

    CCmSocketBase(const CCmSocketBase&) = delete;
    CCmSocketBase& operator=(const CCmSocketBase&) = delete;

protected:
    // Opens a socket of aLocal's family and binds it there.
    int OpenAndBind(int aType, BOOL aReuseAddr, const CCmInetAddr& aLocal);
};

class CM_OS_EXPORT CCmSocketTcp : public CCmSocketBase
{
public:
    CCmSocketTcp() = default;

    // A stream socket of aFamily, not bound.
    int Open(BOOL aReuseAddr, int aFamily);
    // A stream socket bound to aLocal.
    int Open(BOOL aReuseAddr, const CCmInetAddr& aLocal);
    // The reason is for the callers' records only.
    int Close(CmResult aReason = CM_OK);
    // Half-closes: no more sending, or no more receiving.
    int CloseWriter();
    int CloseReader();
};

class CM_OS_EXPORT CCmSocketUdp : public CCmSocketBase
{
public:
    CCmSocketUdp() = default;

    // A datagram socket bound to aLocal, without address reuse.
    int Open(const CCmInetAddr& aLocal);
};

// -1 until probed, then 1 when the machine can make datagram sockets of
// that family, else 0; remembered for the life of the process.
extern std::atomic<int> cm_ipv4_enabled;
extern std::atomic<int> cm_ipv6_enabled;

// Probes family pf when ipvn_enabled is still -1; returns the value.
CM_OS_EXPORT int ip_check(std::atomic<int>& ipvn_enabled, int pf);
CM_OS_EXPORT int ipv4_enabled();
CM_OS_EXPORT int ipv6_enabled();
