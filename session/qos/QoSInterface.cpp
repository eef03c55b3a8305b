// The QoS millisecond clock.
#include "session/qos/QoSInterface.h"

#include "toolkit/CmTickPolicy.h"

DWORD QoSNowMs()
{
    return static_cast<DWORD>(static_cast<uint64_t>(timer_fact<tick_policy>::now() / 1000));
}
