// Process-wide atomic routines of the thread-safe counter.
#include "toolkit/CmAtomicOperation.h"

#include <unistd.h>

namespace {

// On one processor no other processor can observe the counter between the
// read and the write, so no ordering with other memory is needed; on several
// the routines are locked read-modify-writes with a full barrier.
constexpr int kSingle = __ATOMIC_RELAXED;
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
    const bool single = num_processors() == 1;
    increment_fn_.store(single ? AtomicIncrement<kSingle> : AtomicIncrement<kMulti>, std::memory_order_relaxed);
    decrement_fn_.store(single ? AtomicDecrement<kSingle> : AtomicDecrement<kMulti>, std::memory_order_relaxed);
    exchange_fn_.store(single ? AtomicExchange<kSingle> : AtomicExchange<kMulti>, std::memory_order_relaxed);
    exchange_add_fn_.store(single ? AtomicExchangeAdd<kSingle> : AtomicExchangeAdd<kMulti>, std::memory_order_relaxed);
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
