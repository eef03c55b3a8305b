// One engine for the intake fuzz targets, with readers that hand every
// record straight back to the sink, emptied after each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/engine/rvn_pse_app.h"
#include "player/engine/rvn_pse_ctrl.h"
#include "player/engine/rvn_pse_data_parser.h"

// Hands the caller's own pointer to several sink callbacks before returning, so one record
// exercises them in a single call. The sink is used without a null check, so Init has to run
// before either data handler.
struct PseEchoArm : IRVNARM {
    IRVNARMSink* sink = nullptr;
    int32_t Init(IRVNARMSink* s) override
    {
        sink = s;
        return 0;
    }
    int32_t HandlConfeData(uint8_t*, uint32_t) override { return 0; }
    int32_t HandleSessionData(GCC_Session_Key& key, uint8_t* p, uint32_t n) override
    {
        sink->on_session_data_indication(&key, 0, 0, 0, 0, p, n);
        // The second length is half of the first, rounded down: 5 bytes give 2, and 1 byte gives
        // 0.
        sink->on_session_data_ex_indication(&key, 0, 0, 0, 0, p, n, p, n / 2);
        sink->on_cc_cache_indication(&key, 1, 2, 3, CACHE_SET, p, n);
        // Sizes divisible by seven, zero among them, answer 200, so callers meet a non-zero result
        // too: 14 gives 200, 15 gives 0.
        return n % 7 == 0 ? 200 : 0;
    }
    int32_t HandleCacheData(uint8_t* p, uint32_t n) override
    {
        sink->on_cache_upload(1, 2, p, n);
        return 0;
    }
};

struct PseEchoMms : IMmSessionReader {
    IMmSessionReaderSink* sink = nullptr;
    int32_t Initlize(IMmSessionReaderSink* s) override
    {
        sink = s;
        return 0;
    }
    int32_t HandleMmSessionData(uint32_t session, uint8_t* p, uint32_t n) override
    {
        sink->OnReceiveData(session, p, n);
        sink->OnReceiveCommand(session, p, n / 2);
        return 0;
    }
};

struct PseFuzzEngine {
    CRVNPSECtrl ctrl;
    CRVNPSEApp* app = nullptr;
    CRVNDATAParser* parser = nullptr;
    PseEchoArm arm;
    PseEchoMms mms;
    // The readers the engine loaded stay held here while the doubles stand in.
    void* loadedArm = nullptr;
    void* loadedMms = nullptr;
    PseFuzzEngine()
    {
        ctrl.Initialize(0);
        app = ctrl.GetApp();
        parser = static_cast<CRVNDATAParser*>(app->GetDataParser());
        loadedArm = *parser->GetARMReaderPointer();
        loadedMms = *parser->GetMMSReader();
        *parser->GetARMReaderPointer() = &arm;
        *parser->GetMMSReader() = &mms;
        // Runs after the slots were swapped, so the parser holds the doubles and not the loaded
        // readers at this point.
        parser->Initialize(nullptr, nullptr);
        app->SetRecordStartTime(1000);
        app->SetRecordEndTime(600000);
        app->SetPlayStartEndTime(1000, 600000);
    }
    // Forgets what the last input left.
    void Reset()
    {
        parser->ClearConfDataInfo();
        app->GetPSEBufferMgr()->ClearBufferMap();
        app->GetEventRender()->Reset();
    }
    static PseFuzzEngine& Get()
    {
        // Built on the first call and kept for the whole process without a destructor run. Inputs
        // share it, which is why a target calls Reset when it is done.
        static PseFuzzEngine* e = new PseFuzzEngine;
        return *e;
    }
};
