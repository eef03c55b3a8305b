// Fuzzes the packet decoders as a receiver walks the byte stream: the first
// byte picks the header mask and whether data headers carry an ACK, the rest
// is read packet by packet (fixed length from the type, then the data header,
// the CRC check over the payload in place, then the payload). A decode may
// fail, but never reads past what is there, and every accepted data packet
// consumes exactly its header and payload.

#include <cstdint>
#include <cstdlib>

#include "session/transport/CsPdu.h"
#include "toolkit/CmMessageBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 2 || aSize > 1 << 20)
        return 0;
    const DWORD mask = aData[0] & 0x0F;
    const BOOL needAck = (aData[0] & 0x10) ? TRUE : FALSE;
    static const unsigned char kIv[CS_PDU_IV_LEN] = {1, 2, 3};
    AES_KEY key{};
    const unsigned char raw[16] = {9, 8, 7};
// The key schedule comes from OpenSSL's low-level AES call, deprecated since
// OpenSSL 3; this entry point may share its unit with others, so the warning
// is silenced here rather than before the OpenSSL headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    AES_set_encrypt_key(raw, 128, &key);
#pragma GCC diagnostic pop

    CCmMessageBlock mb(static_cast<DWORD>(aSize - 1), reinterpret_cast<const char*>(aData + 1), 0,
                       static_cast<DWORD>(aSize - 1));
    while (mb.GetChainedLength() > 0) {
        BYTE type = 0;
        mb.Peek(&type, 1);
        const DWORD fix = CCsPduBase::GetFixLength(type, needAck);
        if (fix == 0 || type == CS_PDU_TYPE_HEAD || mb.GetChainedLength() < fix)
            break;
        const DWORD before = mb.GetChainedLength();
        if (type == CS_PDU_TYPE_CONN_REQ || type == CS_PDU_TYPE_CONN_RESP) {
            CCsPduConnReqResp pdu;
            if (pdu.Decode(mb, key, mask) != CM_OK)
                std::abort();
        } else if (type == CS_PDU_TYPE_DISCONN) {
            CCsPduDisconn pdu;
            if (pdu.Decode(mb, key, mask) != CM_OK)
                std::abort();
        } else if (type == CS_PDU_TYPE_KEEPALIVE) {
            CCsPduKeepAlive pdu;
            if (pdu.Decode(mb, key, mask) != CM_OK)
                std::abort();
        } else {
            CCsPduData pdu(needAck);
            if (pdu.DecodeWithOutData(mb, key, mask) != CM_OK)
                std::abort();
            if (mb.GetChainedLength() < pdu.GetDataLen())
                break;
            if (pdu.VerifyCRC(mb, key, mask, kIv) != CM_OK && !(mask & (CRC_MASK | AMB_MASK)))
                std::abort(); // without a CRC in force nothing is refused
            mb.AdvanceChainedReadPtr(pdu.GetDataLen());
            if (before - mb.GetChainedLength() != fix + pdu.GetDataLen())
                std::abort();
            continue;
        }
        if (before - mb.GetChainedLength() != fix)
            std::abort();
    }
    return 0;
}
