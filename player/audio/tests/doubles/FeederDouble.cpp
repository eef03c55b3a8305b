// Stands in for the recording provider beside the audio module in tests: it
// hands out the process-wide A/V sync controller of the QoS library, the
// only entry point the module binds.
#include <cstdint>

#include "session/qos/AVSyncController.h"

extern "C" __attribute__((visibility("default"))) uint32_t RVNGetAVSyncController(IMmAVSyncController** ppController)
{
    IMmAVSyncController* controller = nullptr;
    if (!ppController)
        return 10001;
    if (MmGetAVSyncController(controller) != 0 || !controller) {
        *ppController = nullptr;
        return 10001;
    }
    *ppController = controller;
    return 0;
}
