// RTSP messages: the vocabulary tables, building, encoding and lazy reading
// of header values.
#include "session/streaming/RtspMsg.h"

#include <cstdlib>

#include "toolkit/CmTrace.h"

namespace {

// The position of a word is its RtspMethodsType value, so a new method goes into the same place in
// the enum and here. The first and last entries are empty because the null and the unknown method
// have no word.
const CharData kMethods[] = {
    CharData(""),         CharData("ANNOUNCE"), CharData("DESCRIBE"),      CharData("PLAY"),
    CharData("RECORD"),   CharData("SETUP"),    CharData("TEARDOWN"),      CharData("PAUSE"),
    CharData("GET_PARAMETER"), CharData("OPTIONS"), CharData("REDIRECT"), CharData("SET_PARAMETER"),
    CharData(""),
};

// Indexed by RtspHeadersType and used only to recognise names, which are compared without case.
// The lines that messages write take their names from the Append methods, so changing a spelling
// here does not change what is sent.
const CharData kHeaders[] = {
    CharData("Accept"),           CharData("Cseq"),
    CharData("Range"),            CharData("Session"),
    CharData("Transport"),        CharData("Blocksize"),
    CharData("Content-Base"),     CharData("Content-length"),
    CharData("Content-Type"),     CharData("Accept-Encoding"),
    CharData("Accept-Language"),  CharData("Allow"),
    CharData("Authorization"),    CharData("Bandwidth"),
    CharData("Cache-Control"),    CharData("Conference"),
    CharData("Connection"),       CharData("Content-Encoding"),
    CharData("Content-Language"), CharData("Content-Location"),
    CharData("Date"),             CharData("Expires"),
    CharData("From"),             CharData("Host"),
    CharData("If-Match"),         CharData("If-Modified-Since"),
    CharData("Last-Modified"),    CharData("Location"),
    CharData("Proxy-Authenticate"), CharData("Proxy-Require"),
    CharData("Public"),           CharData("Referer"),
    CharData("Retry-After"),      CharData("Require"),
    CharData("RTP-Info"),         CharData("Scale"),
    CharData("Server"),           CharData("Speed"),
    CharData("Timestamp"),        CharData("Unsupported"),
    CharData("User-Agent"),       CharData("Vary"),
    CharData("Via"),              CharData("WWW-Authenticate"),
    CharData("Ping"),             CharData("DelayReport"),
    CharData("RequiredVersion"),  CharData("ClientVersion"),
    CharData("Features"),         CharData(""),
};

struct StatusEntry
{
    CharData code;
    CharData reason;
};

// Indexed by RtspStatusCodesType, not by the numeric code: 200 stands in row 2. The last row, with
// code "0" and no reason, also serves values outside the enum.
const StatusEntry kStatus[] = {
    {CharData(""), CharData("")},
    {CharData("100"), CharData("Continue")},
    {CharData("200"), CharData("OK")},
    {CharData("201"), CharData("Created")},
    {CharData("250"), CharData("Low on Storage Space")},
    {CharData("300"), CharData("Multiple Choices")},
    {CharData("301"), CharData("Moved Permanently")},
    {CharData("302"), CharData("Moved Temporarily")},
    {CharData("303"), CharData("See Other")},
    {CharData("305"), CharData("Use Proxy")},
    {CharData("400"), CharData("Bad Request")},
    {CharData("401"), CharData("Unauthorized")},
    {CharData("402"), CharData("Payment Required")},
    {CharData("403"), CharData("Forbidden")},
    {CharData("404"), CharData("Not Found")},
    {CharData("405"), CharData("Method Not Allowed")},
    {CharData("406"), CharData("Not Acceptable")},
    {CharData("407"), CharData("Proxy Authentication Required")},
    {CharData("408"), CharData("Request Time-out")},
    {CharData("410"), CharData("Gone")},
    {CharData("411"), CharData("Length Required")},
    {CharData("412"), CharData("Precondition Failed")},
    {CharData("413"), CharData("Request Entity Too Large")},
    {CharData("414"), CharData("Request-URI Too Large")},
    {CharData("415"), CharData("Unsupported Media Type")},
    {CharData("451"), CharData("Parameter Not Understood")},
    {CharData("452"), CharData("Conference Not Found")},
    {CharData("453"), CharData("Not Enough Bandwidth")},
    {CharData("454"), CharData("Session Not Found")},
    {CharData("455"), CharData("Method Not Valid in this State")},
    {CharData("456"), CharData("Header Field Not Valid For Resource")},
    {CharData("457"), CharData("Invalid Range")},
    {CharData("458"), CharData("Parameter Is Read-Only")},
    {CharData("459"), CharData("Aggregate Option Not Allowed")},
    {CharData("460"), CharData("Only Aggregate Option Allowed")},
    {CharData("461"), CharData("Unsupported Transport")},
    {CharData("462"), CharData("Destination Unreachable")},
    {CharData("500"), CharData("Internal Server Error")},
    {CharData("501"), CharData("Not Implemented")},
    {CharData("502"), CharData("Bad Gateway")},
    {CharData("503"), CharData("Service Unavailable")},
    {CharData("504"), CharData("Gateway Timeout")},
    {CharData("505"), CharData("RTSP Version not supported")},
    {CharData("551"), CharData("Option Not Supported")},
    {CharData("0"), CharData("")},
};

const CharData kVersion("RTSP/1.0");

// These compare sizes only. Two entries swapped in a table still compile but translate to the
// wrong enumerators.
static_assert(sizeof(kMethods) / sizeof(kMethods[0]) == RTSP_UNKNOWN_MTHD + 1, "one word per method");
static_assert(sizeof(kHeaders) / sizeof(kHeaders[0]) == RTSP_UNKNOWN_HDR + 1, "one name per header");
static_assert(sizeof(kStatus) / sizeof(kStatus[0]) == RTSP_UNKNOWN_STATUS + 1, "one row per status");

std::string ToText(const CharData& aData)
{
    return std::string(aData.GetPtr(), aData.GetLen());
}

// Returns the index of the first match, which the callers cast straight to an enumerator: "play"
// matches "PLAY" at index 3. Empty table entries are skipped and an empty word is unknown at once,
// so the null entry can never be found.
int LookUp(const CharData& aWord, const CharData* aTable, int aCount, int aUnknown)
{
    if (aWord.GetLen() == 0 || !aWord.GetPtr())
        return aUnknown;
    for (int i = 0; i < aCount; ++i) {
        if (aTable[i].GetLen() != 0 && aWord.IsEqualNoCase(aTable[i].GetPtr(), aTable[i].GetLen()))
            return i;
    }
    return aUnknown;
}

} // namespace

// A value outside the enum falls back to the last, empty entry, so the table is never read out of
// bounds.
const CharData& RtspUtil::GetMethodInString(RtspMethodsType aMethod)
{
    return kMethods[aMethod >= RTSP_NULL_MTHD && aMethod <= RTSP_UNKNOWN_MTHD ? aMethod : RTSP_UNKNOWN_MTHD];
}

const CharData& RtspUtil::GetStatusCodeInString(RtspStatusCodesType aStatus)
{
    return kStatus[aStatus >= RTSP_NULL_STATUS && aStatus <= RTSP_UNKNOWN_STATUS ? aStatus : RTSP_UNKNOWN_STATUS].code;
}

const CharData& RtspUtil::GetStatusInString(RtspStatusCodesType aStatus)
{
    return kStatus[aStatus >= RTSP_NULL_STATUS && aStatus <= RTSP_UNKNOWN_STATUS ? aStatus : RTSP_UNKNOWN_STATUS]
        .reason;
}

const CharData& RtspUtil::GetVersion()
{
    return kVersion;
}

// The count stops at the last real method and leaves the closing empty entry out of the search. A
// method added after SET_PARAMETER has to move this bound, or it will not be recognised.
RtspMethodsType RtspUtil::GetMethodInNumber(const CharData& aWord)
{
    return static_cast<RtspMethodsType>(LookUp(aWord, kMethods, RTSP_SET_PARAMETER_MTHD + 1, RTSP_UNKNOWN_MTHD));
}

RtspHeadersType RtspUtil::GetHeaderInNumber(const CharData& aWord)
{
    return static_cast<RtspHeadersType>(LookUp(aWord, kHeaders, RTSP_FEATURES_HDR + 1, RTSP_UNKNOWN_HDR));
}

RtspMsg::RtspMsg()
    : m_NumHeader(0), m_ContentLength(0), m_HasBody(FALSE), m_CompletionFlag(RTSP_MSG_NEW),
      m_FirstWordUnknown(FALSE), m_dwRequiredVersion(0), m_dwClientVersion(0), m_dwFeatures(0)
{
    // An offset of -1 marks a header that was not received; 0 could not, being a position within
    // m_Headers.
    for (HeaderValueData& entry : m_HeaderMap)
        entry = {-1, 0};
}

// The three version numbers start at 0 and are not copied, since their getters read the header
// text again on each call.
RtspMsg::RtspMsg(const RtspMsg& aOther)
    : CCmReferenceControlT<CCmMutexNullSingleThread>(), m_dwRequiredVersion(0), m_dwClientVersion(0), m_dwFeatures(0)
{
    CopyFrom(aOther);
}

RtspMsg& RtspMsg::operator=(const RtspMsg& aOther)
{
    if (this != &aOther)
        CopyFrom(aOther);
    return *this;
}

RtspMsg::~RtspMsg() {}

// The header map can be copied as it stands because it holds offsets into m_Headers and no
// pointers. The transport connection is shared with the source, while the transport specs and the
// range are duplicated: RtspResponse::AppendTransHdr writes server ports into a request's spec,
// and a shared one would change both messages.
void RtspMsg::CopyFrom(const RtspMsg& aOther)
{
    m_pTransConnPtr = aOther.m_pTransConnPtr;
    m_StartLine = aOther.m_StartLine;
    m_Headers = aOther.m_Headers;
    m_NumHeader = aOther.m_NumHeader;
    for (int i = 0; i < RTSP_KNOWN_HEADER_COUNT; ++i)
        m_HeaderMap[i] = aOther.m_HeaderMap[i];
    m_ContentLength = aOther.m_ContentLength;
    m_HasBody = aOther.m_HasBody;
    m_MsgBody = aOther.m_MsgBody;
    m_CompletionFlag = aOther.m_CompletionFlag;
    m_IncompHeader = aOther.m_IncompHeader;
    m_FirstWordUnknown = aOther.m_FirstWordUnknown;
    m_SessionId = aOther.m_SessionId;
    m_CSeq = aOther.m_CSeq;
    m_ContentBase = aOther.m_ContentBase;
    m_ContentType = aOther.m_ContentType;
    m_pTransUdpSpec = aOther.m_pTransUdpSpec.Get() ? new RtspTransportSpec(*aOther.m_pTransUdpSpec.Get()) : nullptr;
    m_pTransTcpSpec = aOther.m_pTransTcpSpec.Get() ? new RtspTransportSpec(*aOther.m_pTransTcpSpec.Get()) : nullptr;
    m_pRange = aOther.m_pRange.Get() ? new RtspRangeHdr(*aOther.m_pRange.Get()) : nullptr;
}

void RtspMsg::SetHeadersMap(DWORD aHdrType, const HeaderValueData& aHvd)
{
    CM_ASSERTE_RETURN_VOID(aHdrType < RTSP_KNOWN_HEADER_COUNT);
    m_HeaderMap[aHdrType] = aHvd;
}

// Looks only at the map that SetHeadersMap fills, and only for CSeq, without checking its value.
// The Append methods do not touch the map, so a message put together with them does not count as
// valid.
BOOL RtspMsg::IsValid() const
{
    return m_HeaderMap[RTSP_CSEQ_HDR].offset != -1;
}

// A response line starts with "RTSP/1.0", whose first word is "RTSP"; a request line starts with
// its method. The start line must be set before the question makes sense.
BOOL RtspMsg::IsRequest()
{
    CM_ASSERTE(!m_StartLine.empty());
    CharData line(m_StartLine.data(), static_cast<DWORD>(m_StartLine.size()));
    CharDataParser parser(&line);
    CharData word;
    parser.GetNextWord(&word);
    return !word.IsEqualNoCase("RTSP", 4);
}

BOOL RtspMsg::IsResponse()
{
    return !IsRequest();
}

std::string RtspMsg::Encode()
{
    // Every call adds the empty line: a message is encoded once.
    if (!m_HasBody)
        AppendEndOfHeaders();
    // The start line is tested after the blank line was appended, so a call on a message without
    // one returns the empty text but still changes m_Headers.
    if (m_StartLine.empty())
        return std::string();
    std::string text;
    text.reserve(m_StartLine.size() + m_Headers.size() + (m_HasBody ? m_MsgBody.size() : 0));
    text += m_StartLine;
    text += m_Headers;
    if (m_HasBody)
        text += m_MsgBody;
    return text;
}

// The sum is formed in size_t, so a large offset plus length cannot wrap past the check. The range
// points into m_Headers, so it must be used up before anything is appended, as appending may move
// the text.
bool RtspMsg::GetHdrRange(RtspHeadersType aType, CharData& aRange) const
{
    CM_ASSERTE_RETURN(aType >= 0 && aType < RTSP_KNOWN_HEADER_COUNT, false);
    const HeaderValueData& entry = m_HeaderMap[aType];
    if (entry.offset < 0 || static_cast<size_t>(entry.offset) + entry.len > m_Headers.size())
        return false;
    aRange.Set(m_Headers.data() + entry.offset, entry.len);
    return true;
}

// With aFull the value runs to the line end, otherwise to the first blank. A content type needs
// the full form, because "application/sdp; charset=utf-8" would lose its parameter. A missing
// header and an unreadable one both give the empty text, but only the second leaves a trace.
std::string RtspMsg::GetHdrBodyData(RtspHeadersType aType, BOOL aFull)
{
    CharData range(m_Headers.data(), 0);
    if (!GetHdrRange(aType, range))
        return std::string();
    CharDataParser parser(&range);
    CharData text;
    if (!parser.ParseUntil(&text, aFull ? CharDataParser::s_MaskEol : CharDataParser::s_MaskEolSpace)) {
        CM_WARNING_TRACE("Reading Header Body error:" << static_cast<int>(aType));
        return std::string();
    }
    return ToText(text);
}

// Returns 0 for a missing header, for one that does not start with a number and for a real 0; a
// caller that must tell these apart has to look at the map.
DWORD RtspMsg::GetHdrBodyValue(RtspHeadersType aType)
{
    CharData range(m_Headers.data(), 0);
    if (!GetHdrRange(aType, range))
        return 0;
    CharDataParser parser(&range);
    DWORD value = 0;
    if (!parser.GetNextInteger(value)) {
        CM_WARNING_TRACE("Reading Header Body value error:" << static_cast<int>(aType));
        return 0;
    }
    return value;
}

// An empty cache means "not read yet", so a missing or empty header is looked up again on each
// call. Once a text is stored it is returned as it is, even if the header map is changed
// afterwards.
const std::string& RtspMsg::CachedText(std::string& aCache, RtspHeadersType aType, BOOL aFull)
{
    if (aCache.empty())
        aCache = GetHdrBodyData(aType, aFull);
    return aCache;
}

const std::string& RtspMsg::GetCSeq()
{
    return CachedText(m_CSeq, RTSP_CSEQ_HDR, FALSE);
}

const std::string& RtspMsg::GetSessionId()
{
    return CachedText(m_SessionId, RTSP_SESSION_HDR, FALSE);
}

const std::string& RtspMsg::GetContentBase()
{
    return CachedText(m_ContentBase, RTSP_CONTENT_BASE_HDR, FALSE);
}

const std::string& RtspMsg::GetContentType()
{
    return CachedText(m_ContentType, RTSP_CONTENT_TYPE_HDR, TRUE);
}

const std::string& RtspMsg::GetPing()
{
    return CachedText(m_Ping, RTSP_PING_HDR, FALSE);
}

const std::string& RtspMsg::GetDelayReprot()
{
    return CachedText(m_Report, RTSP_DELAYREPORT_HDR, FALSE);
}

// Gives 0 for a missing header and -1 for a value that is no usable length, so callers must test
// for the negative result before using it as a size. Both -1 and a positive length are remembered
// in m_ContentLength; 0 is worked out again each time.
int32_t RtspMsg::GetContentLength()
{
    if (m_ContentLength != 0)
        return m_ContentLength;
    if (m_HeaderMap[RTSP_CONTENT_LENGTH_HDR].offset < 0)
        return 0;
    std::string text = GetHdrBodyData(RTSP_CONTENT_LENGTH_HDR, TRUE);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    // Ten digits are enough for the largest accepted length, 2147483647, and keep strtoull far
    // from overflow. "12a", "-5" and an empty value end here, while "4294967296" has ten digits
    // and is turned down by the range test below.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return m_ContentLength = -1;
    const unsigned long long value = strtoull(text.c_str(), nullptr, 10);
    if (value > 0x7FFFFFFFull)
        return m_ContentLength = -1;
    return m_ContentLength = static_cast<int32_t>(value);
}

namespace {

// Also reads back what SignedDecimal writes: 4294967295 is sent as "-1", strtoul turns that into
// its largest value, and the cast to 32 bits gives 4294967295 again. A text without a leading
// number gives 0.
DWORD VersionNumber(const std::string& aText)
{
    return aText.empty() ? 0 : static_cast<DWORD>(strtoul(aText.c_str(), nullptr, 10));
}

// A header's number as the protocol's peers print their 32-bit values: a
// signed decimal, so 2^31 and above come out negative.
std::string SignedDecimal(DWORD aValue)
{
    return std::to_string(static_cast<int32_t>(aValue));
}

} // namespace

// Unlike the cached texts, this and the two getters below read the header on each call and
// overwrite their member, so a message without the header reports 0.
DWORD RtspMsg::GetRequiredVersion()
{
    return m_dwRequiredVersion = VersionNumber(GetHdrBodyData(RTSP_REQUIREDVERSION_HDR, FALSE));
}

DWORD RtspMsg::GetClientVersion()
{
    return m_dwClientVersion = VersionNumber(GetHdrBodyData(RTSP_CLIENTVERSION_HDR, FALSE));
}

DWORD RtspMsg::GetFeatures()
{
    return m_dwFeatures = VersionNumber(GetHdrBodyData(RTSP_FEATURES_HDR, FALSE));
}

// Each transport type has its own field because one Transport header can offer both. The first
// call parses the header and later calls return the same object, so changes made through the
// pointer stay with the message. The result is null for an unknown type, a missing header or a
// header without a suitable offer.
RtspTransportSpec* RtspMsg::GetTransport(TRANSPORT_TYPE aType)
{
    CCmComAutoPtr<RtspTransportSpec>* field = nullptr;
    if (aType == TRANS_UDP)
        field = &m_pTransUdpSpec;
    else if (aType == TRANS_TCP)
        field = &m_pTransTcpSpec;
    if (!field) {
        CM_INFO_TRACE("Unknown Transport type");
        return nullptr;
    }
    CharData range(m_Headers.data(), 0);
    if (!field->Get() && GetHdrRange(RTSP_TRANSPORT_HDR, range)) {
        CharDataParser parser(&range);
        // ParseTransportHeader requires a null pointer on entry, which the test of the field above
        // ensures. It has already added the one reference that the field then holds, so none is
        // added here.
        RtspTransportHdr::ParseTransportHeader(parser, field->ParaOut(), aType);
    }
    return field->Get();
}

RtspRangeHdr* RtspMsg::GetRange()
{
    CharData range(m_Headers.data(), 0);
    if (!m_pRange.Get() && GetHdrRange(RTSP_RANGE_HDR, range)) {
        // The object exists before the header is parsed, so an unreadable Range gives a range with
        // both times 0, and null means that there was no Range header. An open end such as
        // "npt=10-" also leaves the end time at 0.
        m_pRange = new RtspRangeHdr();
        CharDataParser parser(&range);
        m_pRange->ParseRangeHeader(parser);
    }
    return m_pRange.Get();
}

void RtspMsg::AppendEndOfHeaders()
{
    m_Headers += "\r\n";
}

// Writes the blank line that ends the headers, so this must be the last thing appended: a header
// added later would land behind that line and be read as part of the body. m_HasBody keeps Encode
// from adding a second blank line. The length counts bytes, so a description of 120 bytes gives
// "Content-Length: 120".
void RtspMsg::AppendSdpData(const std::string& aSdpData)
{
    CM_ASSERTE_RETURN_VOID(!aSdpData.empty());
    m_HasBody = TRUE;
    m_Headers += "Content-Type: application/sdp\r\n";
    m_Headers += "Content-Length: " + std::to_string(aSdpData.size()) + "\r\n\r\n";
    m_MsgBody = aSdpData;
}

// Only collects the offer; nothing reaches m_Headers until AppendTransportHdr is called.
void RtspMsg::AppendTransportSpec(RtspTransportSpec* aSpec)
{
    CM_ASSERTE_RETURN_VOID(aSpec);
    m_Transport.AppendTransportSpec(aSpec);
}

// Adds the last offer and writes the finished line. One AppendTransportSpec followed by this call
// gives a single Transport line with two offers, the earlier one first. The collected offers are
// kept, so a second call would write another line that repeats them.
void RtspMsg::AppendTransportHdr(RtspTransportSpec* aSpec)
{
    CM_ASSERTE_RETURN_VOID(aSpec);
    m_Transport.AppendTransportSpec(aSpec);
    m_Headers += m_Transport.Encode();
}

// Adds text without an entry in m_HeaderMap, so the getters do not see headers written this way:
// GetCSeq on a request built here stays empty. Lines go out in the order of the calls.
void RtspMsg::AppendLine(const char* aName, const std::string& aValue)
{
    m_Headers += aName;
    m_Headers += ": ";
    m_Headers += aValue;
    m_Headers += "\r\n";
}

void RtspMsg::AppendCSeqHdr(DWORD aCSeq)
{
    AppendLine("CSeq", SignedDecimal(aCSeq));
}

void RtspMsg::AppendSessionId(const std::string& aSessionId)
{
    AppendLine("Session", aSessionId);
}

void RtspMsg::AppendBlocksizeHdr(DWORD aBlocksize)
{
    AppendLine("Blocksize", SignedDecimal(aBlocksize));
}

void RtspMsg::AppendAcceptHdr(const std::string& aAccept)
{
    AppendLine("Accept", aAccept);
}

void RtspMsg::AppendPingHdr(const std::string& aPing)
{
    AppendLine("Ping", aPing);
}

void RtspMsg::AppendDelayReportHdr(const std::string& aReport)
{
    AppendLine("DelayReport", aReport);
}

void RtspMsg::AppendRequiredVersionHdr(DWORD aVersion)
{
    AppendLine("RequiredVersion", SignedDecimal(aVersion));
}

void RtspMsg::AppendClientVersionHdr(DWORD aVersion)
{
    AppendLine("ClientVersion", SignedDecimal(aVersion));
}

void RtspMsg::AppendFeaturesHdr(DWORD aFeatures)
{
    AppendLine("Features", SignedDecimal(aFeatures));
}

RtspRequest::RtspRequest() : m_Method(RTSP_NULL_MTHD), m_Blocksize(0) {}

RtspRequest::RtspRequest(const RtspRequest& aOther)
    : RtspMsg(aOther), m_Method(aOther.m_Method), m_Host(aOther.m_Host), m_FilePath(aOther.m_FilePath),
      m_Blocksize(aOther.m_Blocksize), m_Accept(aOther.m_Accept)
{
}

RtspRequest& RtspRequest::operator=(const RtspRequest& aOther)
{
    if (this != &aOther) {
        RtspMsg::operator=(aOther);
        m_Method = aOther.m_Method;
        m_Host = aOther.m_Host;
        m_FilePath = aOther.m_FilePath;
        m_Blocksize = aOther.m_Blocksize;
        m_Accept = aOther.m_Accept;
    }
    return *this;
}

RtspRequest::~RtspRequest() {}

// The request line is made from the method, host and path at this moment, so these may be changed
// until the message is encoded. It has to come first, because the base returns an empty text while
// the start line is empty.
std::string RtspRequest::Encode()
{
    SetMethodLine();
    return RtspMsg::Encode();
}

void RtspRequest::SetMethodLine()
{
    CM_ASSERTE(m_Method > RTSP_NULL_MTHD && m_Method < RTSP_UNKNOWN_MTHD);
    CM_ASSERTE(!m_Host.empty());
    m_StartLine.clear();
    m_StartLine += ToText(RtspUtil::GetMethodInString(m_Method));
    m_StartLine += ' ';
    if (!m_Host.empty()) {
        if (m_Host != "*")
            m_StartLine += "rtsp://";
        m_StartLine += m_Host;
    }
    if (!m_FilePath.empty()) {
        m_StartLine += '/';
        m_StartLine += m_FilePath;
    }
    m_StartLine += ' ';
    m_StartLine += ToText(RtspUtil::GetVersion());
    m_StartLine += "\r\n";
}

// The first call on a received request also fills m_Host and m_FilePath from the request line, so
// both are known only after this has run. A method that is already set, as in a request built for
// sending, skips the reading, and so does an unknown method once it was looked up.
RtspMethodsType RtspRequest::GetMethod()
{
    if (m_Method != RTSP_NULL_MTHD || m_StartLine.empty())
        return m_Method;
    CharData line(m_StartLine.data(), static_cast<DWORD>(m_StartLine.size()));
    CharDataParser parser(&line);
    CharData word;
    parser.GetNextWord(&word);
    m_Method = RtspUtil::GetMethodInNumber(word);
    parser.GetThruSpaces(nullptr);
    if (parser.GetCurChar() == '*') {
        m_Host = "*";
        return m_Method;
    }
    // Passes the scheme word and then the three characters "://". Neither is compared with
    // anything, so the host is simply what follows them.
    parser.GetNextWord(nullptr);
    parser.GetThruLength(nullptr, 3);
    // The set of bytes that end a host: line ends and blanks as in the parser's own mask, plus
    // "/". It is built once, on first use, and only read afterwards.
    static const unsigned char* const kHostEnd = [] {
        static unsigned char mask[256];
        for (int c = 0; c < 256; ++c)
            mask[c] = CharDataParser::s_MaskEolSpace[c];
        mask[static_cast<unsigned char>('/')] = 1;
        return mask;
    }();
    CharData host;
    if (!parser.ParseUntil(&host, kHostEnd)) {
        CM_ERROR_TRACE("Error read Rtsp Host");
        return m_Method;
    }
    m_Host = ToText(host);
    if (parser.GetCurChar() != '/') {
        m_FilePath.clear();
        return m_Method;
    }
    // Drops the "/" so that the path is stored in the form SetMethodLine expects.
    parser.GetThruLength(nullptr, 1);
    CharData path;
    if (!parser.ParseUntil(&path, CharDataParser::s_MaskEolSpace)) {
        CM_ERROR_TRACE("Error read Rtsp FilePath");
        return m_Method;
    }
    m_FilePath = ToText(path);
    return m_Method;
}

// A Blocksize of 0 cannot be told from a missing header, and in both cases the header is looked at
// again on the next call.
DWORD RtspRequest::GetBlocksize()
{
    if (m_Blocksize == 0)
        m_Blocksize = GetHdrBodyValue(RTSP_BLOCKSIZE_HDR);
    return m_Blocksize;
}

const std::string& RtspRequest::GetAccept()
{
    return CachedText(m_Accept, RTSP_ACCEPT_HDR, TRUE);
}

RtspOptionsMsg::RtspOptionsMsg(DWORD aCSeq)
{
    m_Method = RTSP_OPTIONS_MTHD;
    AppendCSeqHdr(aCSeq);
}

RtspDescribeMsg::RtspDescribeMsg(DWORD aCSeq)
{
    m_Method = RTSP_DESCRIBE_MTHD;
    AppendCSeqHdr(aCSeq);
}

RtspSetupMsg::RtspSetupMsg(DWORD aCSeq)
{
    m_Method = RTSP_SETUP_MTHD;
    AppendCSeqHdr(aCSeq);
}

// CSeq goes in before Session because lines appear in the order they are appended. The session id
// is written as given, even when it is empty, so the caller needs the one from the SETUP response
// first.
RtspPlayMsg::RtspPlayMsg(DWORD aCSeq, const std::string& aSessionId)
{
    m_Method = RTSP_PLAY_MTHD;
    AppendCSeqHdr(aCSeq);
    AppendSessionId(aSessionId);
}

RtspPauseMsg::RtspPauseMsg(DWORD aCSeq, const std::string& aSessionId)
{
    m_Method = RTSP_PAUSE_MTHD;
    AppendCSeqHdr(aCSeq);
    AppendSessionId(aSessionId);
}

RtspTeardownMsg::RtspTeardownMsg(DWORD aCSeq, const std::string& aSessionId)
{
    m_Method = RTSP_TEARDOWN_MTHD;
    AppendCSeqHdr(aCSeq);
    AppendSessionId(aSessionId);
}

RtspResponse::RtspResponse() : m_StatusCodeType(RTSP_NULL_STATUS), m_StatusCode(0) {}

// Meant for a request that was received, since its CSeq and session are read through the header
// map and copied into this response. The numeric status code starts at 0; GetStatusCode takes it
// from the line that SetStatusLine writes here. The connection comes from the request too.
RtspResponse::RtspResponse(RtspRequest* aRequest, RtspStatusCodesType aStatusCode)
    : m_RtspRequest(aRequest), m_StatusCodeType(aStatusCode), m_StatusCode(0)
{
    CM_ASSERTE(aRequest);
    if (aRequest)
        m_pTransConnPtr = aRequest->GetTransConnPtr();
    SetStatusLine();
    AppendCSeqHdr(aRequest);
    AppendSessionHdr(aRequest);
}

// The request and the location are duplicated, so that reading or changing them through one
// response does not alter the other.
RtspResponse::RtspResponse(const RtspResponse& aOther)
    : RtspMsg(aOther), m_StatusCodeType(aOther.m_StatusCodeType), m_StatusCode(aOther.m_StatusCode)
{
    m_RtspRequest = aOther.m_RtspRequest.Get() ? new RtspRequest(*aOther.m_RtspRequest.Get()) : nullptr;
    m_FileLocation = aOther.m_FileLocation.Get() ? new RtspLocationHdr(*aOther.m_FileLocation.Get()) : nullptr;
}

RtspResponse& RtspResponse::operator=(const RtspResponse& aOther)
{
    if (this != &aOther) {
        RtspMsg::operator=(aOther);
        m_StatusCodeType = aOther.m_StatusCodeType;
        m_StatusCode = aOther.m_StatusCode;
        m_RtspRequest = aOther.m_RtspRequest.Get() ? new RtspRequest(*aOther.m_RtspRequest.Get()) : nullptr;
        m_FileLocation = aOther.m_FileLocation.Get() ? new RtspLocationHdr(*aOther.m_FileLocation.Get()) : nullptr;
    }
    return *this;
}

RtspResponse::~RtspResponse() {}

DWORD RtspResponse::GetStatusCode()
{
    if (m_StatusCode != 0 || m_StartLine.empty())
        return m_StatusCode;
    CharData line(m_StartLine.data(), static_cast<DWORD>(m_StartLine.size()));
    CharDataParser parser(&line);
    // Eight is the length of "RTSP/1.0"; the characters are passed without being compared. In
    // "RTSP/1.0 200 OK" the blanks go next and 200 is read. A failure returns 0 and stores
    // nothing, so a later call tries again.
    if (!parser.GetThruLength(nullptr, 8)) {
        CM_ERROR_TRACE("Bad Rtsp Version");
        return 0;
    }
    parser.GetThruSpaces(nullptr);
    DWORD code = 0;
    if (!parser.GetNextInteger(code)) {
        CM_ERROR_TRACE("Error read status code number");
        return 0;
    }
    m_StatusCode = code;
    return m_StatusCode;
}

void RtspResponse::SetStatusCodeType(RtspStatusCodesType aStatus)
{
    m_StatusCodeType = aStatus;
    SetStatusLine();
}

// Replaces the whole line and leaves the headers alone. The row for 404 gives "RTSP/1.0 404 Not
// Found", while a status outside the enum gives the code 0 with no reason text.
void RtspResponse::SetStatusLine()
{
    m_StartLine = ToText(RtspUtil::GetVersion()) + " " + ToText(RtspUtil::GetStatusCodeInString(m_StatusCodeType)) +
                  " " + ToText(RtspUtil::GetStatusInString(m_StatusCodeType)) + "\r\n";
}

// Returns the client's CSeq as text, not as a converted number, so it goes back in the form it was
// sent. A request without one gets a response without the line.
void RtspResponse::AppendCSeqHdr(RtspRequest* aRequest)
{
    CM_ASSERTE_RETURN_VOID(aRequest);
    const std::string& cseq = aRequest->GetCSeq();
    if (!cseq.empty())
        AppendLine("CSeq", cseq);
}

void RtspResponse::AppendSessionHdr(RtspRequest* aRequest)
{
    CM_ASSERTE_RETURN_VOID(aRequest);
    const std::string& session = aRequest->GetSessionId();
    if (!session.empty())
        AppendLine("Session", session);
}

// Answers with the client's own offer plus the server ports. An offer with client ports 5000 and
// 5001 and server ports 6000 and 6001 gives
// RTP/AVP;unicast;client_port=5000-5001;server_port=6000-6001;mode="PLAY". The spec belongs to the
// request, so the ports stay set there as well. Without a suitable offer of this type nothing is
// appended.
void RtspResponse::AppendTransHdr(RtspRequest* aRequest, DWORD aServerPortA, DWORD aServerPortB, TRANSPORT_TYPE aType)
{
    CM_ASSERTE_RETURN_VOID(aRequest);
    RtspTransportSpec* pSpec = aRequest->GetTransport(aType);
    CM_ASSERTE_RETURN_VOID(pSpec);
    pSpec->m_ServerPortA = aServerPortA;
    pSpec->m_ServerPortB = aServerPortB;
    AppendTransportHdr(pSpec);
}

void RtspResponse::AppendNPTRangeHdr(double aStartTime, double aEndTime)
{
    m_Headers += RtspRangeHdr(aStartTime, aEndTime).Encode();
}

// The line is written from the location as it is now; changing the object later does not change
// the response text. The same holds for AppendRtpInfoHdr.
void RtspResponse::AppendLocationHdr(RtspLocationHdr* aLocation)
{
    CM_ASSERTE_RETURN_VOID(aLocation);
    m_FileLocation = aLocation;
    m_Headers += aLocation->Encode();
}

void RtspResponse::AppendRtpInfoHdr(RtspRtpInfoHdr* aRtpInfo)
{
    CM_ASSERTE_RETURN_VOID(aRtpInfo);
    m_RtpInfo = aRtpInfo;
    m_Headers += aRtpInfo->Encode();
}

void RtspResponse::AppendPublicHdr(const char* aPublic)
{
    CM_ASSERTE_RETURN_VOID(aPublic);
    AppendLine("Public", aPublic);
}

void RtspResponse::AppendConnectionCloseHdr()
{
    m_Headers += "Connection: close\r\n";
}
