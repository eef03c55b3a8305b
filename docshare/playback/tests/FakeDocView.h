// A document view for the player's tests: it keeps which documents and
// pages exist, the active document and each document's current page, and
// logs every call. Replayed PDUs are test records of their own:
// {u8 kind, u32 document, u32 page, u32 tag}, kind 'D' making the document,
// 'P' the page; any other bytes are only logged.
#pragma once

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/object/PDArchive.h"
#include "docshare/playback/PDPduIntp.h"
#include "docshare/playback/PDRvnApp.h"
#include "docshare/playback/PDRvnPlayer.h"
#include "docshare/viewer/IRVNDocView.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class FakeDocView : public IRVNDocView {
public:
    typedef std::vector<uint8_t> Bytes;

    // A replayable test record.
    static Bytes Pdu(char kind, uint32_t doc, uint32_t page, uint32_t tag)
    {
        Bytes b(13);
        b[0] = uint8_t(kind);
        std::memcpy(&b[1], &doc, 4);
        std::memcpy(&b[5], &page, 4);
        std::memcpy(&b[9], &tag, 4);
        return b;
    }

    int RVN_OnDataIndication(uint16_t ch, uint8_t* p, DWORD n, DWORD sender) override
    {
        data.emplace_back(p, p + n);
        channels.push_back(ch);
        senders.push_back(sender);
        if (n == 13) {
            uint32_t doc, page, tag;
            std::memcpy(&doc, p + 1, 4);
            std::memcpy(&page, p + 5, 4);
            std::memcpy(&tag, p + 9, 4);
            if (p[0] == 'D')
                docs.insert(doc);
            else if (p[0] == 'P')
                pages.insert({doc, page});
            Log("pdu " + std::to_string(tag));
        } else {
            Log("pdu ?");
        }
        if (onIndication)
            onIndication();
        return nAnswer;
    }
    uint8_t RVN_OnInitArm(void*) override { return 0; }
    uint8_t RVN_IsDocExist(DWORD doc) override { return docs.count(doc) ? 1 : 0; }
    uint8_t RVN_IsPageExist(DWORD doc, int32_t page) override { return pages.count({doc, uint32_t(page)}) ? 1 : 0; }
    uint8_t RVN_IsPageReady(DWORD doc, int32_t page) override { return RVN_IsPageExist(doc, page); }
    uint8_t RVN_IsDKXObjectExist(DWORD doc, int32_t page, DWORD object) override
    {
        return objects.count({doc, uint32_t(page), object}) ? 1 : 0;
    }
    uint8_t RVN_SwitchDocument(DWORD doc, uint8_t) override
    {
        Log("switch " + std::to_string(doc));
        active = doc;
        return 1;
    }
    uint8_t RVN_ChangeCurrentPage(DWORD doc, int32_t page, uint8_t) override
    {
        Log("page " + std::to_string(doc) + " " + std::to_string(page));
        current[doc] = page;
        return 1;
    }
    DWORD RVN_GetActiveDocID() override { return active; }
    int32_t RVN_GetCurrentPagePos(DWORD doc) override { return current.count(doc) ? current[doc] : -1; }
    uint8_t RVN_ClearAllAnimatingItems(DWORD doc, int32_t page) override
    {
        Log("clear animations " + std::to_string(doc) + " " + std::to_string(page));
        return 1;
    }
    uint8_t RVN_ClearAllAnnotations(DWORD doc, int32_t page) override
    {
        Log("clear annotations " + std::to_string(doc) + " " + std::to_string(page));
        return 1;
    }
    uint8_t RVN_ClearAllDocuments() override
    {
        Log("clear documents");
        docs.clear();
        return 1;
    }
    uint8_t RVN_CloseDocument(DWORD doc) override
    {
        Log("close " + std::to_string(doc));
        docs.erase(doc);
        return 1;
    }
    uint8_t RVN_SetZoom(DWORD doc, uint8_t mode) override
    {
        Log("zoom " + std::to_string(doc) + " " + std::to_string(mode));
        return 1;
    }
    void* RVN_GetNodeByPath(void*) override { return nullptr; }
    DWORD RVN_GetActivePageID(DWORD doc) override
    {
        return current.count(doc) ? uint32_t(current[doc]) : 0xFFFFFFFF;
    }
    DWORD RVN_EnableZephra(uint8_t) override { return 0; }
    // Kind 3: the PDU with its last four bytes made the u16 parameter.
    DWORD RVN_GenPDU(CPDMemArchive& ar, void* p, DWORD n, void* param, DWORD kind) override
    {
        uint16_t v = 0;
        std::memcpy(&v, param, 2);
        Log("gen " + std::to_string(kind) + " " + std::to_string(v));
        if (kind != 3 || n < 4)
            return 1;
        Bytes b(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
        const uint32_t w = v;
        std::memcpy(&b[n - 4], &w, 4);
        ar.Write(b.data(), DWORD(b.size()));
        return 1;
    }

    // The log since the last call, emptied.
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    std::vector<Bytes> data;
    std::vector<uint16_t> channels;
    std::vector<uintptr_t> senders;
    std::set<uint32_t> docs;
    std::set<std::pair<uint32_t, uint32_t>> pages;
    // Embedded objects by document, page and object id.
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> objects;
    std::map<uint32_t, intptr_t> current;
    uintptr_t active = 0xFFFFFFFF;
    int nAnswer = -1;
    // Called after each data indication is logged.
    std::function<void()> onIndication;

private:
    void Log(const std::string& s) { log.push_back(s); }
};

// A recorded interpreter for the tests, its PDU a test record tagged with
// its time. Page rotations are made as rotation interpreters.
struct FakeRecord {
    uint8_t nType;
    uint8_t nEvent;
    uint32_t nTime;
    uint32_t nDoc;
    uint32_t nPage;
    char kind;
    uint32_t nParam0;
    uint32_t nParam1;
};

constexpr uint32_t kFakeDoc = 0x20005;

inline FakeRecord Rec(uint8_t nType, uint8_t nEvent, uint32_t nTime, uint32_t nDoc = 0xFFFFFFFF,
                      uint32_t nPage = 0xFFFFFFFF, char kind = '-', uint32_t nParam1 = 0xFFFFFFFF,
                      uint32_t nParam0 = 0xFFFFFFFF)
{
    return FakeRecord{nType, nEvent, nTime, nDoc, nPage, kind, nParam0, nParam1};
}

inline CPDPduIntp* MakeFakeIntp(const FakeRecord& r)
{
    CPDPduIntp* p = r.nType == 3 && r.nEvent == 11 ? static_cast<CPDPduIntp*>(new CPDPageRotationPduIntp)
                                                   : new CDKNodeCommandPduIntp;
    const FakeDocView::Bytes b = FakeDocView::Pdu(r.kind, r.nDoc, r.nPage, r.nTime);
    auto* m = static_cast<uint8_t*>(PDAllocMem(uint32_t(b.size())));
    std::memcpy(m, b.data(), b.size());
    p->SetPduData(m, uint32_t(b.size()));
    p->SetType(r.nType);
    p->SetEventType(r.nEvent);
    p->SetTime(r.nTime);
    p->SetDocID(r.nDoc);
    p->SetPageID(r.nPage);
    p->SetExParam0(r.nParam0);
    p->SetExParam1(r.nParam1);
    return p;
}

// The timeline player's owner for the tests: a recorded-data player that
// notes what it was told instead of telling the framework and the engine.
struct FakePlayerSink : CPDRvnApp {
    void OnNotifyInfo(uint8_t b) override { shown.push_back(b); }
    uint8_t Block(uint32_t nDoc, uint32_t nPage, uint32_t nObject) override
    {
        blocks.push_back({nDoc, nPage, nObject});
        return 1;
    }
    void UnBlock() override { ++unblocks; }
    std::vector<int> shown;
    std::vector<std::vector<uint32_t>> blocks;
    int unblocks = 0;
};
