// Template parts of the test helpers.
#pragma once

#include <chrono>

namespace provider_test {

template <class Pred>
bool PumpUntil(Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        HeartBeat();
    }
    return true;
}

}  // namespace provider_test
