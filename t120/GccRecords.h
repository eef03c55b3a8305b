// Records of the GCC conference PDUs (session keys, resources, node and
// application entity records) and the GCC PDU base that codes them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "t120/CacheAction.h"
#include "t120/McsPdu.h"

using GCC_App_Protocol_Type = uint16_t;
using GCC_Resource_Type = uint16_t;
using GCC_Node_ID = uint32_t;
using GCC_APE_ID = uint32_t;
using GCC_Node_Type = uint32_t;
using GCC_Enroll_Flag = uint32_t;
using GCC_Reason = uint16_t;
using GCC_Result = uint16_t;

struct GCC_Session_Key {
    GCC_App_Protocol_Type application_protocol_type = 0;
    MCS_Channel_ID session_id = 0;
};

struct GCC_Resource_Key {
    char rsc_id[64] = {};
    GCC_Resource_Type rsc_type = 0;
};

// The value's form follows rsc_type; a parameter (types 3 and 7) holds bytes
// that delete_sr frees.
struct GCC_Resource {
    GCC_Resource_Key rsc_key;
    union Value {
        uint32_t channel_id;
        uint16_t token_id;
        MCS_User_Data parameter;
        uint8_t s_mac[16];
        uint32_t timestamp;
        uint8_t encryption;
        uint8_t start_record;
        uint8_t pki_flag;
        uint32_t user_GID;
        uint32_t dw_value;
        Value() : parameter() {}
    } u;
};

enum GCC_Resource_Action : uint16_t {
    GCC_Resource_Action_Add = 0,
    GCC_Resource_Action_Remove = 1,
    GCC_Resource_Action_Modify = 2,
    GCC_Resource_Action_Append = 3,
    GCC_Resource_Action_Parameter = 4,
    GCC_Resource_Action_HostID_Add = 5,
    GCC_Resource_Action_HostID_Del = 6,
    GCC_Resource_Action_Mtg_Event = 7,
};

struct GCC_Resource_Update_Record {
    GCC_Resource* rsc = nullptr; // owned, freed with delete_sr
    GCC_Resource_Action action = GCC_Resource_Action_Add;
};

struct GCC_Node_Record {
    static constexpr uint32_t kMaxInfo = 512; // info lengths stay below this
    GCC_Node_Record() = default;
    GCC_Node_Record(const GCC_Node_Record&) = delete;
    GCC_Node_Record& operator=(const GCC_Node_Record&) = delete;
    ~GCC_Node_Record() { delete[] node_info; }

    GCC_Node_ID node_id = 0;
    GCC_Node_Type node_type = 0;
    char node_name[256] = {};
    char node_ip_addr[64] = {};
    uint32_t capability_flag = 0;
    uint32_t user_id = 0;
    GCC_Enroll_Flag enroll_flag = 0;
    uint8_t* node_info = nullptr;
    uint32_t node_info_length = 0;
    uint32_t inattention_time = 0;
};

struct GCC_APE_Record {
    static constexpr uint32_t kMaxInfo = 4096; // info of 1 to 4095 bytes is carried
    GCC_APE_Record() = default;
    GCC_APE_Record(const GCC_APE_Record&) = delete;
    GCC_APE_Record& operator=(const GCC_APE_Record&) = delete;
    ~GCC_APE_Record() { delete[] ape_info; }

    GCC_Node_ID node_id = 0;
    GCC_Node_Type node_type = 0;
    GCC_APE_ID ape_user_id = 0;
    GCC_Enroll_Flag enroll_flag = 0;
    uint8_t* ape_info = nullptr;
    uint32_t ape_info_length = 0;
};

struct GCC_NamedHandle {
    char _name[64] = {};
    uint32_t _handle = 0;
};


enum tagCacheRequestType {
    CACHE_RETRIEVE_REQ_DATA = 1,
    CACHE_RETRIEVE_REQ_SUBCRIBE = 2,
    CACHE_RETRIEVE_REQ_DATAANDSUBCRIBE = 3,
    CACHE_RETRIEVE_REQ_UNSUBSCRIBE = 4,
};
using CacheRequestType = tagCacheRequestType;

class GCC_Pdu : public MCS_Pdu {
public:
    static constexpr uint32_t kMaxResources = 256;
    static constexpr uint32_t kMaxParamEstimate = 10000;

    // A u16 count (at most 256) and that many resources; count 0 gives a
    // null list. The list holds new resources freed by delete_sr_list.
    static void decode_sr_list(T120_Byte_Stream& s, uint16_t& count, GCC_Resource**& list);
    // Absent entries write nothing.
    static void encode_sr_list(T120_Byte_Stream& s, uint16_t count, GCC_Resource* const* list);
    static void delete_sr_list(uint16_t& count, GCC_Resource**& list);
    static void decode_sr(T120_Byte_Stream& s, GCC_Resource* rsc);
    static void encode_sr(T120_Byte_Stream& s, const GCC_Resource* rsc);
    static void delete_sr(GCC_Resource* rsc);
    // Cuts a parameter longer than 10000 bytes to 10000 in the record.
    static uint32_t calc_sr_encode_size(GCC_Resource* rsc);
    static uint32_t calc_sr_list_encode_size(uint16_t count, GCC_Resource* const* list);

    static void decode_nr(T120_Byte_Stream& s, GCC_Node_Record* nr);
    static void encode_nr(T120_Byte_Stream& s, const GCC_Node_Record* nr);
    static uint32_t calc_nr_encode_size(const GCC_Node_Record* nr);

    static void decode_ar(T120_Byte_Stream& s, GCC_APE_Record* ar);
    static void encode_ar(T120_Byte_Stream& s, const GCC_APE_Record* ar);
    static uint32_t calc_ar_encode_size(const GCC_APE_Record* ar);

    // Creates the update record's resource.
    static void decode_srur(T120_Byte_Stream& s, GCC_Resource_Update_Record* ur);
    static void encode_srur(T120_Byte_Stream& s, const GCC_Resource_Update_Record* ur);
    static uint32_t calc_srur_encode_size(const GCC_Resource_Update_Record* ur);

    static void encode_session_key(T120_Byte_Stream& s, const GCC_Session_Key& key);
    static void decode_session_key(T120_Byte_Stream& s, GCC_Session_Key& key);
};

// Record lists coded as a u16 count (checked against a limit) and the records.
template <class Record> using GCC_Record_List = std::vector<std::unique_ptr<Record>>;
void gcc_encode_nr_list(T120_Byte_Stream& s, const GCC_Record_List<GCC_Node_Record>& list, uint32_t limit);
void gcc_decode_nr_list(T120_Byte_Stream& s, GCC_Record_List<GCC_Node_Record>& list, uint32_t limit);
void gcc_encode_ar_list(T120_Byte_Stream& s, const GCC_Record_List<GCC_APE_Record>& list, uint32_t limit);
void gcc_decode_ar_list(T120_Byte_Stream& s, GCC_Record_List<GCC_APE_Record>& list, uint32_t limit);
