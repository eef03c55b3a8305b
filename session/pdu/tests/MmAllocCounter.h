// Counts the calling thread's operator new calls while an object of this
// class is alive; the test program replaces the global operator new for it.
#pragma once

#include <cstddef>
#include <string>

class MmAllocCounter
{
public:
    MmAllocCounter();
    ~MmAllocCounter();

    MmAllocCounter(const MmAllocCounter&) = delete;
    MmAllocCounter& operator=(const MmAllocCounter&) = delete;

    size_t Count() const;
    // The largest single request, in bytes.
    size_t Largest() const;
};

// Switches the toolkit's trace off through its configuration (a private home
// whose torva.cfg says so) while alive, so that the storage of the recording
// trace double does not show among the code's own allocations.
class MmTraceSwitchedOff
{
public:
    MmTraceSwitchedOff();
    ~MmTraceSwitchedOff();

    MmTraceSwitchedOff(const MmTraceSwitchedOff&) = delete;
    MmTraceSwitchedOff& operator=(const MmTraceSwitchedOff&) = delete;

private:
    std::string m_dir;
    std::string m_oldHome;
    bool m_hadHome;
};
