// The video panel as the engine drives it, over the real decoder module:
// the meeting's times, then operations from the input (FuzzOps.h). Kind
// 0: a camera record of any bytes (RVN_PSE_SEND_CC_RAW_DATA); 1: the
// bytes as the RTP packet of a well-formed record; 2: the bytes as camera
// index data (a key record among them keys the cipher); 3: a play command
// (skip, stop or play). Bit 4 of a record's kind hands it over ahead of
// its time, in play, with the clock told. The panel reads a record as the
// engine's own reader does, with the packet inside the record's bytes, and
// counts no more packets than it was given.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/trvbase/TRVStream.h"
#include "player/engine/rvn_pse_pdu.h"
#include "programs/rvnvid/RvnVidPanel.h"
#include "programs/rvnvid/fuzz/FuzzOps.h"
#include "video/codec/MvxModule.h"

namespace {

// Empty when the PDU does not serialize (the engine sends no record without
// data).
std::vector<uint8_t> Serialize(CRVNPduObject& pdu)
{
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    if (!pdu.SerializeTo(ds))
        return std::vector<uint8_t>();
    const TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    return std::vector<uint8_t>(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
}

// The panel's reading of a record against the engine's reader.
void CheckRecordReading(const uint8_t* data, uint32_t size)
{
    CPSESendRawPDU engine;
    TRVMemoryInputStream in(data, size);
    TRVDataStream ds(in);
    const bool expected = engine.SerializeFrom(ds) != 0;
    CRvnVidRawRecord record;
    if (RvnVidReadRawRecord(data, size, record) != expected)
        std::abort();
    if (!expected)
        return;
    if (record.dwTime != engine.GetTimeStamp() || record.dwLen != engine.GetDataLen() ||
        (record.dwLen && (record.pPacket < data || record.pPacket + record.dwLen > data + size)))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MvxSetModuleDir(FUZZ_MODULE_DIR);
    CRvnVidPanel panel(0);
    if (!panel.IsReady())
        std::abort();
    CPSESendUserPDU user;
    user.SetTimes(1000, 1000, 60000, 1000, 60000);
    std::vector<uint8_t> bytes = Serialize(user);
    panel.OnDataIndication(21, RVN_PSE_CTRL_CMD_INIT_DATA, RVN_PSE_SEND_CC_USER_DATA, uint32_t(bytes.size()),
                           bytes.data());
    uint32_t time = 4000;
    uint32_t given = 0;
    size_t pos = 0;
    rvnvid_fuzz::Op op;
    while (rvnvid_fuzz::NextOp(data, size, pos, op)) {
        const uint32_t cmd = (op.kind & 0x10) ? RVN_PSE_CTRL_CMD_DISPLAY_DATA : RVN_PSE_CTRL_CMD_BUFFER_DATA;
        if (op.kind & 0x10)
            panel.SetCurPlayTime(time - 300);
        time += op.kind >> 5;
        switch (op.kind & 3) {
        case 0: {
            // A copy of its own, so that a read past the record shows.
            const std::vector<uint8_t> record(op.data, op.data + op.size);
            CheckRecordReading(record.data(), uint32_t(record.size()));
            panel.OnDataIndication(21, cmd, RVN_PSE_SEND_CC_RAW_DATA, uint32_t(record.size()), record.data());
            ++given;
            break;
        }
        case 1: {
            CPSESendRawPDU pdu;
            pdu.SetRawInfo(21, time, 0);
            pdu.SetDataInfo(op.data, op.size);
            bytes = Serialize(pdu);
            if (bytes.empty())
                break;
            panel.OnDataIndication(21, cmd, RVN_PSE_SEND_CC_RAW_DATA, uint32_t(bytes.size()), bytes.data());
            ++given;
            break;
        }
        case 2: {
            CPSESendInitPDU pdu;
            pdu.SetInitInfo(21, 1000 + (op.kind >> 5), 1);
            pdu.SetDataInfo(op.data, op.size);
            bytes = Serialize(pdu);
            if (bytes.empty())
                break;
            panel.OnDataIndication(21, RVN_PSE_CTRL_CMD_INIT_DATA, RVN_PSE_SEND_CC_INDEX_DATA,
                                   uint32_t(bytes.size()), bytes.data());
            break;
        }
        default: {
            const uint32_t kCommands[] = {RVN_PFW_CC_CMD_SKIP, RVN_PFW_CC_CMD_STOP, RVN_PFW_CC_CMD_PLAY};
            panel.HandlePlayCmd(kCommands[(op.kind >> 2) % 3], time);
            break;
        }
        }
        if (panel.GetPacketCount() > given)
            std::abort();
    }
    return 0;
}
