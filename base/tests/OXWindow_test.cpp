// The circular window: fixed cases, random operations against a std::deque
// model, and a byte stream between two processes through shared memory.
#include "base/OXCircularWindow.h"
#include "base/OXLock.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

// The terminating zero is left out, so the vector's size is the text's length.
std::vector<uint8_t> Bytes(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// Sizes that make no ring and storage that is missing are refused without
// binding; resetting or closing a window never bound touches nothing.
TEST(OXCircularWindowTest, RefusedBindingsLeaveTheWindowUnbound)
{
    COXCriticalSection lock;
    COXCircularWindow win;
    win.ResetWindow();
    win.CloseWindow(1);
    EXPECT_EQ(win.SetWindow(lock, 0), 0);
    // Neither an empty ring nor one of INT_MAX bytes can be bound; the call returns 0.
    EXPECT_EQ(win.SetWindow(lock, INT_MAX), 0);
    // Values other than 0, so that a refused call that still reset the positions would show.
    int get = 7, put = 9;
    EXPECT_EQ(win.SetWindow(lock, get, put, nullptr, 16, 1), 0);
    EXPECT_EQ(get, 7);
    EXPECT_EQ(put, 9);
    EXPECT_EQ(win.GetWindowSize(), 0);
    EXPECT_EQ(win.GetAvailableWriteSize(), 0);
    // Only a successful SetWindow takes the window; after one, a further call returns 0 until it
    // is closed.
    ASSERT_EQ(win.SetWindow(lock, 10), 1) << "still free to bind";
    EXPECT_EQ(win.GetWindowSize(), 12);
}

TEST(OXCircularWindowTest, OwnRingRoundsUpAndKeepsOneByteFree)
{
    COXCriticalSection lock;
    COXCircularWindow win;
    EXPECT_EQ(win.GetAvailableReadSize(), 0);
    EXPECT_EQ(win.GetAvailableWriteSize(), 0);
    ASSERT_EQ(win.SetWindow(lock, 10), 1);
    EXPECT_EQ(win.GetWindowSize(), 12);
    EXPECT_EQ(win.GetAvailableReadSize(), 0);
    // Equal positions mean empty, so a full ring must stop one byte short: the 10 asked for become
    // 12, of which 11 can hold data.
    EXPECT_EQ(win.GetAvailableWriteSize(), 11);
    EXPECT_EQ(win.SetWindow(lock, 20), 0);  // bound already: kept as it is
    EXPECT_EQ(win.GetWindowSize(), 12);

    const std::vector<uint8_t> eleven = Bytes("0123456789a");
    EXPECT_EQ(win.Write(eleven.data(), 0), 0);
    EXPECT_EQ(win.Write(eleven.data(), 11), 11);
    // A full ring takes nothing and returns 0 rather than overwriting unread bytes.
    EXPECT_EQ(win.Write(eleven.data(), 1), 0);
    uint8_t out[16] = {};
    // The last argument chooses between consuming (0) and peeking (1). Five bytes consumed here
    // leave 6 readable and 5 free.
    EXPECT_EQ(win.Read(out, 5, 0), 5);
    EXPECT_EQ(0, std::memcmp(out, "01234", 5));
    // The put position wraps past the end: a two-piece copy.
    EXPECT_EQ(win.Write(Bytes("ABCDEFG").data(), 7), 5);
    // The write before this had room for 5 of its 7 bytes: "A" went to index 11 and "BCDE" to 0 to
    // 3, while "FG" was not taken. The peek joins both pieces in order.
    EXPECT_EQ(win.Read(out, 16, 1), 11);
    EXPECT_EQ(0, std::memcmp(out, "56789aABCDE", 11));
    EXPECT_EQ(win.Read(out, 16, 1), 11);  // a peek leaves the bytes
    // Drops "56789a" by moving the get position alone, which leaves the five wrapped bytes.
    EXPECT_EQ(win.Read(nullptr, 6, 0), 6);  // a null buffer discards
    EXPECT_EQ(win.Read(out, 16, 0), 5);
    EXPECT_EQ(0, std::memcmp(out, "ABCDE", 5));
    win.CloseWindow(1);
    EXPECT_EQ(win.GetWindowSize(), 0);
    EXPECT_EQ(win.Read(out, 1, 0), 0);
}

TEST(OXCircularWindowTest, OffsetsAndCallerStorage)
{
    COXInprocessMutex lock;
    // The mutex has to be created before the window is bound to it.
    ASSERT_EQ(lock.Create(), 1);
    unsigned char ring[8];
    // The dots make visible which ring bytes a call has written and which it left alone.
    std::memset(ring, '.', sizeof(ring));
    int nGet = 5, nPut = 6;
    COXCircularWindow win;
    // The last argument, 1, resets the caller's positions, from 5 and 6 to 0. The window then
    // works on these very variables and on the caller's ring.
    ASSERT_EQ(win.SetWindow(lock, nGet, nPut, ring, 8, 1), 1);
    EXPECT_EQ(nGet, 0);
    EXPECT_EQ(nPut, 0);
    ASSERT_EQ(win.Write("abcd", 4), 4);

    char out[8] = {};
    // The offset counts from the get position, and nothing is consumed: offset 1 in "abcd" starts
    // at "b".
    EXPECT_EQ(win.ReadAt(1, out, 2), 2);
    EXPECT_EQ(std::string(out, 2), "bc");
    EXPECT_EQ(win.ReadAt(4, out, 1), 0);  // the offset equals the readable count
    EXPECT_EQ(win.ReadAt(-1, out, 1), 0);
    // With 4 of 8 bytes readable, 3 are free. Skipping one leaves room for "XY" at indexes 5 and
    // 6; index 4 keeps its dot, and so does 7, the byte that stays free.
    EXPECT_EQ(win.WriteAt(1, "XYZ", 3), 2);  // 3 free bytes, 1 skipped
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ring), 8), "abcd.XY.");
    EXPECT_EQ(win.WriteAt(3, "Q", 1), 0);
    EXPECT_EQ(win.GetAvailableReadSize(), 4);  // WriteAt moves nothing
    EXPECT_EQ(win.Write("efg", -1), 0);
    // A null source is refused, unlike a null destination in Read, which discards.
    EXPECT_EQ(win.Write(nullptr, 3), 0);
    EXPECT_EQ(win.Read(out, -5, 0), 0);

    win.CloseWindow(1);
    // The put position stood at 4 after the write, so closing has set it back to 0. The caller's
    // ring bytes stay as they were.
    EXPECT_EQ(nGet, 0);
    EXPECT_EQ(nPut, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ring), 8), "abcd.XY.");
    EXPECT_EQ(win.Write("e", 1), 0);
}

// Positions another party left out of range are taken modulo the ring's
// size: the counts and the copies are those of the positions they stand
// for, and every byte copied lies inside the ring.
TEST(OXCircularWindowTest, PositionsOutOfRangeAreTakenModuloTheSize)
{
    // Each case starts from the ring "abcdefgh". For the negative get, -3 stands for 5, so (4 - 5
    // + 8) % 8 = 7 bytes are readable; four of them are "fgha", and get ends at 9 % 8 = 1. A
    // position that the call doesn't move keeps its raw value, such as the put of 8 or INT_MAX.
    struct Case {
        const char* name;
        int nGet;
        int nPut;
        int nReadable;      // before the copy
        bool bWrite;
        int nLength;
        int nCount;         // what the copy returns
        const char* pszOut; // read: the bytes; write: the ring after
        int nGetAfter;
        int nPutAfter;
    } const kCases[] = {
        {"a put at the size is at 0: empty", 0, 8, 0, false, 4, 0, "", 0, 8},
        {"a put one past the size: one byte", 0, 9, 1, false, 4, 1, "a", 1, 9},
        {"a negative get, read across the end", -3, 4, 7, false, 4, 4, "fgha", 1, 4},
        {"a write at a put past the size", 2, 10, 0, true, 2, 2, "abXYefgh", 2, 4},
        {"the far ends of an int", INT_MIN, INT_MAX, 7, false, 8, 7, "abcdefg", 7, INT_MAX},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        COXCriticalSection lock;
        unsigned char ring[8];
        std::memcpy(ring, "abcdefgh", sizeof(ring));
        int nGet = c.nGet, nPut = c.nPut;
        COXCircularWindow win;
        // The last argument is 0 here, since a reset would wipe out the positions under test.
        ASSERT_EQ(win.SetWindow(lock, nGet, nPut, ring, 8, 0), 1);
        EXPECT_EQ(win.GetAvailableReadSize(), c.nReadable);
        char out[8] = {};
        if (c.bWrite) {
            EXPECT_EQ(win.Write("XY", c.nLength), c.nCount);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(ring), 8), c.pszOut);
        } else {
            EXPECT_EQ(win.Read(out, c.nLength, 0), c.nCount);
            EXPECT_EQ(std::string(out, static_cast<size_t>(c.nCount)), c.pszOut);
        }
        EXPECT_EQ(nGet, c.nGetAfter);
        EXPECT_EQ(nPut, c.nPutAfter);
    }
}

// Random operations against a model of the readable bytes; the caller's ring
// is checked directly for WriteAt, which makes nothing readable.
TEST(OXCircularWindowTest, RandomOperationsMatchADequeModel)
{
    // Not a multiple of 4: caller storage is used at its exact size, unlike the window's own ring,
    // where 10 became 12.
    constexpr int kSize = 37;
    COXCriticalSection lock;
    unsigned char ring[kSize];
    int nGet = 0, nPut = 0;
    COXCircularWindow win;
    ASSERT_EQ(win.SetWindow(lock, nGet, nPut, ring, kSize, 1), 1);
    std::deque<uint8_t> model;
    // The fixed seed gives the same steps on each run, so the step number in a failure's trace can
    // be reached again.
    std::mt19937 rng(1234);
    auto randomInt = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    for (int step = 0; step < 20000; ++step) {
        SCOPED_TRACE(step);
        const int nFree = kSize - 1 - static_cast<int>(model.size());
        // Up to 41, past the 36 bytes the ring can hold, so that short counts and length 0 both
        // occur.
        const int len = randomInt(0, kSize + 4);
        // One byte extra keeps data() pointing at real storage when len is 0; a null pointer would
        // select other behaviour in Read and Write.
        std::vector<uint8_t> data(static_cast<size_t>(len) + 1);
        for (auto& b : data)
            b = static_cast<uint8_t>(randomInt(0, 255));
        std::vector<uint8_t> out(static_cast<size_t>(len) + 1, 0xEE);
        switch (randomInt(0, 4)) {
        case 0: {
            const int n = std::min(len, nFree);
            ASSERT_EQ(win.Write(data.data(), len), n);
            model.insert(model.end(), data.begin(), data.begin() + n);
            break;
        }
        case 1: {
            const int bPeek = randomInt(0, 1);
            const int n = std::min(len, static_cast<int>(model.size()));
            ASSERT_EQ(win.Read(out.data(), len, bPeek), n);
            ASSERT_TRUE(std::equal(out.begin(), out.begin() + n, model.begin()));
            if (!bPeek)
                model.erase(model.begin(), model.begin() + n);
            break;
        }
        case 2: {
            const int n = std::min(len, static_cast<int>(model.size()));
            ASSERT_EQ(win.Read(nullptr, len, 0), n);
            model.erase(model.begin(), model.begin() + n);
            break;
        }
        case 3: {
            const int off = randomInt(0, kSize);
            const int nAvail = static_cast<int>(model.size());
            // An offset at or past the readable count gives 0, otherwise the length is cut: 10
            // readable, offset 7 and length 20 give 3.
            const int n = off >= nAvail ? 0 : std::min(len, nAvail - off);
            ASSERT_EQ(win.ReadAt(off, out.data(), len), n);
            // With n at 0 the offset may lie beyond the model's end, where even forming the
            // iterator is undefined.
            ASSERT_TRUE(std::equal(out.begin(), out.begin() + n, model.begin() + (n ? off : 0)));
            break;
        }
        default: {
            const int off = randomInt(0, kSize);
            const int n = off >= nFree ? 0 : std::min(len, nFree - off);
            const int nPutBefore = nPut;
            ASSERT_EQ(win.WriteAt(off, data.data(), len), n);
            // WriteAt's bytes are not readable, so the model can't hold them. With put at 35 and
            // offset 4, the first byte belongs at 39 % 37 = 2.
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(ring[(nPutBefore + off + i) % kSize], data[static_cast<size_t>(i)]);
            break;
        }
        }
        // Checked after every step: readable and free bytes together make 36.
        ASSERT_EQ(win.GetAvailableReadSize(), static_cast<int>(model.size()));
        ASSERT_EQ(win.GetAvailableWriteSize(), kSize - 1 - static_cast<int>(model.size()));
    }
}

// What the two processes share: the lock, the positions, the ring and the
// writer's checksum.
struct SharedChannel {
    pthread_mutex_t mutex;
    int nGet;
    int nPut;
    uint64_t llWriterSum;
    // The stream is 160 times this size, so both positions wrap many times.
    unsigned char ring[65536];
};

// Passing the previous result as llHash continues the sum, so writer and reader may cut the stream
// at different places and still agree.
uint64_t Fnv1a(uint64_t llHash, const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        llHash ^= p[i];
        llHash *= 1099511628211ull;
    }
    return llHash;
}

constexpr uint64_t kFnvBasis = 14695981039346656037ull;
constexpr size_t kStreamBytes = 10 * 1024 * 1024;

// Runs in the child process, where its results reach the test only through pShared and the exit
// status.
void RunWriter(SharedChannel* pShared)
{
    COXProcessMutex lock;
    lock.Create(&pShared->mutex);
    COXCircularWindow win;
    win.SetWindow(lock, pShared->nGet, pShared->nPut, pShared->ring, sizeof(pShared->ring), 0);
    std::mt19937 rng(42);
    std::vector<uint8_t> chunk;
    uint64_t llSum = kFnvBasis;
    size_t nSent = 0;
    while (nSent < kStreamBytes) {
        const size_t n = std::min<size_t>(kStreamBytes - nSent, 1 + rng() % 8192);
        chunk.resize(n);
        for (auto& b : chunk)
            b = static_cast<uint8_t>(rng());
        // Summed once for the whole chunk, before the loop below, which may need several writes to
        // pass it on.
        llSum = Fnv1a(llSum, chunk.data(), n);
        size_t nDone = 0;
        while (nDone < n) {
            // Write may take only part of the chunk, or nothing while the ring is full; yielding
            // then lets the reader make room.
            const int w = win.Write(chunk.data() + nDone, static_cast<int>(n - nDone));
            if (w == 0)
                sched_yield();
            nDone += static_cast<size_t>(w);
        }
        nSent += n;
    }
    lock.Lock();
    pShared->llWriterSum = llSum;
    lock.Unlock();
}

TEST(OXCircularWindowTest, TwoProcessesStreamTenMegabytes)
{
    void* pMem = mmap(nullptr, sizeof(SharedChannel), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pMem, MAP_FAILED);
    // The parentheses zero the positions, which neither window resets.
    SharedChannel* pShared = new (pMem) SharedChannel();
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // A mutex is private to one process by default; this must be set before pthread_mutex_init,
    // and the mutex made before the fork.
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    ASSERT_EQ(pthread_mutex_init(&pShared->mutex, &attr), 0);
    pthread_mutexattr_destroy(&attr);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        RunWriter(pShared);
        // Leaves without the exit handlers and stream flushes inherited from the test program.
        _exit(0);
    }

    COXProcessMutex lock;
    ASSERT_EQ(lock.Create(&pShared->mutex), 1);
    COXCircularWindow win;
    // Parent and child bind in no fixed order, so neither resets: a late reset could drop bytes
    // already written.
    ASSERT_EQ(win.SetWindow(lock, pShared->nGet, pShared->nPut, pShared->ring, sizeof(pShared->ring), 0), 1);
    std::vector<uint8_t> buf(5000);
    uint64_t llSum = kFnvBasis;
    size_t nReceived = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (nReceived < kStreamBytes && std::chrono::steady_clock::now() < deadline) {
        const int r = win.Read(buf.data(), static_cast<int>(buf.size()), 0);
        if (r == 0)
            sched_yield();
        // An empty read adds zero bytes and leaves the sum unchanged.
        llSum = Fnv1a(llSum, buf.data(), static_cast<size_t>(r));
        nReceived += static_cast<size_t>(r);
    }
    int status = 0;
    // The writer stores its sum after its last byte, so the sum can be compared only once the
    // child has ended.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(nReceived, kStreamBytes);
    EXPECT_EQ(win.GetAvailableReadSize(), 0);
    EXPECT_EQ(pShared->llWriterSum, llSum);
    pthread_mutex_destroy(&pShared->mutex);
    munmap(pMem, sizeof(SharedChannel));
}

}  // namespace
