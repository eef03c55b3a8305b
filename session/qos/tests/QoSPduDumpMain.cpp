// Encodes and decodes QoS PDUs for the Python struct encoder, one request per
// input line:
//   encode lost <id> | snapshot <flag> | nettype <b> | wifi <b>
//   encode probe <sub> <seq> | probe <sub> <seq> <resp> | probe <sub> <seq> <n> <rate>
//   encode log <type> <ver> <hex text>
//   decode <hex bytes>
// and writes one answer line: the encoded bytes in hex, or the decoded
// fields as "key=value" words, or "FAIL".
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "session/qos/QoSPdu.h"
#include "common/HelperCommandLine.h"

namespace {

// Two digits per byte, high half first, so 0x5A becomes "5a". The loop variable is unsigned char
// because a signed byte of 0x80 or above would give a negative index into the digit table.
std::string Hex(const std::string& s)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Takes the digits in pairs and drops an odd last one: "5a3" gives the single byte 0x5A. Writing
// the bound as i + 1 < size keeps an empty string from wrapping the unsigned size below zero. A
// pair that is not hex is read by strtoul as 0.
std::string Unhex(const std::string& h)
{
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out += static_cast<char>(std::strtoul(h.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

// Copies the bytes of the whole chain by peeking, through a const reference. An empty block yields
// an empty string without a call to Peek.
std::string Bytes(const CCmMessageBlock& mb)
{
    std::string s(mb.GetChainedLength(), '\0');
    if (!s.empty())
        mb.Peek(&s[0], static_cast<DWORD>(s.size()), 0);
    return s;
}

// The caller passes the room because the fixed-size classes offer a static GetLength(), while a
// log's length depends on its object. Both the result of Encode and IsOK() must be good, otherwise
// the answer is "FAIL" and no partial bytes are printed.
template <class Pdu>
std::string EncodeHex(Pdu& pdu, DWORD dwLength)
{
    CCmMessageBlock mb(dwLength);
    if (pdu.Encode(mb) != CM_OK || !pdu.IsOK())
        return "FAIL";
    return Hex(Bytes(mb));
}

// w[0] is the word "encode", w[1] the kind, and the operands start at w[2]. main passes at least
// three words, which covers the kind and the first operand. An unknown kind falls through to
// "FAIL".
std::string Encode(const std::vector<std::string>& w)
{
    // Base 0 lets operands be decimal, 0x hex or octal with a leading zero, so "010" means 8. The
    // casts at the call sites then narrow the value: 65537 sent as a WORD becomes 1.
    auto num = [&](size_t i) { return std::strtoll(w.at(i).c_str(), nullptr, 0); };
    const std::string& kind = w.at(1);
    if (kind == "lost") {
        CQoSLostReq pdu(static_cast<WORD>(num(2)), 0, CQoSPduBase::QoS_LOST_REQ);
        return EncodeHex(pdu, CQoSLostReq::GetLength());
    }
    if (kind == "snapshot") {
        CQoSSnapShot pdu(static_cast<BOOL>(num(2)), 0, CQoSPduBase::QoS_SNAPSHOT);
        return EncodeHex(pdu, CQoSSnapShot::GetLength());
    }
    if (kind == "nettype") {
        CQoSNetTypeNotify pdu(static_cast<BYTE>(num(2)), 0, CQoSPduBase::QoS_NET_TYPE);
        return EncodeHex(pdu, CQoSNetTypeNotify::GetLength());
    }
    if (kind == "wifi") {
        CQoSWIFIEng pdu(static_cast<BYTE>(num(2)), 0, CQoSPduBase::QoS_WIFI_ENG);
        return EncodeHex(pdu, CQoSWIFIEng::GetLength());
    }
    if (kind == "probe") {
        const BYTE bySub = static_cast<BYTE>(num(2));
        const WORD wSeq = static_cast<WORD>(num(3));
        // The word count picks the constructor, counting "encode" and "probe" themselves: "encode
        // probe 1 7" has four words and carries neither a response nor a result.
        if (w.size() == 4) {
            CQoSNetworkProbe pdu(bySub, wSeq);
            return EncodeHex(pdu, CQoSNetworkProbe::GetLength());
        }
        if (w.size() == 5) {
            CQoSNetworkProbe pdu(bySub, wSeq, static_cast<BYTE>(num(4)));
            return EncodeHex(pdu, CQoSNetworkProbe::GetLength());
        }
        // With six words the last two are passed as int, for example the 12 and 34000 of "encode
        // probe 3 9 12 34000".
        CQoSNetworkProbe pdu(bySub, wSeq, static_cast<int>(num(4)), static_cast<int>(num(5)));
        return EncodeHex(pdu, CQoSNetworkProbe::GetLength());
    }
    if (kind == "log") {
        // The text arrives in hex so that spaces and control bytes survive the split into words.
        // An empty text cannot form a word, so a missing fifth word stands for it.
        const std::string text = w.size() > 4 ? Unhex(w[4]) : std::string();
        CQoSAwareLog pdu(static_cast<CQoSAwareLog::LogType>(num(2)), static_cast<BYTE>(num(3)),
                         CCmString(text.data(), text.size()));
        // The length is asked of the object because it grows with the text: 9 bytes for an empty
        // text, 15 for a text of six characters.
        return EncodeHex(pdu, pdu.GetLength());
    }
    return "FAIL";
}

std::string Decode(const std::string& bytes)
{
    // The block reads straight from the caller's string; DONT_DELETE leaves the buffer with that
    // string, which has to stay alive until the function returns. The size is given twice, as
    // capacity and as the amount already filled.
    CCmMessageBlock mb(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(bytes.size()));
    std::ostringstream os;
    // Peeking leaves the type byte in place, so the class chosen below can read the full header
    // again. An empty input peeks as 0 and ends in the default case.
    const BYTE byType = CQoSPduBase::PeekType(mb);
    // BYTE values are cast to int throughout, since a stream would print them as characters.
    os << "type=" << static_cast<int>(byType);
    switch (byType) {
    case CQoSPduBase::QoS_LOST_REQ: {
        CQoSLostReq pdu;
        // In this and the following cases the result of Decode is not used; the answer reports
        // IsOK() instead, and the fields are printed even when it is 0.
        pdu.Decode(mb);
        os << " ok=" << pdu.IsOK() << " id=" << pdu.GetID();
        break;
    }
    case CQoSPduBase::QoS_SNAPSHOT: {
        CQoSSnapShot pdu;
        pdu.Decode(mb);
        os << " ok=" << pdu.IsOK() << " flag=" << pdu.GetFlag();
        break;
    }
    case CQoSPduBase::QoS_NET_TYPE: {
        CQoSNetTypeNotify pdu;
        pdu.Decode(mb);
        os << " ok=" << pdu.IsOK() << " net=" << static_cast<int>(pdu.GetNetType());
        break;
    }
    case CQoSPduBase::QoS_WIFI_ENG: {
        CQoSWIFIEng pdu;
        pdu.Decode(mb);
        os << " ok=" << pdu.IsOK() << " level=" << static_cast<int>(pdu.GetLevel());
        break;
    }
    case CQoSPduBase::QoS_NETWORK_PROBE: {
        CQoSNetworkProbe pdu;
        pdu.Decode(mb);
        os << " ok=" << pdu.IsOK() << " sub=" << static_cast<int>(pdu.GetProbePacketType())
           << " resp=" << static_cast<int>(pdu.GetResponse()) << " seq=" << pdu.GetSequence()
           << " num=" << pdu.GetReceivedPacketNum() << " rate=" << pdu.GetReceiveRate();
        break;
    }
    case CQoSPduBase::QoS_AWARELOG: {
        CQoSAwareLog pdu;
        pdu.Decode(mb);
        // The log text is printed in hex so that a space inside it cannot split the "key=value"
        // words.
        os << " ok=" << pdu.IsOK() << " logtype=" << static_cast<int>(pdu.GetLogType())
           << " ver=" << static_cast<int>(pdu.GetStatVer()) << " text=" << Hex(pdu.GetLog());
        break;
    }
    default:
        // No class has read the block here, so the answer ends early, without a "rest" word.
        os << " ok=0";
        return os.str();
    }
    // Counts the bytes that Decode left unread; a lost request of exactly seven bytes gives
    // rest=0.
    os << " rest=" << mb.GetChainedLength();
    return os.str();
}

}  // namespace

static const char kUsage[] =
    "usage: qos_pdu_dump < REQUESTS\n"
    "One request a line: encode lost|snapshot|nettype|wifi|probe|log ... or decode HEX;\n"
    "one answer a line.\n";

int main(int argc, char** argv)
{
    // A result of zero or more ends the program with that value as its exit code; a negative one
    // means that requests should be read from standard input.
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream is(line);
        std::vector<std::string> words;
        // Splitting on white space also removes a carriage return at the end of the line.
        for (std::string word; is >> word;)
            words.push_back(word);
        // A blank line gets no answer, so a caller that pairs answers with requests must not count
        // it.
        if (words.empty())
            continue;
        // The size check protects the first two lookups in Encode; a shorter "encode" line ends in
        // "FAIL". A bare "decode" is valid and decodes zero bytes, which answers "type=0 ok=0".
        if (words[0] == "encode" && words.size() >= 3)
            std::cout << Encode(words) << "\n";
        else if (words[0] == "decode")
            std::cout << Decode(words.size() > 1 ? Unhex(words[1]) : std::string()) << "\n";
        else
            std::cout << "FAIL\n";
    }
    return 0;
}
