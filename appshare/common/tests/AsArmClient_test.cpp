// The attachment client: recorded packages unpacked through the shipped
// gzip module (bodies made by the gzip command line and Python's zlib), the
// user record, and the live half over a conference layer double.
// GoogleTest ahead of the X headers, whose None macro it would meet.
#include <gtest/gtest.h>

#include "appshare/common/AsArmClient.h"
#include "appshare/common/tests/ArmDouble.h"
#include "appshare/common/tests/SessionDouble.h"
#include "appshare/common/tests/ViewerTestSupport.h"

#include "appshare/protocol/tshapi/TsHooks.h"
#include "base/tests/OXTestSupport.h"

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace appshare {
namespace {

using test::ArmDouble;
using test::RecordingSession;
typedef std::vector<uint8_t> Bytes;

// The shipped gzip module as the process's gzip functions (the shims the
// clients call) for its life.
class GzipModule {
public:
    GzipModule()
    {
        m_h = dlopen(OXGZIP_MODULE, RTLD_NOW | RTLD_LOCAL);
        TShareHooks hooks = {};
        if (m_h) {
            hooks.pfnGZipCompress = reinterpret_cast<PFN_TSH_GZIP>(dlsym(m_h, "Compress"));
            hooks.pfnGZipDecompress = reinterpret_cast<PFN_TSH_GZIP>(dlsym(m_h, "Decompress"));
        }
        const TShOwner owner(&hooks);
        TShSetGZipOwner(&owner);
    }
    ~GzipModule()
    {
        TShSetGZipOwner(nullptr);
        if (m_h)
            dlclose(m_h);
    }
    bool Loaded() const { return m_h != nullptr; }

private:
    void* m_h = nullptr;
};

// A process without gzip functions for its life.
class NoGzip {
public:
    NoGzip()
    {
        const TShOwner none;
        TShSetGZipOwner(&none);
    }
    ~NoGzip() { TShSetGZipOwner(nullptr); }
};

Bytes Pattern(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t((i * 7 + i / 251) & 0xFF);
    return b;
}

// Runs a command over a file of the bytes; its output file.
Bytes Through(const std::string& command, const Bytes& in)
{
    const std::string src = OXTestHome() + "/in.bin";
    const std::string dst = OXTestHome() + "/out.bin";
    EXPECT_TRUE(OXTestWriteFile(src, in.data(), in.size()));
    std::string out;
    EXPECT_EQ(0, OXTestRun(command + " < " + src + " > " + dst, &out)) << command;
    return OXTestReadFile(dst);
}

Bytes Gzip(const Bytes& in)
{
    return Through("gzip -c", in);
}

Bytes Zlib(const Bytes& in)
{
    return Through("python3 -c 'import sys, zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read()))'",
                   in);
}

// A unit as recorded: the little-endian flag word, then the body.
Bytes Unit(uint32_t flag, const Bytes& body)
{
    Bytes u = {uint8_t(flag), uint8_t(flag >> 8), uint8_t(flag >> 16), uint8_t(flag >> 24)};
    u.insert(u.end(), body.begin(), body.end());
    return u;
}

std::string Str(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

class PlaybackClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gzip.Loaded());
        ASSERT_EQ(0, client.Initialize("", "viewer", 1, 0, 1));
    }
    GzipModule gzip;
    RecordingSession session{XmASOfflineViewSession};
    CASArmClient client{&session};
};

// In playback the client confirms its own enrolment: connected, session id
// 1, the session told of user 1 with the node name.
TEST_F(PlaybackClient, InitializeConfirmsLocally)
{
    EXPECT_EQ(ASCE_CONNECTED, client.GetState());
    EXPECT_EQ(1u, client.GetSessionId());
    EXPECT_EQ((std::vector<std::string>{"connected 1 viewer"}), session.log);
}

TEST_F(PlaybackClient, Unpacking)
{
    const Bytes limit = Pattern(512011);
    const Bytes over = Pattern(512012);
    const Bytes small = Pattern(3000);
    Bytes corrupt = Gzip(small);
    corrupt[corrupt.size() / 2] ^= 0xFF;
    // 10 MB of zeros in a few kilobytes.
    const Bytes bomb = Gzip(Bytes(10 * 1024 * 1024, 0));
    struct Case {
        const char* name;
        Bytes unit;
        bool passed;
        Bytes body;
        const char* trace;
    } const kCases[] = {
        {"flag 0 passes the body as it is", Unit(0, small), true, small, nullptr},
        {"empty body", Unit(0, {}), true, {}, nullptr},
        {"batch flag in a recorded unit", Unit(0xFFFFFFFF, small), false, {}, "invalid data dwFlag=-1"},
        {"shorter than a flag word", Bytes{0, 0, 0}, false, {}, nullptr},
        {"gzip -c body", Unit(3000, Gzip(small)), true, small, nullptr},
        {"zlib body", Unit(3000, Zlib(small)), true, small, nullptr},
        {"inflated 512,011 bytes", Unit(512011, Gzip(limit)), true, limit, nullptr},
        {"inflated 512,012 bytes", Unit(512012, Gzip(over)), false, {}, nullptr},
        {"corrupt gzip", Unit(3000, corrupt), false, {}, "Decompress data failed"},
        {"gzip bomb", Unit(1000, bomb), false, {}, "Decompress data failed"},
    };
    const size_t traces = test::ModuleTraceTexts().size();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        session.pdus.clear();
        EXPECT_EQ(c.passed, client.HandleASPduData(c.unit.data(), uint32_t(c.unit.size()), nullptr, 0, 0));
        if (c.passed) {
            ASSERT_EQ(1u, session.pdus.size());
            EXPECT_TRUE(session.pdus[0] == Str(c.body));
        } else {
            EXPECT_TRUE(session.pdus.empty());
        }
    }
    // The trace read back once: each dropped unit that is traced left its line.
    const std::vector<std::string> texts = test::ModuleTraceTexts();
    for (const Case& c : kCases) {
        if (!c.trace)
            continue;
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(std::any_of(texts.begin() + std::ptrdiff_t(std::min(traces, texts.size())), texts.end(),
                                [&](const std::string& t) { return t.find(c.trace) != std::string::npos; }));
    }
}

TEST_F(PlaybackClient, OptionalDataAndCipher)
{
    const Bytes unit = Unit(0, {'a', 'b'});
    const Bytes opt = {'o', 'p'};
    ASSERT_TRUE(client.HandleASPduData(unit.data(), uint32_t(unit.size()), opt.data(), uint32_t(opt.size()), 0));
    EXPECT_EQ("op", session.options.back());
    // An enciphered unit is deciphered first; a failing cipher drops it.
    Bytes ciphered = unit;
    for (uint8_t& b : ciphered)
        b ^= 0x5A;
    ASSERT_TRUE(client.HandleASPduData(ciphered.data(), uint32_t(ciphered.size()), nullptr, 0, 1));
    EXPECT_EQ("ab", session.pdus.back());
    session.cipherResult = 3;
    EXPECT_FALSE(client.HandleASPduData(ciphered.data(), uint32_t(ciphered.size()), nullptr, 0, 1));
}

// A unit that comes before Initialize (or after Cleanup) still has a buffer
// to be inflated into.
TEST(ArmClientWithoutInitialize, CompressedUnitsAreInflated)
{
    const GzipModule gzip;
    ASSERT_TRUE(gzip.Loaded());
    RecordingSession session(XmASOfflineViewSession);
    CASArmClient client(&session);
    const Bytes body = Pattern(3000);
    const Bytes unit = Unit(3000, Gzip(body));
    ASSERT_TRUE(client.HandleASPduData(unit.data(), uint32_t(unit.size()), nullptr, 0, 0));
    ASSERT_EQ(1u, session.pdus.size());
    EXPECT_TRUE(session.pdus[0] == Str(body));
    client.Cleanup();
    ASSERT_TRUE(client.HandleASPduData(unit.data(), uint32_t(unit.size()), nullptr, 0, 0));
    EXPECT_EQ(2u, session.pdus.size());
}

TEST(ArmClientWithoutGzip, CompressedUnitsAreDropped)
{
    const NoGzip none;
    RecordingSession session(XmASOfflineViewSession);
    CASArmClient client(&session);
    const Bytes unit = Unit(3000, Gzip(Pattern(3000)));
    EXPECT_FALSE(client.HandleASPduData(unit.data(), uint32_t(unit.size()), nullptr, 0, 0));
    EXPECT_TRUE(session.pdus.empty());
    const Bytes plain = Unit(0, {'x'});
    EXPECT_TRUE(client.HandleASPduData(plain.data(), uint32_t(plain.size()), nullptr, 0, 0));
}

Bytes Be32(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// A user record written out field by field (big-endian).
Bytes UserRecord(uint32_t length, uint16_t version, uint32_t type, uint32_t userId, uint32_t os, uint32_t nameLen,
                 const std::string& name)
{
    Bytes b = Be32(length);
    b.push_back(uint8_t(version >> 8));
    b.push_back(uint8_t(version));
    for (uint32_t v : {type, 0x22u, userId, os, 0x50006u, 1024u, 768u, 1024u, 768u, 24u}) {
        Bytes f = Be32(v);
        b.insert(b.end(), f.begin(), f.end());
    }
    if (length != 46) {
        Bytes f = Be32(nameLen);
        b.insert(b.end(), f.begin(), f.end());
        b.insert(b.end(), name.begin(), name.end());
    }
    return b;
}

// Reads a user from the bytes through the module's stream; where the
// stream's cursor is left.
OXLONG ReadUser(CXAsUser& user, Bytes bytes)
{
    CByteStream stream(bytes.data(), OXLONG(bytes.size()));
    EXPECT_TRUE(user.SerializeFrom(stream));
    return stream.Tell();
}

TEST(XAsUser, Records)
{
    const Bytes alice = UserRecord(55, 256, 8, 7, 21, 5, "alice");
    struct Case {
        const char* name;
        Bytes record;
        uint32_t userId;
        const char* userName;
        int nameLen;
        OXLONG end;  // the stream's cursor after the read
    } const kCases[] = {
        {"with a name", alice, 7, "alice", 5, 55},
        {"length 46: no name", UserRecord(46, 256, 8, 7, 21, 0, ""), 7, "", 0, 46},
        {"version 255 reads nothing", UserRecord(55, 255, 8, 7, 21, 5, "alice"), 0, "", 0, 0},
        {"length 45 reads nothing", UserRecord(45, 256, 8, 7, 21, 0, ""), 0, "", 0, 0},
        {"fewer bytes than the fields read nothing", Bytes(alice.begin(), alice.begin() + 30), 0, "", 0, 0},
        {"name longer than the record", UserRecord(52, 256, 8, 7, 21, 5000, "alice"), 7, "al", 1023, 52},
        {"record longer than the bytes", UserRecord(900, 256, 8, 7, 21, 850, "bob"), 7, "bob", 850, 53},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CXAsUser user;
        EXPECT_EQ(c.end, ReadUser(user, c.record));
        EXPECT_EQ(c.userId, user.GetUserID());
        EXPECT_STREQ(c.userName, user.GetUserName());
        EXPECT_EQ(c.nameLen, user.GetUserNameLen());
    }
    // The stream goes past a record's whole stored length: the next record
    // is read where it starts.
    {
        Bytes two = UserRecord(57, 256, 8, 7, 21, 5, "alice");
        two.insert(two.end(), {'x', 'y'});
        const Bytes bob = UserRecord(53, 256, 8, 12, 21, 3, "bob");
        two.insert(two.end(), bob.begin(), bob.end());
        CByteStream stream(two.data(), OXLONG(two.size()));
        CXAsUser first;
        CXAsUser second;
        first.SerializeFrom(stream);
        second.SerializeFrom(stream);
        EXPECT_STREQ("alice", first.GetUserName());
        EXPECT_EQ(12u, second.GetUserID());
        EXPECT_STREQ("bob", second.GetUserName());
        EXPECT_EQ(OXLONG(two.size()), stream.Tell());
    }
    // A name length above the text's copies the text only.
    {
        std::unique_ptr<char[]> shortName(new char[3]{'a', 'b', 0});
        CXAsUser user;
        user.SetUserNameLen(10);
        user.SetUserName(shortName.get());
        EXPECT_STREQ("ab", user.GetUserName());
        user.SetUserName(nullptr);
        EXPECT_STREQ("", user.GetUserName());
        // A negative length is taken as the largest.
        user.SetUserNameLen(-5);
        EXPECT_EQ(1023, user.GetUserNameLen());
    }
    // Written and read back.
    CXAsUser user;
    user.SetUserType(2);
    user.SetUserID(9);
    user.SetOsType(XAsOsJava);
    user.SetUserNameLen(3);
    user.SetUserName("eve");
    user.SetNodeID(0x22);
    user.SetOsVersion(0x50006);
    user.SetDesktopResolution(1024, 768);
    user.SetDesktopSize(1024, 768);
    user.SetColorNumber(24);
    // Written at the cursor, byte for byte the record; a stream without room
    // for the whole record gets nothing.
    Bytes out(60, 0xEE);
    CByteStream stream(out.data(), OXLONG(out.size()));
    stream.Skip(2);
    user.SerializeTo(stream);
    EXPECT_EQ(55, stream.Tell());
    EXPECT_EQ(UserRecord(53, 256, 2, 9, 100, 3, "eve"), Bytes(out.begin() + 2, out.begin() + 55));
    EXPECT_EQ(0xEE, out[55]);
    user.SerializeTo(stream);
    EXPECT_EQ(55, stream.Tell());
    EXPECT_EQ(0xEE, out[55]);
    CXAsUser back;
    ReadUser(back, Bytes(out.begin() + 2, out.end()));
    EXPECT_EQ(2u, back.GetUserType());
    EXPECT_EQ(uint32_t(XAsOsJava), back.GetOsType());
    EXPECT_STREQ("eve", back.GetUserName());
    back.SetUserNameLen(5000);
    EXPECT_EQ(1023, back.GetUserNameLen());
}

class LiveClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gzip.Loaded());
        test::g_armDouble = &arm;
        client.SetArmEnrollUserInfo(XAS_USER_VIEWER, 1280, 1024, 24);
        ASSERT_EQ(0, client.Initialize("server", "node-a", 0x22, 3, 0x99));
        EXPECT_EQ(ASCE_CONNECTING, client.GetState());
        client.ApeAttachConfirm(0x51, 0, 5);
        ARMSessionResource resource = {1, "c_session_id", 1, 0x700, 0};
        client.ApeEnrollConfirm(0x51, 0, 1, &resource);
        ASSERT_EQ(ASCE_CONNECTED, client.GetState());
    }
    void TearDown() override { test::g_armDouble = nullptr; }

    GzipModule gzip;
    ArmDouble arm;
    RecordingSession session{XmOCApplicationViewingSession, 1, &test::kArmDoubleContext};
    CASArmClient client{&session};
};

TEST_F(LiveClient, AttachAndEnrol)
{
    EXPECT_EQ(0x700u, client.GetSessionId());
    EXPECT_EQ(5u, client.GetUserId());
    EXPECT_EQ("attach 3", arm.log[0]);
    EXPECT_EQ("enroll 81 4 153 c_session_id", arm.log[1]);
    EXPECT_EQ(0u, arm.rosterOption);
    CXAsUser own;
    EXPECT_EQ(OXLONG(arm.enrolledRecord.size()), ReadUser(own, arm.enrolledRecord));
    EXPECT_STREQ("node-a", own.GetUserName());
    EXPECT_EQ(uint32_t(XAsOsSolarisSparc), own.GetOsType());
    EXPECT_EQ(0x50006u, own.GetOsVersion());
    EXPECT_EQ(5u, own.GetUserID());
    EXPECT_EQ(1280, own.GetDesktopXSize());
    EXPECT_EQ((std::vector<std::string>{"connected 5 node-a"}), session.log);

    // Detached by the conference: closed, controller released.
    client.ApeDetachIndication(0x51, 1);
    EXPECT_EQ(ASCE_CLOSING, client.GetState());
    EXPECT_EQ("destroy", arm.log.back());
    EXPECT_EQ(0u, client.GetSessionId());
}

TEST_F(LiveClient, Sending)
{
    struct Case {
        const char* name;
        Bytes data;
        int result;
        uint32_t flag;  // of the package sent, when one is sent
    } const kCases[] = {
        {"204,800 bytes go as they are", Pattern(204800), 0, 0},
        {"204,801 bytes are compressed", Pattern(204801), 0, 204801},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        arm.sent.clear();
        EXPECT_EQ(c.result, client.SendAsData(0x700, 1, c.data.data(), uint32_t(c.data.size()), 0));
        ASSERT_EQ(1u, arm.sent.size());
        const Bytes& pkg = arm.sent[0].data;
        ASSERT_GE(pkg.size(), 8u);
        EXPECT_EQ((Bytes{1, 0, 0, 1}), Bytes(pkg.begin(), pkg.begin() + 4));
        const uint32_t flag = uint32_t(pkg[4]) | uint32_t(pkg[5]) << 8 | uint32_t(pkg[6]) << 16 |
                              uint32_t(pkg[7]) << 24;
        EXPECT_EQ(c.flag, flag);
        // What the receiving side unpacks is the data sent.
        RecordingSession peer(XmOCApplicationViewingSession);
        CASArmClient receiver(&peer);
        Bytes received(pkg);
        receiver.ApeDataIndicationEx(0, 0, 0, 0, received.data(), uint32_t(received.size()), nullptr, 0);
        ASSERT_EQ(1u, peer.pdus.size());
        EXPECT_TRUE(peer.pdus[0] == Str(c.data));
    }
    EXPECT_EQ(uint32_t(8 + 204800) + uint32_t(arm.sent[0].size), client.GetSentBytes());

    // Data that fits no package even compressed is refused, not written past
    // the buffer.
    Bytes noise(600000);
    uint32_t x = 1;
    for (uint8_t& b : noise) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 24);
    }
    arm.sent.clear();
    EXPECT_EQ(-1, client.SendAsData(0x700, 1, noise.data(), uint32_t(noise.size()), 0));
    EXPECT_TRUE(arm.sent.empty());

    // A queue overflow makes the session clear its caches.
    arm.sendResult = -2;
    const Bytes one = {1};
    EXPECT_EQ(-2, client.SendAsData(0x700, 1, one.data(), 1, 0));
    EXPECT_EQ("clear caches", session.log.back());
    arm.sendResult = 0;
    EXPECT_EQ(3, client.SendRawData(0, 1, one.data(), 1));
    EXPECT_EQ(3, client.SendRawData(0x700, 4, one.data(), 1));

    // A send from inside a send is refused.
    int inner = -5;
    arm.duringSend = [&] { inner = client.SendAsDataEx(0x700, 1, one.data(), 1, nullptr, 0, 0); };
    EXPECT_EQ(0, client.SendAsDataEx(0x700, 1, one.data(), 1, nullptr, 0, 0));
    EXPECT_EQ(1, inner);
    arm.duringSend = nullptr;

    // Enciphered: the head stays plain.
    arm.sent.clear();
    EXPECT_EQ(0, client.SendAsDataEx(0x700, 1, one.data(), 1, one.data(), 1, 1));
    ASSERT_EQ(1u, arm.sent.size());
    EXPECT_EQ((Bytes{1, 0, 0, 2, 0x5A, 0x5A, 0x5A, 0x5A, 1 ^ 0x5A}), arm.sent[0].data);

    // No data sends nothing.
    arm.sent.clear();
    EXPECT_EQ(-1, client.SendAsData(0x700, 1, nullptr, 1, 0));
    EXPECT_EQ(-1, client.SendAsDataEx(0x700, 1, nullptr, 1, nullptr, 0, 0));
    EXPECT_TRUE(arm.sent.empty());

    // While closing, sending fails.
    client.Close(0);
    EXPECT_EQ(-1, client.SendAsData(0x700, 1, one.data(), 1, 0));
    EXPECT_EQ(-1, client.SendAsDataEx(0x700, 1, one.data(), 1, nullptr, 0, 0));
}

TEST_F(LiveClient, ReceivingBatchesAndUnknownTypes)
{
    // Version 256, type 1, batch flag, two units and the end.
    Bytes pkg = {1, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    for (const std::string& text : {std::string("first"), std::string("second")}) {
        const Bytes unit = Unit(0, Bytes(text.begin(), text.end()));
        const uint32_t n = uint32_t(unit.size());
        pkg.insert(pkg.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
        pkg.insert(pkg.end(), unit.begin(), unit.end());
    }
    pkg.insert(pkg.end(), {0, 0, 0, 0});
    client.ApeDataIndication(0, 0, 0, 0, pkg.data(), uint32_t(pkg.size()));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), session.pdus);
    EXPECT_EQ("no more", session.log.back());

    // A unit length past the package ends the batch.
    session.pdus.clear();
    Bytes cut = {1, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0, 0, 0, 0, 0, 'x'};
    client.ApeDataIndicationEx(0, 0, 0, 0, cut.data(), uint32_t(cut.size()), nullptr, 0);
    EXPECT_TRUE(session.pdus.empty());
    // Unknown type and short packages.
    Bytes unknown = {1, 0, 0, 3, 0, 0, 0, 0, 'y'};
    client.ApeDataIndicationEx(0, 0, 0, 0, unknown.data(), uint32_t(unknown.size()), nullptr, 0);
    Bytes tiny = {1, 0, 0};
    client.ApeDataIndicationEx(0, 0, 0, 0, tiny.data(), uint32_t(tiny.size()), nullptr, 0);
    EXPECT_TRUE(session.pdus.empty());
    // Without data for the session, nothing is told to be over either.
    session.log.clear();
    client.ApeDataIndication(0, 0, 0, 0, unknown.data(), uint32_t(unknown.size()));
    client.ApeDataIndication(0, 0, 0, 0, tiny.data(), uint32_t(tiny.size()));
    EXPECT_TRUE(session.log.empty());
    // Enciphered (type 2): the flag word is read once deciphered, even when
    // its ciphered bytes look like a batch's (the stand-in cipher xors 0x5A:
    // a gzip body under the flag 0xA5A5A5A5).
    Bytes ciphered = {1, 0, 0, 2};
    for (uint8_t b : Unit(0xA5A5A5A5u, Gzip(Bytes{'z', 'z'})))
        ciphered.push_back(b ^ 0x5A);
    ASSERT_EQ(0xFF, ciphered[4]);
    client.ApeDataIndicationEx(0, 0, 0, 0, ciphered.data(), uint32_t(ciphered.size()), nullptr, 0);
    EXPECT_EQ((std::vector<std::string>{"zz"}), session.pdus);
    // Optional data alone; its address is traced whole.
    Bytes opt = {'o'};
    const size_t traces = test::ModuleTraceTexts().size();
    client.ApeDataIndicationEx(0, 0, 0, 0, nullptr, 0, opt.data(), 1);
    EXPECT_EQ("o", session.options.back());
    char line[128];
    snprintf(line, sizeof line, "Arm.ApeDataIndicationEx - data=(nil), size=0,optdata=%p,opt_size=1",
             static_cast<void*>(opt.data()));
    ASSERT_GT(reinterpret_cast<uintptr_t>(opt.data()), uintptr_t(0xFFFFFFFFu));
    const std::vector<std::string> texts = test::ModuleTraceTexts();
    EXPECT_TRUE(std::any_of(texts.begin() + std::ptrdiff_t(std::min(traces, texts.size())), texts.end(),
                            [&](const std::string& t) { return t.find(line) != std::string::npos; }))
        << line;
}

TEST_F(LiveClient, Rosters)
{
    const Bytes presenter = UserRecord(53, 256, XAS_USER_PRESENTER, 40, 21, 3, "pat");
    const Bytes server = UserRecord(50, 256, 1, 41, 21, 0, "");
    const Bytes viewer = UserRecord(53, 256, XAS_USER_VIEWER, 42, XAsOSIPhone, 3, "vic");
    const ARMApeRecord added[] = {{1, 40, presenter.data(), uint32_t(presenter.size())},
                                  {2, 41, server.data(), uint32_t(server.size())},
                                  {3, 42, viewer.data(), uint32_t(viewer.size())},
                                  {3, 42, viewer.data(), uint32_t(viewer.size())}};
    ARMApeRoster rosters[] = {{0, 0x99, nullptr, 4, 0, added}, {0, 0x55, nullptr, 1, 0, added}};
    client.ApeRosterChanged(0x51, 3, 2, 0, 0, rosters);
    EXPECT_EQ(3, client.GetUserCount());
    EXPECT_EQ(40u, client.GetPresenterUserId());
    EXPECT_EQ(41u, client.GetServerId());
    EXPECT_TRUE(client.IsMobileClient(42));
    EXPECT_EQ(0x22u, client.GetNodeIdByUserId(42));  // the user record's own
    EXPECT_EQ("server buffer 900000 40", arm.log.back());
    EXPECT_EQ("join 42 vic", session.log.back());

    const ARMApeRecord removed[] = {{3, 42, nullptr, 0}, {9, 77, nullptr, 0}};
    ARMApeRoster gone[] = {{0, 0x99, nullptr, 2, 0, removed}};
    client.ApeRosterChanged(0x51, 3, 0, 1, 0, gone);
    EXPECT_EQ(2, client.GetUserCount());
    EXPECT_EQ("left 42", session.log.back());

    client.ApeBufferFullIndication(0x51, 40, 900001);
    EXPECT_EQ("flow 40 900001", session.log.back());
    // A viewer's session is asked nothing of the presenting side.
    for (const std::string& l : session.log)
        EXPECT_TRUE(l != "start sharing" && l != "sample the screen" && l != "flush") << l;
}

// A presenting session: its own presenter record starts sharing, a Java
// viewer joining switches it to screen sampling, each roster change with a
// presenter known flushes its buffers; no server buffer is set. A session
// that presents without the presenting face is asked nothing.
TEST_F(LiveClient, PresentersRoster)
{
    const Bytes presenter = UserRecord(53, 256, XAS_USER_PRESENTER, 40, 21, 3, "pat");
    const Bytes java = UserRecord(53, 256, XAS_USER_VIEWER, 43, XAsOsJava, 3, "joe");
    const ARMApeRecord added[] = {{1, 40, presenter.data(), uint32_t(presenter.size())},
                                  {4, 43, java.data(), uint32_t(java.size())}};
    ARMApeRoster rosters[] = {{0, 0x99, nullptr, 2, 0, added}};
    test::PresentingRecordingSession presenting(&test::kArmDoubleContext);
    CASArmClient host(&presenting);
    ASSERT_EQ(0, host.Initialize("server", "node-a", 0x22, 3, 0x99));
    host.ApeAttachConfirm(0x51, 0, 5);
    ARMSessionResource resource = {1, "c_session_id", 1, 0x700, 0};
    host.ApeEnrollConfirm(0x51, 0, 1, &resource);
    ASSERT_EQ(ASCE_CONNECTED, host.GetState());
    presenting.log.clear();
    arm.log.clear();
    host.ApeRosterChanged(0x51, 3, 1, 0, 0, rosters);
    EXPECT_EQ((std::vector<std::string>{"start sharing", "join 43 joe", "sample the screen", "flush"}),
              presenting.log);
    for (const std::string& l : arm.log)
        EXPECT_EQ(std::string::npos, l.find("server buffer")) << l;

    session.SetPresenter(1);
    session.log.clear();
    client.ApeRosterChanged(0x51, 3, 1, 0, 0, rosters);
    EXPECT_EQ(std::vector<std::string>{"join 43 joe"}, session.log);
}

TEST(LiveClientFailures, AttachAndEnrolFailuresClose)
{
    ArmDouble arm;
    test::g_armDouble = &arm;
    RecordingSession session(XmOCApplicationViewingSession, 1, &test::kArmDoubleContext);
    {
        arm.attachResult = 12;
        CASArmClient client(&session);
        EXPECT_EQ(12, client.Initialize("s", "n", 1, 1, 1));
        EXPECT_EQ(ASCE_CLOSING, client.GetState());
    }
    {
        arm.attachResult = 0;
        arm.enrollResult = 5;
        CASArmClient client(&session);
        EXPECT_EQ(0, client.Initialize("s", "n", 1, 1, 1));
        client.ApeAttachConfirm(0, 0, 2);
        EXPECT_EQ(ASCE_CLOSING, client.GetState());
    }
    test::g_armDouble = nullptr;
    {
        CASArmClient client(&session);
        EXPECT_EQ(2, client.Initialize("s", "n", 1, 1, 1));
        // An attach confirmed without a controller cannot enrol.
        client.ApeAttachConfirm(0, 0, 2);
        EXPECT_EQ(ASCE_CLOSING, client.GetState());
    }
    // A session whose maker gave it no accessor has no controller either.
    test::g_armDouble = &arm;
    RecordingSession alone(XmOCApplicationViewingSession);
    CASArmClient client(&alone);
    EXPECT_EQ(2, client.Initialize("s", "n", 1, 1, 1));
    test::g_armDouble = nullptr;
}

}  // namespace
}  // namespace appshare
