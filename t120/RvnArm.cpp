// The recorded-conference reader: replays recorded GCC conference PDUs, MCS
// session data and cache data into the engine's sink, reassembling segments
// and deciphering cached payloads on the way.
#include "t120/RvnArm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <openssl/crypto.h>

#include "base/OXConfig.h"
#include "common/BigEndian.h"
#include "t120/ArmRuntimeTrace.h"
#include "t120/GccPdu.h"
#include "t120/McsDataPacket.h"
#include "t120/T120Util.h"
#include "t120/T120Vector.h"
#include "t120/TrvCrypto.h"
#include "t120/TrvTraceFile.h"

namespace {

// Both segmentation bits can be set together: 0xC0 marks a package that fits in one PDU, 0x80 a
// first segment, 0x40 a last one, and neither bit a middle one.
constexpr uint8_t kSegBegin = 0x80;
constexpr uint8_t kSegEnd = 0x40;
constexpr uint16_t kTelephonySession = 5;
constexpr uint16_t kParameterResource = 3;
constexpr uint16_t kParameterResourceEx = 7;
// Bounds what handleContentKey will store; a longer key message leaves the reader holding no key.
constexpr uint32_t kMaxKeyLength = 256;
constexpr int kIvLength = 16;
constexpr int kDigestLength = 32;
constexpr int32_t kNoMemory = 4; // CreateRVNARMInst's result when the reader cannot be had

// Holds one reference to a T.120 object and releases it at scope end.
template <class T> class T120_Ref {
public:
    // Adds a reference of its own, so wrapping an object that a pending list also holds leaves the
    // list's reference untouched.
    explicit T120_Ref(T* obj = nullptr) : p(obj)
    {
        if (p != nullptr)
            p->add_reference();
    }
    ~T120_Ref()
    {
        if (p != nullptr)
            p->release_reference();
    }
    // A copy would release a reference it never added, so copying is ruled out.
    T120_Ref(const T120_Ref&) = delete;
    T120_Ref& operator=(const T120_Ref&) = delete;
    T* operator->() const { return p; }
    T* get() const { return p; }

private:
    T* p;
};

// Orders by protocol type, then by session id, and looks at nothing else in the key.
// dropHeldResources and handleSessionAction compare the same two fields by hand, so the three must
// change together.
struct sess_key_less_operator {
    bool operator()(const GCC_Session_Key& a, const GCC_Session_Key& b) const
    {
        if (a.application_protocol_type != b.application_protocol_type)
            return a.application_protocol_type < b.application_protocol_type;
        return a.session_id < b.session_id;
    }
};

// Tells which member of the resource's union is in use: types 3 and 7 carry u.parameter, whose
// data pointer may need freeing. Type 6, used for the time stamps below, carries u.timestamp.
bool is_parameter(const GCC_Resource& r)
{
    return r.rsc_key.rsc_type == kParameterResource || r.rsc_key.rsc_type == kParameterResourceEx;
}

// The type check has to come first, because in any other resource the union's bytes are not a
// pointer. Clearing the fields afterwards means a second call deletes null, which does nothing.
void free_parameter(GCC_Resource& r)
{
    if (is_parameter(r)) {
        delete[] r.u.parameter.data;
        r.u.parameter.data = nullptr;
        r.u.parameter.length = 0;
    }
}

enum class LabelSetting { kFound, kMissing, kMalformed };

// The round labels of the cache IV derivation from the environment, else the
// configuration file.
LabelSetting iv_labels(char labels[3])
{
    // Wider than the three characters wanted, so a longer configured value shows up as malformed
    // instead of being cut to a valid-looking length.
    char buf[16] = {0};
    const char* value = std::getenv(RVNARM_IV_LABELS_ENV);
    // An environment value that is unset or empty falls through to the configuration file. One
    // that is set but malformed does not: it is reported as kMalformed without consulting the
    // file.
    if (value == nullptr || *value == '\0') {
        if (!OXGetParamString("Crypto", RVNARM_IV_LABELS_KEY, buf, sizeof buf) || buf[0] == '\0')
            return LabelSetting::kMissing;
        value = buf;
    }
    if (std::strlen(value) != 3)
        return LabelSetting::kMalformed;
    for (int i = 0; i < 3; ++i) {
        const unsigned char ch = static_cast<unsigned char>(value[i]);
        // Accepts the visible ASCII characters only; the space, 0x20, and control characters are
        // refused.
        if (ch < 0x21 || ch > 0x7E)
            return LabelSetting::kMalformed;
        labels[i] = value[i];
    }
    // A repeated character is refused, so "aab" is malformed because the first two agree. The
    // output array has been written by then, so callers may use it only on kFound.
    const bool distinct = labels[0] != labels[1] && labels[0] != labels[2] && labels[1] != labels[2];
    return distinct ? LabelSetting::kFound : LabelSetting::kMalformed;
}

// Records passing the roster filter: those whose node type has a clear low byte.
template <class Record> bool roster_visible(const Record& r)
{
    // For example, node type 0x0100 passes and 0x0101 does not; the higher bits play no part.
    return (r.node_type & 0xFF) == 0;
}

} // namespace

// The module's two trace objects, made at load and gone at unload: the named
// text trace (its file opened as the module loads) and the process's binary
// trace image. The reader's entry points write no lines.
TRACE_MAP_ENTRY g_traceMapEntryARM[] = {
    {0, "Log", 1}, {1, "Info", 1}, {2, "Warning", 1}, {3, "Error", 1}, {0, nullptr, 0},
};
rvnarm::CTraceObj2 g_traceObjARM("ARM", g_traceMapEntryARM, "oxclient.log", 1);
CTrvTraceFile g_trv_tracefile_ARM(1, 1, 1, 131072, 16384);

// Keeps the state that links one replayed record to the next: half-built packages, half-built
// cache blocks, the content key, the IV and the telephony sessions not yet announced. Records
// therefore have to arrive in recorded order, with the conference data that brings the key and the
// IV ahead of the cache blocks that need them. Events are raised synchronously from within the
// Handle calls, and buffers built here are freed once the callback returns.
class CRVNARM : public IRVNARM {
public:
    // A cache block under reassembly. The data buffer is allocated at its full data_length by the
    // first segment, and data_offset counts the bytes filled so far, so it never exceeds
    // data_length. The struct has no destructor for data; freeCache releases both.
    struct CACHE_DATA {
        GCC_Session_Key session_key;
        uint32_t cache_handle = 0;
        uint32_t group_id = 0;
        uint32_t cache_id = 0;
        CacheAction cache_action = CACHE_SET;
        uint32_t checksum = 0;
        uint32_t data_length = 0;
        uint32_t data_offset = 0;
        uint8_t* data = nullptr;
    };

    CRVNARM() = default;
    ~CRVNARM() override;

    // Stores the bare pointer and takes no ownership, so the sink must outlive its use here. Until
    // it is set, conference and session records are refused with RVNARM_NO_SINK.
    int32_t Init(IRVNARMSink* sink) override
    {
        m_pSink = sink;
        return RVNARM_OK;
    }
    int32_t HandlConfeData(uint8_t* data, uint32_t length) override;
    // The key is both input and output: its protocol type must match the one in the PDU, and its
    // session id is overwritten with the PDU's before any event is raised.
    int32_t HandleSessionData(GCC_Session_Key& key, uint8_t* data, uint32_t length) override;
    int32_t HandleCacheData(uint8_t* data, uint32_t length) override;

private:
    void clean();
    int32_t handleConference(GCC_Conference_Pdu& pdu);
    void handleSessionCreated(GCC_Pdu_SCRin& pdu);
    void handleSessionClosed(GCC_Pdu_SCLin& pdu);
    void handleSessionAction(GCC_Pdu_SessionActionNotify& pdu);
    void handleContentKey(const GCC_Pdu_CKey& pdu);
    void handleConferenceCreated(GCC_Pdu_Conf_Create_Req& pdu);
    void deriveIV(const GCC_Resource& rsc);
    template <class Record, class Raise> void raiseRosterList(const GCC_Record_List<Record>& added,
                                                              const GCC_Record_List<Record>& removed,
                                                              const GCC_Record_List<Record>& modified,
                                                              Raise raise);

    int32_t handleSendDataEx(GCC_Session_Key& key, T120_Byte_Stream& s);
    int32_t handleSendData(GCC_Session_Key& key, T120_Byte_Stream& s);
    int32_t handleCacheDataEx(GCC_Session_Key& key, T120_Byte_Stream& s);
    template <class Pdu, class Raise> int32_t reassembleSendData(const Pdu& pdu, Raise raise);
    template <class Pdu, class Finish>
    int32_t reassembleCache(const Pdu& pdu, CACHE_DATA* (*first)(const Pdu&), Finish finish);
    int32_t handleOneCacheData(uint8_t* data, uint32_t length, uint32_t& offset);
    uint8_t* decrypt_cache_data(const uint8_t* cipher, uint32_t cipher_length, int32_t& out_length);

    // Drops the oldest entries of a pending list while one more of
    // incoming bytes would pass the count or the byte limit.
    template <class Item, class Size, class Drop>
    void makeRoom(T120_Vector& list, uint64_t incoming, Size size_of, Drop drop);
    void addUsrPkt(MCS_User_Data_Packet* pkt);
    template <class Pdu> MCS_User_Data_Packet* findUsrPkt(const Pdu& sdrq);
    void removeUsrPkt(MCS_User_Data_Packet* pkt);
    // The list takes over the block only when this returns true; on false it still belongs to the
    // caller.
    bool addCache(CACHE_DATA* cache) { return m_cacheList.push_back(cache); }
    CACHE_DATA* findCache(uint32_t cache_handle, uint32_t group_id);
    void removeCache(CACHE_DATA* cache) { m_cacheList.remove(cache); }
    static void freeCache(CACHE_DATA* cache);
    // The check values a cache block carries are not verified: recordings
    // have always been read with every block taken as it is.
    static bool checkSum(const uint8_t*, uint32_t, uint32_t) { return true; }

    IRVNARMSink* m_pSink = nullptr;
    T120_Vector m_usrPktList;
    T120_Vector m_cacheList;
    uint8_t* m_aes_key = nullptr;
    // The length in bytes of m_aes_key, needed to wipe the key before it is deleted as well as to
    // decrypt with it.
    int32_t m_key_length = 0;
    // Meaningful only once m_got_aes_ivec is true. That flag also decides which layout
    // decrypt_cache_data expects of the cipher text.
    uint8_t m_aes_ivec[kIvLength] = {};
    bool m_got_aes_ivec = false;
    // Telephony sessions whose creation was seen but not yet passed to the sink. Only the presence
    // of a key counts; the mapped value is not read.
    std::map<GCC_Session_Key, int32_t, sess_key_less_operator> m_tel_sess_created;
    // Held resources with the session each came with, in arrival order.
    struct Held_Resource {
        GCC_Session_Key key;
        GCC_Resource rsc;
    };
    // Parameter bytes in here are the reader's own copies. Copying an entry copies just the
    // pointer, so exactly one of the copies may be given to free_parameter.
    std::vector<Held_Resource> m_tel_sess_res;
    void dropHeldResources(const GCC_Session_Key& key);
};

namespace {

// The bytes a pending reassembly holds, and how a dropped one is named.
template <class Item> uint64_t pending_size(const Item& item);
// Counts the optional data too, and widens before adding so that two large 32-bit lengths cannot
// wrap.
template <> uint64_t pending_size(const MCS_User_Data_Packet& p)
{
    return static_cast<uint64_t>(p.data_length) + p.opt_length;
}
template <> uint64_t pending_size(const CRVNARM::CACHE_DATA& c) { return c.data_length; }

// These overloads let findUsrPkt and reassembleSendData be written once for both send-data PDU
// types.
bool is_child(const MCS_User_Data_Packet* p, const MCS_Pdu_SDrq& s) { return p->is_child_sdin(&s); }
bool is_child(const MCS_User_Data_Packet* p, const MCS_Pdu_SDrq_Ex& s) { return p->is_child_sdin_ex(&s); }
bool append(MCS_User_Data_Packet* p, const MCS_Pdu_SDrq& s) { return p->append_sdin(&s); }
bool append(MCS_User_Data_Packet* p, const MCS_Pdu_SDrq_Ex& s) { return p->append_sdin_ex(&s); }

} // namespace

// clean does not touch the held telephony resources, so their parameter bytes are freed here.
CRVNARM::~CRVNARM()
{
    clean();
    for (Held_Resource& h : m_tel_sess_res)
        free_parameter(h.rsc);
}

void CRVNARM::dropHeldResources(const GCC_Session_Key& key)
{
    // Entries of other sessions move over with their data pointers, and the swap then makes this
    // list the owner. The old vector's destruction frees no parameter bytes, since the entries
    // have no destructor that would.
    std::vector<Held_Resource> kept;
    // Iterating by reference matters: free_parameter clears the pointer in the stored entry
    // itself, so if a later push_back throws, the destructor meets null and not a freed buffer.
    for (Held_Resource& h : m_tel_sess_res) {
        if (h.key.application_protocol_type == key.application_protocol_type && h.key.session_id == key.session_id)
            free_parameter(h.rsc);
        else
            kept.push_back(h);
    }
    m_tel_sess_res.swap(kept);
}

void CRVNARM::clean()
{
    // Each listed package carries one reference taken by addUsrPkt, which is given back here.
    while (m_usrPktList.size() > 0)
        static_cast<MCS_User_Data_Packet*>(m_usrPktList.pop_back())->release_reference();
    while (m_cacheList.size() > 0)
        freeCache(static_cast<CACHE_DATA*>(m_cacheList.pop_back()));
    m_pSink = nullptr;
    if (m_aes_key != nullptr) {
        // OPENSSL_cleanse is used because a plain memset just before the delete could be optimised
        // away. It needs m_key_length, so the length is reset only afterwards.
        OPENSSL_cleanse(m_aes_key, static_cast<size_t>(m_key_length));
        delete[] m_aes_key;
        m_aes_key = nullptr;
    }
    m_key_length = 0;
    m_tel_sess_created.clear();
}

template <class Item, class Size, class Drop>
void CRVNARM::makeRoom(T120_Vector& list, uint64_t incoming, Size size_of, Drop drop)
{
    // Starts from the newcomer's size, so the byte limit is tested as if it had already been
    // added.
    uint64_t total = incoming;
    for (int32_t i = 0; i < list.size(); ++i)
        total += size_of(*static_cast<Item*>(list[i]));
    // The count test uses >= because one more entry is about to go in: with the list exactly at
    // the limit, one entry is dropped and the newcomer brings it back to the limit. The loop ends
    // at an empty list even if the newcomer alone passes the byte limit.
    while (list.size() > 0 && (list.size() >= RVNARM_MAX_PENDING_SEGMENTED || total > RVNARM_MAX_PENDING_BYTES)) {
        auto* oldest = static_cast<Item*>(list.front());
        total -= size_of(*oldest);
        // The entry leaves the list before it is dropped, so the list never holds a pointer to a
        // freed object.
        list.remove(oldest);
        drop(oldest);
    }
}

// The list holds its own reference, separate from the caller's; it is given back at once if the
// entry could not be stored.
void CRVNARM::addUsrPkt(MCS_User_Data_Packet* pkt)
{
    pkt->add_reference();
    if (!m_usrPktList.push_back(pkt))
        pkt->release_reference();
}

template <class Pdu> MCS_User_Data_Packet* CRVNARM::findUsrPkt(const Pdu& sdrq)
{
    for (int32_t i = 0; i < m_usrPktList.size(); ++i) {
        auto* p = static_cast<MCS_User_Data_Packet*>(m_usrPktList[i]);
        if (is_child(p, sdrq))
            return p;
    }
    return nullptr;
}

// Releases the list's reference only if the package was really listed. That may have been the last
// one, so a caller that goes on using the package must hold another.
void CRVNARM::removeUsrPkt(MCS_User_Data_Packet* pkt)
{
    if (m_usrPktList.remove(pkt))
        pkt->release_reference();
}

// The handle and group together identify a block. Both cache paths share this list and this
// lookup.
CRVNARM::CACHE_DATA* CRVNARM::findCache(uint32_t cache_handle, uint32_t group_id)
{
    for (int32_t i = 0; i < m_cacheList.size(); ++i) {
        auto* c = static_cast<CACHE_DATA*>(m_cacheList[i]);
        if (c->cache_handle == cache_handle && c->group_id == group_id)
            return c;
    }
    return nullptr;
}

void CRVNARM::freeCache(CACHE_DATA* cache)
{
    delete[] cache->data;
    delete cache;
}

// Conference data -------------------------------------------------------

int32_t CRVNARM::HandlConfeData(uint8_t* data, uint32_t length)
{
    if (data == nullptr || length == 0)
        return RVNARM_BAD_INPUT;
    // Checked before decoding, because the handlers below call through m_pSink without testing it.
    if (m_pSink == nullptr)
        return RVNARM_NO_SINK;
    try {
        GCC_Conference_Pdu pdu;
        T120_Byte_Stream s(data, 0, length);
        pdu.decode(s);
        // The events have already reached the sink when trailing bytes are noticed. That result
        // replaces only RVNARM_OK; an error from the handler is returned as it is.
        const int32_t result = handleConference(pdu);
        // A record is one PDU: bytes after it are what a damaged PDU (its
        // lengths zeroed, say) no longer reads.
        return result == RVNARM_OK && s.tell() < length ? RVNARM_TRAILING_BYTES : result;
    } catch (...) {
        return RVNARM_DECODE_ERROR;
    }
}

template <class Record, class Raise>
void CRVNARM::raiseRosterList(const GCC_Record_List<Record>& added, const GCC_Record_List<Record>& removed,
                              const GCC_Record_List<Record>& modified, Raise raise)
{
    // Counts every record the PDU carried, including those the filter will drop. The sink is told
    // this number next to the number it actually receives.
    const auto carried = static_cast<uint16_t>(added.size() + removed.size() + modified.size());
    if (carried == 0)
        return;
    std::vector<Record*> array;
    array.reserve(carried);
    // Only added and removed records are counted separately. With two added of which one is
    // filtered out, one removed and one modified, the sink gets carried 4, passed 3, added 1 and
    // removed 1, which leaves one modified.
    uint16_t counts[2] = {0, 0};
    int which = 0;
    for (const auto* list : {&added, &removed, &modified}) {
        for (const auto& r : *list) {
            // Null entries are skipped like filtered ones. The array keeps the order added,
            // removed, modified, which is what lets the two counts mark off its sections.
            if (array.size() < carried && r && roster_visible(*r)) {
                array.push_back(r.get());
                if (which < 2)
                    ++counts[which];
            }
        }
        ++which;
    }
    // Raised even when the filter dropped every record, with a passed count of zero. The pointers
    // still belong to the PDU's lists.
    raise(carried, static_cast<uint16_t>(array.size()), counts[0], counts[1], array.data());
}

int32_t CRVNARM::handleConference(GCC_Conference_Pdu& pdu)
{
    GCC_Pdu* body = pdu.pdu;
    if (body == nullptr)
        return RVNARM_BAD_INPUT;
    IRVNARMSink* sink = m_pSink;
    // The choice value decides which type the body is cast to, so each case must name the type
    // that decoding creates for that number.
    switch (pdu.choice) {
    case 6:
        sink->on_conference_lock_changed(static_cast<GCC_Pdu_CLin*>(body)->is_locked);
        break;
    case 13:
        sink->on_conference_host_changed(static_cast<GCC_Pdu_CHAin*>(body)->recipient_node_id);
        break;
    case 16:
        sink->on_conference_presentor_changed(static_cast<GCC_Pdu_CHAin*>(body)->recipient_node_id);
        break;
    case 17: {
        auto* p = static_cast<GCC_Pdu_CRUrq*>(body);
        // Only the low four bits matter: 0 is an added record, 1 a removed one and 2 neither, that
        // is, modified. A flag of 0x12 reads as 2 and sends both counts as 0. Larger values and
        // filtered nodes raise nothing, yet the PDU still counts as handled.
        const int flag = p->flag & 0x0F;
        if (roster_visible(p->node) && flag <= 2) {
            GCC_Node_Record* one = &p->node;
            sink->on_conference_roster_changed(1, 1, flag == 0 ? 1 : 0, flag == 1 ? 1 : 0, &one);
        }
        break;
    }
    case 18: {
        auto* p = static_cast<GCC_Pdu_CRUin*>(body);
        raiseRosterList(p->added_list, p->removed_list, p->modified_list,
                        [sink](uint16_t c, uint16_t n, uint16_t a, uint16_t r, GCC_Node_Record** list) {
                            sink->on_conference_roster_changed(c, n, a, r, list);
                        });
        break;
    }
    case 19: {
        auto* p = static_cast<GCC_Pdu_CMin*>(body);
        sink->on_conference_message_indication(p->from_node_id, p->to_node_id, p->message, p->message_length);
        break;
    }
    case 22:
        handleSessionCreated(*static_cast<GCC_Pdu_SCRin*>(body));
        break;
    case 25:
        handleSessionClosed(*static_cast<GCC_Pdu_SCLin*>(body));
        break;
    case 26: {
        auto* p = static_cast<GCC_Pdu_ARUrq*>(body);
        const int flag = p->flag & 0x0F;
        if (roster_visible(p->ape_rec) && flag <= 2) {
            GCC_APE_Record* one = &p->ape_rec;
            sink->on_session_roster_changed(&p->session_key, 1, 1, flag == 0 ? 1 : 0, flag == 1 ? 1 : 0, &one);
        }
        break;
    }
    case 27: {
        auto* p = static_cast<GCC_Pdu_ARUin*>(body);
        GCC_Session_Key* key = &p->session_key;
        raiseRosterList(p->added_list, p->removed_list, p->modified_list,
                        [sink, key](uint16_t c, uint16_t n, uint16_t a, uint16_t r, GCC_APE_Record** list) {
                            sink->on_session_roster_changed(key, c, n, a, r, list);
                        });
        break;
    }
    case 29:
    case 30: {
        auto* p = static_cast<GCC_Pdu_RRSrq*>(body);
        const auto count = static_cast<uint16_t>(p->srur_list.size());
        GCC_Resource_Update_Record** list = p->srur_list.empty() ? nullptr : p->srur_list.data();
        // An all-zero session key marks parameters of the conference itself, not of one session.
        if (p->session_key.application_protocol_type == 0 && p->session_key.session_id == 0)
            sink->on_conference_parameter_changed(count, list);
        else
            sink->on_session_parameter_changed(&p->session_key, count, list);
        break;
    }
    case 33:
        handleContentKey(*static_cast<GCC_Pdu_CKey*>(body));
        break;
    case 48:
        handleConferenceCreated(*static_cast<GCC_Pdu_Conf_Create_Req*>(body));
        break;
    case 49:
        handleSessionAction(*static_cast<GCC_Pdu_SessionActionNotify*>(body));
        break;
    default:
        return RVNARM_BAD_INPUT;
    }
    return RVNARM_OK;
}

// Telephony sessions are not announced here. They and their resources are held until
// handleSessionAction supplies the time stamps; any other session goes straight to the sink.
void CRVNARM::handleSessionCreated(GCC_Pdu_SCRin& pdu)
{
    if (pdu.session_key.application_protocol_type != kTelephonySession) {
        m_pSink->on_session_created(&pdu.session_key, pdu.num_of_resource, pdu.resource_list,
                                    pdu.initiator_node_id);
        return;
    }
    // A repeated creation leaves the existing entry alone, while its resources are appended to
    // those already held.
    m_tel_sess_created.emplace(pdu.session_key, 1);
    for (uint16_t i = 0; pdu.resource_list != nullptr && i < pdu.num_of_resource; ++i) {
        const GCC_Resource* src = pdu.resource_list[i];
        if (src == nullptr)
            continue;
        // The PDU does not outlive this record but the held resource must, so the flat copy is
        // followed by a copy of the parameter bytes.
        GCC_Resource copy = *src;
        if (is_parameter(copy)) {
            const uint32_t n = src->u.parameter.length;
            // Cleared first so the copy never keeps the PDU's pointer, even when there are no
            // bytes to duplicate.
            copy.u.parameter.data = nullptr;
            copy.u.parameter.length = 0;
            if (src->u.parameter.data != nullptr && n > 0) {
                copy.u.parameter.data = new uint8_t[n];
                std::memcpy(copy.u.parameter.data, src->u.parameter.data, n);
                copy.u.parameter.length = n;
            }
        }
        // If the vector cannot grow, nothing owns the duplicated bytes yet, so they are freed
        // before the exception travels on to HandlConfeData.
        try {
            m_tel_sess_res.push_back(Held_Resource{pdu.session_key, copy});
        } catch (...) {
            free_parameter(copy);
            throw;
        }
    }
}

void CRVNARM::handleSessionClosed(GCC_Pdu_SCLin& pdu)
{
    if (pdu.session_key.application_protocol_type == kTelephonySession) {
        auto it = m_tel_sess_created.find(pdu.session_key);
        // Still waiting means the sink never heard of this session, so its close is swallowed
        // along with its held resources. A telephony session already announced is no longer in the
        // map, and its close is passed on.
        if (it != m_tel_sess_created.end()) {
            m_tel_sess_created.erase(it);
            dropHeldResources(pdu.session_key);
            return;
        }
    }
    m_pSink->on_session_closed(&pdu.session_key, pdu.reason);
}

void CRVNARM::handleSessionAction(GCC_Pdu_SessionActionNotify& pdu)
{
    if (pdu.session_key.application_protocol_type != kTelephonySession)
        return;
    // Once erased, the session counts as announced, so a later close reaches the sink. A session
    // that was never in the map is still announced below, with whatever is held for it.
    m_tel_sess_created.erase(pdu.session_key);
    GCC_Resource stamps[2];
    std::strcpy(stamps[0].rsc_key.rsc_id, "timestamp_low");
    stamps[0].rsc_key.rsc_type = 6;
    stamps[0].u.timestamp = pdu.timestamp_low;
    std::strcpy(stamps[1].rsc_key.rsc_id, "timestamp_hight");
    stamps[1].rsc_key.rsc_type = 6;
    stamps[1].u.timestamp = pdu.timestamp_hight;
    // The two stamps take the first two places, followed by the session's held resources in
    // arrival order.
    std::vector<GCC_Resource*> array{&stamps[0], &stamps[1]};
    // Points into m_tel_sess_res, so that vector must not change until the sink call has returned.
    for (Held_Resource& h : m_tel_sess_res) {
        if (h.key.application_protocol_type == pdu.session_key.application_protocol_type &&
            h.key.session_id == pdu.session_key.session_id)
            array.push_back(&h.rsc);
    }
    // The initiator is passed as 0, since the creating PDU's value was not kept. The stamps are
    // locals and the held resources are dropped right after, so the array is good only during the
    // call.
    m_pSink->on_session_created(&pdu.session_key, static_cast<uint16_t>(array.size()), array.data(), 0);
    // Each telephony session is announced with its own resources only.
    dropHeldResources(pdu.session_key);
}

void CRVNARM::handleContentKey(const GCC_Pdu_CKey& pdu)
{
    // The old key goes even if the new message turns out to be unusable; cache blocks then fail to
    // decrypt until a usable key arrives.
    if (m_aes_key != nullptr) {
        OPENSSL_cleanse(m_aes_key, static_cast<size_t>(m_key_length));
        delete[] m_aes_key;
        m_aes_key = nullptr;
    }
    if (pdu.message == nullptr || pdu.message_length == 0 || pdu.message_length > kMaxKeyLength)
        return;
    m_aes_key = new uint8_t[pdu.message_length];
    std::memcpy(m_aes_key, pdu.message, pdu.message_length);
    m_key_length = static_cast<int32_t>(pdu.message_length);
}

// Builds the cache IV from the conference's random string by three chained HMAC rounds, each
// marked with its own label. Any early return or failed round leaves an IV from an earlier call in
// force.
void CRVNARM::deriveIV(const GCC_Resource& rsc)
{
    char labels[3];
    const LabelSetting setting = iv_labels(labels);
    if (setting != LabelSetting::kFound)
        return;
    const uint32_t n = rsc.u.parameter.length;
    // Parameter bytes carry a length and no terminator, so one more byte is allocated to make them
    // a C string for the lookup.
    std::unique_ptr<char[]> text(new char[n + 1]);
    if (n > 0 && rsc.u.parameter.data != nullptr)
        std::memcpy(text.get(), rsc.u.parameter.data, n);
    text[n] = '\0';
    char first[64] = {0};
    char second[64] = {0};
    // The limit of 63 leaves room for the terminator in the 64-byte buffer. The string found
    // serves as the HMAC key in every round.
    const char* value = xml_get_string(text.get(), "random_string1", 63, first, "");
    xml_get_string(text.get(), "random_string2", 63, second, "");
    const auto* key = reinterpret_cast<const unsigned char*>(value);
    const auto key_len = static_cast<int32_t>(std::strlen(value));
    unsigned char msg[kDigestLength + 1];
    unsigned char digest[kDigestLength];
    uint32_t digest_len = 0;
    bool ok = true;
    int32_t msg_len = 1;
    // Round one hashes the first label alone, 1 byte. Round two hashes the 32-byte digest followed
    // by the second label, 33 bytes, and round three does the same with the new digest and the
    // third label.
    msg[0] = static_cast<unsigned char>(labels[0]);
    for (int round = 0; round < 3 && ok; ++round) {
        ok = trv_HMAC(key, key_len, msg, msg_len, digest, &digest_len) == TRVCRYPTO_ERROR_SUCCESSFUL &&
             digest_len == kDigestLength;
        // The last round prepares no further message, which also keeps labels[round + 1] inside
        // its three entries.
        if (ok && round < 2) {
            std::memcpy(msg, digest, kDigestLength);
            msg[kDigestLength] = static_cast<unsigned char>(labels[round + 1]);
            msg_len = kDigestLength + 1;
        }
    }
    if (ok) {
        // Keeps the first 16 of the last digest's 32 bytes, one AES block.
        std::memcpy(m_aes_ivec, digest, kIvLength);
        m_got_aes_ivec = true;
    }
    OPENSSL_cleanse(first, sizeof first);
    OPENSSL_cleanse(msg, sizeof msg);
    OPENSSL_cleanse(digest, sizeof digest);
}

void CRVNARM::handleConferenceCreated(GCC_Pdu_Conf_Create_Req& pdu)
{
    // The IV is set before the sink hears of the conference. If several resources match, the last
    // successful derivation wins.
    for (uint16_t i = 0; pdu.resource_list != nullptr && i < pdu.num_of_resource; ++i) {
        const GCC_Resource* r = pdu.resource_list[i];
        if (r != nullptr && r->rsc_key.rsc_type == kParameterResource &&
            std::strcmp(r->rsc_key.rsc_id, "randomstrings") == 0)
            deriveIV(*r);
    }
    m_pSink->on_conference_created(pdu.conference_id, pdu.conference_name, pdu.conference_key,
                                   pdu.conference_password, pdu.conference_is_locked, pdu.site_id, pdu.user_id,
                                   pdu.user_name);
}

// Session data ----------------------------------------------------------

int32_t CRVNARM::HandleSessionData(GCC_Session_Key& key, uint8_t* data, uint32_t length)
{
    if (data == nullptr || length == 0)
        return RVNARM_BAD_INPUT;
    if (m_pSink == nullptr)
        return RVNARM_NO_SINK;
    try {
        T120_Byte_Stream s(data, 0, length);
        uint16_t type = 0;
        s >> type;
        // The type read from the front picks the decoder, which goes on from the stream's current
        // position.
        switch (type) {
        case 62:
        case 63:
            return handleSendDataEx(key, s);
        case 100:
            return handleSendData(key, s);
        case 71:
        case 74:
            return handleCacheDataEx(key, s);
        default:
            return RVNARM_BAD_INPUT;
        }
    } catch (...) {
        return RVNARM_DECODE_ERROR;
    }
}

int32_t CRVNARM::handleSendDataEx(GCC_Session_Key& key, T120_Byte_Stream& s)
{
    T120_Ref<MCS_Pdu_SDrq_Ex> pdu(new MCS_Pdu_SDrq_Ex);
    pdu->decode(s);
    if (pdu->session_type != key.application_protocol_type)
        return RVNARM_BAD_INPUT;
    // Done before the callbacks below are built; they hold the key by reference and so report the
    // PDU's session id.
    key.session_id = pdu->session_id;
    const uint8_t seg = pdu->segmentation;
    if ((seg & kSegBegin) && pdu->whole_data_length + pdu->whole_opt_data_length == 0)
        return RVNARM_BAD_INPUT;
    IRVNARMSink* sink = m_pSink;
    auto raise = [sink, &key](const MCS_Pdu_SDrq_Ex& p) {
        sink->on_session_data_ex_indication(&key, p.initiator, p.channel_id, static_cast<uint8_t>(p.priority),
                                            p.uniform, p.user_data.data, p.user_data.length, p.opt_data.data,
                                            p.opt_data.length);
    };
    if ((seg & kSegBegin) && (seg & kSegEnd)) {
        // A complete package without user data is accepted but raises no event.
        if (pdu->user_data.data == nullptr || pdu->user_data.length == 0)
            return RVNARM_OK;
        if (!pdu->is_multi_pdu()) {
            raise(*pdu.get());
            return RVNARM_OK;
        }
        // One PDU may bundle several packages. Each unpacked part comes with a reference that has
        // to be released here, and each raises its own event.
        std::vector<MCS_Pdu_SDrq_Ex*> parts;
        pdu->decode_multi_cs(parts);
        size_t i = 0;
        try {
            for (; i < parts.size(); ++i) {
                raise(*parts[i]);
                parts[i]->release_reference();
            }
        } catch (...) {
            // Starts at the part whose callback threw: it was not released yet, while all those
            // before it were.
            for (; i < parts.size(); ++i)
                parts[i]->release_reference();
            throw;
        }
        return RVNARM_OK;
    }
    return reassembleSendData(*pdu.get(), [sink, &key](MCS_User_Data_Packet& pkt) {
        sink->on_session_data_ex_indication(&key, pkt.initiator, pkt.dest_channel_id,
                                            static_cast<uint8_t>(pkt.priority), pkt.uniform, pkt.data,
                                            pkt.data_length, pkt.opt_data, pkt.opt_length);
    });
}

int32_t CRVNARM::handleSendData(GCC_Session_Key& key, T120_Byte_Stream& s)
{
    T120_Ref<MCS_Pdu_SDrq2> pdu(new MCS_Pdu_SDrq2);
    pdu->decode(s);
    if (pdu->session_type != key.application_protocol_type)
        return RVNARM_BAD_INPUT;
    key.session_id = pdu->session_id;
    // The wrapper adds the session type and id; segmentation and payload are in the inner PDU, the
    // type the reassembly works on.
    const MCS_Pdu_SDrq& inner = *pdu->to_sdrq();
    const uint8_t seg = inner.segmentation;
    if ((seg & kSegBegin) && inner.whole_data_length == 0)
        return RVNARM_BAD_INPUT;
    IRVNARMSink* sink = m_pSink;
    if ((seg & kSegBegin) && (seg & kSegEnd)) {
        if (inner.user_data.data != nullptr && inner.user_data.length != 0)
            sink->on_session_data_indication(&key, inner.initiator, inner.channel_id,
                                             static_cast<uint8_t>(inner.priority), inner.uniform,
                                             inner.user_data.data, inner.user_data.length);
        return RVNARM_OK;
    }
    return reassembleSendData(inner, [sink, &key](MCS_User_Data_Packet& pkt) {
        sink->on_session_data_indication(&key, pkt.initiator, pkt.dest_channel_id,
                                         static_cast<uint8_t>(pkt.priority), pkt.uniform, pkt.data,
                                         pkt.data_length);
    });
}

template <class Pdu, class Raise> int32_t CRVNARM::reassembleSendData(const Pdu& pdu, Raise raise)
{
    const uint8_t seg = pdu.segmentation;
    if (seg & kSegBegin) {
        // A new first segment for a package already pending restarts it, and the half-built one is
        // discarded.
        if (MCS_User_Data_Packet* old = findUsrPkt(pdu))
            removeUsrPkt(old);
        T120_Ref<MCS_User_Data_Packet> pkt(new MCS_User_Data_Packet);
        // A first segment whose whole length cannot be held starts nothing.
        if (!append(pkt.get(), pdu))
            return RVNARM_BAD_INPUT;
        // Room is made after the append, when the package's size is known, and before it is
        // listed, so it cannot be chosen as its own victim.
        makeRoom<MCS_User_Data_Packet>(m_usrPktList, pending_size(*pkt.get()), pending_size<MCS_User_Data_Packet>,
                                       [](MCS_User_Data_Packet* p) { p->release_reference(); });
        addUsrPkt(pkt.get());
        return RVNARM_SEGMENT_KEPT;
    }
    MCS_User_Data_Packet* found = findUsrPkt(pdu);
    if (found == nullptr)
        return RVNARM_BAD_INPUT;
    // This second reference keeps the package alive after removeUsrPkt gives up the list's, right
    // through the callback.
    T120_Ref<MCS_User_Data_Packet> pkt(found);
    // Segments that do not add up to their whole length are a damaged
    // package: it is dropped, and said so.
    if (!append(found, pdu)) {
        removeUsrPkt(found);
        return RVNARM_BAD_INPUT;
    }
    if (!(seg & kSegEnd))
        return RVNARM_SEGMENT_KEPT;
    // Unlisted before the completeness check and the event, so neither a short package nor a
    // throwing sink leaves it pending.
    removeUsrPkt(found);
    if (found->offset != found->data_length)
        return RVNARM_BAD_INPUT;
    raise(*found);
    return RVNARM_OK;
}

// Cache data ------------------------------------------------------------

template <class Pdu, class Finish>
int32_t CRVNARM::reassembleCache(const Pdu& pdu, CACHE_DATA* (*first)(const Pdu&), Finish finish)
{
    // A segment without a data pointer counts as empty, whatever length it states.
    const uint32_t seg_len = pdu.data != nullptr ? pdu.data_length : 0;
    if (pdu.segmentation & kSegBegin) {
        if (pdu.whole_data_length == 0 || seg_len > pdu.whole_data_length ||
            pdu.whole_data_length > MCS_MAX_REASSEMBLY_LENGTH)
            return RVNARM_BAD_INPUT;
        if (CACHE_DATA* old = findCache(pdu.cache_handle, pdu.group_id)) {
            removeCache(old);
            freeCache(old);
        }
        // Reserves for the whole length and not this segment's, because the full buffer is
        // allocated now.
        makeRoom<CACHE_DATA>(m_cacheList, pdu.whole_data_length, pending_size<CACHE_DATA>, freeCache);
        // This owner would delete only the struct. That is enough if the buffer allocation throws,
        // since data is still null; once the buffer exists, the failure path below must delete it
        // separately.
        std::unique_ptr<CACHE_DATA> owner(first(pdu));
        CACHE_DATA* rec = owner.get();
        rec->cache_handle = pdu.cache_handle;
        rec->group_id = pdu.group_id;
        rec->checksum = pdu.check_sum;
        rec->data = new uint8_t[pdu.whole_data_length];
        rec->data_length = pdu.whole_data_length;
        if (seg_len > 0)
            std::memcpy(rec->data, pdu.data, seg_len);
        rec->data_offset = seg_len;
        if (!addCache(rec)) {
            delete[] rec->data;
            return RVNARM_DECODE_ERROR;
        }
        static_cast<void>(owner.release());
    } else {
        CACHE_DATA* rec = findCache(pdu.cache_handle, pdu.group_id);
        if (rec == nullptr)
            return RVNARM_BAD_INPUT;
        // A segment too long for the space left is not copied. For a whole of 100 with 60 filled,
        // a segment of 40 completes it, while one of 50 is passed over and leaves the offset at
        // 60.
        if (seg_len > 0 && seg_len <= rec->data_length - rec->data_offset) {
            std::memcpy(rec->data + rec->data_offset, pdu.data, seg_len);
            rec->data_offset += seg_len;
        }
    }
    if (!(pdu.segmentation & kSegEnd))
        return RVNARM_SEGMENT_KEPT;
    // Looked up again so that a single-segment block, listed just above, and the last of several
    // segments finish the same way.
    CACHE_DATA* rec = findCache(pdu.cache_handle, pdu.group_id);
    if (rec == nullptr)
        return RVNARM_BAD_INPUT;
    removeCache(rec);
    // The block is now out of the list and owned here, so its buffer is freed on every way out.
    // The finish callback may only borrow it.
    std::unique_ptr<CACHE_DATA, void (*)(CACHE_DATA*)> owner(rec, freeCache);
    if (rec->data_offset != rec->data_length || !checkSum(rec->data, rec->data_length, rec->checksum))
        return RVNARM_BAD_INPUT;
    return finish(*rec);
}

int32_t CRVNARM::handleCacheDataEx(GCC_Session_Key& key, T120_Byte_Stream& s)
{
    T120_Ref<MCS_Pdu_KSrqEx> pdu(new MCS_Pdu_KSrqEx);
    pdu->decode(s);
    if (pdu->session_key.application_protocol_type != key.application_protocol_type)
        return RVNARM_BAD_INPUT;
    key.session_id = pdu->session_key.session_id;
    // The sink's action type holds only the actions there are.
    if ((pdu->segmentation & kSegBegin) && pdu->cache_action > CACHE_UNSUBSCRIBE)
        return RVNARM_BAD_INPUT;
    IRVNARMSink* sink = m_pSink;
    auto first = [](const MCS_Pdu_KSrqEx& p) {
        auto* rec = new CACHE_DATA;
        rec->session_key = p.session_key;
        rec->cache_id = p.cache_id;
        rec->cache_action = static_cast<CacheAction>(p.cache_action);
        return rec;
    };
    return reassembleCache<MCS_Pdu_KSrqEx>(*pdu.get(), first, [sink](CACHE_DATA& rec) {
        // Reports the session key saved from the first segment, not the one the caller passed in.
        sink->on_cc_cache_indication(&rec.session_key, rec.cache_handle, rec.group_id, rec.cache_id,
                                     rec.cache_action, rec.data, rec.data_length);
        return RVNARM_OK;
    });
}

int32_t CRVNARM::HandleCacheData(uint8_t* data, uint32_t length)
{
    uint32_t offset = 0;
    int32_t result = RVNARM_OK;
    // The buffer may hold several PDUs back to back, and the called method moves offset past each
    // one it decodes. A kept segment does not stop the loop but any error does. The result is that
    // of the last PDU read, so a buffer ending mid-block returns RVNARM_SEGMENT_KEPT, and an empty
    // one RVNARM_OK.
    while (offset < length && (result == RVNARM_OK || result == RVNARM_SEGMENT_KEPT))
        result = handleOneCacheData(data + offset, length - offset, offset);
    return result;
}

int32_t CRVNARM::handleOneCacheData(uint8_t* data, uint32_t length, uint32_t& offset)
{
    if (data == nullptr || length == 0)
        return RVNARM_BAD_INPUT;
    if (m_pSink == nullptr)
        return RVNARM_NO_SINK;
    try {
        T120_Ref<MCS_Pdu_KSrq> pdu(new MCS_Pdu_KSrq);
        T120_Byte_Stream s(data, 0, length);
        pdu->decode(s);
        // The stream starts at this PDU, so tell gives the bytes it used, which are added to the
        // running offset.
        offset += s.tell();
        IRVNARMSink* sink = m_pSink;
        auto first = [](const MCS_Pdu_KSrq&) { return new CACHE_DATA; };
        return reassembleCache<MCS_Pdu_KSrq>(*pdu.get(), first, [this, sink](CACHE_DATA& rec) {
            int32_t plain_len = 0;
            // Decryption happens when the last segment arrives, so the key and IV held at that
            // moment are the ones used.
            std::unique_ptr<uint8_t[]> plain(decrypt_cache_data(rec.data, rec.data_length, plain_len));
            if (!plain || plain_len <= 0)
                return RVNARM_DECRYPT_FAILED;
            sink->on_cache_upload(rec.cache_handle, rec.group_id, plain.get(), static_cast<uint32_t>(plain_len));
            return RVNARM_OK;
        });
    } catch (...) {
        return RVNARM_DECODE_ERROR;
    }
}

uint8_t* CRVNARM::decrypt_cache_data(const uint8_t* cipher, uint32_t cipher_length, int32_t& out_length)
{
    out_length = 0;
    if (m_aes_key == nullptr || cipher_length > static_cast<uint32_t>(INT32_MAX))
        return nullptr;
    if (m_got_aes_ivec) {
        // Allows one extra AES block beyond the cipher text; n passes in that capacity and comes
        // back as the plain length.
        std::unique_ptr<uint8_t[]> plain(new uint8_t[cipher_length + 16]);
        // At most 32 bytes of the key are used: a 40-byte key is cut to 32, a 16-byte key is used
        // as it is.
        const int32_t key_len = m_key_length < 32 ? m_key_length : 32;
        auto n = static_cast<int32_t>(cipher_length + 16);
        if (trv_AES_decrypt_xx(cipher, static_cast<int32_t>(cipher_length), plain.get(), &n, m_aes_key, key_len,
                               m_aes_ivec, kIvLength) != TRVCRYPTO_ERROR_SUCCESSFUL)
            return nullptr;
        out_length = n;
        return plain.release();
    }
    // Without an IV the cipher text follows its plain length; it must be
    // there whole, and the key must hold the 32 bytes AES-256 takes.
    if (cipher_length < 4 || m_key_length < 32)
        return nullptr;
    const uint32_t plain_len = BeRead32(cipher);
    // Rounds up to whole AES blocks: a plain length of 20 gives 32, so the block must hold at
    // least 36 bytes with its 4-byte length. The 64-bit sum keeps lengths near the 32-bit limit
    // from wrapping to a small number.
    const uint64_t padded = (uint64_t{plain_len} + 15) / 16 * 16;
    if (plain_len == 0 || padded > cipher_length - 4)
        return nullptr;
    std::unique_ptr<uint8_t[]> plain(new uint8_t[padded]);
    if (trv_AES_decrypt(cipher + 4, plain.get(), static_cast<int32_t>(padded), m_aes_key) !=
        TRVCRYPTO_ERROR_SUCCESSFUL)
        return nullptr;
    // Reports the stated length, leaving out the padding: 20 in the example, though 32 bytes were
    // decrypted. The caller owns the returned array.
    out_length = static_cast<int32_t>(plain_len);
    return plain.release();
}

// Module entry points ---------------------------------------------------

int32_t CreateRVNARMInst(IRVNARM** ppAPI)
{
    // On failure the caller's pointer is left as it was. On success the caller owns the reader,
    // must call Init before feeding it records, and gives it back through DeleteRVNARMInst.
    if (ppAPI == nullptr)
        return RVNARM_BAD_INPUT;
    auto* reader = new (std::nothrow) CRVNARM;
    if (reader == nullptr)
        return kNoMemory;
    *ppAPI = reader;
    return RVNARM_OK;
}

void DeleteRVNARMInst(IRVNARM* pAPI)
{
    // Deletes through the interface's virtual destructor, which wipes the key and drops whatever
    // is still pending without raising events. Null is accepted and does nothing.
    delete pAPI;
}
