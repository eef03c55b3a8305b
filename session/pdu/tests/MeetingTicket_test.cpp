// Meeting tickets made for outside callers: the envelope as python3's base64
// reads it, the attributes as the crypto layer's ticket decoder returns them,
// the caller's buffer, the key string setting and what happens without keys.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "crypto/MediaConfTicketFormat.h"
#include "crypto/tests/CryptoTestUtil.h"
#include "session/pdu/MeetingTicket.h"
#include "toolkit/CmTimeValue.h"

using namespace crypto_test;

namespace {

::testing::Environment* const kTicketHome = ::testing::AddGlobalTestEnvironment(new CmTestHome);

// Every ticket in these tests is made from the same four values, so decoded attributes can be
// compared one by one.
const BYTE kRandom[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
constexpr DWORD kSite = 4242;
constexpr DWORD kConf = 0xCAFEF00D;
constexpr DWORD kUser = 31337;

// The tests use Ticket when GetTicket is to allocate the text, and call GetTicket directly when
// the buffer, the length on entry or a failure is the point.
class MeetingTicketTest : public CryptoTest
{
protected:
    void TearDown() override
    {
        // Done here so that it also happens after a failed assertion; a key string left set would
        // make later tests fail that decode with the default one.
        unsetenv(MM_TICKET_KEY_ENV);
        CryptoTest::TearDown();
    }

    // The text GetTicket allocates, or "" when it made none.
    static std::string Ticket(const char* address)
    {
        // A null lpKey asks GetTicket to allocate; a pointer that is already set is taken as the
        // caller's buffer.
        BYTE* lpKey = nullptr;
        DWORD dwKeyLen = 0;
        GetTicket(const_cast<BYTE*>(kRandom), kSite, kConf, kUser,
                  reinterpret_cast<BYTE*>(const_cast<char*>(address)), lpKey, dwKeyLen);
        if (!lpKey)
            return std::string();
        // The allocated text has a terminating zero that dwKeyLen does not count.
        EXPECT_EQ(lpKey[dwKeyLen], 0);
        std::string text(reinterpret_cast<char*>(lpKey), dwKeyLen);
        // The caller owns the allocated text and frees it as an array.
        delete[] lpKey;
        return text;
    }
};

TEST_F(MeetingTicketTest, EnvelopeAndAttributes)
{
    // The time is read on both sides of the call, so the check holds even if the second changes
    // while the ticket is made.
    const DWORD before = static_cast<DWORD>(CCmTimeValue::GetTimeOfDay().GetSec());
    const std::string ticket = Ticket("mcs.example.com:443");
    const DWORD after = static_cast<DWORD>(CCmTimeValue::GetTimeOfDay().GetSec());
    ASSERT_FALSE(ticket.empty());
    EXPECT_EQ(ticket.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);

    // Version 0, print-name id 1, service id 0, the length of the rest.
    EXPECT_EQ(Python("import base64, struct\n"
                     "t = base64.b64decode('" + ticket + "', validate=True)\n"
                     "v, p, s, n = struct.unpack('>BIII', t[:13])\n"
                     "print(v, p, s, n == len(t) - 13, n % 16)"),
              "0 1 0 True 0");

    CMediaConfTicketFormat format;
    format.Initialize(MM_TICKET_KEY_DEFAULT, nullptr);
    PAUTHTICKETFORMAT pFormat = nullptr;
    PAUTHTICKETATTRIB pAttrib = nullptr;
    ASSERT_EQ(format.Decrypt(ticket.c_str(), static_cast<DWORD>(ticket.size()), pFormat, pAttrib), CM_OK);
    // The attributes are read through this reference before pAttrib is passed to the second
    // Decrypt below.
    const CAuthTicketAttributes& a = *pAttrib;
    const std::string random(reinterpret_cast<const char*>(kRandom), 5);
    EXPECT_EQ(a.m_pSerialNumber, 0u);
    EXPECT_EQ(a.m_dwMeetingNumber, 0u);
    // The five random bytes are expected twice, as the meeting password and as the random number.
    ASSERT_EQ(a.m_dwMeetingPassLen, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a.m_pMeetingpassword), 5), random);
    ASSERT_EQ(a.m_dwRandomLen, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a.m_pRandomNum), 5), random);
    EXPECT_GE(a.m_dwStartTime, before);
    EXPECT_LE(a.m_dwStartTime, after);
    // The time stamp may be a later second than the start time, but never an earlier one.
    EXPECT_GE(a.m_dwTimeStamp, a.m_dwStartTime);
    EXPECT_LE(a.m_dwTimeStamp, after);
    EXPECT_EQ(a.m_dwConfID, kConf);
    EXPECT_EQ(a.m_dwSiteID, kSite);
    EXPECT_EQ(a.m_dwUserID, kUser);
    EXPECT_EQ(a.m_dwConferenceType, 14u);
    EXPECT_EQ(a.m_ClientType, 1);
    EXPECT_EQ(a.m_dwLifeTime, 158400u);
    EXPECT_EQ(a.m_dwEncryption, 2);
    EXPECT_EQ(a.m_HostIndicator, 0);
    EXPECT_EQ(a.m_uCodec, 0u);
    // 19 is the length of "mcs.example.com:443" without a terminator.
    ASSERT_EQ(a.m_dwKDTUrlLen, 19);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a.m_pKDTUrl), 19), "mcs.example.com:443");
    EXPECT_EQ(a.m_dwLiceseInfoLen, 0u);

    // A null address is valid input: the ticket decodes and its URL has length 0.
    ASSERT_EQ(format.Decrypt(Ticket(nullptr).c_str(), static_cast<DWORD>(Ticket(nullptr).size()), pFormat, pAttrib),
              CM_OK);
    EXPECT_EQ(pAttrib->m_dwKDTUrlLen, 0);
}

TEST_F(MeetingTicketTest, TicketsSecondsApartDiffer)
{
    // Seconds of the clock the ticket reads (time() is a coarser clock that
    // can still show the second before while this one has moved on).
    const std::string first = Ticket("a");
    // Read after the first ticket was made, so start is no earlier than the second in that ticket,
    // and the loop ends only in a later one.
    const int64_t start = CCmTimeValue::GetTimeOfDay().GetSec();
    while (CCmTimeValue::GetTimeOfDay().GetSec() <= start)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string second = Ticket("a");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
}

TEST_F(MeetingTicketTest, CallersBufferHoldsTheTextWhateverKeyLenSaidOnEntry)
{
    // dwKeyLen is out only: a caller passing 0 or garbage still gets the text,
    // and nothing past it is touched.
    const std::string sized = Ticket(nullptr);
    ASSERT_FALSE(sized.empty());
    // The length of a ticket made with the same arguments serves as the expected length for the
    // calls below.
    const DWORD needed = static_cast<DWORD>(sized.size());
    for (const DWORD onEntry : {DWORD(0), DWORD(1), DWORD(0xDEADBEEF)}) {
        SCOPED_TRACE(onEntry);
        // Four '#' behind the text act as a guard. They must survive, so not even a terminating
        // zero is written into a caller's buffer, unlike the allocated text.
        std::string buffer(needed + 4, '#');
        BYTE* lpKey = reinterpret_cast<BYTE*>(&buffer[0]);
        DWORD dwKeyLen = onEntry;
        GetTicket(const_cast<BYTE*>(kRandom), kSite, kConf, kUser, nullptr, lpKey, dwKeyLen);
        // An unchanged pointer shows that GetTicket did not put an allocation of its own in its
        // place.
        EXPECT_EQ(lpKey, reinterpret_cast<BYTE*>(&buffer[0]));
        EXPECT_EQ(dwKeyLen, needed);
        EXPECT_EQ(buffer.substr(needed), "####");
        CMediaConfTicketFormat format;
        format.Initialize(MM_TICKET_KEY_DEFAULT, nullptr);
        PAUTHTICKETFORMAT pFormat = nullptr;
        PAUTHTICKETATTRIB pAttrib = nullptr;
        EXPECT_EQ(format.Decrypt(buffer.c_str(), needed, pFormat, pAttrib), CM_OK);
    }
}

TEST_F(MeetingTicketTest, KeyStringComesFromItsSetting)
{
    setenv(MM_TICKET_KEY_ENV, "1234", 1);
    const std::string ticket = Ticket("x");
    ASSERT_FALSE(ticket.empty());
    PAUTHTICKETFORMAT pFormat = nullptr;
    PAUTHTICKETATTRIB pAttrib = nullptr;
    CMediaConfTicketFormat byDefault;
    byDefault.Initialize(MM_TICKET_KEY_DEFAULT, nullptr);
    // The default key must fail here; otherwise the decode with "1234" would not show that the
    // setting replaced it.
    EXPECT_NE(byDefault.Decrypt(ticket.c_str(), static_cast<DWORD>(ticket.size()), pFormat, pAttrib), CM_OK);
    CMediaConfTicketFormat bySetting;
    bySetting.Initialize("1234", nullptr);
    EXPECT_EQ(bySetting.Decrypt(ticket.c_str(), static_cast<DWORD>(ticket.size()), pFormat, pAttrib), CM_OK);
    // The key string itself must not appear in the trace.
    EXPECT_FALSE(m_trace.Contains("1234"));
}

TEST_F(MeetingTicketTest, NoTicketWithoutKeysOrWithAnOverlongAddress)
{
    ConfigureSecrets(false);
    m_trace.Clear();
    BYTE* lpKey = nullptr;
    // 77 is a marker: a call that makes no ticket must leave the length as it was.
    DWORD dwKeyLen = 77;
    GetTicket(const_cast<BYTE*>(kRandom), kSite, kConf, kUser, nullptr, lpKey, dwKeyLen);
    EXPECT_EQ(lpKey, nullptr);
    EXPECT_EQ(dwKeyLen, 77u);
    EXPECT_TRUE(m_trace.Contains(CM_CRYPTO_TICKET_RN_ENV));
    EXPECT_TRUE(m_trace.Contains("Assert failed: lpKeyofTicketFormat"));

    // The keys are put back so that the next refusal can come only from the address.
    ConfigureSecrets(true);
    m_trace.Clear();
    const std::string address(256, 'h');
    EXPECT_EQ(Ticket(address.c_str()), "");
    EXPECT_TRUE(m_trace.Contains("GetTicket, no ticket: the server address has 256 bytes"));
    // substr(1) leaves 255 characters, which still work, so the limit lies between 255 and 256.
    EXPECT_FALSE(Ticket(address.substr(1).c_str()).empty());
}

}  // namespace
