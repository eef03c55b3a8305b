// 32-bit counters of the toolkit: the thread-safe one goes through atomic
// routines chosen once per process; the single-thread one is plain
// arithmetic that checks its caller.
#pragma once

#include <atomic>
#include <cstdint>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmThreadManager.h"

template <class MutexType>
class CCmAtomicOperationT;

// The comparisons with a plain value both counters offer, through GetValue().
template <class Counter>
class CCmAtomicCompareT
{
public:
    bool operator==(int32_t aValue) const { return Self().GetValue() == aValue; }
    bool operator!=(int32_t aValue) const { return Self().GetValue() != aValue; }
    bool operator>=(int32_t aValue) const { return Self().GetValue() >= aValue; }
    bool operator>(int32_t aValue) const { return Self().GetValue() > aValue; }
    bool operator<=(int32_t aValue) const { return Self().GetValue() <= aValue; }
    bool operator<(int32_t aValue) const { return Self().GetValue() < aValue; }

private:
    const Counter& Self() const { return static_cast<const Counter&>(*this); }
};

template <>
class CM_OS_EXPORT CCmAtomicOperationT<CCmMutexThread> : public CCmAtomicCompareT<CCmAtomicOperationT<CCmMutexThread>>
{
public:
    typedef int32_t (*IncDecFn)(volatile int32_t* aValue);
    typedef int32_t (*ExchangeFn)(volatile int32_t* aValue, int32_t aOperand);

    explicit CCmAtomicOperationT(int32_t aValue = 0) : m_lValue(aValue) {}
    CCmAtomicOperationT(const CCmAtomicOperationT& aOther) : m_lValue(aOther.GetValue()) {}
    CCmAtomicOperationT& operator=(const CCmAtomicOperationT& aOther)
    {
        *this = aOther.GetValue();
        return *this;
    }

    // Picks the single- or multi-processor routines for the whole process.
    static void init_functions();
    static long num_processors();

    int32_t operator++() { return Increment()(&m_lValue); }
    int32_t operator--() { return Decrement()(&m_lValue); }
    int32_t operator++(int) { return ExchangeAdd()(&m_lValue, 1); }
    int32_t operator--(int) { return ExchangeAdd()(&m_lValue, -1); }
    int32_t operator+=(int32_t aValue) { return WrapAdd(ExchangeAdd()(&m_lValue, aValue), aValue); }
    int32_t operator-=(int32_t aValue) { return WrapAdd(ExchangeAdd()(&m_lValue, WrapNeg(aValue)), WrapNeg(aValue)); }
    CCmAtomicOperationT& operator=(int32_t aValue)
    {
        Exchange()(&m_lValue, aValue);
        return *this;
    }

    int32_t GetValue() const { return __atomic_load_n(&m_lValue, __ATOMIC_RELAXED); }

    // Null until init_functions() has run. They are atomic so that a late
    // init_functions() on one thread does not race with counting on another.
    static std::atomic<IncDecFn> increment_fn_;
    static std::atomic<IncDecFn> decrement_fn_;
    static std::atomic<ExchangeFn> exchange_fn_;
    static std::atomic<ExchangeFn> exchange_add_fn_;

private:
    friend struct CCmAtomicThreadTestPeer;

    // The same choice made by the caller; the single-processor routines take
    // no bus lock and are safe only on a machine with one processor. Kept
    // inside the library that carries it: the exported class is the older
    // one, without it.
    __attribute__((visibility("hidden"))) static void choose_functions(bool aSingleProcessor);
    static IncDecFn Increment();
    static IncDecFn Decrement();
    static ExchangeFn Exchange();
    static ExchangeFn ExchangeAdd();
    static int32_t WrapAdd(int32_t aA, int32_t aB) { return static_cast<int32_t>(static_cast<uint32_t>(aA) + static_cast<uint32_t>(aB)); }
    static int32_t WrapNeg(int32_t aA) { return static_cast<int32_t>(0u - static_cast<uint32_t>(aA)); }

    volatile int32_t m_lValue;
};

template <>
class CM_OS_EXPORT CCmAtomicOperationT<CCmMutexNullSingleThread>
    : public CCmAtomicCompareT<CCmAtomicOperationT<CCmMutexNullSingleThread>>
{
public:
    explicit CCmAtomicOperationT(int32_t aValue = 0) : m_lValue(aValue) {}

    int32_t operator++() { return Add(1); }
    int32_t operator--() { return Add(-1); }
    int32_t operator++(int) { return Add(1) - 1; }
    int32_t operator--(int) { return Add(-1) + 1; }
    int32_t operator+=(int32_t aValue) { return Add(aValue); }
    int32_t operator-=(int32_t aValue) { return Add(static_cast<int32_t>(0u - static_cast<uint32_t>(aValue))); }
    CCmAtomicOperationT& operator=(int32_t aValue)
    {
        m_Est.EnsureSingleThread();
        m_lValue = aValue;
        return *this;
    }

    int32_t GetValue() const
    {
        m_Est.EnsureSingleThread();
        return m_lValue;
    }

private:
    // Wraps at 32 bits like the thread-safe counter does.
    int32_t Add(int32_t aValue)
    {
        m_Est.EnsureSingleThread();
        m_lValue = static_cast<int32_t>(static_cast<uint32_t>(m_lValue) + static_cast<uint32_t>(aValue));
        return m_lValue;
    }

    CCmEnsureSingleThread m_Est;
    int32_t m_lValue;
};
