// Fuzzes the realm extraction of 401 and 407 challenges into the prompt the
// host sees: it always begins with the record's host and port and a line
// feed, and the prompt splits back into that host and port.
#include <cstddef>
#include <cstdint>

#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/CmHttpProxyManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CCmString challenge(reinterpret_cast<const char*>(data), size);
    CCmHttpProxyInfo record;
    if (record.Init(CCmString("127.0.0.1:3128"), CCmHttpProxyInfo::HTTP_PROXY) != CM_OK)
        __builtin_trap();
    const CCmString prompt = CCmHttpProxyManager::MakePromptText(challenge, record);
    if (prompt.compare(0, 15, "127.0.0.1:3128\n") != 0)
        __builtin_trap();
    CProxyHostSplit split(prompt, 0);
    if (split.GetHostAndPortStr() != "127.0.0.1:3128")
        __builtin_trap();
    return 0;
}
