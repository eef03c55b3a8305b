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

class ArmDouble : public IArmNodeController {
public:
    struct Sent {
        uint32_t channel;
        uint32_t priority;
        std::vector<uint8_t> data;
        uint32_t size;
        std::vector<uint8_t> opt;
    };

    int32_t ApeAttach(IArmApeSink* pSink, uint32_t, uint16_t conf_handle, uint32_t* pApeHandle) override;
    int32_t ApeDetach(uint32_t ape_handle) override;
    int32_t ApeEnroll(uint32_t ape_handle, uint32_t kind, uint32_t session_handle, uint32_t flags,
                      uint32_t resource_number, const tagArmResource* resources, const uint8_t* info,
                      uint32_t info_length, uint32_t roster_option) override;
    int32_t ApeSendData(uint32_t ape_handle, uint32_t channelId, uint32_t priority, const uint8_t* data,
                        uint32_t size, uint32_t flags, uint32_t uniform) override;
    int32_t ApeSendDataEx(uint32_t ape_handle, uint32_t channelId, uint32_t priority, const uint8_t* data,
                          uint32_t size, const uint8_t* opt, uint32_t optSize, uint32_t, uint32_t,
                          uint32_t) override;
    int32_t ApeGetBufferedData(uint32_t) override { return bufferedData; }
    int32_t ApeSetServerBufferSize(uint32_t ape_handle, uint32_t size, uint32_t userId) override;
    int32_t Config(int32_t type, int32_t value) override;
    void Destroy() override { log.push_back("destroy"); }

    IArmApeSink* sink = nullptr;
    std::vector<std::string> log;
    std::vector<Sent> sent;
    std::vector<uint8_t> enrolledRecord;
    uint32_t rosterOption = 99;
    int32_t attachResult = 0;
    int32_t enrollResult = 0;
    int32_t sendResult = 0;
    int32_t bufferedData = 0;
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
