// The tunnels' standard ports (80 for HTTP, 443 for HTTPS) are where the
// session connects; a test's servers listen on ports of their own. While a
// redirect is set, a TCP connect of the test program to 127.0.0.1 on a
// standard port goes to the test's port instead (StreamingTestPorts.cpp puts
// itself in front of the C library's connect).
#pragma once

#include <cstdint>

namespace StreamingTestPorts {

// aTo 0: connects to aStandard go where they are addressed.
void Redirect(uint16_t aStandard, uint16_t aTo);
void Clear();

// Clears every redirect when it goes.
class Scope
{
public:
    Scope() = default;
    ~Scope() { Clear(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

} // namespace StreamingTestPorts
