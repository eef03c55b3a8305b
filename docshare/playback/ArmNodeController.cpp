// The module's node controller: conference operations accepted, data and
// shared data handed to the player layer's requests.
#include "docshare/playback/ArmNodeController.h"

#include "docshare/common/pdcommon/PDTrace.h"

#include <cstdio>
#include <memory>
#include <new>

// The table is copied whole, so the caller's may go away afterwards. Null leaves every entry null,
// and the operations below then ask nothing.
void C_IArmNodeController::SetRequests(const tagArmRequests* pRequests)
{
    m_requests = pRequests ? *pRequests : tagArmRequests{};
}

int32_t C_IArmNodeController::ApeSendData(ArmHandle, uint32_t channel_id, int16_t priority, const uint8_t* data,
                                          uint32_t dwLength, int32_t bUniform, uint32_t)
{
    // Empty data is dropped and still reported as 0, as is data for which no request function is
    // installed; callers cannot tell either from a send.
    if (!data || dwLength == 0)
        return 0;
    // 0xFFFFFFFF stands for no channel: the plain request then gets neither the channel nor
    // bUniform.
    if (channel_id < 0xFFFFFFFF) {
        if (m_requests.send_data_request_ex)
            m_requests.send_data_request_ex(channel_id, bUniform, priority, dwLength, data);
    } else if (m_requests.send_data_request) {
        m_requests.send_data_request(priority, dwLength, data);
    }
    return 0;
}

int32_t C_IArmNodeController::AllocHandle(ArmHandle* handle)
{
    // A null handle is accepted, and then no handle is requested from the player layer either.
    if (handle)
        *handle = m_requests.requestAllocateHandle ? m_requests.requestAllocateHandle() : 0;
    return 0;
}

// Works in the order size, buffer, read, request, and any failure returns before the player layer
// is asked. The buffer is freed on return, so a request function that needs the bytes later must
// copy them.
int32_t C_IArmNodeController::ApeSendSharedData(ArmHandle, uint32_t entity_id, OXMemHandle mem_handle,
                                                uint32_t group_id)
{
    DWORD dwSize = 0;
    int nResult = OXMemoryGetSize(mem_handle, &dwSize);
    if (nResult != OXMEM_OK) {
        char achLine[128];
        std::snprintf(achLine, sizeof(achLine), "CArmClientNodeController::ApeSendSharedData, get file size failed; ret=%d",
                      nResult);
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
        return nResult;
    }
    // The non-throwing new turns a shortage of memory into a result code instead of an exception.
    std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[dwSize]);
    if (!p)
        return OXMEM_NO_MEMORY;
    // The read gets the address of a copy, so dwSize keeps the size handed on below.
    DWORD dwLength = dwSize;
    nResult = OXMemoryRead(mem_handle, 0, p.get(), &dwLength);
    if (nResult != OXMEM_OK)
        return nResult;
    if (group_id != 0) {
        if (m_requests.cache_set_request_ex)
            m_requests.cache_set_request_ex(entity_id, group_id, dwSize, p.get());
    } else if (m_requests.cache_set_request) {
        m_requests.cache_set_request(entity_id, dwSize, p.get());
    }
    return 0;
}

namespace {

// Common path of the operations that pass on a single id, of an entity or a group. The request
// functions return nothing, so 0 does not tell whether the request succeeded or was even made.
int32_t Ask(void (*pfRequest)(uint32_t), uint32_t id)
{
    if (pfRequest)
        pfRequest(id);
    return 0;
}

}  // namespace

int32_t C_IArmNodeController::ApeDeleteSharedData(ArmHandle, uint32_t entity_id)
{
    return Ask(m_requests.cache_clear_request, entity_id);
}

int32_t C_IArmNodeController::ApeDeleteAllSharedData(ArmHandle, uint32_t group_id)
{
    return Ask(m_requests.cache_clear_all_request, group_id);
}

// The sink is neither called nor kept; only the entity id reaches the player layer.
int32_t C_IArmNodeController::ApeRequestSharedData(ArmHandle, uint32_t entity_id, IArmSharedDataSink*)
{
    return Ask(m_requests.cache_retrive_request, entity_id);
}

int32_t C_IArmNodeController::ApeRequestSharedDataFirst(ArmHandle, uint32_t entity_id)
{
    return Ask(m_requests.cache_retrive_first_request, entity_id);
}

int32_t C_IArmNodeController::ApeCancelRequestSharedData(ArmHandle, uint32_t entity_id)
{
    return Ask(m_requests.cache_retrive_cancel_request, entity_id);
}

// Takes a group id where the single cancel above takes an entity id; both are plain 32-bit
// numbers, so the compiler will not notice a mix-up.
int32_t C_IArmNodeController::ApeCancelAllRequestSharedDatas(ArmHandle, uint32_t group_id)
{
    return Ask(m_requests.cache_retrive_cancel_all_request, group_id);
}
