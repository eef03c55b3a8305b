// Helpers of the sharing engine's tests: byte builders for PDU bodies and
// packets, an owner that starts an engine with recording callbacks (found
// through the engine's owner word, as owners do), the recorded debug trace,
// the assertion lines of the base runtime's log, and a canonical dump of a
// side's caches that the Python model of the fixtures prints alike.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace appshare_test {

// Little-endian byte builder.
class Bytes {
public:
    Bytes& u8(uint32_t v);
    Bytes& u16(uint32_t v);
    Bytes& u32(uint32_t v);
    Bytes& raw(const std::vector<uint8_t>& b);
    Bytes& fill(size_t n, uint8_t v);
    const std::vector<uint8_t>& get() const { return m_bytes; }
    operator const std::vector<uint8_t>&() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// One packet: type, size (head included), body.
std::vector<uint8_t> Packet(uint8_t type, const std::vector<uint8_t>& body);
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts);

// Option data: identifier, option type, reference count, references (PDU
// identifier and cache index each).
typedef std::vector<std::pair<uint32_t, uint16_t>> Refs;
std::vector<uint8_t> Opt(uint32_t id, uint16_t type, const Refs& refs = {});

// Debug trace lines handed to the owner since the last Clear.
std::vector<std::string>& Traces();
void ClearTraces();
bool Traced(const std::string& line);

// The last n assertion lines ("Assertion (x) failed at file f line n") in
// the log, oldest first (fewer when the log holds fewer).
std::vector<std::string> LastAssertions(size_t n);
// Their expressions alone.
std::vector<std::string> LastAssertedTexts(size_t n);

// The engine's memory through a recorder (ResetBlocksAsked sets it and
// forgets what it saw; StopRecordingBlocks puts the C heap back): blocks
// over 64 MiB are refused, so that nothing of that size is really taken.
void ResetBlocksAsked();
void StopRecordingBlocks();
// The largest block asked for since the reset.
uint64_t LargestBlockAsked();

// An engine with recording callbacks and its own buffers.
class Owner {
public:
    explicit Owner(uint32_t shareID = 1, uint32_t mainSize = 32768, uint32_t p0Size = 24576,
                   uint32_t p1Size = 24576, uint32_t exSize = 0);
    ~Owner();
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    appshare::tagTsAsce asce{};
    std::vector<uint8_t> main, p0, p1, ex;
    // What the callbacks saw.
    int clearCacheCalls = 0;
    std::vector<std::pair<uint32_t, uint16_t>> consoles;
    std::vector<std::pair<uint32_t, uint16_t>> cacheRequests;

    // Makes the remote peer known without a PDU.
    void KnowPeer(uint32_t shareID) { asce.g_remoteASCEInfo.shareID = shareID; }
    // Hands a block to the receive entry.
    int32_t Receive(const std::vector<uint8_t>& block, const std::vector<uint8_t>& option = {});

private:
    uint32_t m_handle = 0;
};

// One line per cache ("capacity <name> <slots>") and per filled slot
// ("<name> <index> <hex>", the unified cache with " pdu=<id>"), in cache order.
std::vector<std::string> DumpCaches(appshare::tagTShASCEInfo& info);

}  // namespace appshare_test
