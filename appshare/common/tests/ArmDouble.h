// A conference layer double: a node controller that records what the
// attachment client asks of it and answers with set results, and the
// accessor that hands it out.
#pragma once

#include "appshare/common/ArmInterface.h"
#include "appshare/common/XAsSession.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace appshare {
namespace test {

class ArmDouble : public CArmIdleNodeController {
public:
    struct Sent {
        uint32_t channel;
        uint32_t priority;
        std::vector<uint8_t> data;
        uint32_t size;
        std::vector<uint8_t> opt;
    };

    int32_t ApeAttach(IArmApeSink* pSink, const char*, ArmHandle conf_handle, ArmHandle* pApeHandle) override;
    int32_t ApeDetach(ArmHandle ape_handle) override;
    int32_t ApeEnroll(ArmHandle ape_handle, uint32_t kind, ArmHandle session_handle, const uint8_t*, uint32_t,
                      const ARMSessionResource* resources, const uint8_t* info, uint32_t info_length,
                      uint32_t roster_option) override;
    int32_t ApeSendData(ArmHandle ape_handle, uint32_t channelId, int16_t priority, const uint8_t* data,
                        uint32_t size, int32_t, uint32_t) override;
    int32_t ApeSendDataEx(ArmHandle ape_handle, uint32_t channelId, int16_t priority, const uint8_t* data,
                          uint32_t size, const uint8_t* opt, uint32_t optSize, int32_t, uint32_t, uint32_t) override;
    int32_t ApeGetBufferedData(ArmHandle, uint32_t, uint32_t* size) override;
    int32_t ApeSetServerBufferSize(ArmHandle ape_handle, uint32_t size, uint32_t userId) override;
    // Logs the type and the record's second word (the first is the
    // application entity's handle).
    int32_t Config(int32_t type, void* data) override;
    int32_t Destroy() override
    {
        log.push_back("destroy");
        return 0;
    }

    IArmApeSink* sink = nullptr;
    std::vector<std::string> log;
    std::vector<Sent> sent;
    std::vector<uint8_t> enrolledRecord;
    uint32_t rosterOption = 99;
    int32_t attachResult = 0;
    int32_t enrollResult = 0;
    int32_t sendResult = 0;
    uint32_t bufferedData = 0;
    // Runs inside a send (a callback that sends again).
    std::function<void()> duringSend;
};

// The double the accessor hands out (null: no controller).
extern ArmDouble* g_armDouble;
IArmNodeController* GetArmDouble(const char* lpServerAddress);
// A session context with that accessor alone.
extern const XAsSessionContext kArmDoubleContext;

}  // namespace test
}  // namespace appshare
