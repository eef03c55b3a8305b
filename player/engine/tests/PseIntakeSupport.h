// Doubles and byte writers for the data-intake tests: deliveries and
// recorded records written field by field (little-endian), a conference
// reader and a session reader that record the records and the sink's
// context, a framework sink and a module sink that keep the bytes, and the
// engine log captured in a scratch directory.
#pragma once

#include <climits>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "player/engine/rvn_pse_app.h"
#include "player/engine/rvn_pse_ctrl.h"
#include "player/engine/rvn_pse_data_parser.h"
#include "player/engine/rvn_pse_log.h"
#include "player/engine/tests/PseAppTestSupport.h"
#include "testing/TestTempFolder.h"

struct Le {
    std::vector<uint8_t> b;
    Le& u8(uint32_t v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    Le& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Le& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Le& raw(const std::vector<uint8_t>& v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    Le& text(const std::string& s) { return raw(std::vector<uint8_t>(s.begin(), s.end())); }
};

struct PseItem {
    uint8_t session;
    uint32_t fileId;
    uint8_t end;
    std::vector<uint8_t> bytes;
};

// kind, request id, item count, items.
inline std::vector<uint8_t> PseDelivery(uint8_t kind, uint16_t requestId, const std::vector<PseItem>& items,
                                        int64_t count = -1)
{
    Le d;
    d.u8(kind).u16(requestId).u32(count < 0 ? uint32_t(items.size()) : uint32_t(count));
    for (const PseItem& i : items)
        d.u8(i.session).u32(i.fileId).u8(i.end).u32(uint32_t(i.bytes.size())).raw(i.bytes);
    return d.b;
}

// A recorded record: payload length, time stamp, word, payload.
inline std::vector<uint8_t> PseRecord(const std::vector<uint8_t>& payload, uint32_t stamp, uint16_t word = 0)
{
    return Le().u32(uint32_t(payload.size())).u32(stamp).u16(word).raw(payload).b;
}

// A tag payload: unused word, event type, text length, text.
inline std::vector<uint8_t> PseTag(uint8_t event, const std::string& text, int64_t claimed = -1)
{
    return Le().u32(0).u8(event).u32(claimed < 0 ? uint32_t(text.size()) : uint32_t(claimed)).text(text).b;
}

// An index record of 14 bytes of head around a tag payload.
inline std::vector<uint8_t> PseIndexRecord(uint32_t stamp, const std::vector<uint8_t>& tag, int64_t claimed = -1)
{
    return Le().u32(claimed < 0 ? uint32_t(tag.size() + 14) : uint32_t(claimed)).u32(0).u16(0).u32(stamp).raw(tag).b;
}

// The conference reader: records each record with the sink's context and
// runs the test's callback inside, as the real reader calls back.
struct PseFakeArm : IRVNARM {
    struct Seen {
        char kind;
        uint32_t len, stamp;
        uint16_t word;
        int32_t end;
    };
    IRVNARMSink* sink = nullptr;
    CRVNArmDataParser* context = nullptr;
    std::vector<Seen> seen;
    std::function<void(IRVNARMSink*)> during;
    int32_t result = 0;
    // The result for records of a time stamp, in place of result.
    std::map<uint32_t, int32_t> resultAt;
    int32_t Init(IRVNARMSink* s) override
    {
        sink = s;
        return 0;
    }
    int32_t Note(char kind, uint32_t n)
    {
        seen.push_back({kind, n, context->GetTimeStamp(), context->GetWord(), context->GetEndFlag()});
        if (during)
            during(sink);
        const auto at = resultAt.find(context->GetTimeStamp());
        return at == resultAt.end() ? result : at->second;
    }
    int32_t HandlConfeData(uint8_t*, uint32_t n) override { return Note('c', n); }
    int32_t HandleSessionData(GCC_Session_Key&, uint8_t*, uint32_t n) override { return Note('s', n); }
    int32_t HandleCacheData(uint8_t*, uint32_t n) override { return Note('k', n); }
};

struct PseFakeMms : IMmSessionReader {
    IMmSessionReaderSink* sink = nullptr;
    std::vector<uint32_t> sessions;
    std::vector<uint32_t> lengths;
    int32_t Initlize(IMmSessionReaderSink* s) override
    {
        sink = s;
        return 0;
    }
    int32_t HandleMmSessionData(uint32_t session, uint8_t* p, uint32_t n) override
    {
        sessions.push_back(session);
        lengths.push_back(n);
        sink->OnReceiveData(session, p, n);
        return 0;
    }
};

// Keeps every init blob's bytes by code. Given the whole blobs instead, it
// only counts each blob as whole or not and allocates nothing for it (for
// runs in which allocations fail).
struct PseBlobSink : PseFrameworkSink {
    std::map<uint32_t, std::vector<std::vector<uint8_t>>> blobs;
    const std::map<uint32_t, std::vector<uint8_t>>* pWhole = nullptr;
    int nWhole = 0, nNotWhole = 0;
    RVNBOOL SetInitData(uint32_t t, uint32_t c, uint32_t n, uint8_t* p) override
    {
        if (pWhole) {
            auto it = pWhole->find(c);
            const bool bWhole = it != pWhole->end() && it->second.size() == n &&
                                (n == 0 || std::memcmp(it->second.data(), p, n) == 0);
            ++(bWhole ? nWhole : nNotWhole);
            return 1;
        }
        blobs[c].push_back(std::vector<uint8_t>(p, p + n));
        return PseFrameworkSink::SetInitData(t, c, n, p);
    }
};

// A module sink that keeps each record's bytes. Given the whole record
// instead, it only counts each record as whole or not and allocates nothing
// (for runs in which allocations fail).
struct PseByteModule : IRVNCCPSESink {
    struct Pdu {
        uint32_t cmd, type;
        std::vector<uint8_t> bytes;
    };
    std::vector<Pdu> pdus;
    const std::vector<uint8_t>* pWhole = nullptr;
    int nWhole = 0, nNotWhole = 0;
    uint32_t NotifyRequestData(uint32_t, uint32_t, uint32_t, uint32_t, RVNBOOL) override { return 0; }
    uint32_t OnDataIndication(uint32_t, uint32_t cmd, uint32_t type, uint32_t len, const uint8_t* p) override
    {
        if (pWhole) {
            const bool bWhole = p && pWhole->size() == len && (len == 0 || std::memcmp(pWhole->data(), p, len) == 0);
            ++(bWhole ? nWhole : nNotWhole);
            return 0;
        }
        pdus.push_back({cmd, type, p ? std::vector<uint8_t>(p, p + len) : std::vector<uint8_t>()});
        return 0;
    }
    void SetCurPlayTime(uint32_t) override {}
};

// The engine log, switched on in a scratch directory for the test's life.
struct PseLogCapture {
    char old[PATH_MAX] = {};
    const CTestTempFolder folder{"pseintake"};
    std::string dir;
    PseLogCapture()
    {
        if (!getcwd(old, sizeof old))
            old[0] = 0;
        if (chdir(folder.Path().c_str()) == 0) {
            dir = folder.Path();
            std::ofstream("log.log") << "0";
            RVNPseTrace().Init();
        }
    }
    ~PseLogCapture()
    {
        for (const std::string& f : Files())
            unlink((dir + "/" + f).c_str());
        unlink((dir + "/log.log").c_str());
        RVNPseTrace().Init();
        if (old[0] && chdir(old) != 0)
            old[0] = 0;
        RVNPseTrace().Init();
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> v;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = d ? readdir(d) : nullptr)
            if (std::string(e->d_name).rfind("RVN2_", 0) == 0)
                v.push_back(e->d_name);
        if (d)
            closedir(d);
        return v;
    }
    std::string Text() const
    {
        std::string all;
        for (const std::string& f : Files()) {
            std::ifstream in(dir + "/" + f);
            std::stringstream ss;
            ss << in.rdbuf();
            all += ss.str();
        }
        return all;
    }
    bool Has(const std::string& line) const { return Text().find(line) != std::string::npos; }
};

// An engine with the real data parser and the doubles in its reader slots.
struct PseIntakeEngine {
    CRVNPSECtrl ctrl;
    PseBlobSink pfw;
    CRVNPSEApp* app = nullptr;
    CRVNDATAParser* parser = nullptr;
    PseFakeArm arm;
    PseFakeMms mms;
    IRVNARM* loadedArm = nullptr;
    IMmSessionReader* loadedMms = nullptr;
    std::map<uint32_t, std::unique_ptr<PseByteModule>> modules;

    explicit PseIntakeEngine(uint32_t token = 777)
    {
        PseFakeFeeder::Get().Reset(0, token);
        PseEngineHarness::Clock() = 1000000;
        ctrl.Initialize(0);
        app = ctrl.GetApp();
        app->SetClock(&PseEngineHarness::ReadClock);
        ctrl.SetPlayPSESink(&pfw);
        parser = static_cast<CRVNDATAParser*>(app->GetDataParser());
        arm.context = &parser->GetArmSink();
        // Readers the engine found on its own are put back for it to unload.
        loadedArm = *parser->GetARMReaderPointer();
        loadedMms = *parser->GetMMSReader();
        *parser->GetARMReaderPointer() = &arm;
        *parser->GetMMSReader() = &mms;
        parser->Initialize(nullptr, nullptr);
        tagRVNPSESessionInfo info{};
        char addr[] = "recording";
        info.pszAddr = addr;
        app->JoinRVNProvider(info, 1);
    }
    ~PseIntakeEngine()
    {
        *parser->GetARMReaderPointer() = loadedArm;
        *parser->GetMMSReader() = loadedMms;
    }
    void Register(std::initializer_list<uint32_t> ids)
    {
        std::vector<tagCCPSESinks> sinks;
        for (uint32_t id : ids) {
            modules[id].reset(new PseByteModule);
            sinks.push_back({id, modules[id].get()});
        }
        ctrl.SetCCPSESink(uint32_t(sinks.size()), sinks.data());
    }
    int Parse(const std::vector<uint8_t>& d) { return parser->ParseData(d.data(), uint32_t(d.size())); }
    // Ten ticks: the provider statuses are taken every tenth.
    void Tick()
    {
        for (int i = 0; i < 10; ++i) {
            PseEngineHarness::Clock() += RVN_PSE_TICK_MS;
            app->OnIdle();
        }
    }
};
