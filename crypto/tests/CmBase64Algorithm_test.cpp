// The crypto wrapper's Base64 coder (against python3's base64), its error
// trace BIO and the error-queue guard.
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/err.h>

#include <cstring>
#include <string>
#include <thread>

#include "crypto/CmBase64Algorithm.h"
#include "crypto/CmBioErrorTrace.h"
#include "crypto/RiVirova.h"
#include "crypto/tests/CryptoTestUtil.h"

using namespace crypto_test;

namespace {

// Returns the coder's text as a string and releases the coder's buffer through IRiVirova::Free.
// The checks are EXPECT, not ASSERT, because a fatal gtest assertion cannot be used in a function
// that returns a value. The reported length leaves out the terminator: "abc" gives len 4, and
// out[4] must be 0.
std::string Encode(const std::string& data)
{
    LPBYTE out = nullptr;
    DWORD len = 0;
    EXPECT_EQ(CCmBase64Algorithm::Encode(reinterpret_cast<LPBYTE>(const_cast<char*>(data.data())),
                                         static_cast<DWORD>(data.size()), out, len),
              CM_OK);
    std::string text(reinterpret_cast<char*>(out), len);
    EXPECT_EQ(out[len], 0);  // always terminated
    IRiVirova::Free(out);
    return text;
}

TEST(CmBase64Algorithm, EncodesLikePython)
{
    std::string program = "import base64\n";
    std::string ours;
    // Lengths 0 to 5 meet each remainder of a division by three twice, so no pad, two pads and one
    // pad all occur. 57 bytes make 76 characters, the classic MIME line length; a coder that broke
    // lines there would differ from Python from 57 or 58 bytes on.
    for (size_t len : {0, 1, 2, 3, 4, 5, 57, 58, 59, 300}) {
        const std::string data = Pattern(len, static_cast<unsigned>(len));
        program += "print(base64.b64encode(bytes.fromhex('" + Hex(data) + "')).decode())\n";
        ours += Encode(data) + "\n";
    }
    // Python() strips the trailing line break, so one is put back to match ours. The blank line
    // for length 0 comes first and therefore survives the stripping.
    EXPECT_EQ(Python(program) + "\n", ours);
}

TEST(CmBase64Algorithm, BufferSizes)
{
    // The size is an upper bound, not the text length: three bytes encode to 4 characters but are
    // given 8. Four bytes need all 8 for text, so this figure has no room left for the terminator.
    EXPECT_EQ(CCmBase64Algorithm::GetEncodeBufSize(3), 8u);
    EXPECT_EQ(CCmBase64Algorithm::GetEncodeBufSize(4), 8u);
    EXPECT_EQ(CCmBase64Algorithm::GetDecodeBufSize(8), 6u);
    EXPECT_EQ(Encode(""), "");
    EXPECT_EQ(Encode("a"), "YQ==");
    EXPECT_EQ(Encode("ab"), "YWI=");
    EXPECT_EQ(Encode("abc"), "YWJj");
}

// Each group of four characters gives three bytes, less one for each pad. In "Y*I=" the values are
// 24, 0 and 8, so the bytes are 24 << 2 = 0x60 and 8 >> 2 = 0x02. A padded group does not end the
// text: "YQ==YWJj" gives "a" and then "abc". Five characters are not whole groups and are refused.
TEST(CmBase64Algorithm, DecodesLeniently)
{
    struct Case
    {
        const char* name;
        const char* text;
        CmResult rv;
        std::string bytes;
    } const kCases[] = {
        {"empty", "", CM_OK, ""},
        {"whole groups", "YWJjZGVm", CM_OK, "abcdef"},
        {"one pad", "YWI=", CM_OK, "ab"},
        {"two pads", "YQ==", CM_OK, "a"},
        {"all pads give one zero byte", "====", CM_OK, std::string(1, '\0')},
        {"outside the alphabet counts as 0", "Y*I=", CM_OK, std::string("\x60\x02", 2)},
        {"padded group inside the text", "YQ==YWJj", CM_OK, "aabc"},
        {"five characters", "YWJjZ", CM_ERROR_INVALID_ARG, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts as a non-null marker, so the null check after a failure proves that Decode itself
        // cleared the pointer.
        LPBYTE out = reinterpret_cast<LPBYTE>(0x1);
        DWORD len = 12345;
        const CmResult rv = CCmBase64Algorithm::Decode(reinterpret_cast<LPBYTE>(const_cast<char*>(c.text)),
                                                       static_cast<DWORD>(std::strlen(c.text)), out, len);
        ASSERT_EQ(rv, c.rv);
        if (rv != CM_OK) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), len), c.bytes);
        // Decoded bytes are terminated as well. For the empty text this also means that success
        // hands back a real buffer with length 0, which still has to be freed.
        EXPECT_EQ(out[len], 0);
        IRiVirova::Free(out);
    }
}

TEST(CmBase64Algorithm, DecodesOnTwoThreadsAtOnce)
{
    // Two decoders that may be the process's first build the table once
    // between them (a race here is ThreadSanitizer's to report).
    const std::string data = Pattern(300, 7);
    const std::string text = Encode(data);
    std::string got[2];
    // Each thread writes only its own string, and the strings are read after both joins. A failed
    // decode leaves its string empty, which then differs from the 300 bytes expected.
    auto decode = [&text](std::string* pOut) {
        LPBYTE out = nullptr;
        DWORD len = 0;
        if (CCmBase64Algorithm::Decode(reinterpret_cast<LPBYTE>(const_cast<char*>(text.data())),
                                       static_cast<DWORD>(text.size()), out, len) == CM_OK)
            *pOut = std::string(reinterpret_cast<char*>(out), len);
        IRiVirova::Free(out);
    };
    std::thread first(decode, &got[0]);
    std::thread second(decode, &got[1]);
    first.join();
    second.join();
    EXPECT_EQ(got[0], data);
    EXPECT_EQ(got[1], data);
}

TEST(CmBase64Algorithm, RefusesNullInputThroughTheWrapper)
{
    LPBYTE out = nullptr;
    DWORD len = 0;
    EXPECT_EQ(IRiVirova::Base64(nullptr, 4, TRUE, out, len), CM_ERROR_NULL_POINTER);
    EXPECT_EQ(out, nullptr);
}

// No input where some is said to be is refused, not read from nowhere and
// given back as a success; none of none is the empty text.
TEST(CmBase64Algorithm, RefusesNullInputOfALength)
{
    // Lengths 1 and 2 are not whole Base64 groups, yet Decode must report the null pointer and not
    // the bad length, so the pointer has to be checked first.
    for (const DWORD n : {1u, 2u, 4u, 8u, 4096u}) {
        LPBYTE out = reinterpret_cast<LPBYTE>(1);
        DWORD len = 7;
        EXPECT_EQ(CCmBase64Algorithm::Encode(nullptr, n, out, len), CM_ERROR_NULL_POINTER) << n;
        EXPECT_EQ(out, nullptr);
        // Encode has just cleared the pointer, so the marker is set again for Decode.
        out = reinterpret_cast<LPBYTE>(1);
        EXPECT_EQ(CCmBase64Algorithm::Decode(nullptr, n, out, len), CM_ERROR_NULL_POINTER) << n;
        EXPECT_EQ(out, nullptr);
    }
    LPBYTE out = nullptr;
    DWORD len = 7;
    // The length starts at 7, so the zero below must have been written by the call.
    ASSERT_EQ(CCmBase64Algorithm::Encode(nullptr, 0, out, len), CM_OK);
    EXPECT_EQ(len, 0u);
    IRiVirova::Free(out);
}

typedef CryptoTest CmBioErrorTraceTest;

TEST_F(CmBioErrorTraceTest, EveryWriteBecomesOneErrorLine)
{
    BIO* bio = CCmBioErrorTrace::Create();
    ASSERT_NE(bio, nullptr);
    // The 19 counts the expanded text with its line break: "unable to load key" is 18 characters.
    EXPECT_EQ(BIO_printf(bio, "unable to load %s\n", "key"), 19);
    EXPECT_EQ(BIO_puts(bio, "second"), 6);
    const auto lines = m_trace.Records("ERROR");
    ASSERT_EQ(lines.size(), 2u);
    // The text is traced as written: the first record keeps its line break, and none is added to
    // the second.
    EXPECT_EQ(std::string(lines[0].text), "CCmBioErrorTrace::BIO_write, str=unable to load key\n");
    EXPECT_EQ(std::string(lines[1].text), "CCmBioErrorTrace::BIO_write, str=second");
    // A direct caller's negative length or missing text writes nothing.
    m_trace.Clear();
    EXPECT_EQ(CCmBioErrorTrace::BIO_write(bio, "abc", -1), 0);
    EXPECT_EQ(CCmBioErrorTrace::BIO_write(bio, nullptr, 3), 0);
    EXPECT_EQ(CCmBioErrorTrace::BIO_puts(bio, nullptr), 0);
    EXPECT_TRUE(m_trace.Records("ERROR").empty());

    m_trace.Clear();
    char buf[8];
    // The BIO is for writing only. A read returns -1 and leaves an assertion record in the trace.
    EXPECT_EQ(BIO_read(bio, buf, sizeof(buf)), -1);
    EXPECT_TRUE(m_trace.Contains("Assert failed: !\"CCmBioErrorTrace::BIO_read\""));
    // Setting the close flag is not supported and returns 0. Flush must return 1, because OpenSSL
    // callers take that as success.
    EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_SET_CLOSE, BIO_NOCLOSE, nullptr), 0);
    EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_GET_CLOSE, 0, nullptr), BIO_NOCLOSE);
    EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_FLUSH, 0, nullptr), 1);
    EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_RESET, 0, nullptr), 0);
    CCmBioErrorTrace::Destory(bio);
}

TEST_F(CmBioErrorTraceTest, OpenSslErrorListReachesTheTrace)
{
    BIO* bio = CCmBioErrorTrace::Create();
    ASSERT_NE(bio, nullptr);
    ERR_raise_data(ERR_LIB_PEM, ERR_R_PASSED_NULL_PARAMETER, "marker-%d", 42);
    // Drains this thread's OpenSSL error queue into the BIO, so the formatted data "marker-42" has
    // to pass through the BIO's write to reach the trace.
    ERR_print_errors(bio);
    EXPECT_TRUE(m_trace.Contains("marker-42"));
    CCmBioErrorTrace::Destory(bio);
}

TEST(CmClearErrorGuard, EmptiesTheThreadsQueue)
{
    {
        // The inner block ends the guard's life before the last check. The error is still queued
        // inside the block, which shows that the clearing happens when the guard is destroyed and
        // not only when it is created.
        CCmClearErrorGuard guard;
        ERR_raise(ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER);
        EXPECT_NE(ERR_peek_error(), 0u);
    }
    EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
