// Base64 against coreutils' base64 and the RFC 4648 vectors, and the
// additional launch parameters.
#include <gtest/gtest.h>

#include <cstring>

#include "player/framework/rvn_addition_params.h"
#include "player/framework/rvn_base64.h"
#include "player/framework/tests/PfwTestSupport.h"
#include "testing/CmAllocationCounter.h"

namespace {

std::string Encode(const std::string& in)
{
    unsigned char* out = nullptr;
    uint32_t len = 0;
    EXPECT_EQ(CRVNBase64Algorithm::Encode(reinterpret_cast<unsigned char*>(const_cast<char*>(in.data())),
                                          uint32_t(in.size()), out, len),
              0);
    std::string text(reinterpret_cast<char*>(out), len);
    EXPECT_EQ(out[len], 0);
    delete[] out;
    return text;
}

int Decode(const std::string& in, std::string* result)
{
    unsigned char* out = nullptr;
    uint32_t len = 0;
    int rc = CRVNBase64Algorithm::Decode(reinterpret_cast<unsigned char*>(const_cast<char*>(in.data())),
                                         uint32_t(in.size()), out, len);
    if (rc == 0) {
        EXPECT_EQ(out[len], 0);
        *result = std::string(reinterpret_cast<char*>(out), len);
        delete[] out;
    } else {
        EXPECT_EQ(out, nullptr);
    }
    return rc;
}

}  // namespace

// RFC 4648 section 10, each checked against coreutils as well.
TEST(Base64, MatchesCoreutilsOnRfc4648Vectors)
{
    const char* kVectors[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
    const char* kWant[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(kVectors[i]);
        int status = -1;
        std::string coreutils = PfwRun(std::string("printf '%s' '") + kVectors[i] + "' | base64 -w0", &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(coreutils, kWant[i]);
        EXPECT_EQ(Encode(kVectors[i]), kWant[i]);
        std::string back;
        ASSERT_EQ(Decode(kWant[i], &back), 0);
        EXPECT_EQ(back, kVectors[i]);
    }
    // Every byte value through coreutils.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    int status = -1;
    std::string coreutils = PfwRun("printf \"$(printf '\\\\%03o' $(seq 0 255))\" | base64 -w0", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Encode(all), coreutils);
    std::string back;
    ASSERT_EQ(Decode(coreutils, &back), 0);
    EXPECT_EQ(back, all);
}

// The host's launch parameters are decoded as they come: only a length that
// is no multiple of 4 is refused; any other character counts as 0 and "="
// shortens its own group.
TEST(Base64, DecodesAnyTextOfWholeGroups)
{
    struct Case {
        const char* text;
        int rc;
        std::string bytes;
    } const kCases[] = {
        {"Zg=", 1, ""},
        {"Zm9", 1, ""},
        {"Zm9v\nYg==", 1, ""},
        {"Zg!=", 0, std::string("f\0", 2)},
        {"Z===", 0, "d"},
        {"Zg=a", 0, "f"},
        {"====", 0, std::string(1, '\0')},
        {"Zm 9", 0, "f`="},
        {"x=y?", 0, "\xC4\x0C\x80"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::string out;
        ASSERT_EQ(Decode(c.text, &out), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(out, c.bytes);
        }
    }
    std::string out;
    // Padding closing an inner group only shortens that group.
    ASSERT_EQ(Decode("Zg==Zg==", &out), 0);
    EXPECT_EQ(out, "ff");
    EXPECT_EQ(CRVNBase64Algorithm::GetEncodeBufSize(3), 8u);
    EXPECT_EQ(CRVNBase64Algorithm::GetEncodeBufSize(0), 4u);
    EXPECT_EQ(CRVNBase64Algorithm::GetDecodeBufSize(8), 6u);
}

// No bytes to encode however long they are said to be: an empty text; no
// text to decode though it is said to have a length: refused.
TEST(Base64, NullInputs)
{
    unsigned char* out = nullptr;
    uint32_t len = 99;
    ASSERT_EQ(CRVNBase64Algorithm::Encode(nullptr, 5, out, len), 0);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(out[0], 0);
    delete[] out;
    out = nullptr;
    EXPECT_EQ(CRVNBase64Algorithm::Decode(nullptr, 8, out, len), 1);
    EXPECT_EQ(out, nullptr);
}

// A length whose text would not fit a 32-bit length is refused before
// anything is allocated or read: its buffer's size would wrap to a few bytes.
TEST(Base64, LengthsWhoseTextPassesThirtyTwoBitsAreRefused)
{
    EXPECT_EQ(CRVNBase64Algorithm::GetEncodeBufSize(CRVNBase64Algorithm::kMaxEncodeLen), 0xFFFFFFFCu);
    unsigned char in[4] = {1, 2, 3, 4};
    for (uint32_t len : {0xBFFFFFFDu, 0xC0000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(len);
        unsigned char* out = nullptr;
        uint32_t outLen = 7;
        EXPECT_EQ(CRVNBase64Algorithm::Encode(in, len, out, outLen), 1);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(outLen, 7u);
    }
}

TEST(AdditionParams, SerialisedForm)
{
    CRVNAdditionParams empty;
    std::vector<uint8_t> bytes = PfwWrite([&](TRVDataStream& ds) { empty.SerializeTo(ds); });
    EXPECT_EQ(bytes, std::vector<uint8_t>(24, 0));

    CRVNAdditionParams p;
    p.SetPlaybackURLs("http://a", nullptr);
    p.SetHomePageURLs("h");
    p.SetBrowserType(3);
    p.SetBrowserExec("firefox");
    p.SetClientBuildVersion("1.2");
    bytes = PfwWrite([&](TRVDataStream& ds) { p.SerializeTo(ds); });
    std::string want = PfwRun(
        "python3 -c 'import struct,sys;sys.stdout.write(struct.pack(\"<I8sII1sII7sI3s\",8,b\"http://a\",0,1,b\"h\","
        "3,7,b\"firefox\",3,b\"1.2\").hex())'");
    EXPECT_EQ(PfwHex(bytes.data(), bytes.size()), want);

    TRVMemoryInputStream in(bytes.data(), bytes.size());
    TRVDataStream ds(in);
    CRVNAdditionParams q;
    EXPECT_EQ(q.SerializeFrom(ds), 1);
    TRVString u1, u2, home, version;
    q.GetURLs(u1, u2, home);
    q.GetClientBuildVersion(version);
    EXPECT_STREQ(u1.c_str(), "http://a");
    EXPECT_TRUE(u2.IsEmpty());
    EXPECT_STREQ(home.c_str(), "h");
    EXPECT_STREQ(version.c_str(), "1.2");
    EXPECT_STREQ(q.GetBrowserExec(), "firefox");
    EXPECT_EQ(q.GetBrowserType(), 3u);

    // A length beyond the bytes left fails without reading past them.
    std::vector<uint8_t> cut = PfwWords({0x7FFFFFFF});
    TRVMemoryInputStream in2(cut.data(), cut.size());
    TRVDataStream ds2(in2);
    CRVNAdditionParams r;
    EXPECT_EQ(r.SerializeFrom(ds2), 0);
}

// A text that finds no memory leaves its field empty, length and all: the
// setters answer nothing, and the serialised form stays whole.
TEST(AdditionParams, ATextWithoutMemoryLeavesItsFieldEmpty)
{
    struct Case {
        const char* name;
        void (*set)(CRVNAdditionParams&, const char*);
    } const kCases[] = {
        {"playback links", [](CRVNAdditionParams& p, const char* t) { p.SetPlaybackURLs(t, t); }},
        {"home page", [](CRVNAdditionParams& p, const char* t) { p.SetHomePageURLs(t); }},
        {"browser", [](CRVNAdditionParams& p, const char* t) { p.SetBrowserExec(t); }},
        {"version", [](CRVNAdditionParams& p, const char* t) { p.SetClientBuildVersion(t); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CRVNAdditionParams p;
        c.set(p, "http://old");
        const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { c.set(p, "http://new"); });
        ASSERT_TRUE(run.bFailed);
        EXPECT_FALSE(run.bThrown);
        EXPECT_EQ(p.GetBrowserExec(), nullptr);
        TRVString u1, u2, home, version;
        p.GetURLs(u1, u2, home);
        p.GetClientBuildVersion(version);
        EXPECT_TRUE(u1.IsEmpty() && u2.IsEmpty() && home.IsEmpty() && version.IsEmpty());
        const std::vector<uint8_t> bytes = PfwWrite([&](TRVDataStream& ds) { p.SerializeTo(ds); });
        EXPECT_EQ(bytes, std::vector<uint8_t>(24, 0));
    }
}
