// Socket calls of the player modules that retry interrupted calls and sort
// errors into "try again" (0) and "failed" (-1).
#pragma once

#include "base/OXDef.h"

// Bytes received; 0 when the peer has closed or nothing can be read now;
// -1 on failure (reported to the "Log" trace object).
OX_EXPORT int SockRecv(int nSocket, void* pBuf, int nSize, int nFlags);
// Bytes sent; 0 when nothing can be sent now; -1 on failure.
OX_EXPORT int SockSend(int nSocket, const void* pData, int nLength, int nFlags);
// Clears the value, then runs the ioctl; returns 0 whatever the outcome.
OX_EXPORT int SockIOCtl(int nDescriptor, OXLONG lRequest, OXDWORD* pdwValue);
