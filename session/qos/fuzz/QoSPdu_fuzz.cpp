// Fuzzes PeekType and every QoS PDU decoder over a chain cut where the first
// input byte says. A decoder never reads past the block; one that answers OK
// consumed exactly the PDU's length, and encoding the decoded PDU again gives
// back the bytes it consumed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "session/qos/QoSPdu.h"

namespace {

void Check(bool aCondition)
{
    if (!aCondition)
        __builtin_trap();
}

std::string Bytes(const CCmMessageBlock& mb)
{
    std::string s(mb.GetChainedLength(), '\0');
    if (!s.empty())
        mb.Peek(&s[0], static_cast<DWORD>(s.size()), 0);
    return s;
}

template <class Pdu>
void Decode(const std::string& input, size_t nCut)
{
    // Two blocks of the caller's bytes chained at nCut.
    const size_t nHead = nCut < input.size() ? nCut : input.size();
    CCmMessageBlock head(static_cast<DWORD>(nHead), input.data(), CCmMessageBlock::DONT_DELETE,
                         static_cast<DWORD>(nHead));
    CCmMessageBlock tail(static_cast<DWORD>(input.size() - nHead), input.data() + nHead, CCmMessageBlock::DONT_DELETE,
                         static_cast<DWORD>(input.size() - nHead));
    head.Append(&tail);

    const BYTE byPeeked = CQoSPduBase::PeekType(head);
    Check(byPeeked == (input.empty() ? 0 : static_cast<BYTE>(input[0])));
    Check(head.GetChainedLength() == input.size());

    Pdu pdu;
    const CmResult rv = pdu.Decode(head);
    Check((rv == CM_OK) == (pdu.IsOK() != FALSE));
    if (!pdu.IsOK())
        return;
    const size_t nUsed = input.size() - head.GetChainedLength();
    CCmMessageBlock out(static_cast<DWORD>(nUsed));
    Check(pdu.Encode(out) == CM_OK);
    Check(Bytes(out) == input.substr(0, nUsed));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t nCut = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    Decode<CQoSLostReq>(input, nCut);
    Decode<CQoSSnapShot>(input, nCut);
    Decode<CQoSNetTypeNotify>(input, nCut);
    Decode<CQoSWIFIEng>(input, nCut);
    Decode<CQoSNetworkProbe>(input, nCut);
    Decode<CQoSAwareLog>(input, nCut);
    return 0;
}
