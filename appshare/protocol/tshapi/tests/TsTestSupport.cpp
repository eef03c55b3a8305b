// Test helpers of the sharing engine.
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"

#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "base/tests/OXTestSupport.h"
#include "platform/trvbase/TRVHandleTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

using namespace appshare;

namespace appshare_test {

namespace {

// The kind our owners register themselves under.
constexpr uint32_t kOwnerKind = 0x41535430;

// One list for the whole process: neither creating nor destroying an Owner empties it, so a test
// that checks traces calls ClearTraces first or also sees lines from earlier tests.
std::vector<std::string> g_traces;

void RecordTrace(const char* lpszMessage)
{
    // The text is copied here, so the message only has to stay valid during the call.
    g_traces.emplace_back(lpszMessage);
}

// Gets from the engine back to its Owner through the handle the constructor stored in param. The
// pointer outlives the local shared_ptr because the registered deleter does nothing; the test's
// own Owner object keeps it alive.
Owner* OwnerOf(LPTsAsce pAsce)
{
    std::shared_ptr<const void> p = TRVHandleLookup(pAsce->param, kOwnerKind);
    return const_cast<Owner*>(static_cast<const Owner*>(p.get()));
}

uint32_t OnClearCache(LPTsAsce pAsce, uint8_t)
{
    ++OwnerOf(pAsce)->clearCacheCalls;
    return 0;
}

uint32_t OnCreateConsole(LPTsAsce pAsce, uint32_t share, uint16_t console)
{
    OwnerOf(pAsce)->consoles.emplace_back(share, console);
    return 0;
}

uint32_t OnRequestCachePdu(LPTsAsce pAsce, uint32_t pduId, uint16_t index)
{
    OwnerOf(pAsce)->cacheRequests.emplace_back(pduId, index);
    return 0;
}

std::string Hex(const void* p, size_t n)
{
    return OXTestHex(p, n);
}

template <class T>
std::string Le(T v)
{
    uint8_t b[sizeof(T)];
    // Shifting gives the low byte first whatever the host's byte order: a uint16_t 0x0102 prints
    // as the bytes 02 01. Widening a negative value extends its sign, so an int16_t of -2 gives FE
    // FF.
    for (size_t i = 0; i < sizeof(T); ++i)
        b[i] = uint8_t(uint64_t(v) >> (8 * i));
    return Hex(b, sizeof(T));
}

// The canonical bytes of the record a slot holds, as the model prints them.
std::string RecordHex(const TShCacheSetEntry& e, const void* slot)
{
    const std::string name = e.lpszName;
    // Items of any other size are printed whole. The slot-sized records below are printed field by
    // field and only as far as their own counts reach, so leftover bytes behind the used part
    // don't show up in the dump.
    if (e.itemSize != kTSRecordSlotSize)
        return Hex(slot, size_t(e.itemSize));
    if (name == "regionCache") {
        const auto* r = TShSlotRecord<const tagTSRegionCacheStruct>(slot);
        std::string s = Le(r->numOfRect);
        for (int i = 0; i < r->numOfRect; ++i) {
            const TSRect16& q = r->rectList()[i];
            s += Le(q.left) + Le(q.top) + Le(q.right) + Le(q.bottom);
        }
        return s;
    }
    if (name == "colorTableCache") {
        const auto* r = TShSlotRecord<const tagTSColorTableCacheStruct>(slot);
        return Le(r->numOfColors) + Hex(r->colorTable(), size_t(r->numOfColors) * 3);
    }
    if (name == "monoPointerCache" || name == "colorPointerCache") {
        const auto* r = TShSlotRecord<const tagTSPointerCacheStruct>(slot);
        return Le(r->hotSpot.x) + Le(r->hotSpot.y) + Le(r->width) + Le(r->height) + Le(r->pointerDataSize) +
               Hex(r->pointerData(), r->pointerDataSize);
    }
    if (name == "stringCache" || name == "fontFaceNameCache") {
        const auto* r = TShSlotRecord<const tagTSStringCacheStruct>(slot);
        std::string s = Le(r->numOfChars);
        for (int i = 0; i < r->numOfChars; ++i)
            s += Le(r->string()[i]);
        return s;
    }
    if (name == "deltaXCache") {
        const auto* r = TShSlotRecord<const tagTSDeltaXCacheStruct>(slot);
        std::string s = Le(r->numOfDeltaX);
        for (int i = 0; i < r->numOfDeltaX; ++i)
            s += Le(r->deltaXList()[i]);
        return s;
    }
    // Every remaining slot-sized cache is read as a bitmap record, so a new cache of that item
    // size with another layout needs its own branch above.
    const auto* r = TShSlotRecord<const tagTSBitmapCacheStruct>(slot);
    return Le(r->bitmapWidth) + Le(r->bitmapHeight) + Le(r->bitmapBitsPerPixel) + Le(r->bitmapSize) +
           Le(r->compressedFlag) + Hex(r->bitmapData(), r->bitmapSize);
}

}  // namespace

Bytes& Bytes::u8(uint32_t v)
{
    m_bytes.push_back(uint8_t(v));
    return *this;
}

Bytes& Bytes::u16(uint32_t v)
{
    // Each u8 keeps only the low eight bits, so higher bits of v are dropped: 0x1234 appends 34
    // 12.
    return u8(v).u8(v >> 8);
}

Bytes& Bytes::u32(uint32_t v)
{
    return u16(v).u16(v >> 16);
}

Bytes& Bytes::raw(const std::vector<uint8_t>& b)
{
    m_bytes.insert(m_bytes.end(), b.begin(), b.end());
    return *this;
}

Bytes& Bytes::fill(size_t n, uint8_t v)
{
    m_bytes.insert(m_bytes.end(), n, v);
    return *this;
}

std::vector<uint8_t> Packet(uint8_t type, const std::vector<uint8_t>& body)
{
    // The five added bytes are the head itself, one for the type and four for the size; an empty
    // body gives a size of 5.
    return Bytes().u8(type).u32(uint32_t(body.size() + 5)).raw(body);
}

std::vector<uint8_t> Opt(uint32_t id, uint16_t type, const Refs& refs)
{
    Bytes b;
    // The head takes 8 bytes and each reference 6, so two references make 20 bytes.
    b.u32(id).u16(type).u16(uint32_t(refs.size()));
    for (const auto& r : refs)
        b.u32(r.first).u16(r.second);
    return b;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<std::string>& Traces()
{
    return g_traces;
}

void ClearTraces()
{
    g_traces.clear();
}

bool Traced(const std::string& line)
{
    // Compares whole lines; a part of a line does not match.
    return std::find(g_traces.begin(), g_traces.end(), line) != g_traces.end();
}

std::vector<std::string> LastAssertions(size_t n)
{
    std::string out;
    const std::string command = "python3 " + OXTestScript("trace_reader.py") + " " + OXTestHome() +
                                "/logs/oxlog.log --key " + kOXTestKeyHex + " --iv " + kOXTestIvHex;
    std::vector<std::string> lines;
    // A failed run of the reader gives an empty list, just like a log without assertions.
    if (OXTestRun(command, &out) != 0)
        return lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag, pid, sec, ms, len, module, text;
        // Lines with fewer than seven fields or another tag are skipped. The last field is hex, so
        // the message's own spaces don't split it.
        if (!(fields >> tag >> pid >> sec >> ms >> len >> module >> text) || tag != "R")
            continue;
        std::vector<uint8_t> bytes = OXTestUnhex(text);
        lines.emplace_back(bytes.begin(), bytes.end());
    }
    if (lines.size() > n)
        lines.erase(lines.begin(), lines.end() - long(n));
    return lines;
}

std::vector<std::string> LastAssertedTexts(size_t n)
{
    std::vector<std::string> texts;
    for (const std::string& line : LastAssertions(n)) {
        const size_t open = line.find('('), close = line.rfind(") failed at file ");
        texts.push_back(open < close && close != std::string::npos ? line.substr(open + 1, close - open - 1) : line);
    }
    return texts;
}

namespace {

uint64_t g_largestAsked = 0;
constexpr uint32_t kLargestTaken = 64u << 20;

void* RecordingAlloc(uint32_t size)
{
    // Recorded before the limit is checked, so refused sizes count too. A request of exactly 64
    // MiB still goes to the heap.
    g_largestAsked = std::max<uint64_t>(g_largestAsked, size);
    return size > kLargestTaken ? nullptr : std::malloc(size);
}

void* RecordingRealloc(void* p, uint32_t size)
{
    g_largestAsked = std::max<uint64_t>(g_largestAsked, size);
    // A refusal leaves the old block allocated and owned by the caller, as a failed realloc does.
    return size > kLargestTaken ? nullptr : std::realloc(p, size);
}

}  // namespace

void ResetBlocksAsked()
{
    g_largestAsked = 0;
    appshare::TShPSetMemoryFunctions(RecordingAlloc, RecordingRealloc);
}

void StopRecordingBlocks()
{
    // The recorded maximum stays, so LargestBlockAsked can still be read afterwards.
    appshare::TShPSetMemoryFunctions(nullptr, nullptr);
}

uint64_t LargestBlockAsked()
{
    return g_largestAsked;
}

Owner::Owner(uint32_t shareID, uint32_t mainSize, uint32_t p0Size, uint32_t p1Size, uint32_t exSize)
    : main(mainSize), p0(p0Size), p1(p1Size), ex(exSize)
{
    TShareHooks hooks{};
    hooks.pfnTrace = RecordTrace;
    // The empty deleter keeps the handle table from destroying an Owner it does not own.
    m_handle = TRVHandleRegister(kOwnerKind, std::shared_ptr<const void>(this, [](const void*) {}));
    // Must be set before TShareInitialize, so that a callback made during start-up can already
    // find this Owner.
    asce.param = m_handle;
    tagTShareRegistration reg{};
    reg.pfnClearCache = OnClearCache;
    reg.pfnCreateConsole = OnCreateConsole;
    reg.pfnRequestCachePdu = OnRequestCachePdu;
    TShareSetOwner(&hooks);
    // The engine receives raw pointers into the vectors' storage, which resizing them could move.
    TShareInitialize(&asce, &reg, main.data(), mainSize, p0.data(), p0Size, p1.data(), p1Size,
                     exSize ? ex.data() : nullptr, exSize, shareID, 16, "tester");
}

Owner::~Owner()
{
    // Finalizing comes before the release so that callbacks made meanwhile still resolve the
    // handle; the buffers, being members, are destroyed only after this body.
    TShareFinalize(&asce);
    TRVHandleRelease(m_handle);
}

int32_t Owner::Receive(const std::vector<uint8_t>& block, const std::vector<uint8_t>& option)
{
    return TShRcvConnectDataCallBack(&asce, block.empty() ? nullptr : block.data(), int32_t(block.size()),
                                     option.empty() ? nullptr : option.data(), int32_t(option.size()));
}

std::vector<std::string> DumpCaches(tagTShASCEInfo& info)
{
    std::vector<std::string> lines;
    for (const TShCacheSetEntry& e : g_TShCacheSet) {
        // The table holds member pointers, so one table serves whichever side's info is passed in.
        tagCache& cache = info.*e.pCache;
        lines.push_back(std::string("capacity ") + e.lpszName + " " + std::to_string(cache.numOfItems));
        const std::vector<uint8_t> zero(size_t(e.itemSize), 0);
        for (int32_t i = 0; i < cache.numOfItems; ++i) {
            const void* slot = CacheGetItem(&cache, i);
            // A slot counts as filled once any byte is nonzero; the capacity line above is printed
            // even when no slot is.
            if (std::memcmp(zero.data(), slot, zero.size()) == 0)
                continue;
            std::string line = std::string(e.lpszName) + " " + std::to_string(i) + " " + RecordHex(e, slot);
            if (e.pCache == &tagTShASCEInfo::unifiedCache)
                line += " pdu=" + std::to_string(CacheGetItemPduId(&cache, i));
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace appshare_test
