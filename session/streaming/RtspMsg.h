// The RTSP/1.0 message model: one message held as text (start line, header
// lines, body), built by appending ready-made header lines and encoded once,
// or filled by the parser, which records where each known header's value
// lies so that a value is read only when asked for. The vocabulary (methods,
// headers, status codes and reasons) lives in RtspUtil's tables.
#pragma once

#include <string>

#include "session/streaming/RtspCharData.h"
#include "session/streaming/RtspHeaders.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"

enum RtspMethodsType {
    RTSP_NULL_MTHD = 0,
    RTSP_ANNOUNCE_MTHD,
    RTSP_DESCRIBE_MTHD,
    RTSP_PLAY_MTHD,
    RTSP_RECORD_MTHD,
    RTSP_SETUP_MTHD,
    RTSP_TEARDOWN_MTHD,
    RTSP_PAUSE_MTHD,
    RTSP_GET_PARAMETER_MTHD,
    RTSP_OPTIONS_MTHD,
    RTSP_REDIRECT_MTHD,
    RTSP_SET_PARAMETER_MTHD,
    RTSP_UNKNOWN_MTHD
};

enum RtspHeadersType {
    RTSP_ACCEPT_HDR = 0,
    RTSP_CSEQ_HDR,
    RTSP_RANGE_HDR,
    RTSP_SESSION_HDR,
    RTSP_TRANSPORT_HDR,
    RTSP_BLOCKSIZE_HDR,
    RTSP_CONTENT_BASE_HDR,
    RTSP_CONTENT_LENGTH_HDR,
    RTSP_CONTENT_TYPE_HDR,
    RTSP_ACCEPT_ENCODING_HDR,
    RTSP_ACCEPT_LANGUAGE_HDR,
    RTSP_ALLOW_HDR,
    RTSP_AUTHORIZATION_HDR,
    RTSP_BANDWIDTH_HDR,
    RTSP_CACHE_CONTROL_HDR,
    RTSP_CONFERENCE_HDR,
    RTSP_CONNECTION_HDR,
    RTSP_CONTENT_ENCODING_HDR,
    RTSP_CONTENT_LANGUAGE_HDR,
    RTSP_CONTENT_LOCATION_HDR,
    RTSP_DATE_HDR,
    RTSP_EXPIRES_HDR,
    RTSP_FROM_HDR,
    RTSP_HOST_HDR,
    RTSP_IF_MATCH_HDR,
    RTSP_IF_MODIFIED_SINCE_HDR,
    RTSP_LAST_MODIFIED_HDR,
    RTSP_LOCATION_HDR,
    RTSP_PROXY_AUTHENTICATE_HDR,
    RTSP_PROXY_REQUIRE_HDR,
    RTSP_PUBLIC_HDR,
    RTSP_REFERER_HDR,
    RTSP_RETRY_AFTER_HDR,
    RTSP_REQUIRE_HDR,
    RTSP_RTP_INFO_HDR,
    RTSP_SCALE_HDR,
    RTSP_SERVER_HDR,
    RTSP_SPEED_HDR,
    RTSP_TIMESTAMP_HDR,
    RTSP_UNSUPPORTED_HDR,
    RTSP_USER_AGENT_HDR,
    RTSP_VARY_HDR,
    RTSP_VIA_HDR,
    RTSP_WWW_AUTHENTICATE_HDR,
    RTSP_PING_HDR,
    RTSP_DELAYREPORT_HDR,
    RTSP_REQUIREDVERSION_HDR,
    RTSP_CLIENTVERSION_HDR,
    RTSP_FEATURES_HDR,
    RTSP_UNKNOWN_HDR
};

enum RtspStatusCodesType {
    RTSP_NULL_STATUS = 0,
    RTSP_100_STATUS,
    RTSP_200_STATUS,
    RTSP_201_STATUS,
    RTSP_250_STATUS,
    RTSP_300_STATUS,
    RTSP_301_STATUS,
    RTSP_302_STATUS,
    RTSP_303_STATUS,
    RTSP_305_STATUS,
    RTSP_400_STATUS,
    RTSP_401_STATUS,
    RTSP_402_STATUS,
    RTSP_403_STATUS,
    RTSP_404_STATUS,
    RTSP_405_STATUS,
    RTSP_406_STATUS,
    RTSP_407_STATUS,
    RTSP_408_STATUS,
    RTSP_410_STATUS,
    RTSP_411_STATUS,
    RTSP_412_STATUS,
    RTSP_413_STATUS,
    RTSP_414_STATUS,
    RTSP_415_STATUS,
    RTSP_451_STATUS,
    RTSP_452_STATUS,
    RTSP_453_STATUS,
    RTSP_454_STATUS,
    RTSP_455_STATUS,
    RTSP_456_STATUS,
    RTSP_457_STATUS,
    RTSP_458_STATUS,
    RTSP_459_STATUS,
    RTSP_460_STATUS,
    RTSP_461_STATUS,
    RTSP_462_STATUS,
    RTSP_500_STATUS,
    RTSP_501_STATUS,
    RTSP_502_STATUS,
    RTSP_503_STATUS,
    RTSP_504_STATUS,
    RTSP_505_STATUS,
    RTSP_551_STATUS,
    RTSP_UNKNOWN_STATUS
};

enum RtspMsgCompletionType {
    RTSP_MSG_NEW = 0,
    RTSP_MSG_STRTLINE_COMPLETE = 1,
    RTSP_MSG_HEADERS_COMPLETE = 2,
    RTSP_MSG_COMPLETE = 3
};

#define RTSP_KNOWN_HEADER_COUNT 49

// Where a known header's value lies in the header text: the first value
// character and the count from there to the end of the line, line end
// included; offset -1 when the header is absent.
typedef struct RtspHeaderValueData_t
{
    int32_t offset;
    DWORD len;
} HeaderValueData;

// The connection a message belongs to. Only declared: messages keep a
// counted reference and hand it on to a response built for them.
class IRtspTransport : public ICmReferenceControl
{
};

class RtspUtil
{
public:
    static const CharData& GetMethodInString(RtspMethodsType aMethod);
    static const CharData& GetStatusCodeInString(RtspStatusCodesType aStatus);
    static const CharData& GetStatusInString(RtspStatusCodesType aStatus);
    static const CharData& GetVersion();
    // The table index of the word, compared without case; the unknown value
    // for an empty word or no match.
    static RtspMethodsType GetMethodInNumber(const CharData& aWord);
    static RtspHeadersType GetHeaderInNumber(const CharData& aWord);
};

class RtspMsg : public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    RtspMsg();
    RtspMsg(const RtspMsg& aOther);
    RtspMsg& operator=(const RtspMsg& aOther);
    ~RtspMsg() override;

    virtual BOOL IsRequest();
    virtual BOOL IsResponse();
    // The whole message as one text; the empty line that ends the headers is
    // added once, however often the message is encoded.
    virtual std::string Encode();

    IRtspTransport* GetTransConnPtr() const { return m_pTransConnPtr.Get(); }
    void SetTransConnPtr(IRtspTransport* aTransport) { m_pTransConnPtr = aTransport; }
    void SetStartLine(const std::string& aLine) { m_StartLine = aLine; }
    const std::string& GetStartLine() const { return m_StartLine; }
    void SetNumHeader(DWORD aNum) { m_NumHeader = aNum; }
    void SetHeaders(const std::string& aHeaders) { m_Headers = aHeaders; }
    const std::string& GetHeaders() const { return m_Headers; }
    void SetHeadersMap(DWORD aHdrType, const HeaderValueData& aHvd);
    void SetHasBody(BOOL aHasBody) { m_HasBody = aHasBody; }
    BOOL HasBody() const { return m_HasBody; }
    void SetMsgBody(const std::string& aBody) { m_MsgBody = aBody; }
    const std::string& GetMsgBody() const { return m_MsgBody; }
    RtspMsgCompletionType GetCompletionFlag() const { return m_CompletionFlag; }
    void SetCompletionFlag(RtspMsgCompletionType aFlag) { m_CompletionFlag = aFlag; }
    void SetFirstWordUnknown(BOOL aUnknown) { m_FirstWordUnknown = aUnknown; }
    BOOL GetFirstWordUnknown() const { return m_FirstWordUnknown; }

    // A "CSeq" header was recorded.
    BOOL IsValid() const;

    const std::string& GetCSeq();
    const std::string& GetSessionId();
    const std::string& GetContentBase();
    const std::string& GetContentType();
    const std::string& GetPing();
    const std::string& GetDelayReprot();

    // 0 when absent; -1 when the value is not a plain decimal number of at
    // most 2^31 - 1 (a negative, huge or non-numeric length cannot frame a
    // body, so such a message is refused rather than guessed at).
    int32_t GetContentLength();
    DWORD GetRequiredVersion();
    DWORD GetClientVersion();
    DWORD GetFeatures();

    RtspTransportSpec* GetTransport(TRANSPORT_TYPE aType);
    RtspRangeHdr* GetRange();

    void AppendEndOfHeaders();
    void AppendSdpData(const std::string& aSdpData);
    void AppendTransportSpec(RtspTransportSpec* aSpec);
    void AppendTransportHdr(RtspTransportSpec* aSpec);
    void AppendCSeqHdr(DWORD aCSeq);
    void AppendSessionId(const std::string& aSessionId);
    void AppendBlocksizeHdr(DWORD aBlocksize);
    void AppendAcceptHdr(const std::string& aAccept);
    void AppendPingHdr(const std::string& aPing);
    void AppendDelayReportHdr(const std::string& aReport);
    void AppendRequiredVersionHdr(DWORD aVersion);
    void AppendClientVersionHdr(DWORD aVersion);
    void AppendFeaturesHdr(DWORD aFeatures);

protected:
    // The value text of a recorded header: up to the line end when aFull is
    // set, else up to the first blank or line end.
    std::string GetHdrBodyData(RtspHeadersType aType, BOOL aFull);
    // The unsigned number at the start of the value.
    DWORD GetHdrBodyValue(RtspHeadersType aType);
    // The value's range inside m_Headers; false when the header is absent.
    bool GetHdrRange(RtspHeadersType aType, CharData& aRange) const;
    const std::string& CachedText(std::string& aCache, RtspHeadersType aType, BOOL aFull);
    void AppendLine(const char* aName, const std::string& aValue);
    void CopyFrom(const RtspMsg& aOther);

    CCmComAutoPtr<IRtspTransport> m_pTransConnPtr;
    std::string m_StartLine;
    std::string m_Headers;
    DWORD m_NumHeader;
    HeaderValueData m_HeaderMap[RTSP_KNOWN_HEADER_COUNT];
    int32_t m_ContentLength;
    BOOL m_HasBody;
    std::string m_MsgBody;
    RtspMsgCompletionType m_CompletionFlag;
    std::string m_IncompHeader;
    BOOL m_FirstWordUnknown;
    std::string m_SessionId;
    std::string m_CSeq;
    std::string m_ContentBase;
    std::string m_ContentType;
    CCmComAutoPtr<RtspTransportSpec> m_pTransUdpSpec;
    CCmComAutoPtr<RtspTransportSpec> m_pTransTcpSpec;
    CCmComAutoPtr<RtspRangeHdr> m_pRange;
    RtspTransportHdr m_Transport;
    std::string m_Ping;
    std::string m_Report;
    DWORD m_dwRequiredVersion;
    DWORD m_dwClientVersion;
    DWORD m_dwFeatures;

    friend class RtspMsgParser;
};

class RtspRequest : public RtspMsg
{
public:
    RtspRequest();
    RtspRequest(const RtspRequest& aOther);
    RtspRequest& operator=(const RtspRequest& aOther);
    ~RtspRequest() override;

    std::string Encode() override;
    // The method, read from the request line while it is not set.
    virtual RtspMethodsType GetMethod();

    void SetMethod(RtspMethodsType aMethod) { m_Method = aMethod; }
    void SetHost(const std::string& aHost) { m_Host = aHost; }
    const std::string& GetHost() const { return m_Host; }
    void SetFilePath(const std::string& aPath) { m_FilePath = aPath; }
    const std::string& GetFilePath() const { return m_FilePath; }
    DWORD GetBlocksize();
    const std::string& GetAccept();

protected:
    void SetMethodLine();

    RtspMethodsType m_Method;
    std::string m_Host;
    std::string m_FilePath;
    DWORD m_Blocksize;
    std::string m_Accept;
};

// One class per method. The parser makes them with the default constructor
// (method unset until read from the request line); the builders' constructors
// set the method and append "CSeq" (and "Session" where the method needs it).
// GetMethod() const gives the class's fixed method number.
class RtspOptionsMsg : public RtspRequest
{
public:
    RtspOptionsMsg() {}
    explicit RtspOptionsMsg(DWORD aCSeq);
    ~RtspOptionsMsg() override {}
    using RtspRequest::GetMethod;
    virtual DWORD GetMethod() const { return RTSP_OPTIONS_MTHD; }
};

class RtspDescribeMsg : public RtspRequest
{
public:
    RtspDescribeMsg() {}
    explicit RtspDescribeMsg(DWORD aCSeq);
    ~RtspDescribeMsg() override {}
    using RtspRequest::GetMethod;
    virtual DWORD GetMethod() const { return RTSP_DESCRIBE_MTHD; }
};

class RtspSetupMsg : public RtspRequest
{
public:
    RtspSetupMsg() {}
    explicit RtspSetupMsg(DWORD aCSeq);
    ~RtspSetupMsg() override {}
    using RtspRequest::GetMethod;
    virtual DWORD GetMethod() const { return RTSP_SETUP_MTHD; }
};

class RtspPlayMsg : public RtspRequest
{
public:
    RtspPlayMsg() {}
    RtspPlayMsg(DWORD aCSeq, const std::string& aSessionId);
    ~RtspPlayMsg() override {}
    using RtspRequest::GetMethod;
    virtual DWORD GetMethod() const { return RTSP_PLAY_MTHD; }
};

class RtspPauseMsg : public RtspRequest
{
public:
    RtspPauseMsg() {}
    RtspPauseMsg(DWORD aCSeq, const std::string& aSessionId);
    ~RtspPauseMsg() override {}
    using RtspRequest::GetMethod;
    virtual DWORD GetMethod() const { return RTSP_PAUSE_MTHD; }
};

class RtspTeardownMsg : public RtspRequest
{
public:
    RtspTeardownMsg() {}
    RtspTeardownMsg(DWORD aCSeq, const std::string& aSessionId);
    ~RtspTeardownMsg() override {}
    using RtspRequest::GetMethod;
    virtual DWORD GetMethod() const { return RTSP_TEARDOWN_MTHD; }
};

class RtspAnnounceMsg : public RtspRequest
{
public:
    RtspAnnounceMsg() {}
    ~RtspAnnounceMsg() override {}
    using RtspRequest::GetMethod;
    virtual DWORD GetMethod() const { return RTSP_ANNOUNCE_MTHD; }
};

class RtspRecordMsg : public RtspRequest
{
public:
    RtspRecordMsg() {}
    ~RtspRecordMsg() override {}
    using RtspRequest::GetMethod;
    virtual DWORD GetMethod() const { return RTSP_RECORD_MTHD; }
};

class RtspSetParameterMsg : public RtspRequest
{
public:
    RtspSetParameterMsg() {}
    ~RtspSetParameterMsg() override {}
    using RtspRequest::GetMethod;
    virtual DWORD GetMethod() const { return RTSP_SET_PARAMETER_MTHD; }
};

class RtspResponse : public RtspMsg
{
public:
    RtspResponse();
    RtspResponse(RtspRequest* aRequest, RtspStatusCodesType aStatusCode);
    RtspResponse(const RtspResponse& aOther);
    RtspResponse& operator=(const RtspResponse& aOther);
    ~RtspResponse() override;

    // The number of a parsed status line, 0 when it cannot be read.
    DWORD GetStatusCode();
    void SetStatusCodeType(RtspStatusCodesType aStatus);
    void AppendTransHdr(RtspRequest* aRequest, DWORD aServerPortA, DWORD aServerPortB, TRANSPORT_TYPE aType);
    void AppendNPTRangeHdr(double aStartTime, double aEndTime);
    void AppendLocationHdr(RtspLocationHdr* aLocation);
    void AppendRtpInfoHdr(RtspRtpInfoHdr* aRtpInfo);
    void AppendPublicHdr(const char* aPublic);
    void AppendConnectionCloseHdr();

protected:
    void SetStatusLine();
    void AppendCSeqHdr(RtspRequest* aRequest);
    void AppendSessionHdr(RtspRequest* aRequest);

    CCmComAutoPtr<RtspRequest> m_RtspRequest;
    RtspStatusCodesType m_StatusCodeType;
    DWORD m_StatusCode;
    CCmComAutoPtr<RtspLocationHdr> m_FileLocation;
    CCmComAutoPtr<RtspRtpInfoHdr> m_RtpInfo;
};
