// The node controller of a meeting's conference layer, as the sharing
// modules attach, enrol, send and ask for shared data through it: the 52
// operations in their slot order (slot order is the contract between the
// layer and the modules that call it), and a controller that answers every
// operation with 0, the base of controllers that serve only part of them.
// The records and callbacks it carries are ArmSinks.h's.
#pragma once

#include <cstdint>

// Declares the calls through which conference modules reach a node controller, and supplies a
// do-nothing implementation of them. Control enters through the abstract interface and is
// dispatched virtually, with sinks passed in as pointers and results handed back through pointer
// arguments beside an int32_t status. Some operations are pure virtual, while others have a
// default body that a concrete class may leave as it is. The idle controller overrides the pure
// ones and inherits the rest, so it can be instantiated and a derived class needs to replace only
// the operations it serves. Neither class has data members, so any state belongs to derived
// classes.
typedef uint32_t ArmHandle;

// Incomplete types are enough here because the signatures use them only through pointers. Code
// that indexes a resource list or calls a sink needs the full definitions.
struct ARMSessionResource;
class IArmNodeControllerSink;
class IArmConferenceSink;
class IArmApeSink;
class IArmSharedDataSink;

// Size ApeSendData takes as the request to drop the data queued for a
// priority (with no data).
constexpr uint32_t kArmDropQueuedData = 0xFFFFFFFFu;

// The operations with a body here return 0 and do nothing. Shared-data
// memory handles are 32-bit. The interface is released through Destroy.
class IArmNodeController {
public:
    // Holds the first slot, and has to be virtual because the protected destructor prevents
    // callers from deleting through an interface pointer.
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
    // session_data comes without a length argument, unlike ape_info, and resource_list is paired
    // with resource_number.
    virtual int32_t ApeEnroll(ArmHandle ape_handle, uint32_t protocol_type, ArmHandle session_handle,
                              const uint8_t* session_data, uint32_t resource_number,
                              const ARMSessionResource* resource_list, const uint8_t* ape_info,
                              uint32_t ape_info_length, uint32_t dwRosterOption) = 0;
    // An implementation has to compare dwLength with kArmDropQueuedData before using it as a byte
    // count: the value is 4294967295 as an unsigned number, and no data comes with it. This is the
    // ninth slot, so a virtual inserted above it would make it the tenth, and a module built with
    // the earlier order would then reach a different function.
    virtual int32_t ApeSendData(ArmHandle ape_handle, uint32_t channel_id, int16_t priority, const uint8_t* data,
                                uint32_t dwLength, int32_t bUniform, uint32_t dwFlag) = 0;
    // Since this has a body, a concrete class that leaves it out still compiles, and its callers
    // get 0 although nothing was sent.
    virtual int32_t ApeSendDataFlv(ArmHandle, uint32_t, int16_t, const uint8_t*, uint32_t) { return 0; }
    // The buffer the server keeps for the application entity towards a user.
    virtual int32_t ApeSetServerBufferSize(ArmHandle ape_handle, uint32_t size, uint32_t user_id) = 0;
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
    virtual int32_t ApeSendSharedData(ArmHandle, uint32_t, uint32_t, uint32_t) { return 0; }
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
    // Overloads the one-argument AllocHandle. A derived class that declares just one of the two
    // hides the other for calls made through the derived type, though both stay reachable through
    // the interface.
    virtual int32_t AllocHandle(ArmHandle ape_handle, uint32_t handle_count, IArmApeSink* pSink) = 0;
    // ApeSendData with options: the option bytes travel beside the data.
    virtual int32_t ApeSendDataEx(ArmHandle, uint32_t /*channel_id*/, int16_t /*priority*/, const uint8_t* /*data*/,
                                  uint32_t /*dwLength*/, const uint8_t* /*opt*/, uint32_t /*dwOptLength*/,
                                  int32_t /*bUniform*/, uint32_t /*dwFlag*/, uint32_t /*dwExFlag*/)
    {
        return 0;
    }
    // The default writes neither output, so a caller that gets 0 still holds whatever pointer and
    // length it stored beforehand. The same goes for Decrypt.
    virtual int32_t Encrypt(const uint8_t*, uint32_t, uint8_t**, uint32_t*) { return 0; }
    virtual int32_t Decrypt(const uint8_t*, uint32_t, uint8_t**, uint32_t*) { return 0; }
    // The only operation without a status. With this default, a buffer passed in stays allocated.
    virtual void FreeData(uint8_t*) {}
    virtual int32_t VerifyUserCertificate(const char*, uint32_t) { return 0; }
    virtual int32_t ApeSetShareDataSink(ArmHandle, IArmSharedDataSink*) { return 0; }
    virtual int32_t AllocNameHandle(const char*, ArmHandle*) { return 0; }
    virtual int32_t ApeSharedDataActionEx(ArmHandle, uint32_t, uint32_t, void*) { return 0; }
    virtual int32_t ApeRequestSharedDataEx(ArmHandle, uint32_t, uint32_t, IArmSharedDataSink*) { return 0; }
    virtual int32_t ApeSetCallBackProc(ArmHandle, void*) { return 0; }
    virtual int32_t ApeSetSessionResource(ArmHandle, uint32_t, const uint32_t*) { return 0; }
    // The default stores nothing through the pointer, so 0 here does not mean that a usable handle
    // came back.
    virtual int32_t NCMemoryAlloc(uint32_t, uint32_t*) { return 0; }
    // No reference count is kept by this default or by NCMemoryRelease. A class that overrides one
    // of the NCMemory operations still gets the do-nothing versions of the others.
    virtual int32_t NCMemoryAddRef(uint32_t) { return 0; }
    virtual int32_t NCMemoryRelease(uint32_t) { return 0; }
    virtual int32_t NCMemoryGetSize(uint32_t, uint32_t*) { return 0; }
    virtual int32_t NCMemoryWrite(uint32_t, uint32_t, const void*, uint32_t*) { return 0; }
    virtual int32_t NCMemoryRead(uint32_t, uint32_t, void*, uint32_t*) { return 0; }

protected:
    // Protected and non-virtual: deleting through an interface pointer does not compile, and the
    // destructor takes no slot in the table. Making it virtual would change the layout callers
    // rely on.
    ~IArmNodeController() = default;
};

// A node controller that answers every operation with 0 and leaves output
// arguments alone.
class CArmIdleNodeController : public IArmNodeController {
public:
    // Frees nothing, so an object of a derived class outlives this call unless that class
    // overrides it.
    int32_t Destroy() override { return 0; }
    int32_t Connect(IArmNodeControllerSink*, const char*, const uint8_t*, uint32_t, uint32_t) override { return 0; }
    int32_t Disconnect(IArmNodeControllerSink*, int32_t) override { return 0; }
    int32_t Config(int32_t, void*) override { return 0; }
    int32_t ConferenceJoinRequest(const char*, ArmHandle, IArmConferenceSink*, uint32_t) override { return 0; }
    int32_t ConferenceLeaveRequest(const char*, ArmHandle, IArmConferenceSink*) override { return 0; }
    // The handle is not written, so a caller that tests only the status goes on with its own
    // earlier value.
    int32_t ApeAttach(IArmApeSink*, const char*, ArmHandle, ArmHandle*) override { return 0; }
    int32_t ApeEnroll(ArmHandle, uint32_t, ArmHandle, const uint8_t*, uint32_t, const ARMSessionResource*,
                      const uint8_t*, uint32_t, uint32_t) override
    {
        return 0;
    }
    // Accepts a drop request and ordinary data alike, without looking at the length or reading the
    // buffer.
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
    // The answer is the same for every token, whatever was grabbed or released before.
    int32_t ApeTokenTest(ArmHandle, uint32_t) override { return 0; }
    int32_t ApeDetach(ArmHandle) override { return 0; }
    int32_t ApeGetBufferedData(ArmHandle, uint32_t, uint32_t*) override { return 0; }
    int32_t AllocHandle(ArmHandle*) override { return 0; }
    int32_t FreeHandle(ArmHandle) override { return 0; }
    // A loop bounded by this count runs on the caller's own initial value: starting from 0 it does
    // no passes, starting from 3 it does three, and the by-index query fills in nothing on any of
    // them.
    int32_t ApeGetSendingSharedDataCount(ArmHandle, uint32_t*) override { return 0; }
    int32_t ApeGetSendingSharedDataInfoByIndex(ArmHandle, uint32_t, uint32_t*, uint32_t*) override { return 0; }
    int32_t ApeGetSendingSharedDataInfo(ArmHandle, uint32_t, uint32_t*) override { return 0; }
    int32_t ApeSendSharedDataFirst(ArmHandle, uint32_t) override { return 0; }
    int32_t ApeDeleteSharedData(ArmHandle, uint32_t) override { return 0; }
    int32_t ApeRequestSharedData(ArmHandle, uint32_t, IArmSharedDataSink*) override { return 0; }
    int32_t ApeRequestSharedDataFirst(ArmHandle, uint32_t) override { return 0; }
    int32_t ApeCancelRequestSharedData(ArmHandle, uint32_t) override { return 0; }
    // A caller that passes a length of 256 gets 0 back and still sees 256, with the record bytes
    // unchanged, so the result looks like a full record.
    int32_t GetNodeRecord(uint32_t, uint8_t*, uint32_t*) override { return 0; }
    int32_t ApeRosterInquire(ArmHandle) override { return 0; }
    int32_t AllocHandle(ArmHandle, uint32_t, IArmApeSink*) override { return 0; }
};
