// The common parameter record and the buffer module's record: defaults,
// keys, live pointers, and what each entry point accepts or refuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "audio/aqe/AqeComPara.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/tests/CmTraceTestPeer.h"

namespace {

// Exercises the parameter records through their key and void-pointer interface: SetOpt takes the
// address of a value, GetOpt hands back a pointer into the record, and init restores defaults.
// Results are checked as return codes and as values read through those pointers. The helper starts
// from a null pointer, so a key for which GetOpt supplies nothing yields -12345, a number no test
// expects, instead of a null read. Each test builds its own records, so no setting carries over.
int32_t ReadParaInt(CComPara& para, ParaType type)
{
    void* p = nullptr;
    para.GetOpt(type, p);
    return p ? *static_cast<int32_t*>(p) : -12345;
}

// The constructor's line names the record's address, the destructor's does not.
TEST(AqeComParaTest, LifetimeLines)
{
    CCmT120TraceTestPeer::Reopen();
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    std::string address;
    {
        CComPara para;
        std::ostringstream os;
        os << " this=" << (const void*)&para;
        address = os.str();
    }
    // The record's scope has closed by now, so its destructor line is present too. Comparing the
    // whole list fixes the order and number of lines as well as their text.
    std::vector<std::string> seen;
    for (const TrvTraceRecord& r : trace.Records()) {
        const std::string text = r.text;
        if (text.find("CComPara::") != std::string::npos)
            seen.push_back(text);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"CComPara::CComPara(), end!" + address, "CComPara::~CComPara(), end!"}));
}

TEST(AqeComParaTest, NewRecordDefaultsAndInitKeepsPlace)
{
    CComPara para;
    EXPECT_EQ(ReadParaInt(para, STATUS), 1);
    EXPECT_EQ(ReadParaInt(para, PLACE), 6);
    EXPECT_EQ(ReadParaInt(para, SAMPLERATE), 16000);

    int32_t v = 3;
    EXPECT_EQ(para.SetOpt(PLACE, &v), 0);
    // The variable is reused for the next key while PLACE still reads 3 below, so the record holds
    // the value, not the caller's address.
    v = 0;
    para.SetOpt(STATUS, &v);
    v = 48000;
    para.SetOpt(SAMPLERATE, &v);
    EXPECT_EQ(para.init(), 0);
    EXPECT_EQ(ReadParaInt(para, PLACE), 3);
    EXPECT_EQ(ReadParaInt(para, STATUS), 1);
    EXPECT_EQ(ReadParaInt(para, SAMPLERATE), 16000);
}

TEST(AqeComParaTest, EntryPointsAcceptUnknownKeysWhileCommonHandlersAndBufferRecordRefuse)
{
    CComPara com;
    CBuffer_Para buf;
    int32_t v = 7;
    void* p = nullptr;
    // A result of 0 does not mean that the key was found: p is left as it was, so a caller must
    // test the pointer as well.
    EXPECT_EQ(com.GetOpt(LEVEL, p), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(com.GetOpt_com(LEVEL, p), 20001);
    EXPECT_EQ(buf.GetOpt(LEVEL, p), 20001);
    EXPECT_EQ(p, nullptr);

    EXPECT_EQ(com.SetOpt(COMPLEXITY, &v), 0);
    EXPECT_EQ(com.SetOpt_com(COMPLEXITY, &v), 20001);
    EXPECT_EQ(buf.SetOpt(COMPLEXITY, &v), 20001);
    EXPECT_EQ(com.SetOpt(SNR, &v), 0);
    EXPECT_EQ(com.GetOpt(SNR, p), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(buf.SetOpt(SNR, &v), 20001);
    EXPECT_EQ(buf.GetOpt(SNR, p), 20001);
}

TEST(AqeComParaTest, NullValuesAreRefusedAndChangeNothing)
{
    CComPara com;
    CBuffer_Para buf;
    EXPECT_EQ(com.SetOpt(STATUS, nullptr), 20002);
    EXPECT_EQ(com.SetOpt_com(STATUS, nullptr), 20002);
    // With a value this key is accepted, yet null is still refused, so the null check does not
    // depend on the key being known.
    EXPECT_EQ(com.SetOpt(SNR, nullptr), 20002);
    EXPECT_EQ(buf.SetOpt(STATUS, nullptr), 20002);
    EXPECT_EQ(buf.SetOpt(BUFFER_LEN, nullptr), 20002);
    EXPECT_EQ(ReadParaInt(com, STATUS), 1);
    EXPECT_EQ(buf.m_bufferLen, 0);
}

TEST(AqeComParaTest, PointersStayLiveAndValuesAreNotRangeChecked)
{
    CBuffer_Para buf;
    void* rate = nullptr;
    ASSERT_EQ(buf.GetOpt(SAMPLERATE, rate), 0);
    int32_t v = 48000;
    // The pointer was fetched before this call and shows the new rate after it, so SetOpt writes
    // in place.
    buf.SetOpt(SAMPLERATE, &v);
    EXPECT_EQ(*static_cast<int32_t*>(rate), 48000);

    void* len = nullptr;
    ASSERT_EQ(buf.GetOpt(BUFFER_LEN, len), 0);
    v = -20;
    EXPECT_EQ(buf.SetOpt(BUFFER_LEN, &v), 0);
    EXPECT_EQ(*static_cast<int32_t*>(len), -20);
    EXPECT_EQ(buf.init(), 0);
    EXPECT_EQ(*static_cast<int32_t*>(len), 0);
}

TEST(AqeComParaTest, BlockSizeGrowsAboveFortyEightKilohertz)
{
    // The three points fit 12000 plus one for every 8 Hz above 48000: 96000 gives 12000 + 6000,
    // and 192000 gives 12000 + 18000.
    EXPECT_EQ(AqeBlockSizeForRate(48000), 12000u);
    EXPECT_EQ(AqeBlockSizeForRate(96000), 18000u);
    EXPECT_EQ(AqeBlockSizeForRate(192000), 30000u);
}

}  // namespace
