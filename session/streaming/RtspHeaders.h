// Value classes of the structured RTSP headers: the Transport header (read
// and written, with the rule that picks the UDP or the TCP offer), Range
// (normal play time only), and RTP-Info and Location (written only).
#pragma once

#include <string>

#include "session/streaming/RtspCharData.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"

enum TRANSPORT_TYPE { TRANS_UDP = 0, TRANS_TCP = 1 };

// One transport offer of a Transport header.
class RtspTransportSpec : public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    RtspTransportSpec();
    // A copy starts with the HTTP flag off; an assignment leaves the target's.
    RtspTransportSpec(const RtspTransportSpec& aOther);
    RtspTransportSpec& operator=(const RtspTransportSpec& aOther);
    ~RtspTransportSpec() override {}

    // Every field but the HTTP flag.
    bool operator==(const RtspTransportSpec& aOther) const;
    void Reset();

    // Reads one offer; fields that no parameter sets keep their values.
    void Parse(CharDataParser& aParser);
    std::string Encode() const;

    void ParseProtocol(CharDataParser& aParser);
    void ParseMulticastOrMode(CharDataParser& aParser);
    void ParseUnicast(CharDataParser& aParser);
    void ParseDestination(CharDataParser& aParser);
    void ParseSourceOrServerPortOrSSRC(CharDataParser& aParser);
    void ParseAppend(CharDataParser& aParser);
    void ParseClientPort(CharDataParser& aParser);
    void ParseInterleave(CharDataParser& aParser);

    BOOL m_IsTcp;
    BOOL m_IsMulticast;
    BOOL m_IsRecord;
    BOOL m_IsAppend;
    std::string m_Destination;
    std::string m_Source;
    DWORD m_ClientPortA;
    DWORD m_ClientPortB;
    DWORD m_ServerPortA;
    DWORD m_ServerPortB;
    BOOL m_bIsInterleaved;
    DWORD m_uChannelA;
    DWORD m_uChannelB;
    // Read, never written.
    std::string m_SSRC;
    // Set only by a builder: the offer describes the HTTP-tunnelled transport.
    BOOL m_bUseHttp;

private:
    void CopyFields(const RtspTransportSpec& aOther);
    void Dispatch(const CharData& aParam);
};

// The Transport line under construction, and the reader of a received one.
class RtspTransportHdr
{
public:
    RtspTransportHdr() {}

    void AppendTransportSpec(RtspTransportSpec* aSpec);
    // The line with its CR LF, or the empty text while nothing was added.
    std::string Encode() const;

    static BOOL IsSuitableSpec(RtspTransportSpec* aSpec, TRANSPORT_TYPE aType);
    // aSpec (null on entry) receives the first suitable offer holding one
    // reference, or stays null. Always TRUE.
    static BOOL ParseTransportHeader(CharDataParser& aParser, RtspTransportSpec*& aSpec, TRANSPORT_TYPE aType);

    const std::string& GetLine() const { return m_Transport; }

private:
    std::string m_Transport;
};

// Range in normal play time, seconds.
class RtspRangeHdr : public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    RtspRangeHdr() : m_StartTime(0), m_EndTime(0) {}
    RtspRangeHdr(double aStartTime, double aEndTime) : m_StartTime(aStartTime), m_EndTime(aEndTime) {}
    RtspRangeHdr(const RtspRangeHdr& aOther)
        : CCmReferenceControlT<CCmMutexNullSingleThread>(), m_StartTime(aOther.m_StartTime), m_EndTime(aOther.m_EndTime)
    {
    }
    RtspRangeHdr& operator=(const RtspRangeHdr& aOther)
    {
        m_StartTime = aOther.m_StartTime;
        m_EndTime = aOther.m_EndTime;
        return *this;
    }
    ~RtspRangeHdr() override {}

    double GetStartTime() const { return m_StartTime; }
    void SetStartTime(double aTime) { m_StartTime = aTime; }
    double GetEndTime() const { return m_EndTime; }
    void SetEndTime(double aTime) { m_EndTime = aTime; }

    // "npt=start-[end]"; an open end keeps the end time as it was.
    void ParseRangeHeader(CharDataParser& aParser);
    void ParseRange(const std::string& aText);
    // "%3.3f" into a 32-byte buffer; a time whose text would not fit is
    // refused with an error trace and leaves the buffer empty.
    static void DoubleToStr(double aTime, char* aBuf);
    std::string EncodeNPT() const;
    std::string Encode() const;

private:
    double m_StartTime;
    double m_EndTime;
};

class RtspRtpInfoHdr : public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    explicit RtspRtpInfoHdr(const std::string& aUrl) : m_Seq(0), m_Rtptime(0), m_Url(aUrl) {}
    RtspRtpInfoHdr(const RtspRtpInfoHdr& aOther)
        : CCmReferenceControlT<CCmMutexNullSingleThread>(), m_Seq(aOther.m_Seq), m_Rtptime(aOther.m_Rtptime),
          m_Url(aOther.m_Url)
    {
    }
    RtspRtpInfoHdr& operator=(const RtspRtpInfoHdr& aOther)
    {
        m_Seq = aOther.m_Seq;
        m_Rtptime = aOther.m_Rtptime;
        m_Url = aOther.m_Url;
        return *this;
    }
    ~RtspRtpInfoHdr() override {}

    void SetUrl(const std::string& aUrl) { m_Url = aUrl; }
    const std::string& GetUrl() const { return m_Url; }
    std::string Encode() const;

    int32_t m_Seq;
    int32_t m_Rtptime;

private:
    std::string m_Url;
};

class RtspLocationHdr : public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    RtspLocationHdr() {}
    explicit RtspLocationHdr(const std::string& aLocation) : m_Location(aLocation) {}
    RtspLocationHdr(const RtspLocationHdr& aOther)
        : CCmReferenceControlT<CCmMutexNullSingleThread>(), m_Location(aOther.m_Location)
    {
    }
    RtspLocationHdr& operator=(const RtspLocationHdr& aOther)
    {
        m_Location = aOther.m_Location;
        return *this;
    }
    ~RtspLocationHdr() override {}

    const std::string& GetLocation() const { return m_Location; }
    std::string Encode() const { return "Location: rtsp://" + m_Location + "\r\n"; }

private:
    // Without "rtsp://".
    std::string m_Location;
};
