// Template parts of the request manager's test helpers.
#pragma once

#include <chrono>

#include "player/provider/tests/ProviderTestUtil.h"

namespace provider_test {

template <class Pred>
bool TickUntil(CRequestManager& m, Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        m.HandleRequest();
        HeartBeat();
    }
    return true;
}

}  // namespace provider_test
