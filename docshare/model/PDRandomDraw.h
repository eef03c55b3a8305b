// The random choices of slide transitions, entry effects and filter masks
// (dissolves, random bars, the random effect codes) come from a generator
// seeded by what the recording holds: the document, the page and when the
// recording showed it, and which effect of it draws. A meeting therefore
// plays and converts to the same pictures on every run and every machine,
// whatever else in the process draws random numbers.
#pragma once

#include <cstdint>
#include <initializer_list>

class CPDWbPage;

// The recording time of the record the replay handles now (the last one),
// in ms; where the replay jumps to, while it jumps.
void PDSetReplayTime(uint32_t dwTime);
uint32_t PDGetReplayTime();

// A seed of the parts, in order (each part changes every later draw).
uint64_t PDRandomSeed(std::initializer_list<uint64_t> parts);

// The seed of what a page shows: its document's id, its number and the
// replay time at which its document last changed its current page; 0
// without a page.
uint64_t PDPageRandomSeed(const CPDWbPage* pPage);

// A small generator (SplitMix64): the same seed gives the same numbers on
// every machine.
class CPDRandom {
public:
    explicit CPDRandom(uint64_t qwSeed = 0) : m_qwState(qwSeed) {}
    void Seed(uint64_t qwSeed) { m_qwState = qwSeed; }
    // 0 to 2^31 - 1, as the C library's rand() gives.
    int Next();

private:
    uint64_t m_qwState;
};

// While a scope lives, PDRandom() (PDShapeGroupAnimation.h) draws from its
// generator; scopes nest, the innermost draws.
class CPDRandomScope {
public:
    explicit CPDRandomScope(uint64_t qwSeed);
    ~CPDRandomScope();
    CPDRandomScope(const CPDRandomScope&) = delete;
    CPDRandomScope& operator=(const CPDRandomScope&) = delete;

    // The innermost scope's generator, or null outside every scope.
    static CPDRandom* Current();

private:
    CPDRandom m_oRandom;
    CPDRandomScope* m_pOuter;
};

// What a seed says it is for, so that two uses of one page draw apart.
enum : uint64_t {
    PD_RANDOM_TRANSITION = 1,
    PD_RANDOM_ENTRY_EFFECT = 2,
    PD_RANDOM_FILTER_MASK = 3,
};
