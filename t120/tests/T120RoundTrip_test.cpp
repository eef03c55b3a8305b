// Every MCS and GCC class against wire bytes built independently in Python
// (struct.pack over the protocol's field tables): decoding yields the fields
// in wire order, encoding them again gives the same bytes.
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "t120/GccPdu.h"
#include "t120/McsDomain.h"

namespace {

struct RefCase {
    std::string kind;
    int type = 0;
    std::vector<uint8_t> bytes;
    std::string values;
};

std::vector<uint8_t> from_hex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::map<std::string, RefCase> load_reference()
{
    std::map<std::string, RefCase> cases;
    const std::string cmd = std::string("python3 ") + T120_TEST_DIR + "/t120_reference.py";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return cases;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (pclose(p) != 0)
        return {};
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cols;
        std::istringstream cs(line);
        std::string col;
        while (std::getline(cs, col, '\t'))
            cols.push_back(col);
        if (cols.size() == 4)
            cols.emplace_back();
        if (cols.size() != 5)
            continue;
        cases[cols[1] + "/" + cols[0]] = RefCase{cols[1], std::stoi(cols[2]), from_hex(cols[3]), cols[4]};
    }
    return cases;
}

const std::map<std::string, RefCase>& reference()
{
    static const std::map<std::string, RefCase> cases = load_reference();
    return cases;
}

// Field values in wire order, written as the Python reference writes them.
struct Fields {
    std::vector<std::string> v;
    template <class T> Fields& operator()(T x)
    {
        v.push_back(std::to_string(x));
        return *this;
    }
    Fields& blk(const uint8_t* data, uint32_t length)
    {
        static const char* hex = "0123456789abcdef";
        std::string s = "x";
        for (uint32_t i = 0; data != nullptr && i < length; ++i) {
            s += hex[data[i] >> 4];
            s += hex[data[i] & 15];
        }
        v.push_back(s);
        return *this;
    }
    Fields& blk(const MCS_User_Data& ud) { return blk(ud.data, ud.length); }
    Fields& str(const char* s)
    {
        v.push_back(std::string("s") + s);
        return *this;
    }
    Fields& key(const GCC_Session_Key& k) { return (*this)(k.application_protocol_type)(k.session_id); }
    Fields& node(const GCC_Node_Record& n)
    {
        (*this)(n.node_id)(n.node_type).str(n.node_name).str(n.node_ip_addr);
        return (*this)(n.capability_flag)(n.enroll_flag)(n.user_id).blk(n.node_info, n.node_info_length);
    }
    Fields& ape(const GCC_APE_Record& a)
    {
        return (*this)(a.node_id)(a.node_type)(a.ape_user_id)(a.enroll_flag).blk(a.ape_info, a.ape_info_length);
    }
    Fields& rsc(const GCC_Resource& r)
    {
        str(r.rsc_key.rsc_id)(r.rsc_key.rsc_type);
        switch (r.rsc_key.rsc_type) {
        case 1: case 6: case 11: case 12: return (*this)(r.u.dw_value);
        case 2: return (*this)(r.u.token_id);
        case 3: case 7: return blk(r.u.parameter);
        case 4: case 8: case 9: return (*this)(r.u.encryption);
        case 5: return blk(r.u.s_mac, 16);
        default: return *this;
        }
    }
    Fields& rscs(uint16_t n, GCC_Resource** list)
    {
        (*this)(n);
        for (uint16_t i = 0; i < n; ++i)
            rsc(*list[i]);
        return *this;
    }
    Fields& sdrq(const MCS_Pdu_SDrq& p)
    {
        (*this)(p.uniform)(p.initiator)(p.channel_id)(p.priority)(p.segmentation);
        if (p.segmentation & MCS_SEGMENTATION_BEGIN)
            (*this)(p.whole_data_length)(p.check_sum);
        return blk(p.user_data);
    }
    Fields& ksrq(const MCS_Pdu_KSrq& p)
    {
        (*this)(p.cache_handle)(p.group_id)(p.reserved);
        if (p.reserved != 0)
            return *this;
        (*this)(p.segmentation);
        if (p.segmentation & MCS_SEGMENTATION_BEGIN)
            (*this)(p.whole_data_length)(p.check_sum);
        return blk(p.data, p.data_length);
    }
    std::string joined() const
    {
        std::string s;
        for (size_t i = 0; i < v.size(); ++i)
            s += (i ? "," : "") + v[i];
        return s;
    }
};

template <class T, class Pdu> Fields fields_of(Pdu* pdu, const std::function<void(Fields&, T&)>& get)
{
    Fields f;
    T* p = dynamic_cast<T*>(pdu);
    if (p == nullptr) {
        f.v.push_back("<wrong class>");
        return f;
    }
    get(f, *p);
    return f;
}

struct ClassCase {
    const char* name;
    std::function<Fields(MCS_Pdu*)> fields;
};

template <class T> std::function<Fields(MCS_Pdu*)> F(std::function<void(Fields&, T&)> get)
{
    return [get](MCS_Pdu* p) { return fields_of<T>(p, get); };
}

template <class T> std::vector<uint32_t> u32s(const std::vector<T>& v)
{
    return std::vector<uint32_t>(v.begin(), v.end());
}

const ClassCase kMcsCases[] = {
    {"ANrq", F<MCS_Pdu_ANrq>([](Fields& f, MCS_Pdu_ANrq& p) { f(p.node_type); })},
    {"ANcf_ok", F<MCS_Pdu_ANcf>([](Fields& f, MCS_Pdu_ANcf& p) { f(p.result)(p.node_id); })},
    {"ANcf_refused", F<MCS_Pdu_ANcf>([](Fields& f, MCS_Pdu_ANcf& p) { f(p.result); })},
    {"DNrq", F<MCS_Pdu_DNrq>([](Fields& f, MCS_Pdu_DNrq& p) {
         f(p.reason)(p.node_ids.size());
         for (auto id : p.node_ids) f(id);
     })},
    {"DNrq_14", F<MCS_Pdu_DNrq>([](Fields& f, MCS_Pdu_DNrq& p) { f(p.reason)(p.node_ids.size()); })},
    {"CJrq", F<MCS_Pdu_CJrq>([](Fields& f, MCS_Pdu_CJrq& p) { f(p.initiator)(p.channel_id); })},
    {"CJcf_channel", F<MCS_Pdu_CJcf>([](Fields& f, MCS_Pdu_CJcf& p) {
         f(p.bit_mask)(p.result)(p.initiator)(p.requested)(p.CJcf_channel_id);
     })},
    {"CJcf_no_channel", F<MCS_Pdu_CJcf>([](Fields& f, MCS_Pdu_CJcf& p) {
         f(p.bit_mask)(p.result)(p.initiator)(p.requested);
     })},
    {"CLrq", F<MCS_Pdu_CLrq>([](Fields& f, MCS_Pdu_CLrq& p) {
         f(p.reason)(p.channel_ids.size());
         for (auto id : p.channel_ids) f(id);
     })},
    {"SDrq_whole", F<MCS_Pdu_SDrq>([](Fields& f, MCS_Pdu_SDrq& p) { f.sdrq(p); })},
    {"SDrq_middle", F<MCS_Pdu_SDrq>([](Fields& f, MCS_Pdu_SDrq& p) { f.sdrq(p); })},
    {"TGrq", F<MCS_Pdu_TGrq>([](Fields& f, MCS_Pdu_TGrq& p) { f(p.initiator)(p.token_id); })},
    {"TGrq_32", F<MCS_Pdu_TGrq>([](Fields& f, MCS_Pdu_TGrq& p) { f(p.initiator)(p.token_id); })},
    {"TGcf", F<MCS_Pdu_TGcf>([](Fields& f, MCS_Pdu_TGcf& p) { f(p.result)(p.initiator)(p.token_id)(p.token_status); })},
    {"TVrq", F<MCS_Pdu_TVrq>([](Fields& f, MCS_Pdu_TVrq& p) { f(p.initiator)(p.token_id)(p.recipient); })},
    {"TVrs", F<MCS_Pdu_TVrs>([](Fields& f, MCS_Pdu_TVrs& p) { f(p.result)(p.recipient)(p.token_id); })},
    {"TTcf", F<MCS_Pdu_TTcf>([](Fields& f, MCS_Pdu_TTcf& p) { f(p.initiator)(p.token_id)(p.token_status); })},
    {"KSrq_first", F<MCS_Pdu_KSrq>([](Fields& f, MCS_Pdu_KSrq& p) { f.ksrq(p); })},
    {"KSrq_reserved", F<MCS_Pdu_KSrq>([](Fields& f, MCS_Pdu_KSrq& p) { f.ksrq(p); })},
    {"KSFrq", F<MCS_Pdu_KSFrq>([](Fields& f, MCS_Pdu_KSFrq& p) { f(p.cache_handle); })},
    {"KScf", F<MCS_Pdu_KScf>([](Fields& f, MCS_Pdu_KScf& p) { f(p.cache_handle)(p.result); })},
    {"KCArq", F<MCS_Pdu_KCArq>([](Fields& f, MCS_Pdu_KCArq& p) { f(p.group_id); })},
    {"FSrq", F<MCS_Pdu_FSrq>([](Fields& f, MCS_Pdu_FSrq& p) {
         f(p.priority)(p.yellow_alarm_buffer_size)(p.red_alarm_buffer_size);
     })},
    {"FFrq", F<MCS_Pdu_FFrq>([](Fields& f, MCS_Pdu_FFrq& p) { f(p.channel_id)(p.priority)(p.initiator_id); })},
    {"FAin", F<MCS_Pdu_FAin>([](Fields& f, MCS_Pdu_FAin& p) {
         f(p.initiator_node)(p.node_list.size());
         for (auto id : p.node_list) f(id);
         for (auto s : p.status) f(s);
     })},
    {"KRcf2", F<MCS_Pdu_KRcf2>([](Fields& f, MCS_Pdu_KRcf2& p) {
         f(p.conf_id)(p.group_id)(p.cache_handle)(p.first_ready_unit)(p.last_ready_unit)(p.segmentation);
     })},
    {"KRrq2", F<MCS_Pdu_KRrq2>([](Fields& f, MCS_Pdu_KRrq2& p) { f(p.cache_handle); })},
    {"SDrq_Ex_first", F<MCS_Pdu_SDrq_Ex>([](Fields& f, MCS_Pdu_SDrq_Ex& p) {
         f(p.record_option)(p.session_type)(p.session_id)(p.uniform)(p.initiator)(p.channel_id)(p.priority);
         f(p.segmentation)(p.whole_data_length)(p.whole_opt_data_length)(p.check_sum).blk(p.user_data).blk(p.opt_data);
     })},
    {"SDrq_Ex_middle", F<MCS_Pdu_SDrq_Ex>([](Fields& f, MCS_Pdu_SDrq_Ex& p) {
         f(p.record_option)(p.session_type)(p.session_id)(p.uniform)(p.initiator)(p.channel_id)(p.priority);
         f(p.segmentation).blk(p.user_data).blk(p.opt_data);
     })},
    {"TRSrq", F<MCS_Pdu_TRSrq>([](Fields& f, MCS_Pdu_TRSrq& p) { f(p.node_id); })},
    {"KSrqEx_first", F<MCS_Pdu_KSrqEx>([](Fields& f, MCS_Pdu_KSrqEx& p) {
         f(p.initiator_node_id)(p.cache_handle)(p.group_id)(p.request_idx)(p.cache_id)(p.cache_action);
         f(p.cache_action_opt).key(p.session_key)(p.result)(p.reserved1)(p.reserved2);
         f(p.segmentation)(p.whole_data_length)(p.check_sum).blk(p.data, p.data_length);
     })},
    {"KSrqEx_result", F<MCS_Pdu_KSrqEx>([](Fields& f, MCS_Pdu_KSrqEx& p) {
         f(p.initiator_node_id)(p.cache_handle)(p.group_id)(p.request_idx)(p.cache_id)(p.cache_action);
         f(p.cache_action_opt).key(p.session_key)(p.result)(p.reserved1)(p.reserved2);
     })},
    {"KScfEx", F<MCS_Pdu_KScfEx>([](Fields& f, MCS_Pdu_KScfEx& p) {
         f(p.initiator_node_id)(p.cache_handle)(p.request_idx)(p.cache_id)(p.cache_action)(p.result);
         f(p.reserved1)(p.reserved2);
     })},
    {"KRrqEx", F<MCS_Pdu_KRrqEx>([](Fields& f, MCS_Pdu_KRrqEx& p) {
         f(p.initiator_node_id)(p.cache_handle)(p.cache_id)(p.cache_request_type)(p.reserved1)(p.reserved2);
     })},
    {"SDrq_Flv", F<MCS_Pdu_SDrq_Flv>([](Fields& f, MCS_Pdu_SDrq_Flv& p) {
         f(p.uniform)(p.initiator)(p.channel_id)(p.priority)(p.tag_flag)(p.segmentation).blk(p.user_data);
     })},
    {"SDrq_H264_Data", F<MCS_Pdu_SDrq_H264_Data>([](Fields& f, MCS_Pdu_SDrq_H264_Data& p) {
         f(p.option_data)(p.session_type)(p.session_id)(p.initiator)(p.channel_id)(p.priority)(p.data_type);
         f(p.frame_tag)(p.segmentation)(p.whole_data_length)(p.check_sum).blk(p.user_data);
     })},
    {"SDrq_H264_Cmd", F<MCS_Pdu_SDrq_H264_Cmd>([](Fields& f, MCS_Pdu_SDrq_H264_Cmd& p) {
         f(p.initiator)(p.channel_id)(p.h264_channel_id)(p.priority)(p.force)(p.cmd_type)(p.cmd_data);
     })},
    {"SDrq2", F<MCS_Pdu_SDrq2>([](Fields& f, MCS_Pdu_SDrq2& p) {
         f(p.record_option)(p.session_type)((uint32_t{p.record_option_ex} << 24) | p.session_id).sdrq(*p.to_sdrq());
     })},
    {"KSrq2", F<MCS_Pdu_KSrq2>([](Fields& f, MCS_Pdu_KSrq2& p) { f(p.record_option).ksrq(*p.to_ksrq()); })},
};


const ClassCase kGccCases[] = {
    {"CTrq", F<GCC_Pdu_CTrq>([](Fields& f, GCC_Pdu_CTrq& p) { f(p.reason); })},
    {"CTrs", F<GCC_Pdu_CTrs>([](Fields& f, GCC_Pdu_CTrs& p) { f(p.result); })},
    {"CTin", F<GCC_Pdu_CTin>([](Fields& f, GCC_Pdu_CTin& p) { f(p.requester_id)(p.reason); })},
    {"CLrq", F<GCC_Pdu_CLrq>([](Fields& f, GCC_Pdu_CLrq& p) { f(p.lock); })},
    {"CLin", F<GCC_Pdu_CLin>([](Fields& f, GCC_Pdu_CLin& p) { f(p.is_locked); })},
    {"CEUrq", F<GCC_Pdu_CEUrq>([](Fields& f, GCC_Pdu_CEUrq& p) { f(p.user_to_eject)(p.reason); })},
    {"CEUrs", F<GCC_Pdu_CEUrs>([](Fields& f, GCC_Pdu_CEUrs& p) { f(p.user_to_eject)(p.result)(p.cookie); })},
    {"CEUin", F<GCC_Pdu_CEUin>([](Fields& f, GCC_Pdu_CEUin& p) {
         f(p.initiator_node_id)(p.user_to_eject)(p.reason)(p.cookie);
     })},
    {"CHArq", F<GCC_Pdu_CHArq>([](Fields& f, GCC_Pdu_CHArq& p) { f(p.initiator_node_id)(p.recipient_node_id); })},
    {"CHArs", F<GCC_Pdu_CHArs>([](Fields& f, GCC_Pdu_CHArs& p) {
         f(p.initiator_node_id)(p.recipient_node_id)(p.result);
     })},
    {"CHAin", F<GCC_Pdu_CHAin>([](Fields& f, GCC_Pdu_CHAin& p) { f(p.recipient_node_id); })},
    {"CRUrq", F<GCC_Pdu_CRUrq>([](Fields& f, GCC_Pdu_CRUrq& p) { f(p.flag).node(p.node); })},
    {"CRUin", F<GCC_Pdu_CRUin>([](Fields& f, GCC_Pdu_CRUin& p) {
         f(p.refresh_flag)(p.mcu_node_id)(p.num_of_total_local_nodes);
         for (auto* list : {&p.added_list, &p.removed_list, &p.modified_list}) {
             f(list->size());
             for (auto& r : *list) f.node(*r);
         }
     })},
    {"CMin", F<GCC_Pdu_CMin>([](Fields& f, GCC_Pdu_CMin& p) {
         f(p.from_node_id)(p.to_node_id).blk(p.message, p.message_length);
     })},
    {"SCRrq", F<GCC_Pdu_SCRrq>([](Fields& f, GCC_Pdu_SCRrq& p) {
         f(p.req_handle)(p.initiator_node_id)(p.protocol_type).rscs(p.num_of_resource, p.resource_list);
         f.blk(p.user_data, p.user_data_length);
     })},
    {"SCRrs", F<GCC_Pdu_SCRrs>([](Fields& f, GCC_Pdu_SCRrs& p) {
         f(p.req_handle).key(p.session_key)(p.result).rscs(p.num_of_resource, p.resource_list);
     })},
    {"SCRin", F<GCC_Pdu_SCRin>([](Fields& f, GCC_Pdu_SCRin& p) {
         f(p.full_refresh).key(p.session_key)(p.initiator_node_id).rscs(p.num_of_resource, p.resource_list);
     })},
    {"SCLrq", F<GCC_Pdu_SCLrq>([](Fields& f, GCC_Pdu_SCLrq& p) { f.key(p.session_key)(p.initiator_node_id)(p.reason); })},
    {"SCLrs", F<GCC_Pdu_SCLrs>([](Fields& f, GCC_Pdu_SCLrs& p) { f.key(p.session_key)(p.result); })},
    {"SCLin", F<GCC_Pdu_SCLin>([](Fields& f, GCC_Pdu_SCLin& p) { f.key(p.session_key)(p.initiator_node_id)(p.reason); })},
    {"ARUrq", F<GCC_Pdu_ARUrq>([](Fields& f, GCC_Pdu_ARUrq& p) { f(p.flag).key(p.session_key).ape(p.ape_rec); })},
    {"ARUin", F<GCC_Pdu_ARUin>([](Fields& f, GCC_Pdu_ARUin& p) {
         f.key(p.session_key)(p.refresh_flag)(p.mcu_node_id)(p.num_of_total_local_apes);
         for (auto* list : {&p.added_list, &p.removed_list, &p.modified_list}) {
             f(list->size());
             for (auto& r : *list) f.ape(*r);
         }
     })},
    {"ARUrs", F<GCC_Pdu_ARUrs>([](Fields& f, GCC_Pdu_ARUrs& p) {
         f.key(p.session_key)(p.node_id)(p.ape_user_id)(p.result);
     })},
    {"RRSrq", F<GCC_Pdu_RRSrq>([](Fields& f, GCC_Pdu_RRSrq& p) {
         f.key(p.session_key)(p.initiater_ape_id)(p.srur_list.size());
         for (auto* ur : p.srur_list) f.rsc(*ur->rsc)(static_cast<uint16_t>(ur->action));
     })},
    {"RRHrq", F<GCC_Pdu_RRHrq>([](Fields& f, GCC_Pdu_RRHrq& p) {
         f(p.initiater_ape_id).key(p.session_key)(p.num_of_handles);
     })},
    {"RRHrs", F<GCC_Pdu_RRHrs>([](Fields& f, GCC_Pdu_RRHrs& p) {
         f(p.initiater_ape_id).key(p.session_key)(p.result)(p.num_of_handles)(p.handle_value);
     })},
    {"CKey_message", F<GCC_Pdu_CKey>([](Fields& f, GCC_Pdu_CKey& p) {
         f(p.from_node_id)(p.to_node_id)(p.success).blk(p.message, p.message_length);
     })},
    {"CKey_failed", F<GCC_Pdu_CKey>([](Fields& f, GCC_Pdu_CKey& p) {
         f(p.from_node_id)(p.to_node_id)(p.success)(p.message_length);
     })},
    {"APP", F<GCC_Pdu_APP>([](Fields& f, GCC_Pdu_APP& p) { f(p.choice)(p.type)(p.conference_id); })},
    {"Buffer_Size_Update", F<GCC_Pdu_Buffer_Size_Update>([](Fields& f, GCC_Pdu_Buffer_Size_Update& p) {
         f(p.m_initiator_node);
         for (auto v : p.m_buffered_size) f(v);
     })},
    {"Transfer_Rate_Update", F<GCC_Pdu_Transfer_Rate_Update>([](Fields& f, GCC_Pdu_Transfer_Rate_Update& p) {
         f(p.m_initiator_node)(p.rate);
     })},
    {"QCKrq", F<GCC_Pdu_QCKrq>([](Fields& f, GCC_Pdu_QCKrq& p) { f(p.pending_request_idx).blk(p.user_cert); })},
    {"QCKrs", F<GCC_Pdu_QCKrs>([](Fields& f, GCC_Pdu_QCKrs& p) {
         f(p.pending_request_idx)(p.result).blk(p.encrypted_cert_key);
     })},
    {"Conf_Create_Req", F<GCC_Pdu_Conf_Create_Req>([](Fields& f, GCC_Pdu_Conf_Create_Req& p) {
         f.str(p.conference_name).str(p.conference_key)(p.conference_id).str(p.conference_password);
         f(p.conference_is_locked)(p.site_id)(p.user_id).str(p.user_name).str(p.user_password);
         f.rscs(p.num_of_resource, p.resource_list).blk(p.user_data, p.user_data_length);
     })},
    {"SessionActionNotify", F<GCC_Pdu_SessionActionNotify>([](Fields& f, GCC_Pdu_SessionActionNotify& p) {
         f(p.action).key(p.session_key)(p.timestamp_low)(p.timestamp_hight)(p.conference_id)(p.reserve);
     })},
    {"CHArq_Ex", F<GCC_Pdu_CHArq_Ex>([](Fields& f, GCC_Pdu_CHArq_Ex& p) {
         f.blk(p.encrypted_hostkey)(p.initiator_node_id)(p.recipient_node_id);
     })},
    {"RRNHrq", F<GCC_Pdu_RRNHrq>([](Fields& f, GCC_Pdu_RRNHrq& p) {
         f(p.initiater_ape_id).key(p.session_key)(p.result)(p.name_handle_list.size());
         for (auto& h : p.name_handle_list) f.str(h._name)(h._handle);
     })},
    {"CHArq_Ex2", F<GCC_Pdu_CHArq_Ex2>([](Fields& f, GCC_Pdu_CHArq_Ex2& p) {
         f.rscs(p.num_of_resource, p.resource_list)(p.initiator_node_id)(p.recipient_node_id);
     })},
    {"RPAin", F<GCC_Pdu_RPAin>([](Fields& f, GCC_Pdu_RPAin& p) { f(p.site_id)(p.host_id).blk(p.data, p.length); })},
    {"RegID_rq", F<GCC_Pdu_RegID_rq>([](Fields& f, GCC_Pdu_RegID_rq& p) { f(p.pending_index)(p.reg_id)(p.action); })},
    {"RegID_rs", F<GCC_Pdu_RegID_rs>([](Fields& f, GCC_Pdu_RegID_rs& p) {
         f(p.pending_index)(p.reg_id)(p.action)(p.result);
     })},
    {"SwitchP2Prq", F<GCC_Pdu_SwitchP2Prq>([](Fields& f, GCC_Pdu_SwitchP2Prq& p) {
         f(p.m_peer_id)(p.m_self_id)(p.m_flag)(p.m_seq);
     })},
    {"CArq", F<GCC_Pdu_CArq>([](Fields& f, GCC_Pdu_CArq& p) {
         f(p.action)(p.initiator_id)(p.destination_id).rscs(p.num_of_resource, p.resource_list);
     })},
    {"AckP2PSdin", F<GCC_Pdu_AckP2PSdin>([](Fields& f, GCC_Pdu_AckP2PSdin& p) {
         f(p.m_initiator)(p.m_channel_id).key(p.m_session_key)(p.m_recved_seq);
     })},
    {"CasCmd", F<GCC_Pdu_CasCmd>([](Fields& f, GCC_Pdu_CasCmd& p) { f.blk(p.m_cas_data)(p.m_from)(p.m_parameter); })},
    {"CasFD", F<GCC_Pdu_CasFD>([](Fields& f, GCC_Pdu_CasFD& p) { f(p.m_mcuId)(p.m_nodeId)(p.m_action); })},
};

const RefCase* find_case(const char* kind, const char* name)
{
    auto it = reference().find(std::string(kind) + "/" + name);
    return it == reference().end() ? nullptr : &it->second;
}

TEST(T120RoundTrip, ReferenceIsAvailable)
{
    // python3 is required: the reference bytes come from it.
    ASSERT_FALSE(reference().empty()) << "python3 " << T120_TEST_DIR << "/t120_reference.py gave nothing";
    EXPECT_EQ(reference().size(), std::size(kMcsCases) + std::size(kGccCases) + 1);
}

TEST(T120RoundTrip, McsDomainPdus)
{
    ASSERT_FALSE(reference().empty());
    for (const ClassCase& c : kMcsCases) {
        SCOPED_TRACE(c.name);
        const RefCase* ref = find_case("mcs", c.name);
        ASSERT_NE(ref, nullptr);
        std::vector<uint8_t> in = ref->bytes;
        T120_Byte_Stream s(in.data(), 0, static_cast<uint32_t>(in.size()));
        MCS_Pdu_Domain domain_holder;
        MCS_Pdu_Domain* domain = &domain_holder;
        try {
            EXPECT_TRUE(domain->decode(s, nullptr));
        } catch (int e) {
            ADD_FAILURE() << "decode raised " << e;
            continue;
        }
        EXPECT_EQ(s.tell(), in.size());
        EXPECT_EQ(domain->choice, ref->type);
        EXPECT_EQ(c.fields(domain->pdu).joined(), ref->values);

        const uint32_t size = domain->calc_encode_buf_size();
        ASSERT_GE(size, in.size());
        std::vector<uint8_t> out(size);
        T120_Byte_Stream o(out.data(), 0, size);
        try {
            EXPECT_TRUE(domain->encode(o));
        } catch (int e) {
            ADD_FAILURE() << "encode raised " << e;
            continue;
        }
        out.resize(o.tell());
        EXPECT_EQ(out, ref->bytes);
    }
}

TEST(T120RoundTrip, GccConferencePdus)
{
    ASSERT_FALSE(reference().empty());
    for (const ClassCase& c : kGccCases) {
        SCOPED_TRACE(c.name);
        const RefCase* ref = find_case("gcc", c.name);
        ASSERT_NE(ref, nullptr);
        std::vector<uint8_t> in = ref->bytes;
        T120_Byte_Stream s(in.data(), 0, static_cast<uint32_t>(in.size()));
        GCC_Conference_Pdu pdu;
        try {
            EXPECT_TRUE(pdu.decode(s));
        } catch (int e) {
            ADD_FAILURE() << "decode raised " << e;
            continue;
        }
        EXPECT_EQ(s.tell(), in.size());
        EXPECT_EQ(pdu.conference_id, 0x11223344u);
        EXPECT_EQ(pdu.choice, ref->type);
        EXPECT_EQ(c.fields(pdu.pdu).joined(), ref->values);

        const uint32_t size = pdu.calc_encode_buf_size();
        ASSERT_GE(size, in.size());
        std::vector<uint8_t> out(size);
        T120_Byte_Stream o(out.data(), 0, size);
        try {
            EXPECT_TRUE(pdu.encode(o));
        } catch (int e) {
            ADD_FAILURE() << "encode raised " << e;
            continue;
        }
        out.resize(o.tell());
        EXPECT_EQ(out, ref->bytes);
    }
}

TEST(T120RoundTrip, ReferencingSendDataEncodesUnderItsHead)
{
    const RefCase* ref = find_case("ref", "SDrq_Ex_Ref");
    ASSERT_NE(ref, nullptr);
    auto* head = new MCS_Pdu_SDrq_Ex;
    head->record_option = 1, head->session_type = 2, head->session_id = 3, head->uniform = 1;
    head->initiator = 5, head->channel_id = 6, head->priority = 7, head->segmentation = 0x80;
    uint8_t data[] = {1, 2, 3};
    uint8_t opt[] = {9};
    auto* ref_pdu = new MCS_Pdu_SDrq_Ex_Ref;
    ref_pdu->attach_ref_sdrq_ex_packet(head);
    ref_pdu->user_data = {3, data};
    ref_pdu->opt_data = {1, opt};
    MCS_Pdu_Domain domain;
    domain.attach_pdu(65, ref_pdu);
    std::vector<uint8_t> out(domain.calc_encode_buf_size());
    T120_Byte_Stream o(out.data(), 0, static_cast<uint32_t>(out.size()));
    EXPECT_TRUE(domain.encode(o));
    out.resize(o.tell());
    EXPECT_EQ(out, ref->bytes);
    EXPECT_EQ(ref_pdu->check_sum, 3u + 1 + 6 + 9);
    // Decoding reads nothing.
    T120_Byte_Stream d(out.data(), 2, static_cast<uint32_t>(out.size()));
    EXPECT_TRUE(ref_pdu->decode(d));
    EXPECT_EQ(d.tell(), 2u);
}

} // namespace
