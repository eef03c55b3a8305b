// Socket calls of the player modules that retry interrupted calls and sort
// errors into "try again" and "failed".
#pragma once

#include "base/OXDef.h"

// SockRecv's answer when nothing can be read now.
#define OX_SOCK_WOULD_BLOCK (-2)

// Bytes received; 0 when the peer has closed; OX_SOCK_WOULD_BLOCK when
// nothing can be read now; -1 on failure (reported to the "Log" trace
// object).
OX_EXPORT int SockRecv(int nSocket, void* pBuf, int nSize, int nFlags);
// Bytes sent; 0 when nothing can be sent now; -1 on failure.
OX_EXPORT int SockSend(int nSocket, const void* pData, int nLength, int nFlags);
// Clears the value, then runs the ioctl: 0 when it succeeded, -1 (errno
// kept) when it failed.
OX_EXPORT int SockIOCtl(int nDescriptor, OXLONG lRequest, OXDWORD* pdwValue);
