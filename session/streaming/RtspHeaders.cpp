// Transport, Range, RTP-Info and Location header values.
#include "session/streaming/RtspHeaders.h"

#include <cstdio>

#include "toolkit/CmTrace.h"

namespace {

// The word at the cursor, compared without case.
bool NextWordIs(CharDataParser& aParser, const char* aWord, DWORD aLen, BOOL* aStoppedInside = nullptr)
{
    // The result of GetNextWord is not judged here but handed on through aStoppedInside, for a
    // caller such as ParseProtocol that needs it. A parser that yields no word leaves a null
    // pointer, which counts as no match.
    CharData word;
    const BOOL inside = aParser.GetNextWord(&word);
    if (aStoppedInside)
        *aStoppedInside = inside;
    return word.GetPtr() && word.IsEqualNoCase(aWord, aLen);
}

// The text must be a string literal: sizeof gives its length plus the zero byte, so "RTP" is
// compared over 3 characters.
#define RVN_WORD(parser, text) NextWordIs(parser, text, sizeof(text) - 1)

// Steps over one separator without looking at which character it is, so the parameter readers do
// not insist on "=", "/" or "-".
void SkipOne(CharDataParser& aParser)
{
    aParser.GetThruLength(nullptr, 1);
}

// The text up to the first blank or line end, without a final ";".
std::string ReadAddressText(CharDataParser& aParser)
{
    CharData text;
    aParser.ParseUntil(&text, CharDataParser::s_MaskEolSpace);
    if (!text.GetPtr())
        return std::string();
    // A parameter cut out by Parse can still carry its separator, so "host1;" is stored as
    // "host1". Encode adds its own ";" and would otherwise write two.
    DWORD len = text.GetLen();
    if (len > 0 && text.GetPtr()[len - 1] == ';')
        --len;
    return std::string(text.GetPtr(), len);
}

// "=first[-second]" into a pair of numbers; false when the first cannot be read.
bool ReadNumberPair(CharDataParser& aParser, DWORD& aFirst, DWORD& aSecond)
{
    // Both numbers go through locals, so a failed read leaves the caller's fields as they were.
    // With "=5000-5001" the pair becomes 5000 and 5001; with "=5000;" only the first is set, the
    // second keeps its old value, and the result is still true.
    SkipOne(aParser);
    DWORD first = 0;
    if (!aParser.GetNextInteger(first))
        return false;
    aFirst = first;
    SkipOne(aParser);
    DWORD second = 0;
    if (aParser.GetNextInteger(second))
        aSecond = second;
    return true;
}

} // namespace

RtspTransportSpec::RtspTransportSpec()
    : m_IsTcp(FALSE), m_IsMulticast(FALSE), m_IsRecord(FALSE), m_IsAppend(FALSE), m_ClientPortA(0), m_ClientPortB(0),
      m_ServerPortA(0), m_ServerPortB(0), m_bIsInterleaved(FALSE), m_uChannelA(0), m_uChannelB(0), m_bUseHttp(FALSE)
{
}

// The base is built fresh, so the copy starts its own reference count instead of taking over the
// holders of aOther. The HTTP flag is set here because CopyFields leaves it out.
RtspTransportSpec::RtspTransportSpec(const RtspTransportSpec& aOther)
    : CCmReferenceControlT<CCmMutexNullSingleThread>(), m_bUseHttp(FALSE)
{
    CopyFields(aOther);
}

RtspTransportSpec& RtspTransportSpec::operator=(const RtspTransportSpec& aOther)
{
    if (this != &aOther)
        CopyFields(aOther);
    return *this;
}

// A new field has to be added here and in operator==. Reset clears through this method too, so a
// field forgotten here would also survive from one parsed offer into the next.
void RtspTransportSpec::CopyFields(const RtspTransportSpec& aOther)
{
    m_IsTcp = aOther.m_IsTcp;
    m_IsMulticast = aOther.m_IsMulticast;
    m_IsRecord = aOther.m_IsRecord;
    m_IsAppend = aOther.m_IsAppend;
    m_Destination = aOther.m_Destination;
    m_Source = aOther.m_Source;
    m_ClientPortA = aOther.m_ClientPortA;
    m_ClientPortB = aOther.m_ClientPortB;
    m_ServerPortA = aOther.m_ServerPortA;
    m_ServerPortB = aOther.m_ServerPortB;
    m_bIsInterleaved = aOther.m_bIsInterleaved;
    m_uChannelA = aOther.m_uChannelA;
    m_uChannelB = aOther.m_uChannelB;
    m_SSRC = aOther.m_SSRC;
}

bool RtspTransportSpec::operator==(const RtspTransportSpec& o) const
{
    return m_IsTcp == o.m_IsTcp && m_IsMulticast == o.m_IsMulticast && m_IsRecord == o.m_IsRecord &&
           m_IsAppend == o.m_IsAppend && m_Destination == o.m_Destination && m_Source == o.m_Source &&
           m_ClientPortA == o.m_ClientPortA && m_ClientPortB == o.m_ClientPortB && m_ServerPortA == o.m_ServerPortA &&
           m_ServerPortB == o.m_ServerPortB && m_bIsInterleaved == o.m_bIsInterleaved &&
           m_uChannelA == o.m_uChannelA && m_uChannelB == o.m_uChannelB && m_SSRC == o.m_SSRC;
}

// Copying from a default-built spec clears what an earlier offer set. Without that,
// "client_port=5000-5001" followed by an offer with "client_port=6000" would give the pair 6000
// and 5001, since a missing second number changes nothing.
void RtspTransportSpec::Reset()
{
    const BOOL bUseHttp = m_bUseHttp;
    CopyFields(RtspTransportSpec());
    m_bUseHttp = bUseHttp;
}

// The first letter only picks the handler, which then reads the whole word again and checks it.
// Names sharing a letter share a handler, as "mode" and "multicast" do. A parameter with another
// first letter, such as "ttl", is passed over without a trace. The length test has to come before
// the first character is read.
void RtspTransportSpec::Dispatch(const CharData& aParam)
{
    if (aParam.GetLen() == 0)
        return;
    CharDataParser param(&aParam);
    switch (aParam.GetPtr()[0]) {
    case 'A':
    case 'a':
        ParseAppend(param);
        break;
    case 'C':
    case 'c':
        ParseClientPort(param);
        break;
    case 'D':
    case 'd':
        ParseDestination(param);
        break;
    case 'I':
    case 'i':
        ParseInterleave(param);
        break;
    case 'M':
    case 'm':
        ParseMulticastOrMode(param);
        break;
    case 'R':
    case 'r':
        ParseProtocol(param);
        break;
    case 'S':
    case 's':
        ParseSourceOrServerPortOrSSRC(param);
        break;
    case 'U':
    case 'u':
        ParseUnicast(param);
        break;
    default:
        break;
    }
}

void RtspTransportSpec::Parse(CharDataParser& aParser)
{
    for (;;) {
        CharData param;
        // The last parameter of an offer has no ";" behind it, so ParseThru fails there; whatever
        // it did deliver is still dispatched before the loop ends.
        if (!aParser.ParseThru(&param, ';')) {
            if (param.GetPtr())
                Dispatch(param);
            return;
        }
        Dispatch(param);
        // Dispatch decides by the first character, so blanks after a ";" must go first: in ";
        // client_port=5000" it would otherwise see a space and ignore the parameter.
        aParser.GetThruSpaces(nullptr);
    }
}

void RtspTransportSpec::ParseProtocol(CharDataParser& aParser)
{
    if (!RVN_WORD(aParser, "RTP")) {
        CM_ERROR_TRACE("Transport Header: The protocol is not RTP");
        return;
    }
    SkipOne(aParser);
    if (!RVN_WORD(aParser, "AVP")) {
        CM_ERROR_TRACE("Transport Header: The profile is not AVP");
        return;
    }
    SkipOne(aParser);
    // TCP needs both the word and a TRUE result from GetNextWord. With plain "RTP/AVP" the flag
    // stays FALSE, which IsSuitableSpec reads as an offer for UDP.
    BOOL followed = FALSE;
    if (NextWordIs(aParser, "TCP", 3, &followed) && followed)
        m_IsTcp = TRUE;
}

void RtspTransportSpec::ParseMulticastOrMode(CharDataParser& aParser)
{
    CharData word;
    aParser.GetNextWord(&word);
    if (!word.GetPtr())
        return;
    if (word.IsEqualNoCase("multicast", 9)) {
        m_IsMulticast = TRUE;
    } else if (word.IsEqualNoCase("mode", 4)) {
        // The value may be quoted, as in the mode="RECORD" that Encode writes, so the characters
        // in front of it are passed before it is read as a word. Another mode leaves m_IsRecord as
        // it is.
        aParser.ParseThru(nullptr, CharDataParser::s_MaskNonWord);
        if (RVN_WORD(aParser, "RECORD"))
            m_IsRecord = TRUE;
    } else {
        CM_ERROR_TRACE("Transport Header: unknown m parameter");
    }
}

void RtspTransportSpec::ParseUnicast(CharDataParser& aParser)
{
    if (!RVN_WORD(aParser, "unicast"))
        CM_ERROR_TRACE("Transport Header: unknown u parameter");
}

void RtspTransportSpec::ParseDestination(CharDataParser& aParser)
{
    if (!RVN_WORD(aParser, "destination")) {
        CM_ERROR_TRACE("Transport Header: unknown d parameter");
        return;
    }
    SkipOne(aParser);
    m_Destination = ReadAddressText(aParser);
}

void RtspTransportSpec::ParseSourceOrServerPortOrSSRC(CharDataParser& aParser)
{
    CharData word;
    aParser.GetNextWord(&word);
    if (!word.GetPtr())
        return;
    if (word.IsEqualNoCase("source", 6)) {
        SkipOne(aParser);
        m_Source = ReadAddressText(aParser);
    } else if (word.IsEqualNoCase("server_port", 11)) {
        if (!ReadNumberPair(aParser, m_ServerPortA, m_ServerPortB))
            CM_ERROR_TRACE("Transport Header: error read server port");
    } else if (word.IsEqualNoCase("ssrc", 4)) {
        SkipOne(aParser);
        m_SSRC = ReadAddressText(aParser);
    } else {
        CM_ERROR_TRACE("Transport Header: unknown s paramter");
    }
}

void RtspTransportSpec::ParseAppend(CharDataParser& aParser)
{
    if (RVN_WORD(aParser, "append"))
        m_IsAppend = TRUE;
    else
        CM_ERROR_TRACE("Transport Header: unknown a parameter");
}

void RtspTransportSpec::ParseClientPort(CharDataParser& aParser)
{
    if (!RVN_WORD(aParser, "client_port")) {
        CM_ERROR_TRACE("Transport Header: unknown c parameter");
        return;
    }
    if (!ReadNumberPair(aParser, m_ClientPortA, m_ClientPortB))
        CM_ERROR_TRACE("Transport Header: error read client port");
}

void RtspTransportSpec::ParseInterleave(CharDataParser& aParser)
{
    if (!RVN_WORD(aParser, "interleaved")) {
        CM_ERROR_TRACE("Transport Header: unknown i parameter");
        return;
    }
    if (!ReadNumberPair(aParser, m_uChannelA, m_uChannelB)) {
        CM_ERROR_TRACE("Transport Header: error read interleave number");
        return;
    }
    // Set only once the channel numbers were read. The flag is needed because channel 0 is a valid
    // number and cannot stand for "no channels", as port 0 does for the ports.
    m_bIsInterleaved = TRUE;
}

// TCP wins over the HTTP flag and over multicast, and the HTTP flag wins over multicast. A spec
// with only client ports 5000 and 5001 gives RTP/AVP;unicast;client_port=5000-5001;mode="PLAY".
// The mode comes last and is the one parameter without a ";" after it.
std::string RtspTransportSpec::Encode() const
{
    std::string text;
    if (!m_IsTcp && !m_IsMulticast && !m_bUseHttp)
        text = "RTP/AVP;unicast;";
    else if (m_IsTcp)
        text = "RTP/AVP/TCP;unicast;";
    else if (m_bUseHttp)
        text = "x-pn-tng/tcp;";
    else
        text = "RTP/AVP;multicast;";
    if (!m_Destination.empty())
        text += "destination=" + m_Destination + ";";
    if (!m_Source.empty())
        text += "source=" + m_Source + ";";
    if (m_IsAppend)
        text += "append;";
    // A second number of 0 means that there is none: 5000 and 0 become "5000", not "5000-0".
    auto pair = [&text](const char* aName, DWORD aFirst, DWORD aSecond) {
        text += aName;
        text += std::to_string(aFirst);
        if (aSecond != 0)
            text += "-" + std::to_string(aSecond);
        text += ";";
    };
    if (m_ClientPortA != 0)
        pair("client_port=", m_ClientPortA, m_ClientPortB);
    if (m_ServerPortA != 0)
        pair("server_port=", m_ServerPortA, m_ServerPortB);
    if (m_bIsInterleaved && (m_IsTcp || m_bUseHttp))
        pair("interleaved=", m_uChannelA, m_uChannelB);
    text += m_IsRecord ? "mode=\"RECORD\"" : "mode=\"PLAY\"";
    return text;
}

// The first offer opens the line and later ones are joined with a comma. The CR LF is left to
// Encode, so that offers can still be added.
void RtspTransportHdr::AppendTransportSpec(RtspTransportSpec* aSpec)
{
    CM_ASSERTE_RETURN_VOID(aSpec);
    m_Transport += m_Transport.empty() ? "Transport: " : ",";
    m_Transport += aSpec->Encode();
}

std::string RtspTransportHdr::Encode() const
{
    return m_Transport.empty() ? std::string() : m_Transport + "\r\n";
}

// A UDP offer needs a client port, since the server would have no port to send to; a TCP offer
// needs no channel numbers.
BOOL RtspTransportHdr::IsSuitableSpec(RtspTransportSpec* aSpec, TRANSPORT_TYPE aType)
{
    CM_ASSERTE_RETURN(aSpec, FALSE);
    switch (aType) {
    case TRANS_UDP:
        return !aSpec->m_IsTcp && aSpec->m_ClientPortA != 0;
    case TRANS_TCP:
        return aSpec->m_IsTcp;
    }
    CM_ASSERTE(aType == TRANS_UDP || aType == TRANS_TCP);
    return FALSE;
}

// Offers are tried in the order of the header and the first suitable one wins. Asked for UDP,
// "RTP/AVP/TCP;interleaved=0-1,RTP/AVP;client_port=5000-5001" has its first offer rejected for
// m_IsTcp and its second, read after the loop, accepted. One spec object serves for all offers,
// hence the Reset between them.
BOOL RtspTransportHdr::ParseTransportHeader(CharDataParser& aParser, RtspTransportSpec*& aSpec, TRANSPORT_TYPE aType)
{
    CM_ASSERTE_RETURN(aType == TRANS_UDP || aType == TRANS_TCP, TRUE);
    CM_ASSERTE_RETURN(!aSpec, TRUE);
    RtspTransportSpec* pSpec = new RtspTransportSpec();
    bool chosen = false;
    while (!chosen) {
        // The search for a comma runs on a copy. When none is left, aParser still stands at the
        // start of the last offer, which is parsed after the loop.
        CharDataParser probe = aParser;
        CharData offer;
        if (!probe.ParseThru(&offer, ','))
            break;
        aParser = probe;
        CharDataParser offerParser(&offer);
        pSpec->Parse(offerParser);
        if (IsSuitableSpec(pSpec, aType)) {
            chosen = true;
        } else {
            aParser.GetThruSpaces(nullptr);
            pSpec->Reset();
        }
    }
    if (!chosen) {
        pSpec->Reset();
        pSpec->Parse(aParser);
        chosen = IsSuitableSpec(pSpec, aType);
    }
    if (!chosen) {
        delete pSpec;
        return TRUE;
    }
    // This is the reference the caller receives; a rejected spec never had one and is deleted
    // directly.
    pSpec->AddReference();
    aSpec = pSpec;
    return TRUE;
}

void RtspRangeHdr::ParseRangeHeader(CharDataParser& aParser)
{
    if (!RVN_WORD(aParser, "npt")) {
        CM_ERROR_TRACE("Range Header: only suuport ntp time right now.");
        return;
    }
    SkipOne(aParser);
    double start = 0;
    if (!aParser.GetNextDouble(start)) {
        CM_ERROR_TRACE("Range Header: error read start time");
        return;
    }
    m_StartTime = start;
    SkipOne(aParser);
    // An open end such as "npt=10-" has no digit or point here, so the end time is left alone and
    // no error is traced.
    const char c = aParser.GetCurChar();
    double end = 0;
    if (((c >= '0' && c <= '9') || c == '.') && aParser.GetNextDouble(end))
        m_EndTime = end;
}

void RtspRangeHdr::ParseRange(const std::string& aText)
{
    CharData text(aText.data(), static_cast<DWORD>(aText.size()));
    CharDataParser parser(&text);
    ParseRangeHeader(parser);
}

void RtspRangeHdr::DoubleToStr(double aTime, char* aBuf)
{
    CM_ASSERTE_RETURN_VOID(aBuf);
    // snprintf returns the length the full text would need, so 32 or more means it was cut. With
    // the point and three decimals, 27 digits before the point still fit beside the zero byte; 28
    // do not.
    const int n = snprintf(aBuf, 32, "%3.3f", aTime);
    if (n < 0 || n >= 32) {
        CM_ERROR_TRACE("Range Header: time too large to write");
        aBuf[0] = '\0';
    }
}

// The result already ends in CR LF: times 0 and 12.5 give "npt=0.000-12.500" and the line end.
// Encode only puts the header name in front.
std::string RtspRangeHdr::EncodeNPT() const
{
    char start[32];
    char end[32];
    DoubleToStr(m_StartTime, start);
    DoubleToStr(m_EndTime, end);
    return std::string("npt=") + start + "-" + end + "\r\n";
}

std::string RtspRangeHdr::Encode() const
{
    return "Range: " + EncodeNPT();
}

std::string RtspRtpInfoHdr::Encode() const
{
    CM_ASSERTE(!m_Url.empty());
    return "RTP-Info: url=" + m_Url + ";seq=" + std::to_string(m_Seq) + ";rtptime=" + std::to_string(m_Rtptime) + "\r\n";
}
