// User-data blocks shared by the MCS and GCC codecs.
#include "t120/McsPdu.h"

#include <new>

uint8_t* MCS_Pdu::read_bytes(T120_Byte_Stream& stream, uint32_t length)
{
    if (length == 0)
        return nullptr;
    stream.check_remain(length);
    auto* data = new (std::nothrow) uint8_t[length];
    if (data == nullptr)
        T120_RAISE("data");
    // A raise during the read frees the array here, since no caller has its pointer yet.
    try {
        stream.read(data, length);
    } catch (...) {
        delete[] data;
        throw;
    }
    return data;
}

void MCS_Pdu::encode_ud(T120_Byte_Stream& stream, const MCS_User_Data* ud)
{
    if (ud == nullptr)
        T120_RAISE("ud");
    // Null data with a nonzero length also goes out as an empty block, so the length written never
    // announces bytes that do not follow.
    if (ud->data == nullptr || ud->length == 0) {
        stream << static_cast<uint32_t>(0);
        return;
    }
    stream << ud->length;
    stream.write(ud->data, ud->length);
}

bool MCS_Pdu::encode_ud_nc(T120_Byte_Stream& stream, const MCS_User_Data* ud)
{
    if (ud == nullptr)
        T120_RAISE("ud");
    const bool has_data = ud->data != nullptr && ud->length != 0;
    // The sum is taken in 64 bits because 4 + 0xFFFFFFFF would wrap to 3 in 32 bits and seem to
    // fit.
    if (has_data && stream.is_bounded() && uint64_t{4} + ud->length > stream.remaining()) {
        stream << static_cast<uint32_t>(0);
        return false;
    }
    encode_ud(stream, ud);
    return true;
}

void MCS_Pdu::decode_ud_nc(T120_Byte_Stream& stream, MCS_User_Data* ud)
{
    if (ud == nullptr)
        T120_RAISE("ud");
    uint32_t length = 0;
    stream >> length;
    // Clearing before the read means a raise leaves an empty record; length is set only once the
    // bytes exist.
    ud->data = nullptr;
    ud->length = 0;
    ud->data = read_bytes(stream, length);
    ud->length = length;
}

void MCS_Pdu::decode_ud(T120_Byte_Stream& stream, MCS_User_Data* ud)
{
    if (ud == nullptr)
        T120_RAISE("ud");
    // The old bytes must be null or come from new[] and belong to this record, never point into a
    // packet.
    delete[] ud->data;
    ud->data = nullptr;
    ud->length = 0;
    decode_ud_nc(stream, ud);
}
