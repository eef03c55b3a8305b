// The callbacks a meeting's node controller makes into the sharing modules,
// in their slot order, and the conference records it hands them. Every body
// here answers 0 and does nothing; a module overrides what it handles.
#pragma once

#include "t120/ArmNodeController.h"
#include "t120/CacheAction.h"

#include <cstdint>

// Session resource kinds.
constexpr int16_t ARM_RESOURCE_CHANNEL = 1;
constexpr int16_t ARM_RESOURCE_TOKEN = 2;
constexpr int16_t ARM_RESOURCE_OTHER = 3;

constexpr int16_t ARM_SUCCESSFUL = 0;
// A join request the controller answers at once: the conference is joined.
constexpr int32_t ARM_ALREADY_JOINED = 1201;
// The result of a connect that is confirmed at once.
constexpr int32_t ARM_ALREADY_CONNECTED = 1215;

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

// One application entity of a roster: the node, the user and the user's
// serialised record (t120/ArmUser.h), in the form of the module that
// enrolled it.
struct ARMApeRecord {
    uint32_t node_id;
    uint32_t user_id;
    const uint8_t* ape_info;
    uint32_t ape_info_length;
};

// One roster of a session: its application entities.
struct ARMApeRoster {
    int16_t protocol_type;
    ArmHandle session_handle;
    const uint8_t* session_data;
    uint16_t records_number;
    uint16_t dummy;
    const ARMApeRecord* ape_records;
};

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
    virtual int32_t ApeAttachConfirm(uint32_t /*ape_handle*/, int16_t /*result*/, uint32_t /*user_id*/) { return 0; }
    virtual int32_t ApeEnrollConfirm(uint32_t /*ape_handle*/, int16_t /*result*/, int16_t /*resource_number*/,
                                     ARMSessionResource* /*resource_list*/)
    {
        return 0;
    }
    virtual int32_t ApeDataIndication(uint32_t /*ape_handle*/, uint32_t /*sender_id*/, uint32_t /*channel_id*/,
                                      int16_t /*priority*/, uint8_t* /*data*/, uint32_t /*dwLength*/)
    {
        return 0;
    }
    virtual int32_t ApeBufferFullIndication(uint32_t /*ape_handle*/, uint32_t /*full_user_id*/,
                                            uint32_t /*buffered_size*/)
    {
        return 0;
    }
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
    // The rosters: the added ones first, then the removed ones, then the
    // changed ones.
    virtual int32_t ApeRosterChanged(uint32_t /*ape_handle*/, uint16_t /*conf_handle*/, int16_t /*added*/,
                                     int16_t /*removed*/, int16_t /*changed*/, ARMApeRoster* /*rosters*/)
    {
        return 0;
    }
    virtual int32_t ApeDetachIndication(uint32_t /*ape_handle*/, int16_t /*reason*/) { return 0; }
    // ApeDataIndication with the option bytes sent beside the data.
    virtual int32_t ApeDataIndicationEx(uint32_t /*ape_handle*/, uint32_t /*sender_id*/, uint32_t /*channel_id*/,
                                        int16_t /*priority*/, uint8_t* /*data*/, uint32_t /*dwLength*/,
                                        uint8_t* /*opt*/, uint32_t /*dwOptLength*/)
    {
        return 0;
    }
    virtual int32_t ApeCacheActionConfirmEx(uint32_t, uint32_t, uint32_t, uint32_t, int16_t, tagCacheAction) { return 0; }

protected:
    ~IArmApeSink() = default;
};

class IArmSharedDataSink {
public:
    virtual int32_t SharedDataReceived(uint32_t, uint32_t, uint32_t, int16_t) { return 0; }
    virtual int32_t SharedDataReceivedEx(uint32_t, uint32_t, uint32_t, uint32_t, int16_t, tagCacheAction) { return 0; }

protected:
    ~IArmSharedDataSink() = default;
};
