// UDP sockets bound ahead of their connect: a media port that a signalling
// exchange offers before the connector that will use it runs (on another
// thread, a turn later). The UDP connector takes the socket bound to its
// local address instead of binding a new one, so the port is never free in
// between and nothing that arrives meanwhile is lost.
#pragma once

#include "toolkit/CmDef.h"
#include "toolkit/CmSocket.h"

class CCmInetAddr;

class CCmBoundUdpSockets
{
public:
    // Leaves aHandle, bound to aLocal, for the next connector from aLocal; a
    // socket left there before is closed.
    static void Deposit(const CCmInetAddr& aLocal, CM_HANDLE aHandle);
    // The socket left for aLocal, which the caller now owns;
    // CM_INVALID_HANDLE when there is none.
    static CM_HANDLE Take(const CCmInetAddr& aLocal);
};
