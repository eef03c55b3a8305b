// The parser with the shipped conference reader "librvnarm.so" in its slot:
// a recording's conference records, written with the T.120 library's
// encoders, go through a provider delivery, the real reader and the sink,
// and come out as the init blobs of the end of the init data.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstring>

#include "player/engine/tests/PseIntakeSupport.h"
#include "t120/GccPdu.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// The wire bytes of a conference PDU with this body (which it takes over).
Bytes Conference(uint16_t choice, GCC_Pdu* body)
{
    GCC_Conference_Pdu pdu;
    pdu.conference_id = 4242;
    pdu.attach_pdu(choice, body);
    Bytes out(pdu.calc_encode_buf_size() + 16);
    T120_Byte_Stream s(out.data(), 0, static_cast<uint32_t>(out.size()));
    EXPECT_TRUE(pdu.encode(s));
    out.resize(s.tell());
    return out;
}

GCC_Resource* Parameter(const char* id, const std::string& value)
{
    auto* r = new GCC_Resource;
    strncpy(r->rsc_key.rsc_id, id, sizeof r->rsc_key.rsc_id - 1);
    r->rsc_key.rsc_type = 3;
    r->u.parameter.length = uint32_t(value.size());
    r->u.parameter.data = new uint8_t[value.size()];
    memcpy(r->u.parameter.data, value.data(), value.size());
    return r;
}

Bytes Created()
{
    auto* p = new GCC_Pdu_Conf_Create_Req;
    strcpy(p->conference_name, "Weekly review");
    strcpy(p->conference_key, "123456789");
    p->conference_id = 4242;
    p->site_id = 7;
    p->user_id = 99;
    strcpy(p->user_name, "recorder");
    return Conference(48, p);
}

Bytes Roster()
{
    auto* p = new GCC_Pdu_CRUin;
    const char* names[] = {"Ann", "Bob"};
    for (uint32_t i = 0; i < 2; ++i) {
        std::unique_ptr<GCC_Node_Record> n(new GCC_Node_Record);
        n->node_id = 100 + i;
        strcpy(n->node_name, names[i]);
        p->added_list.push_back(std::move(n));
    }
    return Conference(18, p);
}

Bytes HostChanged(uint32_t node)
{
    auto* p = new GCC_Pdu_CHAin;
    p->recipient_node_id = node;
    return Conference(13, p);
}

Bytes SessionCreated(uint16_t type)
{
    auto* p = new GCC_Pdu_SCRin;
    p->session_key.application_protocol_type = type;
    p->session_key.session_id = 300 + type;
    return Conference(22, p);
}

Bytes SessionClosed(uint16_t type)
{
    auto* p = new GCC_Pdu_SCLin;
    p->session_key.application_protocol_type = type;
    p->session_key.session_id = 300 + type;
    return Conference(25, p);
}

Bytes RecordVersion(const std::string& v)
{
    auto* p = new GCC_Pdu_RRSrq;
    auto* rec = new GCC_Resource_Update_Record;
    rec->rsc = Parameter("RVN2_RECORD_VERSION", v);
    rec->action = GCC_Resource_Action_Parameter;
    p->srur_list.push_back(rec);
    return Conference(30, p);
}

struct ArmLibrary {
    void* handle = dlopen(RVNARM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    IRVNARM* arm = nullptr;
    ArmLibrary()
    {
        auto create = handle ? reinterpret_cast<int32_t (*)(IRVNARM**)>(dlsym(handle, "CreateRVNARMInst")) : nullptr;
        if (create)
            create(&arm);
    }
    ~ArmLibrary()
    {
        auto destroy = handle ? reinterpret_cast<void (*)(IRVNARM*)>(dlsym(handle, "DeleteRVNARMInst")) : nullptr;
        if (destroy)
            destroy(arm);
    }
};

TEST(PseArmEndToEnd, ConferenceRecordsBecomeInitBlobs)
{
    ArmLibrary lib;
    ASSERT_NE(lib.arm, nullptr) << dlerror();
    PseIntakeEngine e;
    *e.parser->GetARMReaderPointer() = lib.arm;
    e.parser->Initialize(nullptr, nullptr);
    e.app->SetRecordEndTime(61000);

    const Bytes conf = Le()
                           .raw(PseRecord(Created(), 1000))
                           .raw(PseRecord(Roster(), 1000))
                           .raw(PseRecord(HostChanged(101), 1500))
                           .raw(PseRecord(SessionCreated(1), 2000))
                           .raw(PseRecord(RecordVersion("2.0"), 2000))
                           .raw(PseRecord(SessionClosed(1), 9000))
                           .b;
    EXPECT_EQ(e.Parse(PseDelivery(3, 1, {{100, 0, 0, conf}})), 0);
    *e.parser->GetARMReaderPointer() = &e.arm;
    EXPECT_EQ(e.parser->GetRosterCount(), 1u);
    EXPECT_STREQ(e.parser->GetHostNameByID(100).c_str(), "Ann");
    EXPECT_STREQ(e.parser->GetRecordVersion().c_str(), "2.0");
    EXPECT_EQ(e.app->GetRecordStartTime(), 2000u);
    EXPECT_EQ(e.parser->GetMaxTimeStamp(), 9000u);
    ASSERT_NE(e.parser->GetSessActMgr(), nullptr);
    EXPECT_EQ(e.parser->GetSessActMgr()->Provisional().at(1)->size(), 2u);

    // The end of the init data: the meeting with its first host's name.
    EXPECT_EQ(e.Parse({1}), 0);
    EXPECT_EQ(e.parser->IsGetAllInitData(), 1);
    ASSERT_EQ(e.pfw.blobs[5003].size(), 1u);
    TRVMemoryInputStream in(e.pfw.blobs[5003][0].data(), e.pfw.blobs[5003][0].size());
    TRVDataStream ds(in);
    CConfInfo info;
    ASSERT_TRUE(info.SerializeFrom(ds));
    char text[128] = {};
    ASSERT_TRUE(info.GetHostName(sizeof text, text));
    EXPECT_STREQ(text, "Bob");
    EXPECT_EQ(info.GetConfID(), 4242u);
    // The chat session has no data: no activity item, a table of contents.
    ASSERT_EQ(e.pfw.blobs[5002].size(), 1u);
    EXPECT_EQ(e.pfw.blobs[5002][0].size(), 24u);
    EXPECT_EQ(e.pfw.blobs[5001].size(), 1u);
    // The host change goes out as blob 5005; the newer version closes with 158.
    EXPECT_EQ(e.parser->PackHostInfoToPFW(), 1);
    EXPECT_EQ(e.pfw.blobs[5005][0], Le().u32(1).u32(101).u32(1500).b);
    e.Tick();
    EXPECT_EQ(e.pfw.With("error"), std::vector<std::string>{"error 158"});
}

}  // namespace
