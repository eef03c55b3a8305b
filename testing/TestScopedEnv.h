// Sets (or, with null, unsets) an environment variable while the object
// lives; the earlier value, or its absence, comes back when it goes.
#pragma once

#include <stdlib.h>

#include <string>

class TestScopedEnv
{
public:
    TestScopedEnv(const char* aName, const char* aValue) : m_strName(aName)
    {
        const char* old = getenv(aName);
        m_bHad = old != nullptr;
        if (old)
            m_strOld = old;
        if (aValue)
            setenv(aName, aValue, 1);
        else
            unsetenv(aName);
    }
    ~TestScopedEnv()
    {
        if (m_bHad)
            setenv(m_strName.c_str(), m_strOld.c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }
    TestScopedEnv(const TestScopedEnv&) = delete;
    TestScopedEnv& operator=(const TestScopedEnv&) = delete;

private:
    std::string m_strName;
    bool m_bHad = false;
    std::string m_strOld;
};
