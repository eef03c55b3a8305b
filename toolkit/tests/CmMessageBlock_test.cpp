// Tests of data blocks, chained message blocks and the no-malloc cursor.
#include <gtest/gtest.h>

#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/CmMessageBlock.h"

namespace {

// Owns a chain of blocks, each with its own capacity and filled with its
// text, linked in order.
class Chain
{
public:
    // Each entry: bytes already written, then free space.
    struct Block
    {
        const char* data;
        DWORD space;
    };

    explicit Chain(std::initializer_list<Block> aBlocks)
    {
        for (const Block& b : aBlocks) {
            DWORD len = static_cast<DWORD>(std::strlen(b.data));
            auto mb = std::make_unique<CCmMessageBlock>(len + b.space);
            EXPECT_EQ(mb->Write(b.data, len), CM_OK);
            if (!m_Blocks.empty())
                m_Blocks.front()->Append(mb.get());
            m_Blocks.push_back(std::move(mb));
        }
    }

    CCmMessageBlock* Head() { return m_Blocks.front().get(); }
    CCmMessageBlock* At(size_t i) { return m_Blocks[i].get(); }

private:
    std::vector<std::unique_ptr<CCmMessageBlock>> m_Blocks;
};

class MessageBlockTrace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Trace.IsLoaded()) << "the recording trace double is missing beside the test program";
        m_Trace.Clear();
    }
    bool Asserted(const std::string& aExpr) const { return m_Trace.Contains(" Assert failed: " + aExpr); }

    TrvTraceDoubleClient m_Trace;
};

TEST(CmDataBlock, CreateInstance)
{
    CCmDataBlock* db = nullptr;
    EXPECT_EQ(CCmDataBlock::CreateInstance(db, 0), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(db, nullptr);

    const char kBytes[] = {'a', 'b', '\0', 'd'};
    ASSERT_EQ(CCmDataBlock::CreateInstance(db, sizeof(kBytes), kBytes), CM_OK);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->GetReference(), 1u);
    EXPECT_EQ(db->GetLength(), 4u);
    EXPECT_EQ(db->GetCapacity(), 4u);
    EXPECT_EQ(std::memcmp(db->GetBasePtr(), kBytes, sizeof(kBytes)), 0);
    // The bytes sit right behind the object: one allocation for both.
    EXPECT_EQ(db->GetBasePtr(), reinterpret_cast<char*>(db) + sizeof(CCmDataBlock));
    EXPECT_EQ(db->ReleaseReference(), 0u);
}

TEST(CmMessageBlock, BlockOverADataBlockSharesIt)
{
    CCmDataBlock* db = nullptr;
    ASSERT_EQ(CCmDataBlock::CreateInstance(db, 8, "01234567"), CM_OK);
    {
        CCmMessageBlock mb(db);
        EXPECT_EQ(db->GetReference(), 2u);
        EXPECT_EQ(mb.GetTopLevelLength(), 0u);
        EXPECT_EQ(mb.GetTopLevelSpace(), 8u);
        EXPECT_EQ(mb.AdvanceTopLevelWritePtr(8), CM_OK);
        EXPECT_EQ(mb.FlattenChained(), "01234567");
    }
    EXPECT_EQ(db->GetReference(), 1u);
    db->ReleaseReference();

    CCmMessageBlock none(static_cast<CCmDataBlock*>(nullptr));
    EXPECT_EQ(none.GetTopLevelReadPtr(), nullptr);
    EXPECT_EQ(none.GetChainedSpace(), 0u);
}

TEST(CmMessageBlock, WrappedCallerMemory)
{
    char buf[6] = {'h', 'e', 'l', 'l', 'o', '!'};
    CCmMessageBlock mb(sizeof(buf), buf, 0, sizeof(buf));
    EXPECT_EQ(mb.GetTopLevelReadPtr(), buf);
    EXPECT_EQ(mb.GetTopLevelLength(), 6u);
    EXPECT_EQ(mb.GetTopLevelSpace(), 0u);

    CCmMessageBlock* dup = mb.DuplicateTopLevel();
    ASSERT_NE(dup, nullptr);

    char out[6];
    EXPECT_EQ(mb.Read(out, 6), CM_OK);
    EXPECT_EQ(std::memcmp(out, buf, 6), 0);
    EXPECT_EQ(mb.GetTopLevelLength(), 0u);

    // The duplicate owns a copy of the whole region, so the caller's memory
    // can change or go away.
    buf[0] = 'J';
    EXPECT_NE(dup->GetTopLevelReadPtr(), buf);
    EXPECT_EQ(dup->FlattenChained(), "hello!");
    dup->DestroyChained();
}

TEST(CmMessageBlock, DuplicateOfAPartlyReadWrappedBlockKeepsItsOffsets)
{
    char buf[8] = {'a', 'b', 'c', 'd', 'e', 'f', 0, 0};
    CCmMessageBlock mb(sizeof(buf), buf, 0, 6);
    ASSERT_EQ(mb.AdvanceTopLevelReadPtr(2), CM_OK);
    CCmMessageBlock* dup = mb.DuplicateTopLevel();
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->FlattenChained(), "cdef");
    EXPECT_EQ(dup->GetTopLevelSpace(), 2u);
    EXPECT_EQ(dup->Write("gh", 2), CM_OK);
    EXPECT_EQ(dup->FlattenChained(), "cdefgh");
    EXPECT_EQ(buf[6], 0);
    dup->DestroyChained();
}

TEST(CmMessageBlock, TopLevelAdvanceOutOfRangeMovesNothing)
{
    CCmMessageBlock mb(4);
    EXPECT_EQ(mb.AdvanceTopLevelReadPtr(1), CM_ERROR_NOT_AVAILABLE);
    EXPECT_EQ(mb.AdvanceTopLevelWritePtr(5), CM_ERROR_NOT_AVAILABLE);
    EXPECT_EQ(mb.GetTopLevelSpace(), 4u);
    EXPECT_EQ(mb.AdvanceTopLevelWritePtr(4), CM_OK);
    EXPECT_EQ(mb.AdvanceTopLevelReadPtr(5), CM_ERROR_NOT_AVAILABLE);
    EXPECT_EQ(mb.GetTopLevelLength(), 4u);
    EXPECT_EQ(mb.AdvanceTopLevelReadPtr(4), CM_OK);
    EXPECT_EQ(mb.GetTopLevelLength(), 0u);

    CCmMessageBlock empty(0u);
    EXPECT_EQ(empty.GetTopLevelWritePtr(), nullptr);
    EXPECT_EQ(empty.AdvanceTopLevelWritePtr(1), CM_ERROR_NOT_AVAILABLE);
}

TEST(CmMessageBlock, ChainedReadWriteAndPeek)
{
    enum Op { kRead, kPeek, kSkip, kWrite, kReserve };
    struct Case
    {
        const char* name;
        Op op;
        DWORD count;
        CmResult wantRv;
        DWORD wantDone;
        const char* wantGot;     // bytes read or peeked
        const char* wantChain;   // readable bytes left in the chain
    } const kCases[] = {
        {"read across blocks", kRead, 5, CM_OK, 5, "abcde", "f"},
        {"read more than there is", kRead, 10, CM_ERROR_PARTIAL_DATA, 6, "abcdef", ""},
        {"peek moves nothing", kPeek, 5, CM_OK, 5, "abcde", "abcdef"},
        {"peek more than there is", kPeek, 10, CM_ERROR_PARTIAL_DATA, 6, "abcdef", "abcdef"},
        {"skip without a buffer", kSkip, 4, CM_OK, 4, "", "ef"},
        {"write fills block after block", kWrite, 3, CM_OK, 3, "", "abcdxyzef"},
        {"write more than the space", kWrite, 10, CM_ERROR_PARTIAL_DATA, 4, "", "abcdxyzef0"},
        {"reserve without a source", kReserve, 2, CM_OK, 2, "", "abcd??ef"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // "abcd" with 3 bytes free, then "ef" with 1 byte free.
        Chain chain({{"abcd", 3}, {"ef", 1}});
        std::string got(c.count, '\0');
        DWORD done = 12345;
        CmResult rv = CM_OK;
        switch (c.op) {
        case kRead:
            rv = chain.Head()->Read(&got[0], c.count, &done);
            break;
        case kPeek:
            rv = chain.Head()->Read(&got[0], c.count, &done, FALSE);
            break;
        case kSkip:
            rv = chain.Head()->AdvanceChainedReadPtr(c.count, &done);
            break;
        case kWrite:
            rv = chain.Head()->Write("xyz0123456", c.count, &done);
            break;
        case kReserve:
            rv = chain.Head()->Write(nullptr, c.count, &done);
            break;
        }
        EXPECT_EQ(rv, c.wantRv);
        EXPECT_EQ(done, c.wantDone);
        got.resize(c.op == kRead || c.op == kPeek ? done : 0);
        EXPECT_EQ(got, c.wantGot);
        std::string chainText = chain.Head()->FlattenChained();
        if (c.op == kReserve)
            chainText.replace(4, 2, "??");
        EXPECT_EQ(chainText, c.wantChain);
    }
}

TEST(CmMessageBlock, WriteBeyondTheSpaceWritesWhatFits)
{
    CCmMessageBlock first(3);
    CCmMessageBlock second(1);
    first.Append(&second);
    DWORD written = 0;
    EXPECT_EQ(first.Write("0123456789", 10, &written), CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(first.FlattenChained(), "0123");
    EXPECT_EQ(first.GetChainedSpace(), 0u);
    EXPECT_EQ(first.GetChainedLength(), 4u);
}

TEST(CmMessageBlock, DuplicatesShareBytesButNotPositions)
{
    CCmMessageBlock mb(8);
    ASSERT_EQ(mb.Write("abcdefgh", 8), CM_OK);
    CCmMessageBlock* dup = mb.DuplicateTopLevel();
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->GetTopLevelReadPtr(), mb.GetTopLevelReadPtr());

    EXPECT_EQ(dup->Update("XY", 2, 3), CM_OK);
    EXPECT_EQ(mb.FlattenChained(), "abcXYfgh");

    EXPECT_EQ(dup->AdvanceTopLevelReadPtr(5), CM_OK);
    EXPECT_EQ(mb.GetTopLevelLength(), 8u);
    EXPECT_EQ(dup->FlattenChained(), "fgh");
    dup->DestroyChained();
    // The block still holds its data after the duplicate is gone.
    EXPECT_EQ(mb.FlattenChained(), "abcXYfgh");
}

TEST(CmMessageBlock, PeekAndUpdateAtAnOffsetAcrossBlocks)
{
    Chain chain({{"abc", 0}, {"", 2}, {"defg", 0}});
    char out[4] = {};
    EXPECT_EQ(chain.Head()->Peek(out, 4, 2), CM_OK);
    EXPECT_EQ(std::string(out, 4), "cdef");
    EXPECT_EQ(chain.Head()->Update("1234", 4, 1), CM_OK);
    EXPECT_EQ(chain.Head()->FlattenChained(), "a1234fg");
    EXPECT_EQ(chain.Head()->Peek(out, 1, 6), CM_OK);
    EXPECT_EQ(out[0], 'g');

    struct Case
    {
        const char* name;
        bool nullBuffer;
        DWORD len, offset;
        CmResult want;
    } const kCases[] = {
        {"nothing asked, null buffer", true, 0, 99, CM_OK},
        {"null buffer", true, 1, 0, CM_ERROR_FAILURE},
        {"one past the end", false, 2, 6, CM_ERROR_FAILURE},
        {"sum wraps at 32 bits", false, 0xFFFFFFFFu, 2, CM_ERROR_FAILURE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char buf[4] = {};
        EXPECT_EQ(chain.Head()->Peek(c.nullBuffer ? nullptr : buf, c.len, c.offset), c.want);
        EXPECT_EQ(chain.Head()->Update(c.nullBuffer ? nullptr : buf, c.len, c.offset), c.want);
    }
    EXPECT_EQ(chain.Head()->FlattenChained(), "a1234fg");
}

TEST(CmMessageBlock, AdvanceChainedWritePtr)
{
    Chain chain({{"", 3}, {"", 4}});
    DWORD done = 0;
    EXPECT_EQ(chain.Head()->AdvanceChainedWritePtr(5, &done), CM_OK);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(chain.At(0)->GetTopLevelLength(), 3u);
    EXPECT_EQ(chain.At(1)->GetTopLevelLength(), 2u);
    EXPECT_EQ(chain.Head()->AdvanceChainedWritePtr(5, &done), CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(chain.Head()->GetChainedSpace(), 0u);

    // A block that was read from can't take more written bytes.
    CCmMessageBlock read(4);
    ASSERT_EQ(read.Write("ab", 2), CM_OK);
    ASSERT_EQ(read.AdvanceTopLevelReadPtr(1), CM_OK);
    EXPECT_EQ(read.AdvanceChainedWritePtr(1, &done), CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(read.GetTopLevelLength(), 1u);
}

TEST_F(MessageBlockTrace, AdvanceChainedWritePtrOfNothingReportsPartial)
{
    CCmMessageBlock mb(4);
    DWORD done = 7;
    EXPECT_EQ(mb.AdvanceChainedWritePtr(0, &done), CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(Asserted("aCount > dwNeedWrite"));
}

TEST(CmMessageBlock, FillIovFeedsWritev)
{
    Chain chain({{"ab", 0}, {"", 3}, {"cde", 0}, {"f", 0}});
    iovec iov[4];
    EXPECT_EQ(chain.Head()->FillIov(iov, 2), 2u);
    EXPECT_EQ(chain.Head()->FillIov(iov, 4), 3u);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(writev(fds[1], iov, 3), 6);
    char got[6];
    EXPECT_EQ(read(fds[0], got, sizeof(got)), 6);
    EXPECT_EQ(std::string(got, 6), "abcdef");
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(chain.Head()->GetChainedLength(), 6u);
}

TEST(CmMessageBlock, DisjointSplitsTheReadableBytes)
{
    struct Case
    {
        const char* name;
        DWORD start;
        const char* wantFront;
        const char* wantTail;
        size_t wantFrontBlocks;
        const char* wantSecond;  // what the chain's second block holds after
    } const kCases[] = {
        {"at zero moves the first block's data", 0, "", "abcdefg", 1, "defg"},
        {"inside the first block", 2, "ab", "cdefg", 1, "defg"},
        {"at a block boundary", 3, "abc", "defg", 1, "defg"},
        {"inside the second block", 5, "abcde", "fg", 2, "de"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Chain chain({{"abc", 1}, {"defg", 0}});
        CCmMessageBlock* tail = chain.Head()->Disjoint(c.start);
        EXPECT_EQ(chain.Head()->FlattenChained(), c.wantFront);
        size_t blocks = 0;
        for (CCmMessageBlock* p = chain.Head(); p; p = p->GetNext())
            ++blocks;
        EXPECT_EQ(blocks, c.wantFrontBlocks);
        ASSERT_NE(tail, nullptr);
        EXPECT_EQ(tail->FlattenChained(), c.wantTail);
        // Every tail block is a duplicate, whatever it replaced.
        tail->DestroyChained();
        EXPECT_EQ(chain.At(1)->FlattenChained(), c.wantSecond);
    }
}

TEST_F(MessageBlockTrace, DisjointAtTheEndReplacesTrailingBlocksWithDuplicates)
{
    Chain chain({{"abc", 0}, {"", 5}});
    CCmMessageBlock* tail = chain.Head()->Disjoint(3);
    ASSERT_NE(tail, nullptr);
    EXPECT_NE(tail, chain.At(1));
    EXPECT_EQ(tail->GetTopLevelSpace(), 5u);
    EXPECT_EQ(chain.Head()->GetNext(), nullptr);
    EXPECT_TRUE(m_Trace.Contains("CCmMessageBlock::Disjoint, there are not DUPLICATED blocks behind the disjointed block. this="));
    tail->DestroyChained();

    Chain single({{"abc", 0}});
    EXPECT_EQ(single.Head()->Disjoint(3), nullptr);
    EXPECT_EQ(single.Head()->FlattenChained(), "abc");
}

TEST(CmMessageBlock, DuplicateChainedAndCombineSingleBuffer)
{
    Chain chain({{"ab", 2}, {"", 1}, {"cde", 0}});
    CCmMessageBlock* dup = chain.Head()->DuplicateChained();
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->FlattenChained(), "abcde");
    EXPECT_EQ(dup->GetChainedSpace(), 3u);
    dup->DestroyChained();

    CCmMessageBlock* one = chain.Head()->CombineSingleBuffer();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetNext(), nullptr);
    EXPECT_EQ(one->GetTopLevelLength(), 5u);
    EXPECT_EQ(one->FlattenChained(), "abcde");
    one->DestroyChained();
    EXPECT_EQ(chain.Head()->FlattenChained(), "abcde");

    // All data already in the first block: the whole chain is duplicated.
    Chain front({{"abc", 0}, {"", 4}});
    CCmMessageBlock* same = front.Head()->CombineSingleBuffer();
    ASSERT_NE(same, nullptr);
    ASSERT_NE(same->GetNext(), nullptr);
    EXPECT_EQ(same->GetNext()->GetTopLevelSpace(), 4u);
    same->DestroyChained();
}

TEST(CmMessageBlock, ReclaimGarbageFreesEmptyDuplicates)
{
    Chain chain({{"", 2}, {"", 3}, {"x", 0}});
    CCmMessageBlock* dup = chain.Head()->DuplicateChained();
    ASSERT_NE(dup, nullptr);
    CCmMessageBlock* first = dup->ReclaimGarbage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->FlattenChained(), "x");
    first->DestroyChained();

    // Not duplicates: skipped, not freed.
    EXPECT_EQ(chain.Head()->ReclaimGarbage(), chain.At(2));

    Chain empty({{"", 2}, {"", 3}});
    CCmMessageBlock* emptyDup = empty.Head()->DuplicateChained();
    ASSERT_NE(emptyDup, nullptr);
    EXPECT_EQ(emptyDup->ReclaimGarbage(), nullptr);
}

TEST(CmMessageBlock, RewindChainedEmptiesEveryBlock)
{
    Chain chain({{"abc", 1}, {"de", 2}});
    ASSERT_EQ(chain.Head()->AdvanceChainedReadPtr(4), CM_OK);
    chain.Head()->RewindChained();
    EXPECT_EQ(chain.Head()->GetChainedLength(), 0u);
    EXPECT_EQ(chain.Head()->GetChainedSpace(), 8u);
}

TEST_F(MessageBlockTrace, DestroyChainedLeavesBlocksThatWereNotDuplicated)
{
    CCmMessageBlock local(4);
    local.DestroyChained();
    EXPECT_TRUE(Asserted("CM_BIT_ENABLED(pMbMove->m_Flag, DUPLICATED)"));
    EXPECT_EQ(local.Write("abcd", 4), CM_OK);
}

TEST_F(MessageBlockTrace, LockBitsAreNotTakenFromConstructorsButFromLockCalls)
{
    CCmMessageBlock mb(4, nullptr, CCmMessageBlock::READ_LOCKED | CCmMessageBlock::WRITE_LOCKED);
    mb.GetTopLevelReadPtr();
    mb.GetTopLevelWritePtr();
    EXPECT_EQ(m_Trace.Count(), 0);

    mb.LockReading();
    mb.LockWriting();
    mb.GetTopLevelReadPtr();
    mb.GetTopLevelWritePtr();
    EXPECT_TRUE(Asserted("CM_BIT_DISABLED(m_Flag, READ_LOCKED)"));
    EXPECT_TRUE(Asserted("CM_BIT_DISABLED(m_Flag, WRITE_LOCKED)"));
}

TEST_F(MessageBlockTrace, ForceAllocateWithDontDeleteAllocatesAndAsserts)
{
    const char kData[] = "wxyz";
    CCmMessageBlock mb(4, kData, CCmMessageBlock::FORCE_ALLOCATE | CCmMessageBlock::DONT_DELETE);
    EXPECT_TRUE(Asserted("CM_BIT_DISABLED(aFlag, CCmMessageBlock::DONT_DELETE)"));
    EXPECT_NE(mb.GetTopLevelWritePtr(), kData);
    EXPECT_EQ(mb.GetTopLevelSpace(), 4u);
    // The allocated block is independent of the caller's bytes and, being
    // no wrapper, duplicates by sharing.
    ASSERT_EQ(mb.Write(kData, 4), CM_OK);
    CCmMessageBlock* dup = mb.DuplicateTopLevel();
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->GetTopLevelReadPtr(), mb.GetTopLevelReadPtr());
    dup->DestroyChained();
}

TEST(CmDataBlockNoMalloc, IndependentPositionsBoundedByTheEnd)
{
    char mem[6] = {};
    CCmDataBlockNoMalloc cursor(mem, sizeof(mem));
    DWORD n = 0;
    EXPECT_EQ(cursor.Write("abcd", 4, &n), CM_OK);
    EXPECT_EQ(n, 4u);
    char out[8] = {};
    // Reading is bounded by the memory, not by what was written.
    EXPECT_EQ(cursor.Read(out, 5, &n), CM_OK);
    EXPECT_EQ(std::string(out, 5), std::string("abcd\0", 5));
    EXPECT_EQ(cursor.Read(out, 3, &n), CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(cursor.Read(out, 1, &n), CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(cursor.Write("efgh", 4, &n), CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::string(mem, 6), "abcdef");
    EXPECT_EQ(cursor.Read(nullptr, 1), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(cursor.Write(nullptr, 1), CM_ERROR_INVALID_ARG);

    CCmDataBlockNoMalloc none(nullptr, 4);
    EXPECT_EQ(none.Read(out, 1), CM_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(none.Write("a", 1), CM_ERROR_NOT_INITIALIZED);
}

}  // namespace
