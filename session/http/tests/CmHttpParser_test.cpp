// The chunked decoder and the response parser: decoding tables, the rules
// that end a body, skip mode, and hostile input that must fail at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/http/CmHttpChunkedDecoder.h"
#include "session/http/tests/CmHttpFeed.h"

namespace {

// Sums up a whole run of calls: content and readTotal add up over the pieces, ok keeps the result
// of the last call made, and eof is asked once after the loop.
struct DecodeOutcome
{
    bool ok = true;
    std::string content;
    DWORD readTotal = 0;
    bool eof = false;
};

// Gives aBody to a new decoder in pieces of aPiece bytes (0: whole).
DecodeOutcome Decode(const std::string& aBody, size_t aPiece = 0, CCmHttpChunkedDecoder* aDecoder = nullptr)
{
    // The local decoder serves when the caller passes none. A decoder passed in keeps its state
    // after the return, so a caller could go on with it.
    CCmHttpChunkedDecoder own;
    CCmHttpChunkedDecoder& decoder = aDecoder ? *aDecoder : own;
    DecodeOutcome out;
    // The step is at least 1 even for an empty body, though the loop then runs no pass at all: the
    // outcome is ok, with no content, and eof is whatever the fresh decoder says.
    const size_t step = aPiece ? aPiece : std::max<size_t>(aBody.size(), 1);
    // The position moves by the step, not by the bytes the decoder reports as taken, so bytes left
    // by one call are not offered again; they show as a readTotal smaller than the body. The first
    // failed call ends the loop.
    for (size_t pos = 0; pos < aBody.size() && out.ok; pos += step) {
        // The last piece may be shorter: a body of 14 bytes in pieces of 5 goes in as 5, 5 and 4.
        const DWORD len = static_cast<DWORD>(std::min(step, aBody.size() - pos));
        DWORD read = 0;
        CCmString content;
        out.ok = decoder.HandleChunkedContent(aBody.data() + pos, len, content, read) != FALSE;
        // Added even when the call failed, because a failing call can still have completed chunks.
        // With "3\r\nabc\n0\r\n\r\n" given whole, the one call returns FALSE and yet brings "abc".
        out.content += content;
        out.readTotal += read;
    }
    out.eof = decoder.ReachedEOF() != FALSE;
    return out;
}

class CmHttpParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no trace check runs against
        // a double that is not there.
        ASSERT_TRUE(m_Trace.IsLoaded()) << "the recording trace double is missing beside the test program";
        // Drops what was recorded earlier, so that a later match comes from this test.
        m_Trace.Clear();
    }

    TrvTraceDoubleClient m_Trace;
};

// Chunks of 4 and 5 bytes, then the last chunk and an empty trailer: 9 + 10 + 5 = 24 bytes. Other
// tests rely on these offsets, so a change here moves their expected positions.
const char kNineLetters[] = "4\r\nabcd\r\n5\r\nefghi\r\n0\r\n\r\n";

}  // namespace

// Each row is decoded in four ways of cutting, and the expected outcome is the same for each:
// where a piece ends must not change the content, the end or the failure.
TEST_F(CmHttpParserTest, ChunkedDecodingTable)
{
    struct Case
    {
        const char* name;
        // Held as std::string because a body may contain NUL. The binary row passes its length of
        // 14 for that reason; its chunk data is CR, LF, NUL, LF, which shows that line ends inside
        // the data do not end the chunk.
        std::string body;
        bool ok;
        // For a failing row this is the data of the chunks completed before the fault. In
        // "3\r\nabcd\r\n" the three bytes "abc" are out before 'd' is met where the CR belongs.
        std::string content;
        // True once the empty line after the trailer has been read. Size 0 alone is not the end:
        // "3\r\nabc\r\n\r\n" reads the empty line as size 0 and still waits in the trailer, while
        // one more header line and an empty line finish it.
        bool eof;
        // Part of the text that must be recorded; nullptr means that traces are not checked for
        // the row.
        const char* trace;
    } const kCases[] = {
        {"two chunks", kNineLetters, true, "abcdefghi", true, nullptr},
        {"extension dropped", "1A;name=value\r\n" + std::string(26, 'z') + "\r\n0\r\n\r\n", true,
         std::string(26, 'z'), true, nullptr},
        {"lower hex", "ff\r\n" + std::string(255, 'q') + "\r\n0\r\n\r\n", true, std::string(255, 'q'), true, nullptr},
        {"upper hex", "FF\r\n" + std::string(255, 'q') + "\r\n0\r\n\r\n", true, std::string(255, 'q'), true, nullptr},
        {"spaces before size", "   3\r\nabc\r\n0\r\n\r\n", true, "abc", true, nullptr},
        {"leading zeros", "0000000003\r\nabc\r\n0\r\n\r\n", true, "abc", true, nullptr},
        {"bare LF after size", "3\nabc\r\n0\n\n", true, "abc", true, nullptr},
        {"trailer kept apart", "3\r\nabc\r\n0\r\nExpires: 0\r\nX-Sum: 1\r\n\r\n", true, "abc", true, nullptr},
        {"trailer line of spaces ends the body", "3\r\nabc\r\n0\r\n   \r\n", true, "abc", true, nullptr},
        {"binary data", std::string("4\r\n\r\n\0\n\r\n0\r\n\r\n", 14), true, std::string("\r\n\0\n", 4), true,
         nullptr},
        {"not finished", "3\r\nabc\r\n", true, "abc", false, nullptr},
        {"chunk not complete", "5\r\nabc", true, "", false, nullptr},
        {"no digits", "zz\r\nab\r\n", false, "", false, "sscanf() failed! str=zz"},
        // A size line with nothing in it is size 0: the trailer follows.
        {"empty size line", "3\r\nabc\r\n\r\n", true, "abc", false, nullptr},
        {"blank size line", "   \r\n", true, "", false, nullptr},
        {"empty size line, then the end", "3\r\nabc\r\n\r\nExpires: 0\r\n\r\n", true, "abc", true, nullptr},
        {"extension alone", ";x=1\r\n\r\n", true, "", true, nullptr},
        // Read as "%lx" reads it.
        {"0x prefix", "0x1A\r\n" + std::string(26, 'z') + "\r\n0\r\n\r\n", true, std::string(26, 'z'), true,
         nullptr},
        {"0X prefix", "0X3\r\nabc\r\n0x0\r\n\r\n", true, "abc", true, nullptr},
        {"0x without digits", "0xg\r\n\r\n", true, "", true, nullptr},
        {"plus sign", "+3\r\nabc\r\n-0\r\n\r\n", true, "abc", true, nullptr},
        {"minus one", "-1\r\nab\r\n", false, "", false, "chunk of 4294967295 bytes is too large"},
        {"sign alone", "-\r\n", false, "", false, "sscanf() failed! str=-"},
        {"bare LF after data", "3\r\nabc\n0\r\n\r\n", false, "abc", false, "*aBuf != '\r', aBuf=0x0a"},
        {"CR then other", "3\r\nabc\rx0\r\n\r\n", false, "abc", false, "*aBuf != '\n', aBuf=0x78"},
        {"data too long", "3\r\nabcd\r\n", false, "abc", false, "*aBuf != '\r'"},
        {"size beyond 32 bits", "ffffffffff\r\n", false, "", false, "chunk size beyond 32 bits"},
        {"size of 32 bits too large to hold", "ffffffff\r\n", false, "", false, "is too large"},
        {"size line too long", std::string(2000, '1'), false, "", false, "line longer than 1024 bytes"},
    };
    for (const Case& c : kCases) {
        // 0 gives the body whole and 1 gives it byte by byte. Pieces of 2 and 5 put the cuts at
        // other places: "3\r\nabc" in twos is "3\r", "\na", "bc", which parts the CR from its LF.
        for (size_t piece : {size_t(0), size_t(1), size_t(2), size_t(5)}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            // Cleared for each piece size, or the message from one way of cutting would satisfy
            // the check for the next.
            m_Trace.Clear();
            const DecodeOutcome out = Decode(c.body, piece);
            EXPECT_EQ(out.ok, c.ok);
            EXPECT_EQ(out.content, c.content);
            EXPECT_EQ(out.eof, c.eof);
            if (c.ok) {
                // A good body is taken to its last byte, also when it is unfinished: "5\r\nabc"
                // reports 6 bytes read though no content comes out, since the decoder holds the
                // part of the chunk itself. For a failing body the count is left open.
                EXPECT_EQ(out.readTotal, c.body.size());
            }
            if (c.trace) {
                EXPECT_TRUE(m_Trace.Contains(c.trace));
            }
        }
    }
}

// Chunk data is handed out by the call that brings its last byte, without waiting for the CR LF
// behind it, and not before the chunk is whole.
TEST(CmHttpChunkedDecoderTest, ChunksAppearWhenComplete)
{
    CCmHttpChunkedDecoder decoder;
    const std::string body = kNineLetters;
    std::vector<std::string> perCall;
    for (size_t i = 0; i < body.size(); ++i) {
        CCmString content;
        DWORD read = 0;
        ASSERT_TRUE(decoder.HandleChunkedContent(&body[i], 1, content, read));
        // Each byte counts as read even when nothing comes out, so the caller must not send it
        // again while the chunk is being gathered.
        EXPECT_EQ(read, 1u);
        perCall.push_back(content);
    }
    // "4\r\nabcd" ends at byte 7 and "5\r\nefghi" at byte 17.
    for (size_t i = 0; i < perCall.size(); ++i) {
        SCOPED_TRACE(i);
        // The positions are zero-based: byte 7 is index 6 and byte 17 is index 16. The other
        // calls, those for size lines and line ends included, must give an empty string.
        EXPECT_EQ(perCall[i], i == 6 ? "abcd" : i == 16 ? "efghi" : "");
    }
    EXPECT_TRUE(decoder.ReachedEOF());
}

TEST(CmHttpChunkedDecoderTest, TrailerAndBytesAfterTheEnd)
{
    CCmHttpChunkedDecoder decoder;
    const std::string body = "3\r\nabc\r\n0\r\nExpires: 0\r\n\r\nHTTP/1.1 200 OK\r\n";
    CCmString content;
    DWORD read = 0;
    ASSERT_TRUE(decoder.HandleChunkedContent(body.data(), static_cast<DWORD>(body.size()), content, read));
    EXPECT_EQ(content, "abc");
    // The read count is the offset of the first byte that is not the decoder's. Here it is 25: 8
    // for the chunk, 3 for the size 0 line, 12 for the trailer line and 2 for the empty line.
    EXPECT_EQ(body.substr(read), "HTTP/1.1 200 OK\r\n");
    CCmString expires;
    // Trailer lines are stored as headers of their own, reached through GetTrailer, and do not
    // show up in the content.
    EXPECT_TRUE(decoder.GetTrailer().GetHeader(CCmHttpAtomList::Instance()->ResolveAtom("Expires", FALSE), expires));
    EXPECT_EQ(expires, "0");

    // Called again after the end, nothing more is taken.
    content.clear();
    // read still holds 25 from the call above, so the 0 expected next shows that the call sets it.
    // The call succeeds, and a caller can tell that its bytes were left by the count alone.
    ASSERT_TRUE(decoder.HandleChunkedContent("5\r\n", 3, content, read));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(content, "");
}

TEST(CmHttpChunkedDecoderTest, ACrThatEndsAPieceIsDropped)
{
    // Trailer lines cut after a CR: the CR leaves the line unless the next
    // piece starts with a CR too; the per-chunk form reads the cut line again
    // whole, dropping only a CR right before the LF.
    struct Case
    {
        const char* name;
        // Each string is one call, so the cut lies between two strings. With "a\r" and then
        // "b\r\n", the plain form loses the CR and gives "ab", while the per-chunk form keeps it
        // and gives "a\rb".
        std::vector<std::string> pieces;
        const char* value;
        // The value expected from HandleEveryChunkedContent; the field before it is for
        // HandleChunkedContent. A change to one form must not be assumed to hold for the other.
        const char* everyValue;
    } const kCases[] = {
        {"CR, LF", {"0\r\nX-A: a\r", "\n\r\n"}, "a", "a"},
        {"CR, other byte", {"0\r\nX-A: a\r", "b\r\n\r\n"}, "ab", "a\rb"},
        {"CR CR, LF", {"0\r\nX-A: a\r\r", "\n\r\n"}, "a\r", "a\r"},
        {"CR, CR LF", {"0\r\nX-A: a\r", "\r\n\r\n"}, "a", "a\r"},
    };
    const CCmHttpAtom atom = CCmHttpAtomList::Instance()->ResolveAtom("X-A", TRUE);
    for (const Case& c : kCases) {
        for (const bool every : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (every ? ", per chunk" : ""));
            // A new decoder for each form, because the cut trailer line is carried inside the
            // decoder from one piece to the next.
            CCmHttpChunkedDecoder decoder;
            for (const std::string& piece : c.pieces) {
                DWORD read = 0;
                CCmString content;
                std::vector<CCmString> chunks;
                ASSERT_TRUE(every ? decoder.HandleEveryChunkedContent(piece.data(), static_cast<DWORD>(piece.size()),
                                                                      chunks, read)
                                  : decoder.HandleChunkedContent(piece.data(), static_cast<DWORD>(piece.size()),
                                                                 content, read));
            }
            EXPECT_TRUE(decoder.ReachedEOF());
            CCmString value;
            EXPECT_TRUE(decoder.GetTrailer().GetHeader(atom, value));
            EXPECT_EQ(value, every ? c.everyValue : c.value);
        }
    }
}

TEST(CmHttpChunkedDecoderTest, EveryChunkOnItsOwn)
{
    CCmHttpChunkedDecoder decoder;
    // The four extra bytes follow the end of the body and must stay unread.
    const std::string body = std::string(kNineLetters) + "rest";
    // Declared outside the loop on purpose of the check below: the decoder adds to the vector at
    // each call, so both chunks are still there after the later calls that complete none.
    std::vector<CCmString> chunks;
    DWORD total = 0;
    for (size_t i = 0; i < body.size(); i += 3) {
        DWORD read = 0;
        const DWORD len = static_cast<DWORD>(std::min<size_t>(3, body.size() - i));
        ASSERT_TRUE(decoder.HandleEveryChunkedContent(body.data() + i, len, chunks, read));
        total += read;
    }
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], "abcd");
    EXPECT_EQ(chunks[1], "efghi");
    // The body proper is 24 bytes, a multiple of 3, so the end falls on a piece boundary. The last
    // two calls, with "res" and "t", succeed and take nothing.
    EXPECT_EQ(total, body.size() - 4);

    CCmHttpChunkedDecoder bad;
    DWORD read = 0;
    // This test has no fixture, so it makes its own client and clears it before the call whose
    // message it checks.
    TrvTraceDoubleClient trace;
    trace.Clear();
    // The length 6 covers the literal's closing NUL. After the one data byte 'a', the decoder
    // meets 'b' (0x62) where the CR belongs, with 'b' and the NUL still to read: that is the
    // pending=2 in the message.
    EXPECT_FALSE(bad.HandleEveryChunkedContent("1\r\nab", 6, chunks, read));
    EXPECT_TRUE(trace.Contains("*aBuf != '\r', *aBuf=0x62, pending=2"));
}

namespace {

// The status line alone. Each user adds its header lines and the empty line that ends the head.
const std::string kHead200 = "HTTP/1.1 200 OK\r\n";

}  // namespace

// Pins down which rule ends a body and which bytes stay for the next reader. The order seen in the
// rows: a status without a body goes first, then chunked as the last coding, then the length, and
// otherwise the connection's close.
TEST_F(CmHttpParserTest, EndOfBodyTable)
{
    struct Case
    {
        const char* name;
        std::string raw;
        // Skip mode leaves a plain body of a 200 in the block, with or without a length. It still
        // decodes a chunked body, and it still reads the body of a 401 or 407.
        BOOL skip;
        // False for a response that more bytes could still extend, such as one read until the
        // close.
        bool finished;
        std::string body;
        // What is still readable after the end. Rows that end by length and have extra bytes name
        // a kept connection: without it, extra bytes in the same block join the body, and the
        // result would depend on the cuts.
        std::string leftover;
    } const kCases[] = {
        {"content length", kHead200 + "Content-Length: 5\r\n\r\nhello", FALSE, true, "hello", ""},
        // On a kept connection the bytes after the body are not the body's
        // (ExcessBytesByPersistence has the others).
        {"length zero", kHead200 + "Connection: keep-alive\r\nContent-Length: 0\r\n\r\nNEXT", FALSE, true, "",
         "NEXT"},
        {"excess stays with keep-alive",
         kHead200 + "Connection: keep-alive\r\nContent-Length: 10\r\n\r\n0123456789abcde", FALSE, true,
         "0123456789", "abcde"},
        {"204 ignores its length",
         "HTTP/1.1 204 No Content\r\nConnection: keep-alive\r\nContent-Length: 100\r\n\r\nxy", FALSE, true,
         "", "xy"},
        {"304 ignores chunked", "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n", FALSE, true,
         "", ""},
        {"chunked", kHead200 + "Transfer-Encoding: chunked\r\n\r\n" + kNineLetters, FALSE, true, "abcdefghi", ""},
        {"chunked wins over length",
         kHead200 + "Content-Length: 3\r\nTransfer-Encoding: CHUNKED\r\n\r\n" + kNineLetters + "tail", FALSE,
         true, "abcdefghi", "tail"},
        {"chunked with a bad length", kHead200 + "Content-Length: -1\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                          kNineLetters, FALSE, true, "abcdefghi", ""},
        // Chunked is the last coding when it frames the body.
        {"coding list ending in chunked", kHead200 + "Transfer-Encoding: gzip, chunked\r\n\r\n" + kNineLetters,
         FALSE, true, "abcdefghi", ""},
        {"chunked before another coding", kHead200 + "Transfer-Encoding: chunked, gzip\r\n\r\n4\r\nabcd",
         FALSE, false, "4\r\nabcd", ""},
        // Informational answers come before the answer.
        {"100 Continue first", "HTTP/1.1 100 Continue\r\n\r\n" + kHead200 + "Content-Length: 2\r\n\r\nok",
         FALSE, true, "ok", ""},
        {"103 Early Hints first",
         "HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n" +
             kHead200 + "Content-Length: 3\r\n\r\nyes",
         FALSE, true, "yes", ""},
        {"same length twice", kHead200 + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nok", FALSE, true,
         "ok", ""},
        {"until close", kHead200 + "\r\nsome body", FALSE, false, "some body", ""},
        // Without a usable length the body runs until the close.
        {"length -1 until close", kHead200 + "Content-Length: -1\r\n\r\nabc", FALSE, false, "abc", ""},
        {"empty length until close", kHead200 + "Content-Length:\r\n\r\nabc", FALSE, false, "abc", ""},
        // A value of spaces is not trimmed away: it reads as 0.
        {"blank length reads as 0", kHead200 + "Connection: keep-alive\r\nContent-Length:   \r\n\r\nabc", FALSE,
         true, "", "abc"},
        {"empty length beside a length", kHead200 + "Content-Length:\r\nContent-Length: 2\r\n\r\nok", FALSE,
         true, "ok", ""},
        {"length read as atoi does", kHead200 + "Connection: keep-alive\r\nContent-Length: 3 bytes\r\n\r\nabcd",
         FALSE, true, "abc", "d"},
        {"http/1.0 until close", "HTTP/1.0 200 OK\r\n\r\nold", FALSE, false, "old", ""},
        {"bare LF head", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", FALSE, true, "ok", ""},
        {"status without text", "HTTP/1.1 200\r\nContent-Length: 1\r\n\r\n!", FALSE, true, "!", ""},
        {"skip mode leaves the body", kHead200 + "Content-Length: 5\r\n\r\nhello", TRUE, true, "", "hello"},
        {"skip mode without length", kHead200 + "\r\ntunnel bytes", TRUE, true, "", "tunnel bytes"},
        {"skip mode reads a 407 body",
         "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Connection: keep-alive\r\nContent-Length: "
         "4\r\n\r\ndenyX",
         TRUE, true, "deny", "X"},
        {"skip mode reads a 401 body", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 2\r\n\r\nno", TRUE, true,
         "no", ""},
        {"skip mode chunked", kHead200 + "Transfer-Encoding: chunked\r\n\r\n" + kNineLetters + "z", TRUE, true,
         "abcdefghi", "z"},
    };
    for (const Case& c : kCases) {
        // Built for each row because the cuts are made from its size. The same bytes must give the
        // same body and leftover however they arrive.
        const std::vector<std::pair<std::string, CmHttpCuts>> feeds = {
            {"whole", CmHttpWhole(c.raw.size())},
            {"byte by byte", CmHttpByteByByte(c.raw.size())},
            {"random 1", CmHttpRandomCuts(c.raw.size(), 1, 7)},
            {"random 2", CmHttpRandomCuts(c.raw.size(), 2, 7)},
        };
        for (const auto& feed : feeds) {
            SCOPED_TRACE(std::string(c.name) + ", " + feed.first);
            const CmHttpFeedResult out = CmHttpFeed(c.raw, feed.second, c.skip);
            EXPECT_EQ(out.bFinished, c.finished);
            // An unfinished response is reported as partial data, not as a failure; the caller
            // goes on reading.
            EXPECT_EQ(out.nResult, c.finished ? CM_OK : CM_ERROR_PARTIAL_DATA);
            EXPECT_EQ(out.strBody, c.body);
            // The leftover is defined by the end of the body, so an unfinished row has none to
            // compare.
            if (c.finished) {
                EXPECT_EQ(out.strLeftover, c.leftover);
            }
        }
    }
}

TEST_F(CmHttpParserTest, ResultsPerBlockAndOneDelivery)
{
    CCmHttpResponseHead head;
    CCmHttpParserT<CCmHttpResponseHead> parser(head);
    // The cuts fall inside a header name, between CR and LF, and inside the body. The kept part
    // joins the next block: "Content-Le" and "ngth: 10" become one line, though the next block
    // holds new bytes only.
    const std::string pieces[] = {"HTTP/1.1 200 OK\r\nContent-Le", "ngth: 10\r", "\n\r", "\n0123", "4567", "89"};
    const CmResult expected[] = {CM_ERROR_PARTIAL_DATA, CM_ERROR_PARTIAL_DATA, CM_ERROR_PARTIAL_DATA,
                                 CM_ERROR_PARTIAL_DATA, CM_ERROR_PARTIAL_DATA, CM_OK};
    // A cut head line is kept aside and also left readable.
    const DWORD left[] = {10, 9, 1, 0, 0, 0};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // The string owns the bytes, hence DONT_DELETE, and it lives longer than the block.
        CCmMessageBlock mb(static_cast<DWORD>(pieces[i].size()), pieces[i].data(), CCmMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(pieces[i].size()));
        // The three body blocks bring 4, 4 and 2 bytes, so the length of 10 is reached in the last
        // one, and CM_OK comes there and not earlier.
        EXPECT_EQ(parser.Analyse(mb), expected[i]);
        EXPECT_EQ(mb.GetChainedLength(), left[i]);
    }
    CCmString length;
    ASSERT_TRUE(head.GetHeader(CCmHttpAtomList::Content_Length, length));
    EXPECT_EQ(length, "10");
    EXPECT_TRUE(parser.IsFinished());

    CRecordingSink sink;
    // Analyse gathers and this call delivers. The body came in three blocks and reaches the sink
    // as one receive.
    parser.OnReceiveAfterAnalyse(&sink, nullptr);
    EXPECT_EQ(sink.m_nReceives, 1);
    EXPECT_EQ(sink.Received(), "0123456789");

    // Once complete, further data is refused with an assertion and kept.
    m_Trace.Clear();
    CCmMessageBlock more(3, "abc", CCmMessageBlock::DONT_DELETE, 3);
    // CM_OK here does not mean that the bytes were taken; the block still holds its 3. After the
    // end, Clear has to come before more data.
    EXPECT_EQ(parser.Analyse(more), CM_OK);
    EXPECT_EQ(more.GetChainedLength(), 3u);
    EXPECT_TRUE(m_Trace.Contains("Assert failed: !m_bFinished"));

    // Cleared, it reads the next response on the same head.
    parser.Clear();
    const std::string next = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    CCmMessageBlock mb(static_cast<DWORD>(next.size()), next.data(), CCmMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(next.size()));
    EXPECT_EQ(parser.Analyse(mb), CM_OK);
    EXPECT_EQ(head.GetStatus(), 404);
}

TEST_F(CmHttpParserTest, BytesAfterAChunkedBodyStayForTheNextAnswer)
{
    // Two answers in one block: the chunked one ends at its last empty line,
    // and the parser, cleared, reads the second from what stays readable.
    const std::string second = "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone";
    const std::string raw = kHead200 + "Transfer-Encoding: chunked\r\n\r\n" + kNineLetters + second;
    CCmHttpResponseHead head;
    CCmHttpParserT<CCmHttpResponseHead> parser(head);
    CCmMessageBlock mb(static_cast<DWORD>(raw.size()), raw.data(), CCmMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(raw.size()));
    // Analyse moves the block's read position past what it used, so the same block can be given
    // again for the next answer.
    ASSERT_EQ(parser.Analyse(mb), CM_OK);
    CRecordingSink sink;
    // Delivered before Clear, while the parser still stands at the first answer. The sink keeps
    // adding, which is why the last check on it expects "abcdefghi" and "gone" joined.
    parser.OnReceiveAfterAnalyse(&sink, nullptr);
    EXPECT_EQ(sink.Received(), "abcdefghi");
    ASSERT_EQ(mb.FlattenChained(), second);
    parser.Clear();
    ASSERT_EQ(parser.Analyse(mb), CM_OK);
    EXPECT_EQ(head.GetStatus(), 404);
    parser.OnReceiveAfterAnalyse(&sink, nullptr);
    EXPECT_EQ(sink.Received(), "abcdefghigone");

    // The per-chunk form reports the same end.
    CCmHttpChunkedDecoder decoder;
    // The decoder starts at the first size line, so the head is left out here.
    const std::string body = kNineLetters + second;
    std::vector<CCmString> chunks;
    DWORD read = 0;
    ASSERT_TRUE(decoder.HandleEveryChunkedContent(body.data(), static_cast<DWORD>(body.size()), chunks, read));
    EXPECT_EQ(body.substr(read), second);
}

TEST_F(CmHttpParserTest, HeadParsedAgainTakesOneLine)
{
    // Called on a complete head, the head parser says so and goes on: the
    // head refuses the line, which is consumed; a cut line is left alone.
    CCmHttpResponseHead head;
    CCmHttpParserT<CCmHttpResponseHead> parser(head);
    const std::string raw = kHead200 + "\r\n";
    CCmMessageBlock mb(static_cast<DWORD>(raw.size()), raw.data(), CCmMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(raw.size()));
    ASSERT_EQ(parser.ParseHead(mb), CM_OK);
    ASSERT_TRUE(head.HaveAllHeaders());
    m_Trace.Clear();
    // Two complete lines and a cut one. One call takes a single line, even though a second
    // complete one stands behind it.
    const std::string more = "Late: 1\r\nNext: 2\r\nCut";
    CCmMessageBlock mbMore(static_cast<DWORD>(more.size()), more.data(), CCmMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(more.size()));
    // The result is still CM_OK, so the misuse shows in the traces, one from the parser and one
    // from the head, and not in the return value.
    EXPECT_EQ(parser.ParseHead(mbMore), CM_OK);
    EXPECT_EQ(mbMore.FlattenChained(), "Next: 2\r\nCut");
    EXPECT_TRUE(m_Trace.Contains("Assert failed: !m_Header.HaveAllHeaders()"));
    EXPECT_TRUE(m_Trace.Contains("Assert failed: !m_bHaveAllHeaders"));
    // The line was consumed but not stored: headers that come after the end of the head are lost.
    EXPECT_FALSE(head.PeekHeader(CCmHttpAtomList::Instance()->ResolveAtom("Late", FALSE)));
    const std::string cut = "Cut";
    CCmMessageBlock mbCut(3, cut.data(), CCmMessageBlock::DONT_DELETE, 3);
    // Without a line end there is no line to consume. The call does not answer with partial data
    // either, since the head is already complete.
    EXPECT_EQ(parser.ParseHead(mbCut), CM_OK);
    EXPECT_EQ(mbCut.GetChainedLength(), 3u);
}

TEST_F(CmHttpParserTest, ExcessBytesByPersistence)
{
    // Bytes beyond the length, also in a block after the one that ends the
    // body exactly: kept for the next answer on a kept connection, else taken
    // into the body; the blocks after the one beyond the length stay.
    const std::string kBody = "Content-Length: 10\r\n\r\n0123456789abcde";
    struct Case
    {
        const char* name;
        std::string raw;
        // "later blocks stay" cuts at 22 + 5 bytes after the status line, so the blocks bring
        // "01234", "56789abcde" and "NEXT". The second passes the length and is taken whole; the
        // third is not touched. An offset of 32 ends a block exactly at the tenth byte, and 56
        // adds the 24 bytes of the Connection line.
        std::vector<size_t> blocks;  // of the one call; empty: one block
        std::string body;
        std::string leftover;
        // The read count includes the extra bytes even when they are left for the next answer: 15
        // in both cases. An HTTP/1.1 answer without a Connection header counts as not persistent
        // here, and a 204 has length 0 whatever its header says.
        const char* trace;
        BOOL connect = FALSE;
    } const kCases[] = {
        {"keep-alive", kHead200 + "Connection: keep-alive\r\n" + kBody, {}, "0123456789", "abcde",
         "m_dwContentRead=15 > m_dwContentLength=10 bIsPersistent=1"},
        {"no Connection header", kHead200 + kBody, {}, "0123456789abcde", "",
         "m_dwContentRead=15 > m_dwContentLength=10 bIsPersistent=0"},
        {"close", kHead200 + "Connection: close\r\n" + kBody, {}, "0123456789abcde", "",
         "m_dwContentRead=15 > m_dwContentLength=10 bIsPersistent=0"},
        {"http/1.0", "HTTP/1.0 200 OK\r\n" + kBody, {}, "0123456789abcde", "",
         "m_dwContentRead=15 > m_dwContentLength=10 bIsPersistent=0"},
        {"length zero", kHead200 + "Content-Length: 0\r\n\r\nNEXT", {}, "NEXT", "",
         "m_dwContentRead=4 > m_dwContentLength=0 bIsPersistent=0"},
        {"204", "HTTP/1.1 204 No Content\r\nContent-Length: 100\r\n\r\nxy", {}, "xy", "",
         "m_dwContentRead=2 > m_dwContentLength=0 bIsPersistent=0"},
        {"later blocks stay", kHead200 + kBody + "NEXT", {kHead200.size() + 27, 10, 4}, "0123456789abcde", "NEXT",
         "m_dwContentRead=15 > m_dwContentLength=10 bIsPersistent=0"},
        {"block after the exact end", kHead200 + kBody + "NEXT", {kHead200.size() + 32, 5, 4}, "0123456789abcde",
         "NEXT", "m_dwContentRead=15 > m_dwContentLength=10 bIsPersistent=0"},
        {"block after the exact end, keep-alive", kHead200 + "Connection: keep-alive\r\n" + kBody,
         {kHead200.size() + 56, 5}, "0123456789", "abcde", "m_dwContentRead=15 > m_dwContentLength=10 bIsPersistent=1"},
        {"block after the head, length zero", kHead200 + "Content-Length: 0\r\n\r\nNEXT", {kHead200.size() + 21, 4},
         "NEXT", "", "m_dwContentRead=4 > m_dwContentLength=0 bIsPersistent=0"},
        // A tunnel's bytes are never a body.
        {"answer to CONNECT", "HTTP/1.1 200 Connection established\r\n\r\nTLS", {}, "", "TLS", nullptr, TRUE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_Trace.Clear();
        const CmHttpCuts cuts = c.blocks.empty() ? CmHttpWhole(c.raw.size()) : CmHttpCuts{c.blocks};
        const CmHttpFeedResult out = CmHttpFeed(c.raw, cuts, FALSE, nullptr, c.connect);
        EXPECT_TRUE(out.bFinished);
        // One delivery also when the body is empty, as for the answer to CONNECT: the delivery
        // marks the end of the answer.
        EXPECT_EQ(out.nDeliveries, 1);
        EXPECT_EQ(out.strBody, c.body);
        EXPECT_EQ(out.strLeftover, c.leftover);
        if (c.trace) {
            EXPECT_TRUE(m_Trace.Contains(std::string("CCmHttpParserT::HandleContent, ") + c.trace));
        }
        else {
            // Here nullptr is a check of its own: no message about extra bytes may appear, since a
            // tunnel's bytes are not counted against a length.
            EXPECT_FALSE(m_Trace.Contains("m_dwContentRead="));
        }
    }
}

TEST_F(CmHttpParserTest, UntilCloseWarnsAndHandsTheBodyOnce)
{
    CCmHttpResponseHead head;
    CCmHttpParserT<CCmHttpResponseHead> parser(head);
    // No header and "-1" lead to the same state: -1 held in 32 unsigned bits is 4294967295, the
    // value the parser shows for an unknown length.
    for (const std::string& lengthLine : {std::string(), std::string("Content-Length: -1\r\n")}) {
        SCOPED_TRACE(lengthLine);
        m_Trace.Clear();
        parser.Clear();
        const std::string raw = kHead200 + lengthLine + "\r\nbody";
        CCmMessageBlock mb(static_cast<DWORD>(raw.size()), raw.data(), CCmMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(raw.size()));
        // The parser cannot see the close, so it keeps answering partial data. Whoever sees the
        // connection end has to fetch the body with GetNoContextLengthData.
        EXPECT_EQ(parser.Analyse(mb), CM_ERROR_PARTIAL_DATA);
        EXPECT_TRUE(m_Trace.Contains("no ContentLength and chunked, m_dwContentLength=4294967295"));
        // The text put in beforehand tells a body that was replaced from one that was added to or
        // left alone.
        CCmString body("unchanged");
        EXPECT_TRUE(parser.GetNoContextLengthData(body));
        EXPECT_EQ(body, "body");
    }

    parser.Clear();
    const std::string empty = kHead200 + "\r\n";
    CCmMessageBlock mb2(static_cast<DWORD>(empty.size()), empty.data(), CCmMessageBlock::DONT_DELETE,
                        static_cast<DWORD>(empty.size()));
    EXPECT_EQ(parser.Analyse(mb2), CM_ERROR_PARTIAL_DATA);
    CCmString body("unchanged");
    // FALSE means that no body bytes came, and the argument keeps its old value; a caller must
    // look at the result before using it.
    EXPECT_FALSE(parser.GetNoContextLengthData(body));
    EXPECT_EQ(body, "unchanged");
}

TEST_F(CmHttpParserTest, SkipModeHandsOutEachChunkOnce)
{
    std::string raw = kHead200 + "Transfer-Encoding: chunked\r\n\r\n";
    std::string expected;
    for (int i = 1; i <= 20; ++i) {
        // Chunks of 7, 14 and so on up to 140 bytes, each of its own letter from 'b' to 'u', so a
        // chunk that is lost, doubled or out of order shows in the comparison.
        const std::string data(static_cast<size_t>(i * 7), static_cast<char>('a' + i));
        char size[16];
        std::snprintf(size, sizeof(size), "%x\r\n", i * 7);
        // The size is written in hex: the second chunk, 14 bytes, has the size line "e" and the
        // last, 140 bytes, has "8c".
        raw += size + data + "\r\n";
        expected += data;
    }
    raw += "0\r\n\r\n";
    for (const auto& cuts : {CmHttpWhole(raw.size()), CmHttpByteByByte(raw.size()), CmHttpRandomCuts(raw.size(), 3, 40)}) {
        const CmHttpFeedResult out = CmHttpFeed(raw, cuts, TRUE);
        EXPECT_TRUE(out.bFinished);
        EXPECT_EQ(out.strBody, expected);
        // Byte by byte each chunk comes alone, and the end brings an empty block.
        if (cuts.size() == raw.size()) {
            EXPECT_EQ(out.nDeliveries, 21);
        }
    }
}

TEST_F(CmHttpParserTest, HeadFailuresConsumeNothing)
{
    struct Case
    {
        const char* name;
        std::string raw;
        const char* trace;
        CmResult result = CM_ERROR_FAILURE;
    } const kCases[] = {
        {"empty first line", "\r\nHTTP/1.1 200 OK\r\n\r\n", "no first line!"},
        {"version alone", "HTTP/1.1\r\n\r\n", "no status code"},
        {"not http", "SSH-2.0-OpenSSH_9.2\r\n", "no HTTP ahead"},
        {"other version", "HTTP/2 200\r\n\r\n", "unknow HTTP version"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_Trace.Clear();
        CCmHttpResponseHead head;
        CCmHttpParserT<CCmHttpResponseHead> parser(head);
        CCmMessageBlock mb(static_cast<DWORD>(c.raw.size()), c.raw.data(), CCmMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(c.raw.size()));
        EXPECT_EQ(parser.Analyse(mb), CM_ERROR_FAILURE);
        // A refused head leaves the block as it came, so the caller can still look at the bytes. A
        // leading empty line is not skipped but refused as a missing first line.
        EXPECT_EQ(mb.GetChainedLength(), c.raw.size());
        EXPECT_TRUE(m_Trace.Contains(c.trace));
        EXPECT_TRUE(m_Trace.Contains("CCmHttpParserT::Analyse parseHead failed, rv = 10001"));
    }
}

TEST_F(CmHttpParserTest, HostileInputFailsAtOnce)
{
    // The names all differ, unlike in the row that repeats one header, so the bound on lines is
    // shown to hold in both cases.
    std::string manyNames = kHead200;
    for (int i = 0; i < 5000; ++i)
        manyNames += "X-Hostile-" + std::to_string(i) + ": v\r\n";
    manyNames += "\r\n";
    struct Case
    {
        const char* name;
        std::string raw;
        const char* trace;
        // Rows that break the body bound name a code of their own; the rest fail with the general
        // one. Note that -5 becomes 4294967291 and is refused as too large, while -1 is the
        // unknown length and is accepted.
        CmResult result = CM_ERROR_FAILURE;
    } const kCases[] = {
        {"length -5", kHead200 + "Content-Length: -5\r\n\r\nabc", "Content-Length 4294967291 is above",
         CM_ERROR_NETWORK_ANSWER_TOO_LARGE},
        {"length beyond 32 bits", kHead200 + "Content-Length: 99999999999\r\n\r\nabc",
         "Content-Length is not one value"},
        // A body framed two ways, or by nothing, cannot be told from the
        // next answer.
        {"two lengths", kHead200 + "Content-Length: 3\r\nContent-Length: 30\r\n\r\nabc",
         "Content-Length is not one value"},
        {"two lengths, the same last",
         kHead200 + "Content-Length: 3\r\nContent-Length: 4\r\nContent-Length: 3\r\n\r\nabc",
         "Content-Length is not one value"},
        {"length above the body bound", kHead200 + "Content-Length: 100000000\r\n\r\nabc",
         "Content-Length 100000000 is above", CM_ERROR_NETWORK_ANSWER_TOO_LARGE},
        {"chunk size beyond 32 bits", kHead200 + "Transfer-Encoding: chunked\r\n\r\nffffffffff\r\n",
         "chunk size beyond 32 bits"},
        {"10 MB size line", kHead200 + "Transfer-Encoding: chunked\r\n\r\n" + std::string(10 << 20, '1'),
         "line longer than 1024 bytes"},
        {"1 MB head without end", kHead200 + "X-Long: " + std::string(1 << 20, 'h'), "a head line longer than"},
        {"head beyond 64 KiB", kHead200 + [] {
             // 100 lines of 710 bytes are 71000 bytes: above 65536 in total while staying below
             // 256 lines, so the bound on the whole head is the one that is met.
             std::string s;
             for (int i = 0; i < 100; ++i)
                 s += "Accept: " + std::string(700, 'a') + "\r\n";
             return s;
         }(), "a head longer than 65536 bytes"},
        {"1 MB of short lines", kHead200 + [] {
             // Lines of 11 bytes reach 256 after 2816 bytes, far below 65536, so here the bound on
             // the number of lines is met first.
             std::string s;
             while (s.size() < (1u << 20))
                 s += "Accept: a\r\n";
             return s;
         }(), "more than 256 header lines"},
        {"5000 header names", manyNames, "more than 256 header lines"},
    };
    for (const Case& c : kCases) {
        // Blocks of 1460 bytes show that the bounds hold over many calls. A row shorter than that
        // gives one cut and runs whole both times.
        for (const auto& cuts : {CmHttpWhole(c.raw.size()), CmHttpBlocksOf(c.raw.size(), 1460)}) {
            SCOPED_TRACE(std::string(c.name) + (cuts.size() == 1 ? ", whole" : ", in 1460-byte blocks"));
            m_Trace.Clear();
            const auto start = std::chrono::steady_clock::now();
            const CmHttpFeedResult out = CmHttpFeed(c.raw, cuts);
            const auto elapsed = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(out.nResult, c.result);
            EXPECT_FALSE(out.bFinished);
            // The "abc" after a bad length must not reach the sink, not even in part.
            EXPECT_EQ(out.nDeliveries, 0);
            EXPECT_TRUE(m_Trace.Contains(c.trace));
            // Failing at the bound: the input past it is never read.
            if (cuts.size() > 1) {
                // 120 blocks of 1460 bytes are about 175 KB. The head bound of 65536 bytes needs
                // about 45 blocks, while reading all of the 10 MB row would take more than 7000.
                EXPECT_LT(out.nCalls, 120u);
            }
            EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 2000);
        }
    }
}

TEST_F(CmHttpParserTest, AnswersToConnectHaveNoBody)
{
    struct Case
    {
        const char* name;
        // The length beyond 32 bits and the two different lengths fail in HostileInputFailsAtOnce.
        // As a 2xx answer to CONNECT the same headers do no harm, because no body is framed by
        // them.
        std::string raw;
        bool finished;
        std::string body;
        // Compared for the whole feed alone. The informational answer in one row does not count as
        // the answer: the tunnel starts after the 200 behind it.
        std::string leftover;
    } const kCases[] = {
        // After a 2xx the bytes are the tunnel's, whatever the head says.
        {"chunked", kHead200 + "Transfer-Encoding: chunked\r\n\r\n\x16\x03\x01", true, "", "\x16\x03\x01"},
        {"length beyond 32 bits", kHead200 + "Content-Length: 99999999999\r\n\r\nSSH-2.0", true, "", "SSH-2.0"},
        {"two lengths", "HTTP/1.0 200 Connection established\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
         true, "", ""},
        {"after 100 Continue", "HTTP/1.1 100 Continue\r\n\r\n" + kHead200 + "Content-Length: 5\r\n\r\nbytes", true,
         "", "bytes"},
        // A refusal's body is read as any other.
        {"407 body", "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 4\r\n\r\ndeny", true,
         "deny", ""},
    };
    for (const Case& c : kCases) {
        for (const auto& cuts : {CmHttpWhole(c.raw.size()), CmHttpByteByByte(c.raw.size())}) {
            SCOPED_TRACE(std::string(c.name) + (cuts.size() == 1 ? ", whole" : ", byte by byte"));
            // The last argument marks the request as CONNECT. Skip mode is on as well, and it does
            // not decide here: in skip mode alone a chunked 200 would be decoded.
            const CmHttpFeedResult out = CmHttpFeed(c.raw, cuts, TRUE, nullptr, TRUE);
            EXPECT_EQ(out.nResult, CM_OK);
            EXPECT_EQ(out.bFinished, c.finished);
            EXPECT_EQ(out.strBody, c.body);
            if (cuts.size() == 1) {
                EXPECT_EQ(out.strLeftover, c.leftover);
            }
        }
    }
}

TEST_F(CmHttpParserTest, BodiesStayOutOfTraces)
{
    const std::string kSecret = "ticket=SECRET-BODY-42";
    const std::string kChunked = kHead200 + "Transfer-Encoding: chunked\r\n\r\n";
    // Five ways for body bytes to come near a message: a body still unfinished, a complete chunk
    // (0x15 is 21, the length of the text), a bad size line, data where a CR belongs, and a head
    // that is refused.
    for (const std::string& raw : {kHead200 + "Content-Length: 100\r\n\r\n" + kSecret, kChunked + "15\r\n" + kSecret,
                                   kChunked + "zz\r\n" + kSecret, kChunked + "3\r\nabc" + kSecret,
                                   "HTTP/9.9 200 OK\r\n\r\n" + kSecret}) {
        // This note goes to gtest's own failure output, not to the recording double, so it cannot
        // trip the check below.
        SCOPED_TRACE(raw);
        m_Trace.Clear();
        // The result is ignored; the traces are what counts. With 40-byte blocks the marker lies
        // inside one block in each of the five inputs. If a head or the block size changes, keep
        // it so, or a trace of one block could show half the marker unnoticed.
        CmHttpFeed(raw, CmHttpBlocksOf(raw.size(), 40));
        EXPECT_FALSE(m_Trace.Contains("SECRET-BODY"));
    }
}

TEST_F(CmHttpParserTest, BodiesAboveTheBoundFail)
{
    // With a bound of 64 KiB: 64 KiB and 1 byte until close, then as a
    // chunked body; the default bound is CM_HTTP_MAX_BODY (1 MiB). Each
    // fails with the code that names the cause.
    const DWORD kBound = 1 << 16;
    const std::string block(4096, 'b');
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "until close");
        m_Trace.Clear();
        CCmHttpResponseHead head;
        CCmHttpParserT<CCmHttpResponseHead> parser(head);
        parser.SetMaxBodyLength(kBound);
        // Clear comes after the bound is set and must not reset it: the failure below still names
        // 65536.
        parser.Clear();
        const std::string first = kHead200 + (chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "\r\n");
        CCmMessageBlock mbHead(static_cast<DWORD>(first.size()), first.data(), CCmMessageBlock::DONT_DELETE,
                               static_cast<DWORD>(first.size()));
        ASSERT_EQ(parser.Analyse(mbHead), CM_ERROR_PARTIAL_DATA);
        // 0x1000 is 4096. The bound counts decoded data, not framing: sixteen chunked pieces are
        // 65664 bytes on the wire and still pass.
        const std::string piece = chunked ? "1000\r\n" + block + "\r\n" : block;
        CmResult rv = CM_ERROR_PARTIAL_DATA;
        int n = 0;
        // Sixteen pieces fill the bound exactly and are still partial data; the single byte at n
        // == 16 goes over it, and the increment leaves n at 17. The limit of 30 ends the loop if
        // no failure comes.
        for (; n < 30 && rv == CM_ERROR_PARTIAL_DATA; ++n) {
            // The conditional makes a temporary string, and binding it to the reference keeps it
            // alive until the end of the pass, longer than the block that points to its bytes.
            const std::string& bytes = n == 16 ? (chunked ? std::string("1\r\nb\r\n") : std::string("b")) : piece;
            CCmMessageBlock mb(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                               static_cast<DWORD>(bytes.size()));
            rv = parser.Analyse(mb);
        }
        EXPECT_EQ(rv, CM_ERROR_NETWORK_ANSWER_TOO_LARGE);
        EXPECT_EQ(n, 17);
        EXPECT_TRUE(m_Trace.Contains("body above 65536"));
    }
    CCmHttpResponseHead head;
    CCmHttpParserT<CCmHttpResponseHead> parser(head);
    // Exactly at the default bound the head is accepted and the parser waits for the body. One
    // byte more is refused from the header alone, before a body byte has come.
    const std::string atBound = kHead200 + "Content-Length: 1048576\r\n\r\n";
    const std::string aboveBound = kHead200 + "Content-Length: 1048577\r\n\r\n";
    CCmMessageBlock mb1(static_cast<DWORD>(atBound.size()), atBound.data(), CCmMessageBlock::DONT_DELETE,
                        static_cast<DWORD>(atBound.size()));
    EXPECT_EQ(parser.Analyse(mb1), CM_ERROR_PARTIAL_DATA);
    parser.Clear();
    CCmMessageBlock mb2(static_cast<DWORD>(aboveBound.size()), aboveBound.data(), CCmMessageBlock::DONT_DELETE,
                        static_cast<DWORD>(aboveBound.size()));
    EXPECT_EQ(parser.Analyse(mb2), CM_ERROR_NETWORK_ANSWER_TOO_LARGE);
}
