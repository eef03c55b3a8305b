// The reader's socket wrappers: an interrupted call is tried four times in
// all, and failures worth telling are lines of the reader's "Log" object.
#pragma once

#include <cstdint>

namespace rvnarm {

// Bytes sent; 0 when nothing can be sent now or the call was interrupted
// four times; -1 on failure. A negative length is refused (-1).
int SockSend(int nSocket, const void* pData, int nLength, int nFlags);
// Bytes received; 0 when the peer has closed, nothing can be read now or
// the call was interrupted four times; -1 on failure. A negative size is
// refused (-1).
int SockRecv(int nSocket, void* pBuf, int nSize, int nFlags);
// Clears the value, then runs the control operation; 0 in every case, the
// caller reads the value.
int SockIOCtl(int nDescriptor, int32_t lRequest, uint32_t* pdwValue);

}  // namespace rvnarm
