// In-place and copying codecs of the MCS send-data and cache PDUs, and the
// splitting of container PDUs.
#include "t120/McsSendData.h"

#include <new>

MCS_Pdu_In_Place::~MCS_Pdu_In_Place()
{
    // Runs after the derived destructors, whose free_block calls still need this pointer to tell
    // borrowed blocks from owned ones.
    if (ref_data_packet != nullptr)
        ref_data_packet->release_reference();
}

void MCS_Pdu_In_Place::attach_ref_data_packet(T120_Data_Packet* packet)
{
    // Null is ignored, so this call cannot detach a packet. Attach before decoding: the pointer
    // selects the in-place path and marks the blocks as borrowed.
    if (packet == nullptr)
        return;
    // Taken before the old reference is dropped, so attaching the same packet again cannot destroy
    // it in between.
    packet->add_reference();
    if (ref_data_packet != nullptr)
        ref_data_packet->release_reference();
    ref_data_packet = packet;
}

void MCS_Pdu_In_Place::free_block(uint8_t*& data)
{
    // Borrowed bytes belong to the packet and are only forgotten here.
    if (ref_data_packet == nullptr)
        delete[] data;
    data = nullptr;
}

void MCS_Pdu_In_Place::decode_block(T120_Byte_Stream& s, uint32_t& length, uint8_t*& data)
{
    uint32_t n = 0;
    s >> n;
    if (ref_data_packet != nullptr) {
        // Checked before the pointer is formed, so the block lies wholly inside the stream's data.
        // The pointer is good only as long as that buffer, which the held packet reference is
        // there to keep.
        s.check_remain(n);
        data = n != 0 ? s.get_data() + s.tell() : nullptr;
        length = n;
        s.skip(static_cast<int32_t>(n));
        return;
    }
    // The old copy goes first and the length is zeroed, so a raise in read_bytes leaves an empty
    // block rather than a dangling one.
    free_block(data);
    length = 0;
    data = read_bytes(s, n);
    length = n;
}

void MCS_Pdu_In_Place::encode_block(T120_Byte_Stream& s, uint32_t length, const uint8_t* data)
{
    // The cast only serves to fill the record; encode_ud just reads through it.
    const MCS_User_Data ud{length, const_cast<uint8_t*>(data)};
    encode_ud(s, &ud);
}

MCS_Pdu_SDrq_Ex::~MCS_Pdu_SDrq_Ex()
{
    free_block(user_data.data);
    free_block(opt_data.data);
}

template <class C> void MCS_Pdu_SDrq_Ex::code_head(C& c)
{
    c(record_option), c(session_type), c(session_id), c(uniform), c(initiator), c(channel_id), c(priority);
    c(segmentation);
    // The segmentation byte has just been coded, so this test uses the incoming value when
    // decoding. Later segments lack these three fields and leave the members as they were.
    if (segmentation & MCS_SEGMENTATION_BEGIN)
        c(whole_data_length), c(whole_opt_data_length), c(check_sum);
}

template <class C> void MCS_Pdu_SDrq_Ex::code_blocks(C& c)
{
    code_block(c, user_data.length, user_data.data);
    code_block(c, opt_data.length, opt_data.data);
}

bool MCS_Pdu_SDrq_Ex::encode(T120_Byte_Stream& stream)
{
    // The referenced packet already holds the encoded bytes, so nothing is written; encode_pdu is
    // the way to write them anyway.
    if (ref_data_packet != nullptr)
        return true;
    encode_head(stream);
    T120_Encoder c{stream};
    code_blocks(c);
    return true;
}

bool MCS_Pdu_SDrq_Ex::encode_head(T120_Byte_Stream& stream)
{
    T120_Encoder c{stream};
    code_head(c);
    // The 4 skips the length in front of the user data. From position 0, a head without the three
    // first-segment fields ends at 19 and gives 23; with them it ends at 31 and gives 35.
    head_end = stream.tell() + 4;
    return true;
}

bool MCS_Pdu_SDrq_Ex::encode_pdu(T120_Byte_Stream& stream)
{
    T120_Encoder c{stream};
    code_head(c);
    code_blocks(c);
    return true;
}

bool MCS_Pdu_SDrq_Ex::decode(T120_Byte_Stream& stream)
{
    T120_Decoder c{stream};
    code_head(c);
    code_blocks(c);
    return true;
}

bool MCS_Pdu_SDrq_Ex::is_multi_pdu() const
{
    return opt_data.length == 1 && opt_data.data != nullptr && opt_data.data[0] == 0;
}

namespace {

// Adds the four bytes of a value: 300 is 0x0000012C and gives 1 + 44 = 45.
uint32_t byte_sum(uint32_t v)
{
    return (v >> 24) + ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF);
}

uint32_t byte_sum(const uint8_t* data, uint32_t length)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i)
        sum += data[i];
    return sum;
}

void release_all(std::vector<MCS_Pdu_SDrq_Ex*>& list)
{
    for (MCS_Pdu_SDrq_Ex* pdu : list)
        pdu->release_reference();
    list.clear();
}

} // namespace

bool MCS_Pdu_SDrq_Ex::decode_multi_cs(std::vector<MCS_Pdu_SDrq_Ex*>& list)
{
    // A list with entries is refused because a failure below releases everything in it, which
    // would include the caller's PDUs.
    if (!list.empty() || !is_multi_pdu() || user_data.data == nullptr || user_data.length == 0)
        return false;
    T120_Byte_Stream s(user_data.data, 0, user_data.length);
    try {
        uint32_t count = 0;
        s >> count;
        // The count needs no limit of its own: each item takes at least 12 bytes (two lengths and
        // a check value), so a count too large runs out of container and raises.
        for (uint32_t i = 0; i < count; ++i) {
            auto* item = new (std::nothrow) MCS_Pdu_SDrq_Ex;
            if (item == nullptr)
                T120_RAISE("item");
            // Counted and listed before its blocks are read, so release_all also reaches a
            // half-decoded item.
            item->add_reference();
            list.push_back(item);
            item->record_option = record_option;
            item->session_type = session_type;
            item->session_id = session_id;
            item->uniform = uniform;
            item->initiator = initiator;
            item->channel_id = channel_id;
            item->priority = priority;
            item->segmentation = segmentation;
            // Items get their own copies and no packet reference, so they stay usable after the
            // container is gone.
            decode_ud(s, &item->user_data);
            decode_ud(s, &item->opt_data);
            uint32_t check = 0;
            s >> check;
            item->whole_data_length = item->user_data.length;
            item->whole_opt_data_length = item->opt_data.length;
            // The check value in the container also counts the bytes of both lengths; the item
            // keeps only the rest. With lengths 300 and 1, a check of 1046 becomes 1046 - 45 - 1 =
            // 1000.
            item->check_sum = check - byte_sum(item->user_data.length) - byte_sum(item->opt_data.length);
        }
    } catch (int) {
        // An item running past the container is a decoding failure of the
        // caller's; the items made so far go first.
        release_all(list);
        throw;
    }
    // Bytes left after the last item mean the count and the contents disagree, so the whole split
    // is dropped.
    if (s.tell() != user_data.length) {
        release_all(list);
        return false;
    }
    return true;
}

MCS_Pdu_SDrq_Ex_Ref::~MCS_Pdu_SDrq_Ex_Ref()
{
    if (ref_sdrq_ex_packet != nullptr)
        ref_sdrq_ex_packet->release_reference();
}

void MCS_Pdu_SDrq_Ex_Ref::attach_ref_sdrq_ex_packet(MCS_Pdu_SDrq_Ex* pdu)
{
    // Unlike attach_ref_data_packet, null is accepted and detaches the current head. Adding first
    // keeps a head that is attached again alive.
    if (pdu != nullptr)
        pdu->add_reference();
    if (ref_sdrq_ex_packet != nullptr)
        ref_sdrq_ex_packet->release_reference();
    ref_sdrq_ex_packet = pdu;
}

uint32_t MCS_Pdu_SDrq_Ex_Ref::do_check_sum() const
{
    // User data {1, 2} with option data {0} gives lengths 2 + 1 and bytes 3 + 0, in total 6.
    return byte_sum(user_data.length) + byte_sum(opt_data.length) + byte_sum(user_data.data, user_data.data ? user_data.length : 0) +
           byte_sum(opt_data.data, opt_data.data ? opt_data.length : 0);
}

bool MCS_Pdu_SDrq_Ex_Ref::encode(T120_Byte_Stream& stream)
{
    const MCS_Pdu_SDrq_Ex* head = ref_sdrq_ex_packet;
    // Without a head nothing is written, yet the result is still true.
    if (head == nullptr)
        return true;
    // Zero stands for not yet computed. A nonzero value is kept, so reset it to 0 when the blocks
    // change between two encodes.
    if (check_sum == 0)
        check_sum = do_check_sum();
    stream << head->record_option << head->session_type << head->session_id << head->uniform << head->initiator
           << head->channel_id << head->priority << head->segmentation;
    // These fill the places of the whole lengths and check value in the extended head.
    // MCS_Pdu_SDrq_Ex reads them only if the segmentation copied from the head has
    // MCS_SEGMENTATION_BEGIN.
    stream << user_data.length << opt_data.length << check_sum;
    encode_ud(stream, &user_data);
    encode_ud(stream, &opt_data);
    return true;
}

MCS_Pdu_SDrq2::MCS_Pdu_SDrq2() : sdrq(new MCS_Pdu_SDrq)
{
    // This one reference lasts as long as the wrapper; whoever keeps the result of to_sdrq longer
    // needs a reference of their own.
    sdrq->add_reference();
}

MCS_Pdu_SDrq2::~MCS_Pdu_SDrq2()
{
    sdrq->release_reference();
}

bool MCS_Pdu_SDrq2::encode(T120_Byte_Stream& stream)
{
    // The inner PDU would write nothing in this state, so stopping here avoids sending a prefix
    // without a body.
    if (sdrq->ref_data_packet != nullptr)
        return true;
    // Option 5 and session 0x001234 pack to 0x05001234; session bits above the low 24 are dropped.
    const uint32_t packed = (static_cast<uint32_t>(record_option_ex) << 24) | (session_id & 0xFFFFFF);
    stream << record_option << session_type << packed;
    return sdrq->encode(stream);
}

bool MCS_Pdu_SDrq2::decode(T120_Byte_Stream& stream)
{
    uint32_t packed = 0;
    stream >> record_option >> session_type >> packed;
    record_option_ex = static_cast<uint8_t>(packed >> 24);
    session_id = packed & 0xFFFFFF;
    // Whether the payload is copied or referenced depends on a packet attached to the inner PDU
    // beforehand.
    return sdrq->decode(stream);
}

MCS_Pdu_KSrq2::MCS_Pdu_KSrq2() : ksrq(new MCS_Pdu_KSrq)
{
    ksrq->add_reference();
}

MCS_Pdu_KSrq2::~MCS_Pdu_KSrq2()
{
    ksrq->release_reference();
}

bool MCS_Pdu_KSrq2::encode(T120_Byte_Stream& stream)
{
    // Checked on the inner PDU for the same reason as in MCS_Pdu_SDrq2: the option byte must not
    // go out alone.
    if (ksrq->ref_data_packet != nullptr)
        return true;
    stream << record_option;
    return ksrq->encode(stream);
}

bool MCS_Pdu_KSrq2::decode(T120_Byte_Stream& stream)
{
    stream >> record_option;
    return ksrq->decode(stream);
}
