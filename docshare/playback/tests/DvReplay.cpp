// dvreplay: replays a file of recorded document-share PDUs through the viewer
// as the module entry builds it, and prints what the document-view interface
// answers after each PDU as one JSON line.
//
//   dvreplay [--no-paint] [--blocks DIR] [--refuse N] [--summary] FILE
//
// FILE holds records {u32 time in ms, u32 sender id, u32 length, the PDU's
// bytes}, little-endian; the sender of a recording is 0xFFFFFFFF. The clock is
// the records' time: up to each record the module's timers are polled every
// 10 ms, and the application's idle timer pumps when more than 300 ms
// passed since it last did. The node controller answers a request for
// entity E with the file DIR/E (decimal) when there is one; the first N
// requests are refused (--refuse). The viewer starts as the module entry
// starts it (Initialize: the drawing library, the renderer, the timers);
// --no-paint starts only the timers. Nothing paints either way: the page view
// is not part of this program yet.
// --summary prints only the last line and the PDU count.
// Exit status: 0 replayed, 2 usage or file errors.
#include "docshare/model/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/playback/ArmNodeController.h"
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/playback/OXMemory.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

json g_notices = json::array();
uint32_t g_nClock = 0;

uint32_t FakeClock()
{
    return g_nClock;
}

void NoteUi(int nCode, int nLength, uint8_t* pData)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < nLength && pData; ++i) {
        hex.push_back(kDigits[pData[i] >> 4]);
        hex.push_back(kDigits[pData[i] & 15]);
    }
    g_notices.push_back({{"code", nCode}, {"payload", hex}});
}

// The player layer's node controller as far as a replay needs it: shared
// data from a folder of blocks.
class FolderController : public C_IArmNodeController {
public:
    FolderController(std::string strDir, int nRefuse) : m_strDir(std::move(strDir)), m_nRefuse(nRefuse) {}

    int32_t ApeRequestSharedData(ArmHandle, uint32_t dwID, IArmSharedDataSink* pSink) override
    {
        if (!pSink)
            return -1;
        if (m_nRefuse > 0) {
            --m_nRefuse;
            m_events.push_back({{"refused", dwID}});
            return 1;
        }
        m_events.push_back({{"requested", dwID}});
        std::vector<char> bytes;
        if (!m_strDir.empty()) {
            std::ifstream in(m_strDir + "/" + std::to_string(dwID), std::ios::binary);
            if (in)
                bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (bytes.empty())
            return 0;
        OXMemHandle hMem = 0;
        if (OXMemoryAlloc(static_cast<DWORD>(bytes.size()), &hMem) != OXMEM_OK)
            return 0;
        DWORD nLength = static_cast<DWORD>(bytes.size());
        OXMemoryWrite(hMem, 0, bytes.data(), &nLength);
        m_events.push_back({{"answered", dwID}, {"bytes", bytes.size()}});
        pSink->SharedDataReceived(0, dwID, hMem, 0);
        OXMemoryRelease(hMem);
        return 0;
    }
    int32_t ApeRequestSharedDataFirst(ArmHandle, uint32_t dwID) override
    {
        m_events.push_back({{"requested_first", dwID}});
        return 0;
    }
    int32_t ApeSendData(ArmHandle, uint32_t dwChannel, int16_t, const uint8_t*, uint32_t dwSize, int32_t,
                        uint32_t) override
    {
        m_events.push_back({{"sent", dwSize}, {"channel", dwChannel}});
        return 0;
    }

    json TakeEvents()
    {
        json out = std::move(m_events);
        m_events = json::array();
        return out;
    }

private:
    std::string m_strDir;
    int m_nRefuse;
    json m_events = json::array();
};

class ReplaySink : public IRVNPlaySink {
public:
    explicit ReplaySink(IArmNodeController& arm) : m_arm(arm) {}
    void AttachDocView(IRVNDocView& docView) override
    {
        m_pDocView = &docView;
        docView.RVN_OnInitArm(&m_arm);
    }
    IRVNDocView* m_pDocView = nullptr;

private:
    IArmNodeController& m_arm;
};

// Reads the records one by one, so that a replay's memory does not grow
// with the file.
class RecordReader {
public:
    explicit RecordReader(const std::string& strPath) : m_in(strPath, std::ios::binary) {}
    bool IsOpen() const { return m_in.is_open(); }
    bool Failed() const { return m_bFailed; }
    // False at the end of the file or at a record cut short (Failed).
    bool Next(uint32_t& nTime, uint32_t& nSender, std::vector<uint8_t>& bytes)
    {
        uint8_t head[12];
        m_in.read(reinterpret_cast<char*>(head), sizeof(head));
        if (m_in.gcount() == 0)
            return false;
        if (m_in.gcount() != sizeof(head)) {
            m_bFailed = true;
            return false;
        }
        auto u32 = [&](int i) {
            return uint32_t(head[i]) | uint32_t(head[i + 1]) << 8 | uint32_t(head[i + 2]) << 16 |
                   uint32_t(head[i + 3]) << 24;
        };
        nTime = u32(0);
        nSender = u32(4);
        const uint32_t nLength = u32(8);
        bytes.resize(nLength);
        m_in.read(reinterpret_cast<char*>(bytes.data()), nLength);
        if (static_cast<uint32_t>(m_in.gcount()) != nLength) {
            m_bFailed = true;
            return false;
        }
        return true;
    }

private:
    std::ifstream m_in;
    bool m_bFailed = false;
};

// What the document-view interface answers for every document seen so far.
json Answers(IRVNDocView& view, CDvApp& app, std::vector<uint32_t>& aSeen)
{
    auto seen = [&](uint32_t id) {
        for (uint32_t s : aSeen)
            if (s == id)
                return;
        aSeen.push_back(id);
    };
    for (int i = 0; i < app.GetDocumentCount(); ++i)
        if (CPDDocument* pDoc = app.GetDocAt(i))
            seen(pDoc->GetDocID());
    json docs = json::array();
    for (uint32_t id : aSeen) {
        json d = {{"id", id}, {"exists", view.RVN_IsDocExist(id)}};
        if (d["exists"] == 1) {
            d["pos"] = static_cast<int64_t>(view.RVN_GetCurrentPagePos(id));
            d["page_id"] = static_cast<uint64_t>(view.RVN_GetActivePageID(id));
            auto* pDoc = dynamic_cast<CPDDocument*>(app.GetDocByDocID(id));
            const DWORD nCount = pDoc ? pDoc->GetPageCount() : 0;
            d["page_count"] = nCount == 0xFFFFFFFF ? -1 : static_cast<int64_t>(nCount);
            if (const wchar_t* pTitle = app.GetItemTextByData(id))
                d["title"] = std::string(pTitle, pTitle + std::wcslen(pTitle));
            json pages = json::array();
            const int nPages = nCount == 0xFFFFFFFF ? 0 : static_cast<int>(std::min<DWORD>(nCount, 64));
            for (int p = 0; p < nPages; ++p)
                pages.push_back({view.RVN_IsPageExist(id, p), view.RVN_IsPageReady(id, p)});
            d["pages"] = pages;
        }
        docs.push_back(d);
    }
    return {{"active", static_cast<uint64_t>(view.RVN_GetActiveDocID())}, {"docs", docs}};
}

int Usage()
{
    std::fprintf(stderr, "usage: dvreplay [--no-paint] [--blocks DIR] [--refuse N] [--summary] FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string strFile, strBlocks;
    int nRefuse = 0;
    bool bSummary = false;
    bool bNoPaint = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-paint") {
            bNoPaint = true;
        } else if (a == "--summary") {
            bSummary = true;
        } else if (a == "--blocks" && i + 1 < argc) {
            strBlocks = argv[++i];
        } else if (a == "--refuse" && i + 1 < argc) {
            nRefuse = std::atoi(argv[++i]);
        } else if (!a.empty() && a[0] != '-' && strFile.empty()) {
            strFile = a;
        } else {
            return Usage();
        }
    }
    if (strFile.empty())
        return Usage();
    RecordReader reader(strFile);
    if (!reader.IsOpen()) {
        std::fprintf(stderr, "dvreplay: %s cannot be opened\n", strFile.c_str());
        return 2;
    }

    DvSetUiNotify(&NoteUi);
    XAsSetTickSource(&FakeClock);
    FolderController arm(strBlocks, nRefuse);
    ReplaySink sink(arm);
    CDvApp app(0, &DvMakeRemoteView);
    // The module entry's start; without painting the drawing library and the
    // renderer stay unloaded and only the timers start.
    if (bNoPaint)
        app.CreateTimers();
    else
        app.Initialize();
    app.RVN2_Initialize(&sink);
    if (!sink.m_pDocView) {
        std::fprintf(stderr, "dvreplay: the viewer did not attach\n");
        return 2;
    }
    IRVNDocView& view = *sink.m_pDocView;
    std::vector<uint32_t> aSeen = {0x10000, 0xFFE0000};

    json start = Answers(view, app, aSeen);
    start["start"] = true;
    if (!bSummary)
        std::cout << start.dump() << "\n";
    // The player layer's tick every 10 ms of the records' clock polls the
    // module's timers; the application's idle timer pumps.
    bool bFirst = true;
    uint32_t nTime = 0, nSender = 0;
    uint64_t nCount = 0;
    int nResult = 0;
    std::vector<uint8_t> bytes;
    while (reader.Next(nTime, nSender, bytes)) {
        ++nCount;
        if (bFirst) {
            g_nClock = nTime;
            CXPDTimer::TimerTick();
        }
        bFirst = false;
        while (nTime > g_nClock) {
            g_nClock = std::min(nTime, g_nClock + 10);
            CXPDTimer::TimerTick();
            json events = arm.TakeEvents();
            if (!events.empty() && !bSummary) {
                json line = Answers(view, app, aSeen);
                line["time"] = g_nClock;
                line["pump"] = events;
                std::cout << line.dump() << "\n";
            }
        }
        const int nType = bytes.size() > 3 ? int(bytes[3]) : -1;
        nResult = view.RVN_OnDataIndication(0, bytes.empty() ? nullptr : bytes.data(), bytes.size(), nSender);
        if (bSummary) {
            // A summary keeps nothing of each record.
            arm.TakeEvents();
            g_notices = json::array();
            continue;
        }
        json line = Answers(view, app, aSeen);
        line["time"] = nTime;
        line["type"] = nType;
        line["result"] = nResult;
        line["controller"] = arm.TakeEvents();
        line["notices"] = g_notices;
        g_notices = json::array();
        std::cout << line.dump() << "\n";
    }
    if (reader.Failed()) {
        std::fprintf(stderr, "dvreplay: a record of %s is cut short\n", strFile.c_str());
        return 2;
    }
    if (bSummary) {
        json last = Answers(view, app, aSeen);
        last["result"] = nResult;
        std::cout << json({{"pdus", nCount}, {"last", last}}).dump() << "\n";
    }
    DvSetUiNotify(nullptr);
    return 0;
}
