// The callbacks a node controller makes into the conference client, in their
// slot order, and the conference records they carry. Every body here answers
// 0 and does nothing; the remote view overrides what it handles.
#pragma once

#include "docshare/playback/ArmNodeController.h"

#include <cstdint>

// Session resource kinds.
constexpr int16_t ARM_RESOURCE_CHANNEL = 1;
constexpr int16_t ARM_RESOURCE_TOKEN = 2;
constexpr int16_t ARM_RESOURCE_OTHER = 3;

constexpr int16_t ARM_SUCCESSFUL = 0;
// A join request the controller answers at once: the conference is joined.
constexpr int32_t ARM_ALREADY_JOINED = 1201;

struct ARMSessionResource {
    int16_t type;
    const char* name;
    int32_t bGlobal;
    uint32_t value;
    int16_t result;
};

struct ARMNodeRecord {
    uint32_t node_id;
    const char* node_name;
    const uint8_t* node_info;
    uint32_t node_info_length;
    uint32_t client_id;
};

struct ARMApeRoster {
    int16_t protocol_type;
    ArmHandle session_handle;
    const uint8_t* session_data;
    uint16_t records_number;
    uint16_t dummy;
    void* ape_records;
};

// One application entity of a roster: the node, the user and the user's
// serialised record (a CDvUser).
struct ARMApeRecord {
    uint32_t node_id;
    uint32_t user_id;
    const uint8_t* ape_info;
    uint32_t ape_info_length;
};

// The live client's result of a connect that is confirmed at once.
constexpr int32_t ARM_ALREADY_CONNECTED = 1215;

enum tagCacheAction : int32_t {};

class IArmNodeControllerSink {
public:
    virtual int32_t ConnectConfirm(int16_t, uint32_t) { return 0; }
    virtual int32_t DisconnectIndication(int16_t) { return 0; }
    virtual int32_t TransportStatusIndication(int16_t, uint32_t) { return 0; }

protected:
    ~IArmNodeControllerSink() = default;
};

class IArmConferenceSink {
public:
    virtual int32_t ConferenceJoinConfirm(uint16_t, char*, int16_t, uint32_t) { return 0; }
    virtual int32_t ConferenceLeaveIndication(uint16_t, char*, int16_t) { return 0; }
    virtual int32_t ConferenceRosterConfirm(uint16_t, int16_t, int16_t, ARMNodeRecord*) { return 0; }
    virtual int32_t ConferenceRosterChanged(uint16_t, int16_t, int16_t, int16_t, ARMNodeRecord*) { return 0; }
    virtual int32_t ApeRosterConfirm(uint16_t, int16_t, int16_t, ARMApeRoster*) { return 0; }
    virtual int32_t ApeRosterChanged(uint16_t, int16_t, int16_t, int16_t, ARMApeRoster*) { return 0; }

protected:
    ~IArmConferenceSink() = default;
};

class IArmApeSink {
public:
    virtual int32_t ApeAttachConfirm(uint32_t, int16_t, uint32_t) { return 0; }
    virtual int32_t ApeEnrollConfirm(uint32_t, int16_t, int16_t, ARMSessionResource*) { return 0; }
    virtual int32_t ApeDataIndication(uint32_t, uint32_t, uint32_t, int16_t, uint8_t*, uint32_t) { return 0; }
    virtual int32_t ApeBufferFullIndication(uint32_t, uint32_t, uint32_t) { return 0; }
    virtual int32_t ApeTokenGrabConfirm(uint32_t, uint32_t, int16_t) { return 0; }
    virtual int32_t ApeTokenInhibitConfirm(uint32_t, uint32_t, int16_t) { return 0; }
    virtual int32_t ApeTokenGiveIndication(uint32_t, uint32_t, uint32_t) { return 0; }
    virtual int32_t ApeTokenGiveConfirm(uint32_t, uint32_t, int16_t) { return 0; }
    virtual int32_t ApeTokenPleaseIndication(uint32_t, uint32_t, uint32_t) { return 0; }
    virtual int32_t ApeTokenReleaseConfirm(uint32_t, uint32_t, int16_t) { return 0; }
    virtual int32_t ApeTokenTestConfirm(uint32_t, uint32_t, int16_t) { return 0; }
    virtual int32_t ConferenceRosterConfirm(uint32_t, uint16_t, int16_t, int16_t, ARMNodeRecord*) { return 0; }
    virtual int32_t ConferenceRosterChanged(uint32_t, uint16_t, int16_t, int16_t, int16_t, ARMNodeRecord*) { return 0; }
    virtual int32_t ApeRosterConfirm(uint32_t, uint16_t, int16_t, int16_t, ARMApeRoster*) { return 0; }
    virtual int32_t ApeRosterChanged(uint32_t, uint16_t, int16_t, int16_t, int16_t, ARMApeRoster*) { return 0; }
    virtual int32_t ApeDetachIndication(uint32_t, int16_t) { return 0; }
    virtual int32_t ApeDataIndicationEx(uint32_t, uint32_t, uint32_t, int16_t, uint8_t*, uint32_t, uint32_t) { return 0; }
    virtual int32_t ApeCacheActionConfirmEx(uint32_t, uint32_t, uint32_t, uint32_t, int16_t, tagCacheAction) { return 0; }

protected:
    ~IArmApeSink() = default;
};

// The result a shared-data sink hears for a block the recording lost (it
// arrived without its data, or its data could not be deciphered).
constexpr int16_t kDvSharedDataDamaged = 2200;
// The handle of an upload without data for a record the recording lost
// before its handle could be read: which block it was is not said.
constexpr uint32_t kDvUnknownCacheHandle = 0xFFFFFFFF;

class IArmSharedDataSink {
public:
    // With kDvSharedDataDamaged: 1 when the sink named the page or the
    // shared objects that waited for the block, else 0.
    virtual int32_t SharedDataReceived(uint32_t, uint32_t, uint32_t, int16_t) { return 0; }
    virtual int32_t SharedDataReceivedEx(uint32_t, uint32_t, uint32_t, uint32_t, int16_t, tagCacheAction) { return 0; }

protected:
    ~IArmSharedDataSink() = default;
};
