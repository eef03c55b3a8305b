// The conference layer double.
#include "appshare/common/tests/ArmDouble.h"

namespace appshare {
namespace test {

// Stands in for a conference node controller without contacting one. Attach, detach, enroll,
// configuration and server buffer calls add a line to one shared log in call order, while sends
// are kept in a separate list with their bytes. Attach, enroll and send return whatever result the
// test has set. No confirmation is ever raised through the sink, so a test calls the client's
// confirm methods itself.
ArmDouble* g_armDouble = nullptr;

IArmNodeController* GetArmDouble(const char*)
{
    return g_armDouble;
}

const XAsSessionContext kArmDoubleContext = {GetArmDouble, nullptr};

int32_t ArmDouble::ApeAttach(IArmApeSink* pSink, const char*, ArmHandle conf_handle, ArmHandle* pApeHandle)
{
    // The sink and the handle are filled in even when attachResult reports a failure.
    sink = pSink;
    *pApeHandle = 0x51;
    log.push_back("attach " + std::to_string(conf_handle));
    return attachResult;
}

int32_t ArmDouble::ApeDetach(ArmHandle ape_handle)
{
    log.push_back("detach " + std::to_string(ape_handle));
    return 0;
}

int32_t ArmDouble::ApeEnroll(ArmHandle ape_handle, uint32_t kind, ArmHandle session_handle, const uint8_t*, uint32_t,
                             const ARMSessionResource* resources, const uint8_t* info, uint32_t info_length,
                             uint32_t roster_option)
{
    // Only the first resource is logged, so the caller must pass at least one; handle 0x51, kind 4
    // and session 0x99 give "enroll 81 4 153 c_session_id".
    log.push_back("enroll " + std::to_string(ape_handle) + " " + std::to_string(kind) + " " +
                  std::to_string(session_handle) + " " + resources[0].name);
    enrolledRecord.assign(info, info + info_length);
    rosterOption = roster_option;
    return enrollResult;
}

int32_t ArmDouble::ApeSendData(ArmHandle, uint32_t channelId, int16_t priority, const uint8_t* data, uint32_t size,
                               int32_t, uint32_t)
{
    // The hook runs before the package is recorded, so a nested send that got through would be
    // listed ahead of the outer one.
    if (duringSend)
        duringSend();
    Sent s{channelId, uint32_t(priority), {}, size, {}};
    // Null data leaves the byte list empty while size keeps the number passed.
    if (data)
        s.data.assign(data, data + size);
    sent.push_back(s);
    return sendResult;
}

int32_t ArmDouble::ApeSendDataEx(ArmHandle, uint32_t channelId, int16_t priority, const uint8_t* data, uint32_t size,
                                 const uint8_t* opt, uint32_t optSize, int32_t, uint32_t, uint32_t)
{
    if (duringSend)
        duringSend();
    Sent s{channelId, uint32_t(priority), std::vector<uint8_t>(data, data + size), size, {}};
    if (opt)
        s.opt.assign(opt, opt + optSize);
    sent.push_back(s);
    return sendResult;
}

int32_t ArmDouble::ApeGetBufferedData(ArmHandle, uint32_t, uint32_t* size)
{
    *size = bufferedData;
    return 0;
}

int32_t ArmDouble::ApeSetServerBufferSize(ArmHandle, uint32_t size, uint32_t userId)
{
    log.push_back("server buffer " + std::to_string(size) + " " + std::to_string(userId));
    return 0;
}

int32_t ArmDouble::Config(int32_t type, void* data)
{
    const uint32_t* record = static_cast<const uint32_t*>(data);
    log.push_back("config " + std::to_string(type) + " " + (record ? std::to_string(record[1]) : "-"));
    return 0;
}

}  // namespace test
}  // namespace appshare
