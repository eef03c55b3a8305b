// The connected pair of local stream sockets that wakes the reactor's loop:
// another thread writes to one end, the loop watches the other.
#pragma once

#include "toolkit/CmDef.h"
#include "toolkit/CmSocket.h"

class CM_OS_EXPORT CCmPipe
{
public:
    CCmPipe();
    ~CCmPipe();

    CCmPipe(const CCmPipe&) = delete;
    CCmPipe& operator=(const CCmPipe&) = delete;

    // aSize (at most 65535) becomes the read end's receive buffer and the
    // write end's send buffer. 0; -1 with errno when the pair could not be
    // made; CM_ERROR_NOT_AVAILABLE, with both ends closed, when a buffer
    // size was refused.
    int Open(DWORD aSize);
    // 0, or 20001 when closing an end failed; both ends are -1 afterwards.
    int Close();

    CM_HANDLE GetReadHandle() const { return m_Handles[0]; }
    CM_HANDLE GetWriteHandle() const { return m_Handles[1]; }

private:
    CM_HANDLE m_Handles[2];
};
