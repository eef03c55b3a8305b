// libmedialink as a host loads it: the two streaming-session factories are
// exported under their plain names and check the sink before anything
// else; the session's own classes stay inside the library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

// Every defined name of the library's dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols()
{
    std::set<std::string> names;
    FILE* pipe = popen((std::string("nm -D --defined-only ") + MEDIALINK_LIBRARY).c_str(), "r");
    if (!pipe)
        return names;
    char line[1024];
    while (fgets(line, sizeof(line), pipe)) {
        std::istringstream in(line);
        std::string address, kind, name;
        if (in >> address >> kind >> name)
            names.insert(name);
    }
    pclose(pipe);
    return names;
}

TEST(MedialinkStreamingExports, FactoriesOnlyUnderPlainNames)
{
    const std::set<std::string> names = DefinedDynamicSymbols();
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(names.count("MMCreateStreamingSessionInstance"));
    EXPECT_TRUE(names.count("CreateStreamingSessionInstance"));
    for (const std::string& name : names) {
        for (const char* inner : {"8CSession", "CABSessionThreadProxy", "CAudioJitterProber", "CJitterStatusInfo"})
            EXPECT_EQ(name.find(inner), std::string::npos) << name;
    }
}

TEST(MedialinkStreamingExports, NullSinkIsRefusedAndThePointerLeftAlone)
{
    void* hLib = dlopen(MEDIALINK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(hLib, nullptr) << dlerror();
    // The plain-pointer factory, as a C host would declare it.
    typedef int (*CreateFn)(void* pSink, const void*& pInstance, int bSplited);
    const CreateFn create = reinterpret_cast<CreateFn>(dlsym(hLib, "CreateStreamingSessionInstance"));
    ASSERT_NE(create, nullptr);
    const void* pInstance = &hLib;
    EXPECT_EQ(create(nullptr, pInstance, 1), 10005);
    EXPECT_EQ(pInstance, &hLib);
    dlclose(hLib);
}

} // namespace
