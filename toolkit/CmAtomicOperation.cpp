// Process-wide atomic routines of the thread-safe counter.
#include "toolkit/CmAtomicOperation.h"

#include <unistd.h>

namespace {

// On several processors the routines are locked read-modify-writes with a
// full barrier.
constexpr int kMulti = __ATOMIC_SEQ_CST;

template <int Order>
int32_t AtomicIncrement(volatile int32_t* aValue)
{
    return __atomic_add_fetch(aValue, 1, Order);
}

template <int Order>
int32_t AtomicDecrement(volatile int32_t* aValue)
{
    return __atomic_sub_fetch(aValue, 1, Order);
}

template <int Order>
int32_t AtomicExchange(volatile int32_t* aValue, int32_t aOperand)
{
    return __atomic_exchange_n(aValue, aOperand, Order);
}

template <int Order>
int32_t AtomicExchangeAdd(volatile int32_t* aValue, int32_t aOperand)
{
    return __atomic_fetch_add(aValue, aOperand, Order);
}

// One processor: no other processor can see the word between the read and
// the write, so the instruction needs no bus lock. Elsewhere than on x86-64
// the compiler's relaxed routine stands in for the plain instruction.
int32_t SingleExchangeAdd(volatile int32_t* aValue, int32_t aOperand)
{
#if defined(__x86_64__)
    int32_t v = aOperand;
    asm volatile("xaddl %0, %1" : "+r"(v), "+m"(*aValue) : : "memory", "cc");
    return v;
#else
    return __atomic_fetch_add(aValue, aOperand, __ATOMIC_RELAXED);
#endif
}

int32_t SingleIncrement(volatile int32_t* aValue)
{
    return static_cast<int32_t>(static_cast<uint32_t>(SingleExchangeAdd(aValue, 1)) + 1u);
}

int32_t SingleDecrement(volatile int32_t* aValue)
{
    return static_cast<int32_t>(static_cast<uint32_t>(SingleExchangeAdd(aValue, -1)) - 1u);
}

// An exchange with memory is locked by the processor whatever is asked.
int32_t SingleExchange(volatile int32_t* aValue, int32_t aOperand)
{
    return __atomic_exchange_n(aValue, aOperand, __ATOMIC_RELAXED);
}

}  // namespace

typedef CCmAtomicOperationT<CCmMutexThread> CCmAtomicThread;

std::atomic<CCmAtomicThread::IncDecFn> CCmAtomicThread::increment_fn_{nullptr};
std::atomic<CCmAtomicThread::IncDecFn> CCmAtomicThread::decrement_fn_{nullptr};
std::atomic<CCmAtomicThread::ExchangeFn> CCmAtomicThread::exchange_fn_{nullptr};
std::atomic<CCmAtomicThread::ExchangeFn> CCmAtomicThread::exchange_add_fn_{nullptr};

long CCmAtomicThread::num_processors()
{
    return ::sysconf(_SC_NPROCESSORS_CONF);
}

void CCmAtomicThread::init_functions()
{
    choose_functions(num_processors() == 1);
}

void CCmAtomicThread::choose_functions(bool aSingleProcessor)
{
    const bool single = aSingleProcessor;
    increment_fn_.store(single ? SingleIncrement : AtomicIncrement<kMulti>, std::memory_order_relaxed);
    decrement_fn_.store(single ? SingleDecrement : AtomicDecrement<kMulti>, std::memory_order_relaxed);
    exchange_fn_.store(single ? SingleExchange : AtomicExchange<kMulti>, std::memory_order_relaxed);
    exchange_add_fn_.store(single ? SingleExchangeAdd : AtomicExchangeAdd<kMulti>, std::memory_order_relaxed);
}

namespace {

// A counter used before init_functions() takes the multi-processor routines,
// which are correct on every machine, instead of calling through null.
template <class Fn>
Fn ChosenOr(const std::atomic<Fn>& aSlot, Fn aFallback)
{
    Fn fn = aSlot.load(std::memory_order_relaxed);
    return fn ? fn : aFallback;
}

}  // namespace

CCmAtomicThread::IncDecFn CCmAtomicThread::Increment()
{
    return ChosenOr(increment_fn_, AtomicIncrement<kMulti>);
}

CCmAtomicThread::IncDecFn CCmAtomicThread::Decrement()
{
    return ChosenOr(decrement_fn_, AtomicDecrement<kMulti>);
}

CCmAtomicThread::ExchangeFn CCmAtomicThread::Exchange()
{
    return ChosenOr(exchange_fn_, AtomicExchange<kMulti>);
}

CCmAtomicThread::ExchangeFn CCmAtomicThread::ExchangeAdd()
{
    return ChosenOr(exchange_add_fn_, AtomicExchangeAdd<kMulti>);
}
