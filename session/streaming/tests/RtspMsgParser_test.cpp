// The incremental RTSP parser: whole messages, every split point, partial
// bodies and lines, unknown first words and refused lengths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/streaming/RtspMsgParser.h"
#include "session/streaming/tests/RtspFixtures.h"

namespace {

// One PreParse call; the holder keeps the caller's reference.
CCmComAutoPtr<RtspMsg> ParseStep(const std::string& aData, DWORD& aUsed, RtspMsg* aSaved = nullptr)
{
    // PreParse hands its message out through this pointer. Writing it through ParaOut() below puts
    // it into the holder without a further ReleaseReference() call here.
    RtspMsg* pMsg = nullptr;
    // A null aSaved starts a new message, any other value continues that one. The call's result is
    // not looked at; tests judge by the message and by aUsed.
    RtspMsgParser::PreParse(aData.data(), static_cast<DWORD>(aData.size()), aUsed, aSaved, pMsg);
    CCmComAutoPtr<RtspMsg> holder;
    holder.ParaOut() = pMsg;
    return holder;
}

// Feeds the text cut at the given places, each call continuing the message.
CCmComAutoPtr<RtspMsg> ParseInParts(const std::string& aText, const std::vector<size_t>& aCuts, DWORD& aUsed)
{
    // Empty at first, so the first part is parsed with no saved message.
    CCmComAutoPtr<RtspMsg> msg;
    aUsed = 0;
    size_t from = 0;
    // Runs once more than there are cuts, for the tail: a cut at 5 in 20 bytes gives the parts 0-5
    // and 5-20.
    for (size_t i = 0; i <= aCuts.size(); ++i) {
        const size_t to = i < aCuts.size() ? aCuts[i] : aText.size();
        // A cut at 0 or a repeated cut makes an empty part, which is skipped. Cuts must ascend,
        // because to - from is unsigned and would wrap.
        if (to == from)
            continue;
        DWORD used = 0;
        // The old holder keeps the message alive during the call and is replaced only when the
        // call has returned.
        msg = ParseStep(aText.substr(from, to - from), used, msg.Get());
        // Bytes a call leaves unused are not fed again, since from moves on regardless. The sum
        // therefore matches the message size only if each unfinished part was used up whole.
        aUsed += used;
        // Later parts belong to the next message and must not be fed to a finished one.
        if (msg->GetCompletionFlag() == RTSP_MSG_COMPLETE)
            break;
        from = to;
    }
    return msg;
}

// Returns void because the ASSERT macros need it. They leave only this function, so a caller that
// wants to stop has to check for failure itself.
void ExpectFixture(const RtspFixture& aFixture, RtspMsg* aMsg)
{
    ASSERT_TRUE(aMsg);
    ASSERT_EQ(RTSP_MSG_COMPLETE, aMsg->GetCompletionFlag());
    // Gives null if the first word led the parser to something other than a response.
    RtspResponse* response = dynamic_cast<RtspResponse*>(aMsg);
    ASSERT_TRUE(response);
    EXPECT_EQ(aFixture.status, response->GetStatusCode());
    EXPECT_EQ(aFixture.session, response->GetSessionId());
    EXPECT_EQ(aFixture.cseq, response->GetCSeq());
    // A null spec means the response has no offer for that protocol, which the table records as
    // port 0.
    RtspTransportSpec* udp = response->GetTransport(TRANS_UDP);
    EXPECT_EQ(aFixture.udpServerPort, udp ? udp->m_ServerPortA : 0u);
    RtspTransportSpec* tcp = response->GetTransport(TRANS_TCP);
    // The cast makes both arms int, so -1 for no offer stays distinct from channel 0.
    EXPECT_EQ(aFixture.tcpChannel, tcp ? static_cast<int>(tcp->m_uChannelA) : -1);
}

} // namespace

// Cuts each fixture at each place and expects the result of the uncut parse.
TEST(RtspMsgParser, EverySplitPointGivesTheSameMessage)
{
    size_t count = 0;
    const RtspFixture* fixtures = RtspFixtures(&count);
    for (size_t f = 0; f < count; ++f) {
        const RtspFixture& fixture = fixtures[f];
        SCOPED_TRACE(fixture.name);
        const std::string next = "RTSP/1.0 200 OK\r\n";
        // The start of a second message follows, so the parser has to stop at the exact end of the
        // first: "plain" is 41 bytes, and of the 58 given 41 must be used.
        const std::string text = fixture.text + next;
        DWORD used = 0;
        ExpectFixture(fixture, ParseStep(text, used).Get());
        EXPECT_EQ(fixture.text.size(), used);
        // A first word cut short is no message start yet: nothing is used,
        // and the caller waits for more bytes.
        for (size_t cut = 1; cut < 4; ++cut) {
            // Even "R", "RT" or "RTS" yields a message object, marked as unknown, not null.
            CCmComAutoPtr<RtspMsg> msg = ParseStep(text.substr(0, cut), used);
            EXPECT_TRUE(msg->GetFirstWordUnknown());
            EXPECT_EQ(0u, used);
        }
        // Starts at 4, the length of "RTSP", since ParseInParts would lose the unused bytes of a
        // shorter first part.
        for (size_t cut = 4; cut < fixture.text.size(); ++cut) {
            SCOPED_TRACE(cut);
            CCmComAutoPtr<RtspMsg> msg = ParseInParts(text, {cut}, used);
            ExpectFixture(fixture, msg.Get());
            EXPECT_EQ(fixture.text.size(), used);
            // Stops at the first bad cut; otherwise one error would be reported again for hundreds
            // of cuts.
            if (HasFatalFailure() || HasFailure())
                return;
        }
        // Byte by byte once the first word is whole.
        std::vector<size_t> cuts;
        // Gives one part of four bytes and then single bytes, until ParseInParts stops at the end
        // of the message.
        for (size_t i = 4; i < text.size(); ++i)
            cuts.push_back(i);
        ExpectFixture(fixture, ParseInParts(text, cuts, used).Get());
        EXPECT_EQ(fixture.text.size(), used);
    }
}

TEST(RtspMsgParser, BodiesAndPartialLines)
{
    const std::string head = "RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Length: 10\r\n\r\n";
    DWORD used = 0;
    CCmComAutoPtr<RtspMsg> msg = ParseStep(head + "0123", used);
    // Four of ten body bytes are there: the headers are done, the message is not.
    EXPECT_EQ(RTSP_MSG_HEADERS_COMPLETE, msg->GetCompletionFlag());
    EXPECT_EQ("0123", msg->GetMsgBody());
    // Partial body bytes count as used, because the message has stored them. The caller passes
    // only what follows.
    EXPECT_EQ(head.size() + 4, used);
    CCmComAutoPtr<RtspMsg> again = ParseStep("456789RTSP", used, msg.Get());
    // Continuing returns the same object, so msg can be read after later calls without taking
    // their result.
    EXPECT_EQ(msg.Get(), again.Get());
    EXPECT_EQ(RTSP_MSG_COMPLETE, msg->GetCompletionFlag());
    EXPECT_EQ("0123456789", msg->GetMsgBody());
    EXPECT_TRUE(msg->HasBody());
    // "456789" fills the body to ten bytes; "RTSP" stays for the next message.
    EXPECT_EQ(6u, used);

    // Split inside a header name.
    msg = ParseStep("RTSP/1.0 200 OK\r\nCSeq: 3\r\nSes", used);
    EXPECT_EQ(RTSP_MSG_STRTLINE_COMPLETE, msg->GetCompletionFlag());
    // Only the rest of the name is passed, so the message itself must have kept "Ses".
    ParseStep("sion: 42\r\n\r\n", used, msg.Get());
    EXPECT_EQ(RTSP_MSG_COMPLETE, msg->GetCompletionFlag());
    EXPECT_EQ("42", msg->GetSessionId());

    // Bytes that end right after a header line keep what was read.
    msg = ParseStep("RTSP/1.0 200 OK\r\nCSeq: 9\r\n", used);
    EXPECT_EQ(RTSP_MSG_STRTLINE_COMPLETE, msg->GetCompletionFlag());
    // 17 bytes of status line and 9 of "CSeq: 9" with its line end.
    EXPECT_EQ(26u, used);
    EXPECT_EQ("9", msg->GetCSeq());

    // Content-Length 0: complete, no body.
    msg = ParseStep("RTSP/1.0 200 OK\r\nContent-Length: 0\r\n\r\nX", used);
    EXPECT_EQ(RTSP_MSG_COMPLETE, msg->GetCompletionFlag());
    EXPECT_FALSE(msg->HasBody());
    // 17 + 19 + 2 bytes; the "X" is left over.
    EXPECT_EQ(38u, used);
}

TEST(RtspMsgParser, WhatIsNotAMessageStartIsLeftAlone)
{
    // A leading empty line, an interleaved frame header and a status line without its version.
    for (const char* text : {"\r\nRTSP/1.0 200 OK\r\n\r\n", "$\x00\x00\x04", "200 OK\r\n\r\n"}) {
        SCOPED_TRACE(text);
        // Starts at a value other than 0 to show that PreParse writes the count itself.
        DWORD used = 99;
        // The frame holds NUL bytes, where strlen would stop after "$", so its length is given as
        // 4.
        CCmComAutoPtr<RtspMsg> msg = ParseStep(std::string(text, text[0] == '$' ? 4 : strlen(text)), used);
        ASSERT_TRUE(msg.Get());
        EXPECT_TRUE(msg->GetFirstWordUnknown());
        EXPECT_EQ(RTSP_MSG_NEW, msg->GetCompletionFlag());
        EXPECT_EQ(0u, used);
        EXPECT_EQ(nullptr, dynamic_cast<RtspRequest*>(msg.Get()));
        EXPECT_EQ(nullptr, dynamic_cast<RtspResponse*>(msg.Get()));
    }
    DWORD used = 0;
    // The first word picks the class before the headers have ended, and its case does not matter
    // for a response.
    EXPECT_TRUE(dynamic_cast<RtspPlayMsg*>(ParseStep("PLAY rtsp://h/a RTSP/1.0\r\n", used).Get()));
    EXPECT_TRUE(dynamic_cast<RtspResponse*>(ParseStep("rtsp/1.0 200 OK\r\n", used).Get()));
}

TEST(RtspMsgParser, OnlyCrLfEndsTheHeaders)
{
    DWORD used = 0;
    CCmComAutoPtr<RtspMsg> msg = ParseStep("RTSP/1.0 200 OK\nCSeq: 1\n\nRTSP/1.0", used);
    // Relies on the completion flags being ordered by progress.
    EXPECT_LT(msg->GetCompletionFlag(), RTSP_MSG_HEADERS_COMPLETE);
    // The header line ends properly here, but a bare LF is no empty line.
    msg = ParseStep("RTSP/1.0 200 OK\r\nCSeq: 1\r\n\n", used);
    EXPECT_LT(msg->GetCompletionFlag(), RTSP_MSG_HEADERS_COMPLETE);
}

TEST(RtspMsgParser, HeaderNamesAndRepeats)
{
    DWORD used = 0;
    // Lines without a colon are passed over without stopping the parse, and of two CSeq lines the
    // later one counts.
    CCmComAutoPtr<RtspMsg> msg =
        ParseStep("RTSP/1.0 200 OK\r\nCSEQ: 1\r\nX-Own: 5\r\nNoColon\r\ncseq: 2\r\nSession 7\r\n\r\n", used);
    ASSERT_EQ(RTSP_MSG_COMPLETE, msg->GetCompletionFlag());
    EXPECT_EQ("2", msg->GetCSeq());
    EXPECT_EQ("", msg->GetSessionId());
    // A header unknown to the parser still stays in the stored text.
    EXPECT_NE(std::string::npos, msg->GetHeaders().find("X-Own: 5\r\n"));
}

TEST(RtspMsgParser, ALengthThatCannotFrameABodyIsRefused)
{
    // 4294967306 is 2^32 + 10 and would become 10 if cut to 32 bits; 2147483648 is one more than a
    // signed 32-bit value holds. "12abc" must not be read as 12.
    for (const char* length : {"-5", "abc", "12abc", "99999999999", "4294967306", "2147483648", ""}) {
        SCOPED_TRACE(length);
        const std::string head = std::string("RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: ") + length + "\r\n\r\n";
        DWORD used = 0;
        CCmComAutoPtr<RtspMsg> msg = ParseStep(head + "RTSP/1.0 200 OK\r\n\r\n", used);
        EXPECT_EQ(RTSP_MSG_HEADERS_COMPLETE, msg->GetCompletionFlag());
        // Nothing behind the empty line is taken as a body, since its length is not known.
        EXPECT_EQ(head.size(), used);
        // -1 marks a refused length, unlike the 0 of a message without the header.
        EXPECT_EQ(-1, msg->GetContentLength());
    }
    DWORD used = 0;
    // Blanks after the number are allowed.
    CCmComAutoPtr<RtspMsg> msg = ParseStep("RTSP/1.0 200 OK\r\nContent-Length: 3 \r\n\r\nabc", used);
    EXPECT_EQ(RTSP_MSG_COMPLETE, msg->GetCompletionFlag());
    EXPECT_EQ("abc", msg->GetMsgBody());
}
