// Throughput of the media payload cipher on 1,200-byte payloads, and the
// allocations each payload costs once the cipher is warm (expected: none).
#include <benchmark/benchmark.h>

#include <openssl/crypto.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "crypto/NewMultMediaEncrypt.h"

namespace {

std::atomic<long> g_allocations{0};

void* CountingMalloc(size_t n, const char*, int)
{
    ++g_allocations;
    return std::malloc(n);
}

void* CountingRealloc(void* p, size_t n, const char*, int)
{
    ++g_allocations;
    return std::realloc(p, n);
}

// Out of line, so that the compiler does not pair it with operator new.
__attribute__((noinline)) void ReleaseBlock(void* p)
{
    std::free(p);
}

void PlainFree(void* p, const char*, int)
{
    ReleaseBlock(p);
}

// OpenSSL's allocations are counted too; this must run before its first one.
const bool g_hooked = CRYPTO_set_mem_functions(CountingMalloc, CountingRealloc, PlainFree) == 1;

constexpr size_t kPayload = 1200;

void BM_DecryptPayload(benchmark::State& state)
{
    const BOOL bStream = state.range(0) != 0;
    const DWORD dwPrefix = static_cast<DWORD>(state.range(1));
    std::string random(32, '\0');
    std::string payload(kPayload, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7);
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>(i * 13 + 1);
    BYTE iv[16];
    DWORD ivLen = 0;
    CNewMultMediaEncrypt::CreateIV(reinterpret_cast<BYTE*>(&random[0]), 32, 1, 2, 3, iv, ivLen);
    CNewMultMediaEncrypt cipher;
    if (cipher.InitialEx(reinterpret_cast<BYTE*>(&random[0]), 32, 1, 2, 3, bStream, 1536, iv, 16, 2) != CM_OK) {
        state.SkipWithError("initialisation failed");
        return;
    }
    LPBYTE sealed = nullptr;
    DWORD sealedLen = 0;
    cipher.MultiMediaDataEncrypt(reinterpret_cast<LPBYTE>(&payload[0]), kPayload, sealed, sealedLen, dwPrefix);
    const std::string input(reinterpret_cast<char*>(sealed), sealedLen);

    LPBYTE out = nullptr;
    DWORD outLen = 0;
    // Warm-up: buffers and the thread's cipher contexts come into being.
    cipher.MultiMediaDataDecrypt(reinterpret_cast<LPBYTE>(const_cast<char*>(input.data())), sealedLen, out, outLen,
                                 dwPrefix);
    const long before = g_allocations.load();
    for (auto _ : state) {
        const CmResult rv = cipher.MultiMediaDataDecrypt(reinterpret_cast<LPBYTE>(const_cast<char*>(input.data())),
                                                         sealedLen, out, outLen, dwPrefix);
        benchmark::DoNotOptimize(rv);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPayload));
    state.counters["allocs_per_payload"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
    state.counters["openssl_hooked"] = g_hooked ? 1 : 0;
}

}  // namespace

// Counting every C++ allocation of the process.
void* operator new(size_t n)
{
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    ReleaseBlock(p);
}

void operator delete(void* p, size_t) noexcept
{
    ReleaseBlock(p);
}

BENCHMARK(BM_DecryptPayload)
    ->ArgNames({"stream", "prefix"})
    ->Args({0, 0})
    ->Args({0, 17})
    ->Args({1, 0})
    ->Args({1, 17});
