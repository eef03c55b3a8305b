// The node controller (the document-share engine's conference transport) as
// the remote view sees it, and the module's own controller: it carries no
// transport itself, accepts the conference operations and hands data and
// shared-data requests to the player layer's request functions, which the
// player layer installs.
#pragma once

#include "docshare/common/pdcommon/OXMemory.h"
#include "docshare/model/DvNodeController.h"

#include <cstdint>

typedef uint32_t ArmHandle;

// Configuration types that switch whole-PDU encryption of the conference
// transport on and off.
constexpr int32_t PD_ARM_CONFIG_ENCRYPT_ON = -211;
constexpr int32_t PD_ARM_CONFIG_ENCRYPT_OFF = -212;

// Sinks of the conference callbacks; the module's controller never calls
// them.
class IArmNodeControllerSink;
class IArmConferenceSink;
class IArmApeSink;
class IArmSharedDataSink;

// The 52 operations in their slot order; the ones with a body here return 0
// and do nothing. The interface is released through Destroy.
class IArmNodeController : public IDvNodeController {
public:
    virtual int32_t Destroy() = 0;
    virtual int32_t Connect(IArmNodeControllerSink* pSink, const char* node_name, const uint8_t* node_info,
                            uint32_t node_info_length, uint32_t client_id) = 0;
    virtual int32_t Disconnect(IArmNodeControllerSink* pSink, int32_t bForce) = 0;
    virtual int32_t Config(int32_t type, void* data) = 0;
    virtual int32_t ConferenceJoinRequest(const char* conf_name, ArmHandle conf_handle, IArmConferenceSink* pSink,
                                          uint32_t dwRosterOption) = 0;
    virtual int32_t ConferenceLeaveRequest(const char* conf_name, ArmHandle conf_handle,
                                           IArmConferenceSink* pSink) = 0;
    virtual int32_t ApeAttach(IArmApeSink* pSink, const char* conf_name, ArmHandle conf_handle,
                              ArmHandle* ape_handle) = 0;
    virtual int32_t ApeEnroll(ArmHandle ape_handle, uint32_t protocol_type, ArmHandle session_handle,
                              const uint8_t* session_data, uint32_t resource_number, const uint32_t* resource_list,
                              const uint8_t* ape_info, uint32_t ape_info_length, uint32_t dwRosterOption) = 0;
    virtual int32_t ApeSendData(ArmHandle ape_handle, uint32_t channel_id, int16_t priority, const uint8_t* data,
                                uint32_t dwLength, int32_t bUniform, uint32_t dwFlag) = 0;
    virtual int32_t ApeSendDataFlv(ArmHandle, uint32_t, int16_t, const uint8_t*, uint32_t) { return 0; }
    virtual int32_t ApeSetServerBufferSize(ArmHandle ape_handle, uint32_t channel_id, uint32_t size) = 0;
    virtual int32_t ApeTokenGrab(ArmHandle ape_handle, uint32_t token_id) = 0;
    virtual int32_t ApeTokenGiveRequest(ArmHandle ape_handle, uint32_t token_id, uint32_t receiver) = 0;
    virtual int32_t ApeTokenGiveResponse(ArmHandle ape_handle, uint32_t token_id, int32_t result) = 0;
    virtual int32_t ApeTokenPlease(ArmHandle ape_handle, uint32_t token_id) = 0;
    virtual int32_t ApeTokenRelease(ArmHandle ape_handle, uint32_t token_id) = 0;
    virtual int32_t ApeTokenTest(ArmHandle ape_handle, uint32_t token_id) = 0;
    virtual int32_t ApeDetach(ArmHandle ape_handle) = 0;
    virtual int32_t ApeGetBufferedData(ArmHandle ape_handle, uint32_t channel_id, uint32_t* size) = 0;
    virtual int32_t AllocHandle(ArmHandle* handle) = 0;
    virtual int32_t FreeHandle(ArmHandle handle) = 0;
    virtual int32_t ApeSendSharedData(ArmHandle, uint32_t, OXMemHandle, uint32_t) { return 0; }
    virtual int32_t ApeGetSendingSharedDataCount(ArmHandle ape_handle, uint32_t* count) = 0;
    virtual int32_t ApeGetSendingSharedDataInfoByIndex(ArmHandle ape_handle, uint32_t index, uint32_t* entity_id,
                                                       uint32_t* sent) = 0;
    virtual int32_t ApeGetSendingSharedDataInfo(ArmHandle ape_handle, uint32_t entity_id, uint32_t* sent) = 0;
    virtual int32_t ApeSendSharedDataFirst(ArmHandle ape_handle, uint32_t entity_id) = 0;
    virtual int32_t ApeDeleteSharedData(ArmHandle ape_handle, uint32_t entity_id) = 0;
    virtual int32_t ApeDeleteAllSharedData(ArmHandle, uint32_t) { return 0; }
    virtual int32_t ApeRequestSharedData(ArmHandle ape_handle, uint32_t entity_id, IArmSharedDataSink* pSink) = 0;
    virtual int32_t ApeRequestSharedDataFirst(ArmHandle ape_handle, uint32_t entity_id) = 0;
    virtual int32_t ApeCancelRequestSharedData(ArmHandle ape_handle, uint32_t entity_id) = 0;
    virtual int32_t ApeCancelAllRequestSharedDatas(ArmHandle, uint32_t) { return 0; }
    virtual int32_t GetNodeRecord(uint32_t node_id, uint8_t* record, uint32_t* length) = 0;
    virtual int32_t ApeRosterInquire(ArmHandle ape_handle) = 0;
    virtual int32_t AllocHandle(ArmHandle ape_handle, uint32_t handle_count, IArmApeSink* pSink) = 0;
    virtual int32_t ApeSendDataEx(ArmHandle, uint32_t, int16_t, const uint8_t*, uint32_t, uint32_t) { return 0; }
    virtual int32_t Encrypt(const uint8_t*, uint32_t, uint8_t**, uint32_t*) { return 0; }
    virtual int32_t Decrypt(const uint8_t*, uint32_t, uint8_t**, uint32_t*) { return 0; }
    virtual void FreeData(uint8_t*) {}
    virtual int32_t VerifyUserCertificate(const char*, uint32_t) { return 0; }
    virtual int32_t ApeSetShareDataSink(ArmHandle, IArmSharedDataSink*) { return 0; }
    virtual int32_t AllocNameHandle(const char*, ArmHandle*) { return 0; }
    virtual int32_t ApeSharedDataActionEx(ArmHandle, uint32_t, uint32_t, void*) { return 0; }
    virtual int32_t ApeRequestSharedDataEx(ArmHandle, uint32_t, uint32_t, IArmSharedDataSink*) { return 0; }
    virtual int32_t ApeSetCallBackProc(ArmHandle, void*) { return 0; }
    virtual int32_t ApeSetSessionResource(ArmHandle, uint32_t, const uint32_t*) { return 0; }
    virtual int32_t NCMemoryAlloc(uint32_t, OXMemHandle*) { return 0; }
    virtual int32_t NCMemoryAddRef(OXMemHandle) { return 0; }
    virtual int32_t NCMemoryRelease(OXMemHandle) { return 0; }
    virtual int32_t NCMemoryGetSize(OXMemHandle, uint32_t*) { return 0; }
    virtual int32_t NCMemoryWrite(OXMemHandle, uint32_t, const void*, uint32_t*) { return 0; }
    virtual int32_t NCMemoryRead(OXMemHandle, uint32_t, void*, uint32_t*) { return 0; }

protected:
    ~IArmNodeController() = default;
};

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

// A node controller that answers every operation with 0: the base of the
// module's controllers, which override what they serve.
class CArmIdleNodeController : public IArmNodeController {
public:
    int32_t Destroy() override { return 0; }
    int32_t Connect(IArmNodeControllerSink*, const char*, const uint8_t*, uint32_t, uint32_t) override { return 0; }
    int32_t Disconnect(IArmNodeControllerSink*, int32_t) override { return 0; }
    int32_t Config(int32_t, void*) override { return 0; }
    int32_t ConferenceJoinRequest(const char*, ArmHandle, IArmConferenceSink*, uint32_t) override { return 0; }
    int32_t ConferenceLeaveRequest(const char*, ArmHandle, IArmConferenceSink*) override { return 0; }
    int32_t ApeAttach(IArmApeSink*, const char*, ArmHandle, ArmHandle*) override { return 0; }
    int32_t ApeEnroll(ArmHandle, uint32_t, ArmHandle, const uint8_t*, uint32_t, const uint32_t*, const uint8_t*,
                      uint32_t, uint32_t) override
    {
        return 0;
    }
    int32_t ApeSendData(ArmHandle, uint32_t, int16_t, const uint8_t*, uint32_t, int32_t, uint32_t) override
    {
        return 0;
    }
    int32_t ApeSetServerBufferSize(ArmHandle, uint32_t, uint32_t) override { return 0; }
    int32_t ApeTokenGrab(ArmHandle, uint32_t) override { return 0; }
    int32_t ApeTokenGiveRequest(ArmHandle, uint32_t, uint32_t) override { return 0; }
    int32_t ApeTokenGiveResponse(ArmHandle, uint32_t, int32_t) override { return 0; }
    int32_t ApeTokenPlease(ArmHandle, uint32_t) override { return 0; }
    int32_t ApeTokenRelease(ArmHandle, uint32_t) override { return 0; }
    int32_t ApeTokenTest(ArmHandle, uint32_t) override { return 0; }
    int32_t ApeDetach(ArmHandle) override { return 0; }
    int32_t ApeGetBufferedData(ArmHandle, uint32_t, uint32_t*) override { return 0; }
    int32_t AllocHandle(ArmHandle*) override { return 0; }
    int32_t FreeHandle(ArmHandle) override { return 0; }
    int32_t ApeGetSendingSharedDataCount(ArmHandle, uint32_t*) override { return 0; }
    int32_t ApeGetSendingSharedDataInfoByIndex(ArmHandle, uint32_t, uint32_t*, uint32_t*) override { return 0; }
    int32_t ApeGetSendingSharedDataInfo(ArmHandle, uint32_t, uint32_t*) override { return 0; }
    int32_t ApeSendSharedDataFirst(ArmHandle, uint32_t) override { return 0; }
    int32_t ApeDeleteSharedData(ArmHandle, uint32_t) override { return 0; }
    int32_t ApeRequestSharedData(ArmHandle, uint32_t, IArmSharedDataSink*) override { return 0; }
    int32_t ApeRequestSharedDataFirst(ArmHandle, uint32_t) override { return 0; }
    int32_t ApeCancelRequestSharedData(ArmHandle, uint32_t) override { return 0; }
    int32_t GetNodeRecord(uint32_t, uint8_t*, uint32_t*) override { return 0; }
    int32_t ApeRosterInquire(ArmHandle) override { return 0; }
    int32_t AllocHandle(ArmHandle, uint32_t, IArmApeSink*) override { return 0; }
};

class C_IArmNodeController : public CArmIdleNodeController {
public:
    C_IArmNodeController() = default;
    C_IArmNodeController(const C_IArmNodeController&) = delete;
    C_IArmNodeController& operator=(const C_IArmNodeController&) = delete;

    void SetNodeID(uint32_t nodeId) { m_node_id = nodeId; }
    uint32_t GetNodeID() const { return m_node_id; }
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
    tagArmRequests m_requests = {};
};

// The node controller of the remote view and its application-entity handle,
// whose whole-PDU encryption the module switches; null while there is none.
void PDSetArmEngine(IArmNodeController* pArm, uint32_t nApeHandle);
IArmNodeController* PDGetArmEngine();
// Asks that controller to switch whole-PDU encryption of the conference
// transport on or off; nothing without one.
void PDEncryptEntirePDU(bool bEncrypt);
