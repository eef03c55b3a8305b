// The bytes of an engine record as the engine hands them to a module.
#pragma once

#include <string>

#include "player/engine/rvn_pse_pdu.h"

template <class PDU>
std::string PseRecordBytes(PDU& pdu)
{
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    pdu.SerializeTo(ds);
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    return std::string(reinterpret_cast<const char*>(b->GetBufferStart()), b->GetBufferSize());
}
