// The node controller (the document-share engine's conference transport,
// t120/ArmNodeController.h) as the remote view sees it, and the module's own
// controller: it carries no transport itself, accepts the conference
// operations and hands data and shared-data requests to the player layer's
// request functions, which the player layer installs.
#pragma once

#include "docshare/common/pdcommon/OXMemory.h"
#include "t120/ArmNodeController.h"

#include <cstdint>

// Configuration types that switch whole-PDU encryption of the conference
// transport on and off.
constexpr int32_t PD_ARM_CONFIG_ENCRYPT_ON = -211;
constexpr int32_t PD_ARM_CONFIG_ENCRYPT_OFF = -212;

// The player layer's request functions; any may be null (nothing is then
// asked).
struct tagArmRequests {
    void (*send_data_request)(int16_t priority, uint32_t length, const uint8_t* data);
    void (*send_data_request_ex)(uint32_t channel, int32_t bUniform, int16_t priority, uint32_t length,
                                 const uint8_t* data);
    void (*cache_set_request)(uint32_t entity_id, uint32_t length, const uint8_t* data);
    void (*cache_set_request_ex)(uint32_t entity_id, uint32_t group_id, uint32_t length, const uint8_t* data);
    void (*cache_retrive_request)(uint32_t entity_id);
    void (*cache_retrive_first_request)(uint32_t entity_id);
    void (*cache_retrive_cancel_request)(uint32_t entity_id);
    void (*cache_retrive_cancel_all_request)(uint32_t group_id);
    void (*cache_clear_request)(uint32_t entity_id);
    void (*cache_clear_all_request)(uint32_t group_id);
    ArmHandle (*requestAllocateHandle)();
};

class C_IArmNodeController : public CArmIdleNodeController {
public:
    C_IArmNodeController() = default;
    C_IArmNodeController(const C_IArmNodeController&) = delete;
    C_IArmNodeController& operator=(const C_IArmNodeController&) = delete;

    void SetNodeID(uint32_t nodeId) { m_node_id = nodeId; }
    uint32_t GetNodeID() const { return m_node_id; }
    uint16_t GetNextSharedDataID() const { return m_next_shared_data_id; }
    int32_t Initialize(IArmNodeControllerSink*) { return 0; }
    // The player layer's request functions (copied); null removes them.
    void SetRequests(const tagArmRequests* pRequests);

    // Non-empty data go to the send-data-ex request for a channel below
    // 0xFFFFFFFF, else to the send-data request.
    int32_t ApeSendData(ArmHandle ape_handle, uint32_t channel_id, int16_t priority, const uint8_t* data,
                        uint32_t dwLength, int32_t bUniform, uint32_t dwFlag) override;
    // The handle the allocate-handle request gives (0 without one).
    int32_t AllocHandle(ArmHandle* handle) override;
    using CArmIdleNodeController::AllocHandle;
    // The whole buffer of the memory handle goes to the cache-set request
    // (the -ex form for a non-zero group); an OXMemory result when the
    // handle cannot be read.
    int32_t ApeSendSharedData(ArmHandle ape_handle, uint32_t entity_id, OXMemHandle mem_handle,
                              uint32_t group_id) override;
    int32_t ApeDeleteSharedData(ArmHandle ape_handle, uint32_t entity_id) override;
    int32_t ApeDeleteAllSharedData(ArmHandle ape_handle, uint32_t group_id) override;
    int32_t ApeRequestSharedData(ArmHandle ape_handle, uint32_t entity_id, IArmSharedDataSink* pSink) override;
    int32_t ApeRequestSharedDataFirst(ArmHandle ape_handle, uint32_t entity_id) override;
    int32_t ApeCancelRequestSharedData(ArmHandle ape_handle, uint32_t entity_id) override;
    int32_t ApeCancelAllRequestSharedDatas(ArmHandle ape_handle, uint32_t group_id) override;

    virtual ~C_IArmNodeController() = default;

private:
    uint32_t m_node_id = 0;
    // The next id of shared data this node names (from 1).
    uint16_t m_next_shared_data_id = 1;
    tagArmRequests m_requests = {};
};

