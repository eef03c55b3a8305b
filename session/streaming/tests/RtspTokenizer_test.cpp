// The RTSP tokenizer and the Transport and Range header values.
#include <gtest/gtest.h>

#include <string>

#include "session/streaming/RtspCharData.h"
#include "session/streaming/RtspHeaders.h"
#include "toolkit/CmReferenceControl.h"

namespace {

// The range need not end in a zero byte, so the copy goes by its length.
std::string Text(const CharData& aData)
{
    return std::string(aData.GetPtr(), aData.GetLen());
}

// A cursor over a text that outlives it.
struct TokCursor
{
    // range points into the member text, not into aText, so a temporary string or a literal may be
    // passed.
    explicit TokCursor(const std::string& aText) : text(aText), range(text.data(), static_cast<DWORD>(text.size())),
                                                   parser(&range)
    {
    }
    // The order of these three members is the order they are initialised in: range takes its
    // pointer from text, and parser takes the address of range. Moving text down would build the
    // range over a string that doesn't exist yet.
    std::string text;
    CharData range;
    CharDataParser parser;
};

} // namespace

TEST(RtspTokenizer, LinesKeepTheirEndAndAPartialLineIsReported)
{
    TokCursor c("abc\r\ndef");
    CharData line;
    EXPECT_TRUE(c.parser.GetNextLine(&line));
    EXPECT_EQ("abc\r\n", Text(line));
    // A line without its end gives FALSE, yet the rest is still handed out and consumed, so the
    // cursor stands at the end afterwards.
    EXPECT_FALSE(c.parser.GetNextLine(&line));
    EXPECT_EQ("def", Text(line));
    EXPECT_TRUE(c.parser.AtEnd());

    // A range ending in CR gives a line ending in CR; the LF that follows
    // elsewhere is a line of its own, and only CR LF is an empty line.
    TokCursor cr("abc\r");
    EXPECT_TRUE(cr.parser.GetNextLine(&line));
    EXPECT_EQ("abc\r", Text(line));
    TokCursor lf("\nx");
    EXPECT_TRUE(lf.parser.GetNextLine(&line));
    EXPECT_EQ("\n", Text(line));
    EXPECT_FALSE(line.IsEmptyLine());
    EXPECT_TRUE(CharData("\r\n").IsEmptyLine());
}

TEST(RtspTokenizer, NumbersWordsAndCaseFolding)
{
    // A number counts only once a character follows it: "12" at the end of the range fails, as
    // more digits could still come. Digits themselves are not required, so ";" reads as 0. There
    // is no overflow check: 4294967297 is 2^32 + 1 and wraps to 1.
    struct Case
    {
        const char* text;
        BOOL ok;
        DWORD value;
    } const kIntegers[] = {{"12;", TRUE, 12}, {"12", FALSE, 77}, {";", TRUE, 0}, {"4294967297;", TRUE, 1}};
    for (const Case& k : kIntegers) {
        SCOPED_TRACE(k.text);
        TokCursor c(k.text);
        // The odd start value shows that a failed read leaves the caller's variable alone: "12"
        // still has 77 in it.
        DWORD n = 77;
        EXPECT_EQ(k.ok, c.parser.GetNextInteger(n));
        EXPECT_EQ(k.value, n);
    }

    struct DoubleCase
    {
        const char* text;
        BOOL ok;
        double value;
    } const kDoubles[] = {{"1.25-", TRUE, 1.25}, {".5-", TRUE, 0.5}, {"7", FALSE, 0}, {"3.-", TRUE, 3}};
    for (const DoubleCase& k : kDoubles) {
        SCOPED_TRACE(k.text);
        TokCursor c(k.text);
        // The value is compared only on success; what a failed read such as "7" leaves here is not
        // laid down.
        double d = -1;
        EXPECT_EQ(k.ok, c.parser.GetNextDouble(d));
        if (k.ok) {
            EXPECT_DOUBLE_EQ(k.value, d);
        }
    }

    CharData word;
    // A word takes letters and the underscore but stops before "=" and, as "a1" shows, before a
    // digit.
    TokCursor port("client_port=1");
    EXPECT_TRUE(port.parser.GetNextWord(&word));
    EXPECT_EQ("client_port", Text(word));
    TokCursor a1("a1");
    EXPECT_TRUE(a1.parser.GetNextWord(&word));
    EXPECT_EQ("a", Text(word));

    const CharData rtsp("Rtsp");
    EXPECT_TRUE(rtsp.IsEqualNoCase("RTSP", 4));
    // Both lengths have to agree: a matching prefix of three characters is not equality.
    EXPECT_FALSE(rtsp.IsEqualNoCase("RTS", 3));
    // 0xC4 and 0xE4 differ by 0x20 just as "A" and "a" do, so folding by that bit alone would make
    // them equal. Only ASCII letters may be folded.
    const char high[] = "\xC4x";
    const char highOther[] = "\xE4x";
    EXPECT_TRUE(CharData(high).IsEqualNoCase(high, 2));
    EXPECT_FALSE(CharData(high).IsEqualNoCase(highOther, 2));
}

TEST(RtspTokenizer, ThruAndUntilStopInsideTheRange)
{
    TokCursor c("ab;cd");
    CharData out;
    // The delimiter belongs to the result. When there is none left, the call gives FALSE and still
    // hands out the remaining "cd".
    EXPECT_TRUE(c.parser.ParseThru(&out, ';'));
    EXPECT_EQ("ab;", Text(out));
    EXPECT_FALSE(c.parser.ParseThru(&out, ';'));
    EXPECT_EQ("cd", Text(out));
    TokCursor len("abc");
    // Asking for 5 of 3 bytes fails but yields the 3 there are and moves to the end, where the
    // current character reads as 0.
    EXPECT_FALSE(len.parser.GetThruLength(&out, 5));
    EXPECT_EQ("abc", Text(out));
    EXPECT_EQ(0, len.parser.GetCurChar());
}

// An index at or past the end of the range, or into no range at all, reads
// nothing of the text behind it.
TEST(RtspTokenizer, AnIndexOutsideTheRangeGivesZero)
{
    // The "X" lies directly behind the three bytes of the range: an index checked too loosely
    // would return it instead of 0.
    const std::string text = "abcX";
    const CharData range(text.data(), 3);
    EXPECT_EQ('a', range[0]);
    EXPECT_EQ('c', range[2]);
    EXPECT_EQ(0, range[3]);
    EXPECT_EQ(0, range[0xFFFFFFFF]);
    const CharData none(nullptr, 3);
    EXPECT_EQ(0, none[0]);
}

namespace {

// The offer ParseTransportHeader picks, or null, held by the caller.
CCmComAutoPtr<RtspTransportSpec> Choose(const std::string& aValue, TRANSPORT_TYPE aType)
{
    // The parser reports TRUE even when no offer suits, so a null spec is the only sign of that.
    // The cursor and its text are gone when the caller looks at the spec, which therefore has to
    // own its strings.
    TokCursor c(aValue);
    CCmComAutoPtr<RtspTransportSpec> spec;
    EXPECT_TRUE(RtspTransportHdr::ParseTransportHeader(c.parser, spec.ParaOut(), aType));
    return spec;
}

} // namespace

TEST(RtspTransport, TheFirstSuitableOfferIsChosen)
{
    // One offer for each transport, so the type asked for, and not the position alone, decides
    // which one comes back.
    const std::string both =
        "RTP/AVP/TCP;unicast;interleaved=0-1,RTP/AVP;unicast;client_port=500-501;server_port=600-601\r\n";
    CCmComAutoPtr<RtspTransportSpec> tcp = Choose(both, TRANS_TCP);
    ASSERT_TRUE(tcp.Get());
    EXPECT_TRUE(tcp->m_IsTcp);
    EXPECT_TRUE(tcp->m_bIsInterleaved);
    EXPECT_EQ(0u, tcp->m_uChannelA);
    EXPECT_EQ(1u, tcp->m_uChannelB);
    CCmComAutoPtr<RtspTransportSpec> udp = Choose(both, TRANS_UDP);
    ASSERT_TRUE(udp.Get());
    EXPECT_FALSE(udp->m_IsTcp);
    EXPECT_EQ(500u, udp->m_ClientPortA);
    EXPECT_EQ(501u, udp->m_ClientPortB);
    EXPECT_EQ(600u, udp->m_ServerPortA);
    EXPECT_EQ(601u, udp->m_ServerPortB);

    // UDP without a client port is never chosen; TCP first, UDP second.
    EXPECT_EQ(nullptr, Choose("RTP/AVP;unicast;mode=PLAY\r\n", TRANS_UDP).Get());
    EXPECT_EQ(nullptr, Choose("RTP/AVP;unicast;client_port=5-6\r\n", TRANS_TCP).Get());
    // The first offer is UDP but names no client port, so it is passed over and the search goes on
    // behind the comma.
    CCmComAutoPtr<RtspTransportSpec> second =
        Choose("RTP/AVP;unicast;mode=PLAY,RTP/AVP;unicast;client_port=7000-7001\r\n", TRANS_UDP);
    ASSERT_TRUE(second.Get());
    EXPECT_EQ(7000u, second->m_ClientPortA);
}

TEST(RtspTransport, ParametersAreReadAsWritten)
{
    // A single port fills only the first field and leaves the second at 0; the ";" before the line
    // end adds nothing.
    CCmComAutoPtr<RtspTransportSpec> one = Choose("RTP/AVP;unicast;client_port=500;\r\n", TRANS_UDP);
    ASSERT_TRUE(one.Get());
    EXPECT_EQ(500u, one->m_ClientPortA);
    EXPECT_EQ(0u, one->m_ClientPortB);

    // A final destination keeps the "," of the next offer; only ";" is dropped.
    CCmComAutoPtr<RtspTransportSpec> dest =
        Choose("RTP/AVP;unicast;client_port=1-2;destination=10.0.0.1,RTP/AVP/TCP\r\n", TRANS_UDP);
    ASSERT_TRUE(dest.Get());
    EXPECT_EQ("10.0.0.1,", dest->m_Destination);

    CCmComAutoPtr<RtspTransportSpec> full = Choose(
        "RTP/AVP/TCP;unicast;destination=1.2.3.4;source=5.6.7.8;ssrc=1A2B;append;mode=\"RECORD\"\r\n", TRANS_TCP);
    ASSERT_TRUE(full.Get());
    EXPECT_EQ("1.2.3.4", full->m_Destination);
    EXPECT_EQ("5.6.7.8", full->m_Source);
    EXPECT_EQ("1A2B", full->m_SSRC);
    EXPECT_TRUE(full->m_IsAppend);
    EXPECT_TRUE(full->m_IsRecord);
    // The ssrc is read into its field but not written back, so encoding a parsed header doesn't
    // reproduce it in full.
    EXPECT_EQ("RTP/AVP/TCP;unicast;destination=1.2.3.4;source=5.6.7.8;append;mode=\"RECORD\"", full->Encode());
}

TEST(RtspTransport, EncodingFollowsTheFlags)
{
    RtspTransportSpec udp;
    udp.m_Destination = "d";
    udp.m_ClientPortA = 500;
    udp.m_ClientPortB = 501;
    EXPECT_EQ("RTP/AVP;unicast;destination=d;client_port=500-501;mode=\"PLAY\"", udp.Encode());

    // With both channels at 0 only the first is written: "interleaved=0", not "0-0".
    RtspTransportSpec tcp;
    tcp.m_IsTcp = TRUE;
    tcp.m_bIsInterleaved = TRUE;
    EXPECT_EQ("RTP/AVP/TCP;unicast;interleaved=0;mode=\"PLAY\"", tcp.Encode());
    // The interleaved flag has no effect without TCP. With m_bUseHttp set it is written again, and
    // the tunnel's protocol name then stands in place of both "RTP/AVP" and "unicast".
    RtspTransportSpec plain;
    plain.m_bIsInterleaved = TRUE;
    EXPECT_EQ("RTP/AVP;unicast;mode=\"PLAY\"", plain.Encode());
    plain.m_bUseHttp = TRUE;
    EXPECT_EQ("x-pn-tng/tcp;interleaved=0;mode=\"PLAY\"", plain.Encode());
    // A copy doesn't take over m_bUseHttp, and the comparison ignores it, so two equal specs can
    // encode differently.
    RtspTransportSpec copy(plain);
    EXPECT_FALSE(copy.m_bUseHttp);
    EXPECT_TRUE(copy == plain);

    RtspTransportHdr hdr;
    // Without any spec there is no header line at all, not an empty "Transport:" one.
    EXPECT_EQ("", hdr.Encode());
    hdr.AppendTransportSpec(&udp);
    hdr.AppendTransportSpec(&tcp);
    EXPECT_EQ("Transport: " + udp.Encode() + "," + tcp.Encode() + "\r\n", hdr.Encode());
}

TEST(RtspRange, NormalPlayTimeOnly)
{
    struct Case
    {
        const char* text;
        double start;
        double end;
    } const kCases[] = {
        {"npt=12.5-20\r\n", 12.5, 20}, {"npt=0-\r\n", 0, 99}, {"npt=now-\r\n", 0, 99},
        {"clock=19961108T142300Z-\r\n", 99, 99}, {"NPT=1.5-2.25\r\n", 1.5, 2.25},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.text);
        // Starting from 99 shows which bound the text set. An open end leaves the end at 99, "now"
        // sets the start to 0, and a clock range touches neither.
        RtspRangeHdr range(99, 99);
        range.ParseRange(k.text);
        EXPECT_DOUBLE_EQ(k.start, range.GetStartTime());
        EXPECT_DOUBLE_EQ(k.end, range.GetEndTime());
    }
    // An end of 0 is written out as 0.000 and not treated as an open end.
    EXPECT_EQ("Range: npt=1.500-0.000\r\n", RtspRangeHdr(1.5, 0).Encode());
    // A time whose text would not fit its buffer is left out, not cut short.
    EXPECT_EQ("npt=-2.000\r\n", RtspRangeHdr(1e40, 2).EncodeNPT());
}

TEST(RtspValueHeaders, RtpInfoAndLocationLines)
{
    RtspRtpInfoHdr info("rtsp://h/a");
    info.m_Seq = 7;
    // A negative time is printed with its sign, not as a large unsigned number.
    info.m_Rtptime = -1;
    EXPECT_EQ("RTP-Info: url=rtsp://h/a;seq=7;rtptime=-1\r\n", info.Encode());
    EXPECT_EQ("Location: rtsp://h:554/x\r\n", RtspLocationHdr("h:554/x").Encode());
}
