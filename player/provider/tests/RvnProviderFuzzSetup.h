// The provider of the fuzz targets: joined online through the session
// double inside a private working folder (where its cache goes), with the
// init request sent.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "player/provider/tests/RvnProviderTestUtil.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"

namespace feeder_test {

// Joins online and sends the init request.
inline void FuzzJoin(CRVNProvider& p)
{
    tagRVNSessionInfo info;
    std::string addr = "127.0.0.1";
    info.pszAddr = &addr[0];
    info.dwRecordID = 40;
    if (p.JoinRVNProvider(info, 0) != 0)
        abort();
    p.OnSessionJoin(0, 0, CMmSID(7), CMmSID(8));
    BYTE init[] = {1, 1, 0};
    p.DownloadRequest(3, init);
}

inline CRVNProvider& FuzzProvider(RecordingProviderSink& sink)
{
    static CRVNProvider* s_pProvider = [&sink] {
        static char dir[] = "/tmp/rvnfeederfuzz.XXXXXX";
        if (!mkdtemp(dir) || chdir(dir) != 0)
            abort();
        setenv("TORVA_VDQ_HOME", dir, 1);
        atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        CCmThreadManager::Instance();
        RvnSetServerSessionFactory(&MakeFakeSession);
        CRVNProvider* p = new CRVNProvider(&sink);
        FuzzJoin(*p);
        return p;
    }();
    return *s_pProvider;
}

// Leaves (the cache files of the input go) and joins again.
inline void FuzzRejoin(CRVNProvider& p)
{
    p.LeaveRVNProvider(0);
    FuzzJoin(p);
}

// Calls fn(bytes, length) for each piece of the input, a 16-bit length then
// that many bytes (fewer at the end), each piece in a copy of exactly its bytes.
template <class Fn>
void ForEachFramed(const uint8_t* data, size_t size, Fn fn)
{
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t len = data[at] | (data[at + 1] << 8);
        at += 2;
        const size_t take = len < size - at ? len : size - at;
        std::vector<uint8_t> copy(data + at, data + at + take);
        fn(copy.empty() ? nullptr : copy.data(), static_cast<DWORD>(copy.size()));
        at += take;
    }
}

// One pass of the main thread's events.
inline void FuzzHeartBeat()
{
    CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN)->OnThreadRun();
}

}  // namespace feeder_test
