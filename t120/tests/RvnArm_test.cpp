// Loads librvnarm with dlopen, as the playback engine does, and replays
// recorded conference, session and cache PDUs into a recording sink.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/OXTestSupport.h"
#include "t120/GccPdu.h"
#include "t120/McsDataPacket.h"
#include "t120/McsDomain.h"
#include "t120/RvnArm.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Remembers every event as a line and the bytes it carried.
class RecordingSink : public IRVNARMSink {
public:
    std::vector<std::string> events;
    std::vector<Bytes> payloads;

    void add(const std::string& line, const uint8_t* data = nullptr, uint32_t length = 0)
    {
        events.push_back(line);
        payloads.emplace_back(data, data + length);
    }
    void on_conference_created(uint32_t id, const char* name, const char*, const char*, uint8_t locked, uint32_t,
                               uint32_t, const char* user) override
    {
        add("created " + std::to_string(id) + " " + name + " " + std::to_string(locked) + " " + user);
    }
    void on_conference_lock_changed(uint8_t locked) override { add("lock " + std::to_string(locked)); }
    void on_conference_parameter_changed(uint16_t n, GCC_Resource_Update_Record**) override
    {
        add("conf_param " + std::to_string(n));
    }
    void on_conference_roster_changed(uint16_t c, uint16_t n, uint16_t a, uint16_t r,
                                      GCC_Node_Record** list) override
    {
        std::string line = "roster " + std::to_string(c) + " " + std::to_string(n) + " " + std::to_string(a) + " " +
                           std::to_string(r);
        for (uint16_t i = 0; i < n; ++i)
            line += " " + std::to_string(list[i]->node_id);
        add(line);
    }
    void on_conference_host_changed(uint32_t id) override { add("host " + std::to_string(id)); }
    void on_conference_presentor_changed(uint32_t id) override { add("presenter " + std::to_string(id)); }
    void on_conference_message_indication(uint32_t from, uint32_t to, uint8_t* m, uint32_t n) override
    {
        add("message " + std::to_string(from) + " " + std::to_string(to), m, n);
    }
    void on_session_created(GCC_Session_Key* key, uint16_t n, GCC_Resource** list, uint32_t initiator) override
    {
        std::string line = "session_created " + std::to_string(key->application_protocol_type) + "/" +
                           std::to_string(key->session_id) + " " + std::to_string(initiator);
        for (uint16_t i = 0; i < n; ++i)
            line += std::string(" ") + list[i]->rsc_key.rsc_id;
        add(line);
    }
    void on_session_closed(GCC_Session_Key* key, uint16_t reason) override
    {
        add("session_closed " + std::to_string(key->session_id) + " " + std::to_string(reason));
    }
    void on_session_parameter_changed(GCC_Session_Key* key, uint16_t n, GCC_Resource_Update_Record**) override
    {
        add("session_param " + std::to_string(key->session_id) + " " + std::to_string(n));
    }
    void on_session_data_indication(GCC_Session_Key* key, uint32_t initiator, uint32_t channel, uint8_t priority,
                                    uint16_t, uint8_t* data, uint32_t n) override
    {
        add("data " + std::to_string(key->session_id) + " " + std::to_string(initiator) + " " +
                std::to_string(channel) + " " + std::to_string(priority),
            data, n);
    }
    void on_session_data_ex_indication(GCC_Session_Key* key, uint32_t initiator, uint32_t channel,
                                       uint8_t priority, uint16_t, uint8_t* data, uint32_t n, uint8_t*,
                                       uint32_t opt_n) override
    {
        add("data_ex " + std::to_string(key->session_id) + " " + std::to_string(initiator) + " " +
                std::to_string(channel) + " " + std::to_string(priority) + " opt " + std::to_string(opt_n),
            data, n);
    }
    void on_session_roster_changed(GCC_Session_Key*, uint16_t c, uint16_t n, uint16_t a, uint16_t r,
                                   GCC_APE_Record**) override
    {
        add("ape_roster " + std::to_string(c) + " " + std::to_string(n) + " " + std::to_string(a) + " " +
            std::to_string(r));
    }
    void on_cache_upload(uint32_t handle, uint32_t group, uint8_t* data, uint32_t n) override
    {
        add("cache " + std::to_string(handle) + " " + std::to_string(group), data, n);
    }
    void on_cc_cache_indication(GCC_Session_Key* key, uint32_t handle, uint32_t group, uint32_t cache_id,
                                tagCacheAction action, uint8_t* data, uint32_t n) override
    {
        add("cc_cache " + std::to_string(key->session_id) + " " + std::to_string(handle) + " " +
                std::to_string(group) + " " + std::to_string(cache_id) + " " + std::to_string(action),
            data, n);
    }
};

uint8_t* copy_of(const Bytes& b)
{
    if (b.empty())
        return nullptr;
    auto* p = new uint8_t[b.size()];
    std::memcpy(p, b.data(), b.size());
    return p;
}

// The wire bytes of a conference PDU with this body (which it takes over).
Bytes conference(uint16_t choice, GCC_Pdu* body, uint32_t conference_id = 7)
{
    GCC_Conference_Pdu pdu;
    pdu.conference_id = conference_id;
    pdu.attach_pdu(choice, body);
    Bytes out(pdu.calc_encode_buf_size());
    T120_Byte_Stream s(out.data(), 0, static_cast<uint32_t>(out.size()));
    pdu.encode(s);
    out.resize(s.tell());
    return out;
}

Bytes domain(uint16_t type, MCS_Pdu* body)
{
    MCS_Pdu_Domain pdu;
    pdu.attach_pdu(type, body);
    Bytes out(pdu.calc_encode_buf_size() + 16);
    T120_Byte_Stream s(out.data(), 0, static_cast<uint32_t>(out.size()));
    pdu.encode(s);
    out.resize(s.tell());
    return out;
}

Bytes content_key(const Bytes& key)
{
    auto* p = new GCC_Pdu_CKey;
    p->message_length = static_cast<uint32_t>(key.size());
    p->message = copy_of(key);
    return conference(33, p);
}

Bytes creation(const std::string& random1)
{
    auto* p = new GCC_Pdu_Conf_Create_Req;
    std::strcpy(p->conference_name, "weekly");
    p->conference_id = 4242;
    std::strcpy(p->user_name, "ann");
    p->num_of_resource = 1;
    p->resource_list = new GCC_Resource*[1];
    auto* r = new GCC_Resource;
    std::strcpy(r->rsc_key.rsc_id, "randomstrings");
    r->rsc_key.rsc_type = 3;
    const std::string xml = "<random_string1>" + random1 + "</random_string1><random_string2>x</random_string2>";
    r->u.parameter.length = static_cast<uint32_t>(xml.size());
    r->u.parameter.data = copy_of(Bytes(xml.begin(), xml.end()));
    p->resource_list[0] = r;
    return conference(48, p);
}

// The segment fields of the send-data kinds that carry user data.
template <class Pdu> void fill_segment(Pdu* p, uint8_t seg, const Bytes& data, uint32_t whole)
{
    p->segmentation = seg;
    p->whole_data_length = whole;
    p->user_data.length = static_cast<uint32_t>(data.size());
    p->user_data.data = copy_of(data);
}

Bytes send_data_ex(uint8_t seg, const Bytes& data, uint32_t whole, uint16_t session_type = 9,
                   uint32_t initiator = 5)
{
    auto* p = new MCS_Pdu_SDrq_Ex;
    p->session_type = session_type;
    p->session_id = 77;
    p->initiator = initiator;
    p->channel_id = 1001;
    p->priority = 0x102;
    fill_segment(p, seg, data, whole);
    return domain(62, p);
}

Bytes cache_segment(uint8_t seg, const Bytes& data, uint32_t whole, uint32_t handle = 3)
{
    MCS_Pdu_KSrq p;
    p.cache_handle = handle;
    p.group_id = 9;
    p.segmentation = seg;
    p.whole_data_length = whole;
    p.data_length = static_cast<uint32_t>(data.size());
    p.data = copy_of(data);
    Bytes out(p.calc_encode_buf_size() + 16);
    T120_Byte_Stream s(out.data(), 0, static_cast<uint32_t>(out.size()));
    p.encode(s);
    out.resize(s.tell());
    return out;
}

Bytes send_data2(uint8_t seg, const Bytes& data, uint32_t whole)
{
    auto* p = new MCS_Pdu_SDrq2;
    p->session_type = 9;
    p->session_id = 78;
    MCS_Pdu_SDrq* inner = p->to_sdrq();
    inner->initiator = 6;
    inner->channel_id = 1002;
    inner->priority = 1;
    fill_segment(inner, seg, data, whole);
    return domain(100, p);
}

Bytes cache_ex_segment(uint8_t seg, const Bytes& data, uint32_t whole, uint32_t action = CACHE_MODIFY)
{
    auto* p = new MCS_Pdu_KSrqEx;
    p->session_key.application_protocol_type = 9;
    p->session_key.session_id = 79;
    p->cache_handle = 31;
    p->group_id = 32;
    p->cache_id = 33;
    p->cache_action = action;
    p->segmentation = seg;
    p->whole_data_length = whole;
    p->data_length = static_cast<uint32_t>(data.size());
    p->data = copy_of(data);
    return domain(74, p);
}

// An extended send-data container: option data one byte 0, user data a
// count and the items (data block, option block, check value).
Bytes container(const Bytes& items)
{
    auto* p = new MCS_Pdu_SDrq_Ex;
    p->session_type = 9;
    fill_segment(p, 0xC0, items, static_cast<uint32_t>(items.size()));
    p->whole_opt_data_length = 1;
    p->opt_data.length = 1;
    p->opt_data.data = copy_of({0});
    return domain(62, p);
}

std::string hex(const Bytes& b) { return OXTestHex(b.data(), b.size()); }

// The cache IV as the enciphering party derives it, computed by Python's hmac.
Bytes python_iv(const std::string& random1, const std::string& labels)
{
    std::string out;
    const std::string cmd = "python3 -c \"import hmac,hashlib;k=b'" + random1 + "';d=b'';\n" +
                            "for c in b'" + labels + "':d=hmac.new(k,d+bytes([c]),hashlib.sha256).digest()\n" +
                            "print(d[:16].hex())\"";
    EXPECT_EQ(OXTestRun(cmd, &out), 0);
    return OXTestUnhex(out.substr(0, 32));
}

Bytes openssl_encrypt(const char* cipher, const Bytes& key, const Bytes& iv, const Bytes& plain)
{
    const std::string in = OXTestHome() + "/plain.bin";
    const std::string out = OXTestHome() + "/cipher.bin";
    EXPECT_TRUE(OXTestWriteFile(in, plain.data(), plain.size()));
    std::string ignored;
    EXPECT_EQ(OXTestRun(std::string("openssl enc -") + cipher + " -K " + hex(key) + " -iv " + hex(iv) + " -in " +
                            in + " -out " + out,
                        &ignored),
              0);
    return OXTestReadFile(out);
}

class RvnArmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv(RVNARM_IV_LABELS_ENV, kLabels, 1);
        module = dlopen(RVNARM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        create = reinterpret_cast<decltype(create)>(dlsym(module, "CreateRVNARMInst"));
        destroy = reinterpret_cast<decltype(destroy)>(dlsym(module, "DeleteRVNARMInst"));
        ASSERT_NE(create, nullptr);
        ASSERT_NE(destroy, nullptr);
        ASSERT_EQ(create(&reader), 0);
        ASSERT_EQ(reader->Init(&sink), 0);
    }
    void TearDown() override
    {
        if (destroy != nullptr)
            destroy(reader);
        if (module != nullptr)
            dlclose(module);
    }
    int32_t confe(Bytes b) { return reader->HandlConfeData(b.data(), static_cast<uint32_t>(b.size())); }
    int32_t session(Bytes b, uint16_t type = 9)
    {
        key.application_protocol_type = type;
        return reader->HandleSessionData(key, b.data(), static_cast<uint32_t>(b.size()));
    }
    int32_t cache(Bytes b) { return reader->HandleCacheData(b.data(), static_cast<uint32_t>(b.size())); }

    static constexpr const char* kLabels = "QRS";
    void* module = nullptr;
    int32_t (*create)(IRVNARM**) = nullptr;
    void (*destroy)(IRVNARM*) = nullptr;
    IRVNARM* reader = nullptr;
    RecordingSink sink;
    GCC_Session_Key key;
};

TEST_F(RvnArmTest, CreateWithoutOutPointerAndCallsWithoutSink)
{
    EXPECT_EQ(create(nullptr), 2);
    IRVNARM* fresh = nullptr;
    ASSERT_EQ(create(&fresh), 0);
    uint8_t byte[4] = {0, 0, 0, 62};
    GCC_Session_Key k;
    EXPECT_EQ(fresh->HandlConfeData(byte, 4), 1);
    EXPECT_EQ(fresh->HandleSessionData(k, byte, 4), 1);
    EXPECT_EQ(fresh->HandleCacheData(byte, 4), 1);
    EXPECT_EQ(fresh->HandlConfeData(nullptr, 0), 2);
    destroy(fresh);
    destroy(nullptr);
}

TEST_F(RvnArmTest, ConferenceEventTable)
{
    auto* lock = new GCC_Pdu_CLin;
    lock->is_locked = 1;
    auto* host = new GCC_Pdu_CHAin;
    host->recipient_node_id = 11;
    auto* presenter = new GCC_Pdu_CHAin;
    presenter->recipient_node_id = 12;
    auto* roster = new GCC_Pdu_CRUin;
    roster->added_list.emplace_back(new GCC_Node_Record);
    roster->added_list[0]->node_id = 21;
    roster->added_list[0]->node_type = 0x100;
    roster->removed_list.emplace_back(new GCC_Node_Record);
    roster->removed_list[0]->node_id = 22;
    roster->removed_list[0]->node_type = 0x01;
    auto* single = new GCC_Pdu_CRUrq;
    single->flag = 2;
    single->node.node_id = 23;
    auto* hidden = new GCC_Pdu_CRUrq;
    hidden->flag = 3;
    auto* closed = new GCC_Pdu_SCLin;
    closed->session_key = {4, 8};
    closed->reason = 140;
    auto* other_key = new GCC_Pdu_CKey;
    other_key->message = new uint8_t[1]();  // a message of no bytes: encoders refuse a missing one

    struct Case {
        const char* name;
        Bytes pdu;
        int32_t result;
        const char* event; // null: nothing raised
    } const kCases[] = {
        {"lock", conference(6, lock), 0, "lock 1"},
        {"host", conference(13, host), 0, "host 11"},
        {"presenter", conference(16, presenter), 0, "presenter 12"},
        {"roster filter", conference(18, roster), 0, "roster 2 1 1 0 21"},
        {"empty roster", conference(18, new GCC_Pdu_CRUin), 0, nullptr},
        {"modified record", conference(17, single), 0, "roster 1 1 0 0 23"},
        {"flag 3", conference(17, hidden), 0, nullptr},
        {"session closed", conference(25, closed), 0, "session_closed 8 140"},
        {"content key class 34", conference(34, other_key), 2, nullptr},
        {"creation", creation("r1"), 0, "created 4242 weekly 0 ann"},
        {"truncated", Bytes{0, 0, 0, 7, 0}, 200, nullptr},
        // A record holds one PDU: bytes behind it are damage (zeroed
        // lengths leave them unread); the PDU is taken as it read.
        {"bytes behind the PDU", [] {
             auto* again = new GCC_Pdu_CHAin;
             again->recipient_node_id = 11;
             Bytes b = conference(13, again);
             b.insert(b.end(), 40, 0);
             return b;
         }(), RVNARM_TRAILING_BYTES, "host 11"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        EXPECT_EQ(confe(c.pdu), c.result);
        if (c.event != nullptr)
            EXPECT_EQ(sink.events, std::vector<std::string>{c.event});
        else
            EXPECT_TRUE(sink.events.empty());
    }
}

// Both parameter kinds (3, and the extended 7) are held with their own copy
// of the bytes, announced once and freed.
TEST_F(RvnArmTest, TelephonySessionWaitsForItsNotice)
{
    for (const uint16_t type : {uint16_t{3}, uint16_t{7}}) {
        SCOPED_TRACE(type);
        sink.events.clear();
        const uint32_t base = type * 10u;
        auto make_created = [type](uint32_t id) {
            auto* p = new GCC_Pdu_SCRin;
            p->session_key = {5, id};
            p->initiator_node_id = 3;
            p->num_of_resource = 1;
            p->resource_list = new GCC_Resource*[1];
            p->resource_list[0] = new GCC_Resource;
            std::strcpy(p->resource_list[0]->rsc_key.rsc_id, "voice");
            p->resource_list[0]->rsc_key.rsc_type = type;
            p->resource_list[0]->u.parameter.length = 2;
            p->resource_list[0]->u.parameter.data = copy_of({1, 2});
            return conference(22, p);
        };
        const std::string created = "session_created 5/" + std::to_string(base + 2) +
                                    " 0 timestamp_low timestamp_hight";
        auto* closed = new GCC_Pdu_SCLin;
        closed->session_key = {5, base + 1};
        EXPECT_EQ(confe(make_created(base + 1)), 0);
        EXPECT_EQ(confe(conference(25, closed)), 0);
        EXPECT_TRUE(sink.events.empty());

        auto* notice = new GCC_Pdu_SessionActionNotify;
        notice->session_key = {5, base + 2};
        EXPECT_EQ(confe(make_created(base + 2)), 0);
        EXPECT_EQ(confe(conference(49, notice)), 0);
        // The closed session's resource is not announced with the second one.
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0], created + " voice");
        // A second notice finds nothing held any more.
        auto* again = new GCC_Pdu_SessionActionNotify;
        again->session_key = {5, base + 2};
        EXPECT_EQ(confe(conference(49, again)), 0);
        EXPECT_EQ(sink.events.back(), created);
    }
}

TEST_F(RvnArmTest, ExtendedSendDataReassembly)
{
    EXPECT_EQ(session(send_data_ex(0x80, {1, 2}, 6)), 3);
    EXPECT_EQ(session(send_data_ex(0x00, {3, 4}, 0)), 3);
    EXPECT_EQ(session(send_data_ex(0x40, {5, 6}, 0)), 0);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0], "data_ex 77 5 1001 2 opt 0");
    EXPECT_EQ(sink.payloads[0], (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(key.session_id, 77u);

    struct Case {
        const char* name;
        Bytes pdu;
        uint16_t type;
        int32_t result;
    } const kCases[] = {
        {"middle without first", send_data_ex(0x00, {3}, 0), 9, 2},
        {"session type mismatch", send_data_ex(0xC0, {3}, 1), 8, 2},
        {"whole, empty", send_data_ex(0xC0, {}, 1), 9, 0},
        {"first of length 0", send_data_ex(0x80, {}, 0), 9, 2},
        {"type 101", Bytes{0, 101, 0, 0}, 9, 2},
        {"one byte", Bytes{0}, 9, 200},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        EXPECT_EQ(session(c.pdu, c.type), c.result);
        EXPECT_TRUE(sink.events.empty());
    }
}

TEST_F(RvnArmTest, PendingReassembliesAreBounded)
{
    // Every first segment of another sender starts a reassembly of its own:
    // past the limit the oldest gives way, without a line in the trace.
    const std::string log = OXTestHome() + "/logs/oxclient.log";
    const size_t logBefore = OXTestReadFile(log).size();
    for (uint32_t sender = 100; sender < 100 + RVNARM_MAX_PENDING_SEGMENTED + 1; ++sender)
        ASSERT_EQ(session(send_data_ex(0x80, {1}, 2, 9, sender)), 3);
    EXPECT_EQ(session(send_data_ex(0x40, {2}, 0, 9, 100)), 2);  // the oldest is gone
    EXPECT_EQ(session(send_data_ex(0x40, {2}, 0, 9, 101)), 0);
    EXPECT_EQ(session(send_data_ex(0x40, {2}, 0, 9, 100 + RVNARM_MAX_PENDING_SEGMENTED)), 0);
    EXPECT_EQ(sink.events.size(), 2u);

    // Bytes count too: three announced payloads of 48 MiB do not fit.
    constexpr uint32_t kLarge = 48u * 1024u * 1024u;
    sink.events.clear();
    for (uint32_t sender = 1000; sender < 1003; ++sender)
        ASSERT_EQ(session(send_data_ex(0x80, {1}, kLarge, 9, sender)), 3);
    EXPECT_EQ(session(send_data_ex(0x40, {2}, 0, 9, 1000)), 2);
    // Still pending, but its segments fall short of the whole: a damaged
    // package, not raised and said so.
    EXPECT_EQ(session(send_data_ex(0x40, {2}, 0, 9, 1001)), 2);
    EXPECT_TRUE(sink.events.empty());

    // A first segment announcing more than a reassembly may hold starts none.
    constexpr uint32_t kPastLimit = MCS_MAX_REASSEMBLY_LENGTH + 1;
    EXPECT_EQ(session(send_data_ex(0x80, {1}, kPastLimit, 9, 2000)), 2);
    EXPECT_EQ(session(send_data_ex(0x40, {2}, 0, 9, 2000)), 2) << "nothing is pending";
    EXPECT_EQ(cache(cache_segment(0x80, {1}, kPastLimit, 300)), 2);
    EXPECT_EQ(cache(cache_segment(0x40, {2}, 0, 300)), 2);
    EXPECT_TRUE(sink.events.empty());

    // Caches are held the same way.
    for (uint32_t handle = 200; handle < 200 + RVNARM_MAX_PENDING_SEGMENTED + 1; ++handle)
        ASSERT_EQ(cache(cache_segment(0x80, {1}, 2, handle)), 3);
    EXPECT_EQ(cache(cache_segment(0x40, {2}, 0, 200)), 2);

    const std::vector<uint8_t> bytes = OXTestReadFile(log);
    const std::string text(bytes.begin() + static_cast<long>(std::min(logBefore, bytes.size())), bytes.end());
    EXPECT_TRUE(text.empty()) << text;
}

TEST_F(RvnArmTest, CacheDecipheredWithDerivedIV)
{
    const Bytes aes_key = OXTestUnhex("000102030405060708090a0b0c0d0e0f");
    const Bytes iv = python_iv("seed-1", kLabels);
    ASSERT_EQ(iv.size(), 16u);
    Bytes plain(40);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>('a' + i % 26);
    const Bytes cipher = openssl_encrypt("aes-128-cbc", aes_key, iv, plain);
    ASSERT_EQ(cipher.size(), 48u);

    ASSERT_EQ(confe(creation("seed-1")), 0);
    ASSERT_EQ(confe(content_key(aes_key)), 0);
    const auto whole = static_cast<uint32_t>(cipher.size());
    EXPECT_EQ(cache(cache_segment(0x80, Bytes(cipher.begin(), cipher.begin() + 16), whole)), 3);
    EXPECT_EQ(cache(cache_segment(0x00, Bytes(cipher.begin() + 16, cipher.begin() + 32), 0)), 3);
    EXPECT_EQ(cache(cache_segment(0x40, Bytes(cipher.begin() + 32, cipher.end()), 0)), 0);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[1], "cache 3 9");
    EXPECT_EQ(sink.payloads[1], plain);

    // Two whole caches in one buffer, then one with its middle lost, which
    // is not raised and is said to be damaged.
    sink.events.clear();
    Bytes two = cache_segment(0xC0, cipher, whole, 4);
    const Bytes second = cache_segment(0xC0, cipher, whole, 5);
    two.insert(two.end(), second.begin(), second.end());
    EXPECT_EQ(cache(two), 0);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"cache 4 9", "cache 5 9"}));
    sink.events.clear();
    EXPECT_EQ(cache(cache_segment(0x80, Bytes(cipher.begin(), cipher.begin() + 16), whole)), 3);
    EXPECT_EQ(cache(cache_segment(0x40, Bytes(cipher.begin() + 32, cipher.end()), 0)), 2);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(RvnArmTest, WrongKeyLengthFailsDecryption)
{
    ASSERT_EQ(confe(creation("seed-1")), 0);
    ASSERT_EQ(confe(content_key(Bytes(20, 7))), 0);
    EXPECT_EQ(cache(cache_segment(0xC0, Bytes(32, 1), 32)), 4);
    // The cache is raised neither with nor without data: its result tells.
    EXPECT_EQ(sink.events, (std::vector<std::string>{"created 4242 weekly 0 ann"}));
}

TEST_F(RvnArmTest, OversizedMessageClearsKey)
{
    ASSERT_EQ(confe(creation("seed-1")), 0);
    ASSERT_EQ(confe(content_key(Bytes(16, 7))), 0);
    ASSERT_EQ(confe(content_key(Bytes(300, 7))), 0);
    EXPECT_EQ(cache(cache_segment(0xC0, Bytes(32, 1), 32)), 4);
}

TEST_F(RvnArmTest, SendDataCacheExAndContainers)
{
    EXPECT_EQ(session(send_data2(0xC0, {1, 2, 3}, 3)), 0);
    EXPECT_EQ(session(send_data2(0x80, {4}, 2)), 3);
    EXPECT_EQ(session(send_data2(0x40, {5}, 0)), 0);
    EXPECT_EQ(session(send_data2(0x80, {}, 0)), 2);
    EXPECT_EQ(session(cache_ex_segment(0x80, {7, 8}, 3)), 3);
    EXPECT_EQ(session(cache_ex_segment(0x40, {9}, 0)), 0);
    EXPECT_EQ(session(cache_ex_segment(0xC0, {9}, 1, CACHE_UNSUBSCRIBE + 1)), 2);
    // Two items: {a, b} without option data, {c} with option {d}.
    const Bytes items = {0, 0, 0, 2, 0, 0, 0, 2, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 1, 'c', 0, 0, 0, 1, 'd', 0, 0, 0, 0};
    EXPECT_EQ(session(container(items)), 0);
    Bytes ragged = items;
    ragged.push_back(0); // the items stop short of the container's end
    EXPECT_EQ(session(container(ragged)), 0);
    Bytes overrun = items;
    overrun[21] = 50; // the second item's data runs past the container
    EXPECT_EQ(session(container(overrun)), 200);
    const std::vector<std::string> expected = {
        "data 78 6 1002 1", "data 78 6 1002 1", "cc_cache 79 31 32 33 2", "data_ex 0 0 0 0 opt 0",
        "data_ex 0 0 0 0 opt 1",
    };
    EXPECT_EQ(sink.events, expected);
    ASSERT_EQ(sink.payloads.size(), expected.size());
    EXPECT_EQ(sink.payloads[1], (Bytes{4, 5}));
    EXPECT_EQ(sink.payloads[2], (Bytes{7, 8, 9}));
    EXPECT_EQ(sink.payloads[3], (Bytes{'a', 'b'}));
}

TEST_F(RvnArmTest, CacheWithoutDerivedIVUsesConfiguredIV)
{
    const std::string iv_text = "fedcba9876543210";
    setenv("RVNARM_AES_IV", iv_text.c_str(), 1);
    Bytes aes_key(32);
    for (size_t i = 0; i < aes_key.size(); ++i)
        aes_key[i] = static_cast<uint8_t>(i * 7);
    Bytes plain(32, 0);
    for (size_t i = 0; i < 20; ++i)
        plain[i] = static_cast<uint8_t>('A' + i);
    Bytes cipher = {0, 0, 0, 20};
    const Bytes body = openssl_encrypt("aes-256-cbc -nopad", aes_key, Bytes(iv_text.begin(), iv_text.end()), plain);
    cipher.insert(cipher.end(), body.begin(), body.end());
    ASSERT_EQ(cipher.size(), 36u);
    ASSERT_EQ(confe(content_key(aes_key)), 0);
    const auto whole = static_cast<uint32_t>(cipher.size());
    // A cache that fails, then the cache that decrypts: the loop stops at the first.
    Bytes both = cache_segment(0x80, {1}, 0);
    const Bytes good = cache_segment(0xC0, cipher, whole);
    EXPECT_EQ(cache(both), 2);
    EXPECT_EQ(cache(good), 0);
    Bytes short_cipher(cipher.begin(), cipher.end() - 16);
    EXPECT_EQ(cache(cache_segment(0xC0, short_cipher, whole - 16)), 4);
    unsetenv("RVNARM_AES_IV");
    // The one that does not decipher is not raised.
    ASSERT_EQ(sink.events, (std::vector<std::string>{"cache 3 9"}));
    EXPECT_EQ(sink.payloads[0], Bytes(plain.begin(), plain.begin() + 20));
}

// Labels that are missing or unusable derive no IV, and the reader says
// nothing of it: caches are then deciphered the no-IV way.
TEST_F(RvnArmTest, UnusableIVLabelsDeriveNoIVSilently)
{
    const std::string log = OXTestHome() + "/logs/oxclient.log";
    const size_t logBefore = OXTestReadFile(log).size();
    for (const char* value : {static_cast<const char*>(nullptr), "QQS"}) {
        SCOPED_TRACE(value != nullptr ? value : "not set");
        if (value != nullptr)
            setenv(RVNARM_IV_LABELS_ENV, value, 1);
        else
            unsetenv(RVNARM_IV_LABELS_ENV);
        for (const char* seed : {"seed-1", "seed-2", "seed-3"})
            ASSERT_EQ(confe(creation(seed)), 0);
        // A 16-byte key cannot decipher a cache without its IV.
        ASSERT_EQ(confe(content_key(Bytes(16, 7))), 0);
        EXPECT_EQ(cache(cache_segment(0xC0, Bytes(32, 1), 32)), 4);
    }
    EXPECT_EQ(OXTestReadFile(log).size(), logBefore);
    setenv(RVNARM_IV_LABELS_ENV, kLabels, 1);
}

TEST_F(RvnArmTest, ParameterUpdateRouting)
{
    auto make = [](uint16_t type, uint32_t id) {
        auto* p = new GCC_Pdu_RRSrq;
        p->session_key = {type, id};
        return conference(29, p);
    };
    EXPECT_EQ(confe(make(0, 0)), 0);
    EXPECT_EQ(confe(make(0, 1)), 0);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"conf_param 0", "session_param 1 0"}));
}

} // namespace
