// Recorded-conference reader: the interface the playback session engine
// loads from librvnarm by name, and the sink through which it hears events.
#pragma once

#include <cstdint>

#include "t120/GccRecords.h"
#include "t120/T120Export.h"

// Results of the reader's entry points.
enum : int32_t {
    RVNARM_OK = 0,
    RVNARM_NO_SINK = 1,
    RVNARM_BAD_INPUT = 2,
    RVNARM_SEGMENT_KEPT = 3,
    RVNARM_DECRYPT_FAILED = 4,
    // A conference record that holds more than its PDU: the PDU was taken
    // as it read, but part of the record is damaged.
    RVNARM_TRAILING_BYTES = 5,
    RVNARM_DECODE_ERROR = 200,
};

// Limits on the segmented payloads (send data and caches) whose first
// segment has come and whose last has not: at most this many of each kind,
// and at most this many bytes announced by them together. A new first
// segment that would pass either limit drops the oldest ones, each with a
// warning line in the reader's trace.
#define RVNARM_MAX_PENDING_SEGMENTED 64
#define RVNARM_MAX_PENDING_BYTES (128u * 1024u * 1024u)

// The three characters that label the rounds of the cache IV derivation,
// e.g. "ABC": looked up first in this environment variable, then as this key
// of section "Crypto" in <home>/conf/torva.cfg. There is no default; while
// it is missing or not three distinct printable characters, no IV is
// derived and caches are deciphered in the form that needs none; the reader
// says so once, naming the setting, in its trace file "oxclient.log".
#define RVNARM_IV_LABELS_ENV "RVNARM_IV_LABELS"
#define RVNARM_IV_LABELS_KEY "CacheIVLabels"

// Implemented by the caller; every pointer is valid only during the call.
class IRVNARMSink {
public:
    virtual void on_conference_created(uint32_t conference_id, const char* conference_name,
                                       const char* conference_key, const char* conference_password,
                                       uint8_t is_locked, uint32_t site_id, uint32_t user_id,
                                       const char* user_name) = 0;
    virtual void on_conference_lock_changed(uint8_t is_locked) = 0;
    virtual void on_conference_parameter_changed(uint16_t count, GCC_Resource_Update_Record** records) = 0;
    virtual void on_conference_roster_changed(uint16_t carried, uint16_t in_array, uint16_t added,
                                              uint16_t removed, GCC_Node_Record** records) = 0;
    virtual void on_conference_host_changed(uint32_t node_id) = 0;
    virtual void on_conference_presentor_changed(uint32_t node_id) = 0;
    virtual void on_conference_message_indication(uint32_t from_node_id, uint32_t to_node_id,
                                                  uint8_t* message, uint32_t length) = 0;
    virtual void on_session_created(GCC_Session_Key* key, uint16_t count, GCC_Resource** resources,
                                    uint32_t initiator_node_id) = 0;
    virtual void on_session_closed(GCC_Session_Key* key, uint16_t reason) = 0;
    virtual void on_session_parameter_changed(GCC_Session_Key* key, uint16_t count,
                                              GCC_Resource_Update_Record** records) = 0;
    virtual void on_session_data_indication(GCC_Session_Key* key, uint32_t initiator, uint32_t channel_id,
                                            uint8_t priority, uint16_t uniform, uint8_t* data,
                                            uint32_t length) = 0;
    virtual void on_session_data_ex_indication(GCC_Session_Key* key, uint32_t initiator, uint32_t channel_id,
                                               uint8_t priority, uint16_t uniform, uint8_t* data,
                                               uint32_t length, uint8_t* opt_data, uint32_t opt_length) = 0;
    virtual void on_session_roster_changed(GCC_Session_Key* key, uint16_t carried, uint16_t in_array,
                                           uint16_t added, uint16_t removed, GCC_APE_Record** records) = 0;
    // A deciphered cache. One that arrived whole but could not be
    // deciphered raises nothing: its entry point gives RVNARM_DECRYPT_FAILED.
    virtual void on_cache_upload(uint32_t cache_handle, uint32_t group_id, uint8_t* data, uint32_t length) = 0;
    virtual void on_cc_cache_indication(GCC_Session_Key* key, uint32_t cache_handle, uint32_t group_id,
                                        uint32_t cache_id, tagCacheAction action, uint8_t* data,
                                        uint32_t length) = 0;
};

class IRVNARM {
public:
    virtual ~IRVNARM() = default;
    virtual int32_t Init(IRVNARMSink* sink) = 0;
    virtual int32_t HandlConfeData(uint8_t* data, uint32_t length) = 0;
    // key.application_protocol_type names the session type expected; the
    // reader writes the PDU's session id into key.session_id when it matches.
    virtual int32_t HandleSessionData(GCC_Session_Key& key, uint8_t* data, uint32_t length) = 0;
    virtual int32_t HandleCacheData(uint8_t* data, uint32_t length) = 0;
};

// 2 for a null ppAPI, 4 when no memory is left, else 0 with *ppAPI set.
T120_C_EXPORT int32_t CreateRVNARMInst(IRVNARM** ppAPI);
T120_C_EXPORT void DeleteRVNARMInst(IRVNARM* pAPI);
