// The conference layer of a live meeting client, as the attachment client
// uses it: the node controller it attaches and sends through, and the
// callbacks it receives. The layer itself lies outside this module; a live
// client's conference manager hands out its node controller through the
// accessor it gives the module (XAsSetArmInterface), which each session's
// context carries (XAsSession.h).
#pragma once

#include <cstdint>

namespace appshare {

// One enrolment resource.
struct tagArmResource {
    uint32_t type;
    const char* name;
    uint32_t global;
    uint32_t value;
    int32_t result;
};

// One application entity of a roster: its user record as information bytes.
struct tagArmApeRecord {
    uint32_t user_id;
    uint32_t node_id;
    const uint8_t* info;
    uint32_t info_length;
};

// One roster of a session: its application entities.
struct tagArmApeRoster {
    uint32_t session_handle;
    uint32_t record_number;
    const tagArmApeRecord* records;
};

class IArmApeSink {
public:
    virtual int ApeAttachConfirm(uint32_t ape_handle, int32_t result, uint32_t userId) = 0;
    virtual int ApeEnrollConfirm(uint32_t ape_handle, int32_t result, uint32_t resource_number,
                                 const tagArmResource* resource_list) = 0;
    virtual int ApeDataIndication(uint32_t ape_handle, uint32_t senderId, uint32_t channelId, uint32_t priority,
                                  const uint8_t* data, uint32_t dwLength) = 0;
    virtual int ApeBufferFullIndication(uint32_t ape_handle, uint32_t full_user_Id, uint32_t buffered_size) = 0;
    virtual int ApeTokenGrabConfirm() = 0;
    virtual int ApeTokenInhibitConfirm() = 0;
    virtual int ApeTokenGiveIndication() = 0;
    virtual int ApeTokenGiveConfirm() = 0;
    virtual int ApeTokenPleaseIndication() = 0;
    virtual int ApeTokenReleaseConfirm() = 0;
    virtual int ApeTokenTestConfirm() = 0;
    virtual int ConferenceRosterConfirm() = 0;
    virtual int ConferenceRosterChanged() = 0;
    virtual int ApeRosterConfirm() = 0;
    virtual int ApeRosterChanged(uint32_t ape_handle, uint32_t conf_handle, uint32_t added_roster_number,
                                 uint32_t removed_roster_number, uint32_t changed_roster_number,
                                 const tagArmApeRoster* ape_roster_list) = 0;
    virtual int ApeDetachIndication(uint32_t ape_handle, int32_t reason) = 0;
    virtual int ApeDataIndicationEx(uint32_t ape_handle, uint32_t senderId, uint32_t channelId, uint32_t priority,
                                    const uint8_t* data, uint32_t dwLength, const uint8_t* opt,
                                    uint32_t dwOptLength) = 0;
    virtual int ApeCacheActionConfirmEx() = 0;

protected:
    ~IArmApeSink() = default;
};

// Size the controller's ApeSendData takes as its request to drop the data
// queued for a priority.
constexpr uint32_t kArmDropQueuedData = 0xFFFFFFFFu;

class IArmNodeController {
public:
    virtual int32_t ApeAttach(IArmApeSink* pSink, uint32_t flags, uint16_t conf_handle, uint32_t* pApeHandle) = 0;
    virtual int32_t ApeDetach(uint32_t ape_handle) = 0;
    virtual int32_t ApeEnroll(uint32_t ape_handle, uint32_t kind, uint32_t session_handle, uint32_t flags,
                              uint32_t resource_number, const tagArmResource* resources, const uint8_t* info,
                              uint32_t info_length, uint32_t roster_option) = 0;
    virtual int32_t ApeSendData(uint32_t ape_handle, uint32_t channelId, uint32_t priority, const uint8_t* data,
                                uint32_t size, uint32_t flags, uint32_t uniform) = 0;
    virtual int32_t ApeSendDataEx(uint32_t ape_handle, uint32_t channelId, uint32_t priority, const uint8_t* data,
                                  uint32_t size, const uint8_t* opt, uint32_t optSize, uint32_t flags,
                                  uint32_t uniform, uint32_t ex) = 0;
    virtual int32_t ApeGetBufferedData(uint32_t ape_handle) = 0;
    virtual int32_t ApeSetServerBufferSize(uint32_t ape_handle, uint32_t size, uint32_t userId) = 0;
    virtual int32_t Config(int32_t type, int32_t value) = 0;
    // Releases the controller; it is not used afterwards.
    virtual void Destroy() = 0;

protected:
    ~IArmNodeController() = default;
};

// The conference manager's accessor: the node controller for a server
// address, or null.
typedef IArmNodeController* (*IArmGetNodeController)(const char* lpServerAddress);

struct tagXAsArmInterface {
    IArmGetNodeController pfnGetNodeController;
};
typedef tagXAsArmInterface XAsArmInterface;

}  // namespace appshare
