// The far-end buffer: admission of quiet blocks near the top, the 80 ms
// bound, handing out pieces of queued audio, keeping on and off, and use
// from the speaker side, the microphone side and the control side at once.
#include <gtest/gtest.h>

#include <thread>

#include "audio/aqe/Buffer_Module.h"
#include "audio/aqe/tests/AqeModuleTestTools.h"
#include "testing/CmAllocationCounter.h"

namespace {

using namespace aqemod;

// A 16 kHz 16-bit block of ms milliseconds counting up from first.
BlockPtr QueuedBlock(int ms, int16_t first = 0, float energy = -2000, BOOL vad = 1, BOOL zero = 0)
{
    std::vector<int16_t> s(16 * ms);
    for (size_t i = 0; i < s.size(); i++)
        s[i] = (int16_t)(first + i);
    BlockPtr b = Block16(16000, s);
    b->GetProperty()->dwEnerge = energy;
    b->GetProperty()->bVAD = vad;
    b->GetProperty()->bZero = zero;
    return b;
}

class BufferModuleTest : public ::testing::Test
{
protected:
    BufferModuleTest() { m_buf->Start(); }
    void Fill(int ms)
    {
        for (int i = 0; i < ms / 10; i++)
            ASSERT_EQ(m_buf->OnInputData(QueuedBlock(10).Get(), 10), 0);
    }
    Held<CBuffer_Module> m_buf{POST_PROC_BEFORE_AEC};
};

TEST_F(BufferModuleTest, RefusesWhenStoppedOrWhenTheLengthDisagrees)
{
    m_buf->Stop();
    EXPECT_EQ(m_buf->OnInputData(QueuedBlock(10).Get(), 10), 20001);
    m_buf->Start();
    EXPECT_EQ(m_buf->OnInputData(QueuedBlock(20).Get(), 10), 20001);
    EXPECT_EQ(m_buf->OnInputData(QueuedBlock(10).Get(), 15), 20003);
    EXPECT_EQ(m_buf->OnInputData(nullptr, 10), 20002);
    EXPECT_EQ(m_buf->GetBufferLen(), 0);
}

// A block the list has no memory to hold is refused without throwing and
// leaves the buffer as it was; with memory again the next one is queued.
TEST_F(BufferModuleTest, BlockWithoutMemoryForItsPlaceIsRefused)
{
    BlockPtr b = QueuedBlock(10);
    AeResult r = 0;
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { r = m_buf->OnInputData(b.Get(), 10); });
    ASSERT_FALSE(run.bThrown);
    EXPECT_TRUE(run.bFailed);
    EXPECT_EQ(20001, r);
    EXPECT_EQ(0, m_buf->GetBufferLen());
    EXPECT_EQ(0, m_buf->OnInputData(QueuedBlock(10).Get(), 10));
    EXPECT_EQ(10, m_buf->GetBufferLen());
}

TEST_F(BufferModuleTest, QuietBlocksAreTurnedAwayNearTheTop)
{
    struct Case {
        int queued;
        float energy;
        BOOL vad;
        BOOL zero;
        int after;
    } cases[] = {
        {60, -2000, 0, 0, 60},  // unvoiced at 60 ms
        {60, -4000, 1, 0, 70},  // voiced at -40 dB is kept
        {60, -4500, 1, 0, 60},  // -45 dB is dropped
        {60, -2000, 1, 1, 60},  // digital zero
        {50, -7000, 1, 0, 50},  // very quiet at 50 ms
        {50, -6000, 1, 0, 60},
        {40, -9000, 0, 1, 50},  // below 50 ms anything is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.queued << " " << c.energy);
        m_buf->Clear();
        Fill(c.queued);
        EXPECT_EQ(m_buf->OnInputData(QueuedBlock(10, 0, c.energy, c.vad, c.zero).Get(), 10), 0);
        EXPECT_EQ(m_buf->GetBufferLen(), c.after);
    }
}

TEST_F(BufferModuleTest, AboveEightyTheOldestAudioIsCut)
{
    Fill(70);
    ASSERT_EQ(m_buf->OnInputData(QueuedBlock(30, 1000).Get(), 30), 0);
    EXPECT_EQ(m_buf->GetBufferLen(), 80);
    // What is left: 50 ms of the 10 ms blocks, then the whole 30 ms block.
    CAeComAutoPtr<CTrvAeMediaBlock> out;
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(m_buf->GetData(out, 10), 0);
    ASSERT_EQ(m_buf->GetData(out, 30), 0);
    EXPECT_EQ(Shorts(out.Get())[0], 1000);
    EXPECT_EQ(m_buf->GetBufferLen(), 0);
}

TEST_F(BufferModuleTest, GetDataJoinsSplitsOrRefuses)
{
    Fill(10);
    ASSERT_EQ(m_buf->OnInputData(QueuedBlock(10, 160).Get(), 10), 0);
    CAeComAutoPtr<CTrvAeMediaBlock> out;
    ASSERT_EQ(m_buf->GetData(out, 20), 0);
    EXPECT_EQ(out->GetTimeStamp(), 0u);
    std::vector<int16_t> joined = Shorts(out.Get());
    ASSERT_EQ(joined.size(), 320u);
    for (size_t i = 0; i < joined.size(); i++)
        ASSERT_EQ(joined[i], (int16_t)(i % 160 + (i >= 160 ? 160 : 0)));
    EXPECT_EQ(m_buf->GetBufferLen(), 0);

    BlockPtr thirty = QueuedBlock(30);
    m_buf->OnInputData(thirty.Get(), 30);
    ASSERT_EQ(m_buf->GetData(out, 10), 0);
    EXPECT_EQ(out.Get(), thirty.Get());  // the queued block itself
    EXPECT_EQ(m_buf->GetBufferLen(), 20);
    out->AdvanceReadPtr(320);  // the consumer takes its 10 ms
    ASSERT_EQ(m_buf->GetData(out, 20), 0);
    EXPECT_EQ(out.Get(), thirty.Get());
    EXPECT_EQ(m_buf->GetBufferLen(), 0);

    // A consumer on another thread takes a copy of a block that stays queued.
    BlockPtr twenty = QueuedBlock(20, 500);
    m_buf->OnInputData(twenty.Get(), 20);
    ASSERT_EQ(m_buf->TakeData(out, 10), 0);
    EXPECT_NE(out.Get(), twenty.Get());
    EXPECT_EQ(Shorts(out.Get())[0], 500);
    EXPECT_EQ(Shorts(twenty.Get())[0], 660);
    ASSERT_EQ(m_buf->TakeData(out, 10), 0);
    EXPECT_EQ(out.Get(), twenty.Get());

    Fill(10);
    EXPECT_EQ(m_buf->GetData(out, 20), 20001);
    EXPECT_EQ(out.Get(), nullptr);
    EXPECT_EQ(m_buf->GetData(out, 15), 20003);
}

// Without memory for the block that joins two queued ones nothing is given
// and nothing is taken: the next pull with memory joins the same audio.
TEST_F(BufferModuleTest, JoinWithoutMemoryKeepsTheQueuedAudio)
{
    ASSERT_EQ(m_buf->OnInputData(QueuedBlock(10).Get(), 10), 0);
    ASSERT_EQ(m_buf->OnInputData(QueuedBlock(10, 160).Get(), 10), 0);
    CAeComAutoPtr<CTrvAeMediaBlock> out;
    AeResult r = 0;
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { r = m_buf->GetData(out, 20); });
    ASSERT_FALSE(run.bThrown);
    EXPECT_TRUE(run.bFailed);
    EXPECT_EQ(20001, r);
    EXPECT_EQ(nullptr, out.Get());
    EXPECT_EQ(20, m_buf->GetBufferLen());
    ASSERT_EQ(0, m_buf->GetData(out, 20));
    std::vector<int16_t> joined = Shorts(out.Get());
    ASSERT_EQ(joined.size(), 320u);
    EXPECT_EQ(joined[0], 0);
    EXPECT_EQ(joined[319], 319);
}

TEST_F(BufferModuleTest, KeepingOffAcceptsWithoutQueueingAndEmpties)
{
    Fill(30);
    EXPECT_EQ(m_buf->EnableSaveData(0), 1);
    EXPECT_EQ(m_buf->GetBufferLen(), 0);
    EXPECT_EQ(m_buf->OnInputData(QueuedBlock(10).Get(), 10), 0);
    EXPECT_EQ(m_buf->GetBufferLen(), 0);
    EXPECT_EQ(m_buf->EnableSaveData(1), 1);
    Fill(10);
    EXPECT_EQ(m_buf->GetBufferLen(), 10);
    EXPECT_EQ(m_buf->Clear(), 0);
    EXPECT_EQ(m_buf->Clear(), 0);
}

TEST_F(BufferModuleTest, ParametersGoToTheBufferRecord)
{
    void* p = nullptr;
    ASSERT_EQ(m_buf->GetPara(BUFFER_LEN, p), 0);
    Fill(20);
    EXPECT_EQ(*static_cast<int32_t*>(p), 20);
    EXPECT_EQ(m_buf->GetPara(SNR, p), 20001);
    EXPECT_EQ(m_buf->SetPara(BUFFER_LEN, nullptr), 20002);
    EXPECT_EQ(m_buf->SetPara(STATUS, nullptr), 20002);
    EXPECT_EQ(m_buf->SetPara(LEVEL, p), 20001);
    void* place = nullptr;
    m_buf->GetPara(PLACE, place);
    EXPECT_EQ(*static_cast<int32_t*>(place), POST_PROC_BEFORE_AEC);
    EXPECT_EQ(m_buf->InitPara(), 0);
    EXPECT_EQ(m_buf->GetBufferLen(), 0);
    EXPECT_EQ(m_buf->GetSupportSampRate(), AE_SAMPLE_RATE_16K);
}

// Speaker side feeds, microphone side drains, control side switches keeping
// and clears; the length stays within its bounds throughout.
TEST_F(BufferModuleTest, FedReadAndSwitchedFromThreeThreads)
{
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        for (int i = 0; i < 600; i++)
            m_buf->OnInputData(QueuedBlock(10 * (1 + i % 3)).Get(), 10 * (1 + i % 3));
        stop = true;
    });
    std::thread reader([&] {
        while (!stop) {
            CAeComAutoPtr<CTrvAeMediaBlock> out;
            const int len = m_buf->GetBufferLen() >= 20 ? 20 : 10;
            if (m_buf->TakeData(out, len) == 0) {
                EXPECT_EQ(out->GetLeftLength(), (DWORD)len * 32);
            }
            const int l = m_buf->GetBufferLen();
            EXPECT_TRUE(l >= 0 && l <= 80) << l;
        }
    });
    std::thread control([&] {
        for (int i = 0; !stop; i++) {
            m_buf->EnableSaveData(i % 7 != 0);
            if (i % 11 == 0)
                m_buf->Clear();
            std::this_thread::yield();
        }
    });
    feeder.join();
    reader.join();
    control.join();
    EXPECT_LE(m_buf->GetBufferLen(), 80);
}

}  // namespace
