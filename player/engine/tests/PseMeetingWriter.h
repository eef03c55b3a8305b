// Writes a whole recorded meeting as the provider delivers it to the engine:
// conference records made with the T.120 library's encoders (conference,
// roster, host, sessions, recording start, pause, resume and end, record
// version), index records with titled tag events, and VoIP records of the
// session PDUs the session data reader decodes.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "player/engine/tests/PseIntakeSupport.h"
#include "t120/GccPdu.h"

namespace pse_meeting {

typedef std::vector<uint8_t> Bytes;

// The wire bytes of a conference PDU with this body (which it takes over).
inline Bytes Conference(uint16_t choice, GCC_Pdu* body)
{
    GCC_Conference_Pdu pdu;
    pdu.conference_id = 4242;
    pdu.attach_pdu(choice, body);
    Bytes out(pdu.calc_encode_buf_size() + 16);
    T120_Byte_Stream s(out.data(), 0, static_cast<uint32_t>(out.size()));
    if (!pdu.encode(s))
        return {};
    out.resize(s.tell());
    return out;
}

inline GCC_Resource* Parameter(const char* id, const std::string& value)
{
    auto* r = new GCC_Resource;
    strncpy(r->rsc_key.rsc_id, id, sizeof r->rsc_key.rsc_id - 1);
    r->rsc_key.rsc_type = 3;
    r->u.parameter.length = uint32_t(value.size());
    r->u.parameter.data = new uint8_t[value.size()];
    memcpy(r->u.parameter.data, value.data(), value.size());
    return r;
}

inline Bytes Created()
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

inline Bytes Roster(const std::vector<std::string>& names, uint32_t firstId)
{
    auto* p = new GCC_Pdu_CRUin;
    for (size_t i = 0; i < names.size(); ++i) {
        std::unique_ptr<GCC_Node_Record> n(new GCC_Node_Record);
        n->node_id = firstId + uint32_t(i);
        strncpy(n->node_name, names[i].c_str(), sizeof n->node_name - 1);
        p->added_list.push_back(std::move(n));
    }
    return Conference(18, p);
}

inline Bytes HostChanged(uint32_t node)
{
    auto* p = new GCC_Pdu_CHAin;
    p->recipient_node_id = node;
    return Conference(13, p);
}

inline Bytes SessionCreated(uint16_t type)
{
    auto* p = new GCC_Pdu_SCRin;
    p->session_key.application_protocol_type = type;
    p->session_key.session_id = 300 + type;
    return Conference(22, p);
}

inline Bytes SessionClosed(uint16_t type)
{
    auto* p = new GCC_Pdu_SCLin;
    p->session_key.application_protocol_type = type;
    p->session_key.session_id = 300 + type;
    return Conference(25, p);
}

// A conference parameter: the record version or the recording's status.
inline Bytes ConferenceParameter(const char* id, const std::string& value)
{
    auto* p = new GCC_Pdu_RRSrq;
    auto* rec = new GCC_Resource_Update_Record;
    rec->rsc = Parameter(id, value);
    rec->action = GCC_Resource_Action_Parameter;
    p->srur_list.push_back(rec);
    return Conference(30, p);
}

// Combined VoIP packets of the older release (type 52), big-endian.
inline Bytes VoipPackets(const std::vector<Bytes>& packets)
{
    Bytes b{52, uint8_t(0x80 | packets.size()), 0, 0, 0, 0x55, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};
    for (const Bytes& p : packets) {
        const uint32_t n = uint32_t(p.size());
        b.insert(b.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

// The meeting: recorded 1000 to 60000 with a pause from 20000 to 25000;
// Ann and Bob, Bob the host; audio from 2000 to 55000 with packets from
// 3000; a chat session without data; two shared documents.
struct Meeting {
    Bytes conference, audioIndex, documentIndex, voip;
    Meeting()
    {
        conference = Le()
                         .raw(PseRecord(Created(), 1000))
                         .raw(PseRecord(SessionCreated(50), 1000))
                         .raw(PseRecord(Roster({"Ann", "Bob"}, 100), 1000))
                         .raw(PseRecord(HostChanged(101), 1500))
                         .raw(PseRecord(ConferenceParameter("RVN2_RECORD_VERSION", "1.91"), 1500))
                         .raw(PseRecord(SessionCreated(20), 2000))
                         .raw(PseRecord(SessionCreated(1), 2500))
                         .raw(PseRecord(ConferenceParameter("RSC_PLAYER_STATUS", "RVN_PAUSE"), 20000))
                         .raw(PseRecord(ConferenceParameter("RSC_PLAYER_STATUS", "RVN_PLAY"), 25000))
                         .raw(PseRecord(SessionClosed(1), 50000))
                         .raw(PseRecord(SessionClosed(20), 55000))
                         .raw(PseRecord(SessionClosed(50), 60000))
                         .b;
        audioIndex = Le().raw(PseIndexRecord(3000, PseTag(0, ""))).raw(PseIndexRecord(40000, PseTag(0, ""))).b;
        documentIndex = Le()
                            .raw(PseIndexRecord(5000, PseTag(20, "Slide 1")))
                            .raw(PseIndexRecord(30000, PseTag(20, "Budget.ppt")))
                            .b;
        voip = Le()
                   .raw(PseRecord(VoipPackets({Bytes(160, 0x11), Bytes(160, 0x22)}), 3000))
                   .raw(PseRecord(VoipPackets({Bytes(160, 0x33)}), 3040))
                   .b;
    }
    // The init data in the order the provider sends them, the last saying
    // all are in.
    std::vector<Bytes> InitDeliveries() const
    {
        return {PseDelivery(3, 1, {{100, 0, 0, conference}}),
                PseDelivery(2, 1, {{20, 1, 0, audioIndex}, {6, 2, 1, documentIndex}}), Bytes{1}};
    }
    // The audio a module asks for once the init data are in.
    Bytes AudioDelivery(uint16_t wRequestId) const { return PseDelivery(3, wRequestId, {{20, 0, 1, voip}}); }
};

}  // namespace pse_meeting
