// Tests of the toolkit's string, time value, reference counting, counters
// and the single-thread guards.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/CmAtomicOperation.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTimeValue.h"

struct CCmAtomicThreadTestPeer
{
    static void ChooseFunctions(bool aSingleProcessor)
    {
        CCmAtomicOperationT<CCmMutexThread>::choose_functions(aSingleProcessor);
    }
};

namespace {

TEST(CmString, NullTextsGiveTheEmptyString)
{
    const char* kNull = nullptr;
    EXPECT_TRUE(CCmString(kNull).empty());
    EXPECT_TRUE(CCmString(kNull, 5).empty());

    CCmString s("abc");
    s = kNull;
    EXPECT_TRUE(s.empty());
}

TEST(CmString, ConstructorsAndAssignment)
{
    const char kText[] = "hello\0world";
    const char* p = kText;
    EXPECT_EQ(CCmString(p), "hello");
    EXPECT_EQ(CCmString(p, 0), "");
    EXPECT_EQ(CCmString(p, sizeof(kText) - 1), std::string(kText, sizeof(kText) - 1));
    EXPECT_EQ(CCmString(p + 1, p + 4), "ell");
    EXPECT_EQ(CCmString(p + 4, p + 1), "");
    EXPECT_EQ(CCmString(std::string("std")), "std");
    EXPECT_EQ(CCmString(3, 'x'), "xxx");

    CCmString a("first");
    CCmString b(a);
    EXPECT_EQ(b, "first");
    b = CCmString("second");
    EXPECT_EQ(b, "second");
    b = 'c';
    EXPECT_EQ(b, "c");
    b = -42;
    EXPECT_EQ(b, "-42");
    b = std::string("again");
    EXPECT_EQ(b, "again");
}

TEST(CmString, CaseChangesTouchAsciiLettersOnly)
{
    CCmString s("MiXed 123 \xC4\xE4");
    EXPECT_EQ(&s.toLowerCase(), &s);
    EXPECT_EQ(s, "mixed 123 \xC4\xE4");
    EXPECT_EQ(s.toUpperCase(), "MIXED 123 \xC4\xE4");
}

TEST(CmString, TrimsRemoveSpacesOnlyAndLeaveATextOfSpacesAlone)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* both;
        const char* left;
        const char* right;
    } const kCases[] = {
        {"both ends", "  a b  ", "a b", "a b  ", "  a b"},
        {"tabs stay", "\t a \t", "\t a \t", "\t a \t", "\t a \t"},
        {"spaces around a tab", " \t ", "\t", "\t ", " \t"},
        {"only spaces", "   ", "   ", "   ", "   "},
        {"one space", " ", " ", " ", " "},
        {"empty", "", "", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmString both(c.text);
        CCmString left(c.text);
        CCmString right(c.text);
        TrimString(both, CCmIsSpace());
        LTrimString(left, CCmIsSpace());
        RTrimString(right, CCmIsSpace());
        EXPECT_EQ(both, c.both);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

TEST(CmTimeValue, NormalisesToOneSign)
{
    struct Case
    {
        const char* name;
        int32_t sec, usec, wantSec, wantUsec;
    } const kCases[] = {
        {"borrow a second", 1, -1, 0, 999999},
        {"negative with positive usec", -1, 1, 0, -999999},
        {"carry whole seconds", 0, 2500000, 2, 500000},
        {"exactly one second", 0, 1000000, 1, 0},
        {"exactly minus one second", 0, -1000000, -1, 0},
        {"large negative carry", 2, -3000000, -1, 0},
        {"negative carry with rest", 0, -2500000, -2, -500000},
        {"crosses zero", -3, 2500000, 0, -500000},
        {"already normal", 4, 10, 4, 10},
        {"largest usec", 0, 999999, 0, 999999},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmTimeValue tv(c.sec, c.usec);
        EXPECT_EQ(tv.GetSec(), c.wantSec);
        EXPECT_EQ(tv.GetUsec(), c.wantUsec);
        CCmTimeValue set;
        set.Set(c.sec, c.usec);
        EXPECT_EQ(set, tv);
    }
}

TEST(CmTimeValue, SecondsOnlyConstructorDoesNotNormalise)
{
    CCmTimeValue tv(7);
    EXPECT_EQ(tv.GetSec(), 7);
    EXPECT_EQ(tv.GetUsec(), 0);
}

TEST(CmTimeValue, FromDoubleTruncatesTowardZero)
{
    struct Case
    {
        const char* name;
        double value;
        int32_t wantSec, wantUsec;
    } const kCases[] = {
        {"plus one and a half", 1.5, 1, 500000},
        {"minus one and a half", -1.5, -1, -500000},
        {"below a microsecond", 0.0000004, 0, 0},
        {"too large is clamped", 1e12, INT32_MAX, 999999},
        {"too small is clamped", -1e12, INT32_MIN, -999999},
        {"not a number is zero", std::nan(""), 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmTimeValue tv(c.value);
        EXPECT_EQ(tv.GetSec(), c.wantSec);
        EXPECT_EQ(tv.GetUsec(), c.wantUsec);
    }
}

TEST(CmTimeValue, Comparisons)
{
    const CCmTimeValue a(5, 0), b(4, 999999), c(4, 10), d(4, 10);
    EXPECT_TRUE(a > b);
    EXPECT_TRUE(a >= b);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(b <= a);
    EXPECT_TRUE(c >= d);
    EXPECT_FALSE(c > d);
    EXPECT_TRUE(c <= d);
    EXPECT_FALSE(c < d);
    EXPECT_TRUE(c == d);
    EXPECT_FALSE(b == c);
    EXPECT_TRUE(CCmTimeValue(-1, -5) < CCmTimeValue(-1, -4));
    EXPECT_TRUE(CCmTimeValue::s_tvZero < CCmTimeValue::s_tvMax);
    EXPECT_EQ(CCmTimeValue::s_tvMax.GetSec(), 2147483647);
    EXPECT_EQ(CCmTimeValue::s_tvMax.GetUsec(), 999999);
    EXPECT_EQ(CCmTimeValue::s_tvZero, CCmTimeValue(0, 0));
}

TEST(CmTimeValue, Arithmetic)
{
    EXPECT_EQ(CCmTimeValue(1, 500000) + CCmTimeValue(0, 700000), CCmTimeValue(2, 200000));
    EXPECT_EQ(CCmTimeValue(1, 0) - CCmTimeValue(0, 1), CCmTimeValue(0, 999999));
    EXPECT_EQ(CCmTimeValue(1, 0) - CCmTimeValue(2, 500000), CCmTimeValue(-1, -500000));

    CCmTimeValue tv(3, 250000);
    tv += CCmTimeValue(0, 800000);
    EXPECT_EQ(tv, CCmTimeValue(4, 50000));
    tv -= CCmTimeValue(5, 0);
    EXPECT_EQ(tv, CCmTimeValue(0, -950000));

    // The largest value plus one second wraps at 32 bits,
    // without undefined behaviour on the way.
    CCmTimeValue wrapped = CCmTimeValue::s_tvMax + CCmTimeValue(0, 1);
    EXPECT_EQ(wrapped, CCmTimeValue(INT32_MIN, 0));
}

TEST(CmTimeValue, Milliseconds)
{
    CCmTimeValue tv;
    tv.SetByTotalMsec(1500);
    EXPECT_EQ(tv, CCmTimeValue(1, 500000));
    EXPECT_EQ(tv.GetTotalInMsec(), 1500);
    tv.SetByTotalMsec(-1500);
    EXPECT_EQ(tv, CCmTimeValue(-1, -500000));
    EXPECT_EQ(tv.GetTotalInMsec(), -1500);
    EXPECT_EQ(CCmTimeValue(0, 1999).GetTotalInMsec(), 1);
}

TEST(CmTimeValue, TimevalAndTimeOfDay)
{
    timeval raw = {12, 3000000};
    EXPECT_EQ(CCmTimeValue(raw), CCmTimeValue(15, 0));

    timeval before;
    gettimeofday(&before, nullptr);
    CCmTimeValue now = CCmTimeValue::GetTimeOfDay();
    EXPECT_GE(now.GetSec(), static_cast<int32_t>(before.tv_sec));
    EXPECT_LE(now.GetSec(), static_cast<int32_t>(before.tv_sec) + 2);
    EXPECT_GE(now.GetUsec(), 0);
}

// A shared object that reports its own destruction.
class CountedObject : public ICmReferenceControl, public CCmReferenceControlT<CCmMutexThread>
{
public:
    explicit CountedObject(int* aDestroyed) : m_pDestroyed(aDestroyed) {}
    ~CountedObject() override { ++*m_pDestroyed; }
    DWORD AddReference() override { return CCmReferenceControlT<CCmMutexThread>::AddReference(); }
    DWORD ReleaseReference() override { return CCmReferenceControlT<CCmMutexThread>::ReleaseReference(); }

    CCmComAutoPtr<CountedObject> m_pChild;

private:
    int* m_pDestroyed;
};

TEST(CmReferenceControl, LastReleaseDestroys)
{
    int destroyed = 0;
    CountedObject* obj = new CountedObject(&destroyed);
    EXPECT_EQ(obj->GetReference(), 0u);
    EXPECT_EQ(obj->AddReference(), 1u);
    EXPECT_EQ(obj->AddReference(), 2u);
    EXPECT_EQ(obj->ReleaseReference(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(obj->ReleaseReference(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(CmComAutoPtr, HoldsExactlyOneReference)
{
    int destroyed = 0;
    CountedObject* obj = new CountedObject(&destroyed);
    {
        CCmComAutoPtr<CountedObject> a(obj);
        EXPECT_EQ(obj->GetReference(), 1u);
        CCmComAutoPtr<CountedObject> b(a);
        EXPECT_EQ(obj->GetReference(), 2u);
        a = obj;
        EXPECT_EQ(obj->GetReference(), 2u);
        a = a;
        EXPECT_EQ(obj->GetReference(), 2u);
        b = nullptr;
        EXPECT_EQ(obj->GetReference(), 1u);
        EXPECT_EQ(a.Get(), obj);
        EXPECT_EQ(a.ParaIn(), obj);
        EXPECT_TRUE(a);
        EXPECT_FALSE(b);
        EXPECT_EQ(&*a, obj);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(CmComAutoPtr, AssigningAnObjectKeptAliveByTheCurrentOneIsSafe)
{
    int destroyed = 0;
    CCmComAutoPtr<CountedObject> holder(new CountedObject(&destroyed));
    CountedObject* child = new CountedObject(&destroyed);
    holder->m_pChild = child;
    EXPECT_EQ(child->GetReference(), 1u);

    // The parent dies during this assignment and drops its reference to the
    // child; the child must have gained the holder's reference first.
    holder = child;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(holder.Get(), child);
    EXPECT_EQ(child->GetReference(), 1u);
    holder = nullptr;
    EXPECT_EQ(destroyed, 2);
}

// Stands in for a factory that hands out a new reference through an out-parameter.
void MakeObject(CountedObject*& aOut, int* aDestroyed)
{
    aOut = new CountedObject(aDestroyed);
    aOut->AddReference();
}

TEST(CmComAutoPtr, ParaOutReleasesWhatWasHeld)
{
    int destroyed = 0;
    CCmComAutoPtr<CountedObject> p(new CountedObject(&destroyed));
    MakeObject(p.ParaOut(), &destroyed);
    EXPECT_EQ(destroyed, 1);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetReference(), 1u);
    EXPECT_EQ(p.ParaInOut(), p.Get());
}

TEST(CmAtomicOperation, CountsAcrossThreads)
{
    CCmAtomicOperationT<CCmMutexThread>::init_functions();
    CCmAtomicOperationT<CCmMutexThread> counter(0);
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&counter, t] {
            for (int i = 0; i < kRounds; ++i) {
                ++counter;
                if (t % 2 == 0)
                    --counter;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(counter.GetValue(), kThreads / 2 * kRounds);
}

TEST(CmAtomicOperation, OperationsReturnTheDocumentedValues)
{
    CCmAtomicOperationT<CCmMutexThread> c(5);
    EXPECT_EQ(++c, 6);
    EXPECT_EQ(--c, 5);
    EXPECT_EQ(c++, 5);
    EXPECT_EQ(c--, 6);
    EXPECT_EQ(c += 10, 15);
    EXPECT_EQ(c -= 20, -5);
    c = INT32_MAX;
    EXPECT_EQ(++c, INT32_MIN);
    EXPECT_TRUE(c == INT32_MIN);
    EXPECT_TRUE(c < 0);
    EXPECT_TRUE(c <= 0);
    EXPECT_TRUE(c != 0);
    EXPECT_FALSE(c > 0);
    EXPECT_FALSE(c >= 0);

    CCmAtomicOperationT<CCmMutexNullSingleThread> s(5);
    EXPECT_EQ(++s, 6);
    EXPECT_EQ(--s, 5);
    EXPECT_EQ(s++, 5);
    EXPECT_EQ(s--, 6);
    EXPECT_EQ(s += 10, 15);
    EXPECT_EQ(s -= 20, -5);
    s = 3;
    EXPECT_EQ(s.GetValue(), 3);
    EXPECT_TRUE(s > 2);
}

// The routines of a one-processor machine take no bus lock, so they count
// right only where nothing counts at the same time: checked in a child
// process that has no other thread.
TEST(CmAtomicOperation, SingleProcessorRoutinesReturnTheSameValues)
{
    typedef CCmAtomicOperationT<CCmMutexThread> Counter;
    EXPECT_EXIT(
        {
            CCmAtomicThreadTestPeer::ChooseFunctions(true);
            Counter c(5);
            bool ok = ++c == 6 && --c == 5 && c++ == 5 && c-- == 6;
            ok = ok && (c += 10) == 15 && (c -= 20) == -5;
            c = INT32_MAX;
            ok = ok && c.GetValue() == INT32_MAX && ++c == INT32_MIN && --c == INT32_MAX;
            ok = ok && c++ == INT32_MAX && c.GetValue() == INT32_MIN;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CmAtomicOperation, WorksBeforeTheRoutinesAreChosen)
{
    typedef CCmAtomicOperationT<CCmMutexThread> Counter;
    Counter::increment_fn_ = nullptr;
    Counter::decrement_fn_ = nullptr;
    Counter::exchange_fn_ = nullptr;
    Counter::exchange_add_fn_ = nullptr;

    Counter c(1);
    EXPECT_EQ(++c, 2);
    EXPECT_EQ(--c, 1);
    EXPECT_EQ(c += 4, 5);
    c = 9;
    EXPECT_EQ(c.GetValue(), 9);

    Counter::init_functions();
    EXPECT_NE(Counter::increment_fn_.load(), nullptr);
    EXPECT_NE(Counter::exchange_add_fn_.load(), nullptr);
}

class CmTraceLines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Trace.IsLoaded()) << "the recording trace double is missing beside the test program";
        m_Trace.Clear();
    }

    // Lines that are assertions of the given expression.
    int CountAssertions(const std::string& aExpr) const
    {
        int n = 0;
        for (const TrvTraceRecord& r : m_Trace.Records("ERROR")) {
            std::string text(r.text);
            const std::string tail = " Assert failed: " + aExpr;
            if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
                ++n;
        }
        return n;
    }

    TrvTraceDoubleClient m_Trace;
};

TEST_F(CmTraceLines, StopFlagStartsStoppedAndAssertsOnSecondStart)
{
    CCmStopFlag flag;
    EXPECT_TRUE(flag.IsFlagStopped());
    flag.SetStartFlag();
    EXPECT_FALSE(flag.IsFlagStopped());
    EXPECT_EQ(CountAssertions("m_bStoppedFlag"), 0);
    flag.SetStartFlag();
    EXPECT_EQ(CountAssertions("m_bStoppedFlag"), 1);
    EXPECT_FALSE(flag.IsFlagStopped());
    flag.SetStopFlag();
    EXPECT_TRUE(flag.IsFlagStopped());
}

TEST_F(CmTraceLines, SingleThreadCounterFromAnotherThreadAssertsAndCounts)
{
    CCmAtomicOperationT<CCmMutexNullSingleThread> counter(0);
    ++counter;
    EXPECT_EQ(CountAssertions("CCmThreadManager::IsThreadEqual(m_ThreadIdOpen, tidCur)"), 0);
    std::thread([&counter] { ++counter; }).join();
    EXPECT_EQ(CountAssertions("CCmThreadManager::IsThreadEqual(m_ThreadIdOpen, tidCur)"), 1);
    EXPECT_EQ(counter.GetValue(), 2);
}

TEST_F(CmTraceLines, NullHolderDereferenceAsserts)
{
    CCmComAutoPtr<CountedObject> empty;
    EXPECT_EQ(empty.operator->(), nullptr);
    EXPECT_EQ(CountAssertions("m_pRawPtr"), 1);
}

}  // namespace
