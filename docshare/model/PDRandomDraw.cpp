// Seeds and the generator of the random choices of pages and effects.
#include "docshare/model/PDRandomDraw.h"

#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"

namespace {

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// Each step can be undone (an xor with the value's own high bits, a multiplication by an odd
// constant modulo 2^64), so two different inputs never give the same result.
uint64_t Mix(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t g_dwReplayTime = 0;
CPDRandomScope* g_pScope = nullptr;

}  // namespace

void PDSetReplayTime(uint32_t dwTime)
{
    g_dwReplayTime = dwTime;
}

uint32_t PDGetReplayTime()
{
    return g_dwReplayTime;
}

uint64_t PDRandomSeed(std::initializer_list<uint64_t> parts)
{
    uint64_t h = 0x243F6A8885A308D3ull;
    // The running hash enters each step, so the order of the parts counts as well as their values;
    // the sums wrap modulo 2^64.
    for (uint64_t p : parts)
        h = Mix(h + kGolden + p);
    return h;
}

uint64_t PDPageRandomSeed(const CPDWbPage* pPage)
{
    if (!pPage)
        return 0;
    CPDDocument* pDoc = pPage->GetPDDocument();
    return PDRandomSeed({pDoc ? uint64_t(pDoc->GetDocID()) : 0xFFFFFFFFull, uint64_t(uint32_t(pPage->GetPageNo())),
                         pDoc ? uint64_t(pDoc->GetPageShownSince()) : 0});
}

int CPDRandom::Next()
{
    m_qwState += kGolden;
    // Dropping 33 of the 64 bits leaves 31, so the int is never negative.
    return int(Mix(m_qwState) >> 33);
}

// Takes the place of the scope in force, which the destructor puts back, so scopes must end in the
// reverse order of their creation.
CPDRandomScope::CPDRandomScope(uint64_t qwSeed) : m_oRandom(qwSeed), m_pOuter(g_pScope)
{
    g_pScope = this;
}

CPDRandomScope::~CPDRandomScope()
{
    g_pScope = m_pOuter;
}

CPDRandom* CPDRandomScope::Current()
{
    return g_pScope ? &g_pScope->m_oRandom : nullptr;
}
