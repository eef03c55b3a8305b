// Runs a test's clean-up when its scope ends, also when a failed assertion
// returns early: what a test lends a global or a longer-lived object (an
// object on its stack, a hook) is taken back before that object goes, so
// that the failure does not turn into a crash later on that hides the rest
// of the suite.
#pragma once

#include <utility>

template <class Fn>
class TestAtScopeEnd
{
public:
    explicit TestAtScopeEnd(Fn aFn) : m_Fn(std::move(aFn)) {}
    ~TestAtScopeEnd() { m_Fn(); }
    TestAtScopeEnd(const TestAtScopeEnd&) = delete;
    TestAtScopeEnd& operator=(const TestAtScopeEnd&) = delete;

private:
    Fn m_Fn;
};
