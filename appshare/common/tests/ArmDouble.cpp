// The conference layer double.
#include "appshare/common/tests/ArmDouble.h"

namespace appshare {
namespace test {

ArmDouble* g_armDouble = nullptr;

IArmNodeController* GetArmDouble(const char*)
{
    return g_armDouble;
}

const XAsSessionContext kArmDoubleContext = {nullptr, GetArmDouble, nullptr};

int32_t ArmDouble::ApeAttach(IArmApeSink* pSink, uint32_t, uint16_t conf_handle, uint32_t* pApeHandle)
{
    sink = pSink;
    *pApeHandle = 0x51;
    log.push_back("attach " + std::to_string(conf_handle));
    return attachResult;
}

int32_t ArmDouble::ApeDetach(uint32_t ape_handle)
{
    log.push_back("detach " + std::to_string(ape_handle));
    return 0;
}

int32_t ArmDouble::ApeEnroll(uint32_t ape_handle, uint32_t kind, uint32_t session_handle, uint32_t, uint32_t,
                             const tagArmResource* resources, const uint8_t* info, uint32_t info_length,
                             uint32_t roster_option)
{
    log.push_back("enroll " + std::to_string(ape_handle) + " " + std::to_string(kind) + " " +
                  std::to_string(session_handle) + " " + resources[0].name);
    enrolledRecord.assign(info, info + info_length);
    rosterOption = roster_option;
    return enrollResult;
}

int32_t ArmDouble::ApeSendData(uint32_t, uint32_t channelId, uint32_t priority, const uint8_t* data, uint32_t size,
                               uint32_t, uint32_t)
{
    if (duringSend)
        duringSend();
    Sent s{channelId, priority, {}, size, {}};
    if (data)
        s.data.assign(data, data + size);
    sent.push_back(s);
    return sendResult;
}

int32_t ArmDouble::ApeSendDataEx(uint32_t, uint32_t channelId, uint32_t priority, const uint8_t* data,
                                 uint32_t size, const uint8_t* opt, uint32_t optSize, uint32_t, uint32_t, uint32_t)
{
    if (duringSend)
        duringSend();
    Sent s{channelId, priority, std::vector<uint8_t>(data, data + size), size, {}};
    if (opt)
        s.opt.assign(opt, opt + optSize);
    sent.push_back(s);
    return sendResult;
}

int32_t ArmDouble::ApeSetServerBufferSize(uint32_t, uint32_t size, uint32_t userId)
{
    log.push_back("server buffer " + std::to_string(size) + " " + std::to_string(userId));
    return 0;
}

int32_t ArmDouble::Config(int32_t type, int32_t value)
{
    log.push_back("config " + std::to_string(type) + " " + std::to_string(value));
    return 0;
}

}  // namespace test
}  // namespace appshare
