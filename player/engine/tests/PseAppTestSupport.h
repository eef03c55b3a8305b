// An engine controller and application in the test process: the framework's
// sink and the modules' sinks record what reaches them, the data parser is
// the recording fake, the play clock is a counter the test moves, and the
// tick is run by hand.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "player/engine/rvn_pse_app.h"
#include "player/engine/rvn_pse_ctrl.h"
#include "player/engine/tests/PseFakeParser.h"

// The fake provider, loaded by path before any engine loads "libfeeder.so"
// by name, so the engine binds this one.
struct PseFakeFeeder {
    void* handle = nullptr;
    static PseFakeFeeder& Get()
    {
        static PseFakeFeeder f;
        return f;
    }
    PseFakeFeeder() { handle = dlopen(PSE_FAKE_FEEDER, RTLD_NOW | RTLD_GLOBAL); }
    template <typename Fn>
    Fn Sym(const char* name) const
    {
        return handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
    }
    void Queue(const char* action) const { Sym<void (*)(const char*)>("FakeFeederQueue")(action); }
    void AnswerDownloads(bool bAnswer) const { Sym<void (*)(int)>("FakeFeederAnswerDownloads")(bAnswer); }
    std::string Log() const { return Sym<const char* (*)()>("FakeFeederLog")(); }
    void Reset(uint32_t join = 0, uint32_t token = 0) const
    {
        Sym<void (*)(uint32_t, uint32_t)>("FakeFeederReset")(join, token);
    }
};

struct PseFrameworkSink : IRVNPlayPSESink {
    std::vector<std::string> events;
    void SetDataStatus(uint32_t s, uint32_t v) override { events.push_back("data " + std::to_string(s) + " " + std::to_string(v)); }
    void SetPlayTime(uint32_t t) override { events.push_back("time " + std::to_string(t)); }
    void SetConnectState(uint32_t s) override { events.push_back("conn " + std::to_string(s)); }
    RVNBOOL SetInitData(uint32_t t, uint32_t c, uint32_t n, uint8_t*) override
    {
        events.push_back("init " + std::to_string(t) + " " + std::to_string(c) + " " + std::to_string(n));
        return 1;
    }
    void OnHttpProxyNotifaction(uint32_t f, const char* m) override
    {
        events.push_back("proxy " + std::to_string(f) + " " + (m ? m : ""));
    }
    // Run at each error code, after it is recorded.
    std::function<void(uint32_t)> onError;
    void SetPSEErrorCode(uint32_t c) override
    {
        events.push_back("error " + std::to_string(c));
        if (onError)
            onError(c);
    }
    // The events that begin with the prefix.
    std::vector<std::string> With(const std::string& prefix) const
    {
        std::vector<std::string> v;
        for (const auto& e : events)
            if (e.compare(0, prefix.size(), prefix) == 0)
                v.push_back(e);
        return v;
    }
};

// A module's data sink that logs every call.
struct PseModuleSink : IRVNCCPSESink {
    struct Request {
        uint32_t id, session, start, end;
        RVNBOOL download;
    };
    struct Pdu {
        uint32_t session, cmd, type, len;
    };
    std::vector<Request> requests;
    std::vector<Pdu> pdus;
    uint32_t NotifyRequestData(uint32_t id, uint32_t s, uint32_t b, uint32_t e, RVNBOOL d) override
    {
        requests.push_back({id, s, b, e, d});
        return 0;
    }
    uint32_t OnDataIndication(uint32_t s, uint32_t cmd, uint32_t type, uint32_t len, const uint8_t*) override
    {
        pdus.push_back({s, cmd, type, len});
        return 0;
    }
    // The clock times the engine told the module.
    std::vector<uint32_t> told;
    void SetCurPlayTime(uint32_t t) override { told.push_back(t); }
};

struct PseEngineHarness {
    static uint32_t& Clock()
    {
        static uint32_t now = 1000000;
        return now;
    }
    static uint32_t ReadClock() { return Clock(); }
    static PseFakeParser*& Parser()
    {
        static PseFakeParser* p = nullptr;
        return p;
    }
    static IPSEDataParser* MakeParser(CRVNPSEApp*)
    {
        Parser() = new PseFakeParser;
        return Parser();
    }

    CRVNPSECtrl ctrl;
    PseFrameworkSink pfw;
    std::map<uint32_t, std::unique_ptr<PseModuleSink>> modules;
    CRVNPSEApp* app = nullptr;
    PseFakeParser* parser = nullptr;

    PseEngineHarness()
    {
        PseFakeFeeder::Get().Reset();
        Clock() = 1000000;
        ctrl.Initialize(0, &PseEngineHarness::MakeParser);
        app = ctrl.GetApp();
        parser = Parser();
        parser->reqMgr = app->GetPSEReqMgr();
        app->SetClock(&PseEngineHarness::ReadClock);
        ctrl.SetPlayPSESink(&pfw);
    }
    void Register(std::initializer_list<uint32_t> ids)
    {
        std::vector<tagCCPSESinks> sinks;
        for (uint32_t id : ids) {
            modules[id].reset(new PseModuleSink);
            sinks.push_back({id, modules[id].get()});
        }
        ctrl.SetCCPSESink(uint32_t(sinks.size()), sinks.data());
    }
    // One 20 ms tick.
    void Tick(uint32_t n = 1)
    {
        for (uint32_t i = 0; i < n; ++i) {
            Clock() += RVN_PSE_TICK_MS;
            app->OnIdle();
        }
    }
    void Put(uint32_t session, uint32_t stamp, int32_t end = 0)
    {
        const uint8_t b[4] = {1, 2, 3, 4};
        app->GetPSEBufferMgr()->PutDataIntoBuffer(new CPSEDataBlock(session, stamp, RVN_PSE_SEND_CC_RAW_DATA, end, 4, b));
    }
    // A recording 100000..160000, loaded and inited with the given modules.
    void StartInited(std::initializer_list<uint32_t> ids, int bLocal = 1)
    {
        tagRVNPSESessionInfo info{};
        char addr[] = "recording";
        info.pszAddr = addr;
        app->JoinRVNProvider(info, bLocal);
        app->SetRecordStartTime(100000);
        app->SetRecordEndTime(160000);
        app->CheckOptionAndPauseInfo();
        Register(ids);
        parser->allInit = 1;
        Tick();
    }
};
