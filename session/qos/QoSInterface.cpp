// The QoS millisecond clock and the lock of the QoS objects.
#include "session/qos/QoSInterface.h"

#include "toolkit/CmTickPolicy.h"

DWORD QoSNowMs()
{
    return static_cast<DWORD>(static_cast<uint64_t>(timer_fact<tick_policy>::now() / 1000));
}

CCmMutexThreadRecursive& QoSLock()
{
    static CCmMutexThreadRecursive s_Lock;
    return s_Lock;
}
