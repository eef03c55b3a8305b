// Shared helpers of the request manager's tests: a sink that records every
// response (and can refuse some), and a local manager over a container
// driven by its tick and the heartbeat.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "player/provider/RequestManager.h"

namespace provider_test {

// One response as the engine would see it, parsed from the head bytes.
struct Response
{
    bool finished = false;  // the one-byte init-finished response
    unsigned type = 0;
    unsigned num = 0;
    unsigned count = 0;
    unsigned session = 0;
    unsigned file = 0;
    unsigned end = 0;
    std::string data;

    // "type=2 num=1 session=20 file=20 end=0 len=8000", or "finished".
    std::string Line() const;
    // The bytes the sink was handed: the one-byte finish, or the 17-byte
    // head and the data (the engine's delivery).
    std::vector<BYTE> Wire() const;
};

class RecordingReqSink : public IReqManagerSink
{
public:
    void OnStatus(DWORD dwStatus) override { statuses.push_back(dwStatus); }
    int OnDataReady(DWORD dwLength, const BYTE* pData) override;
    int OnDataReady(DWORD dwTotalLen, const BYTE* pHead, DWORD dwDataLen, const BYTE* pData) override;

    std::vector<Response> responses;
    std::vector<DWORD> statuses;
    // Responses to refuse before taking one again; -1 refuses all.
    int refuse = 0;
    int attempts = 0;
    // The longest data of a response taken.
    size_t largest = 0;
    std::vector<std::string> Lines() const;
};

// The raw bytes of requests.
std::vector<BYTE> InitRequest(WORD num);
std::vector<BYTE> InitStatus(BYTE status);
struct RawEntry
{
    BYTE session;
    DWORD file;
    DWORD offset;
    DWORD length;
};
std::vector<BYTE> RawRequest(WORD num, const std::vector<RawEntry>& entries);
std::vector<BYTE> CancelRequest(WORD num, const std::vector<std::pair<WORD, BYTE>>& entries);

// Index records of the given total length, each beginning with it.
std::string IndexRecords(size_t count, uint32_t length);
// One static or raw record: payload length, time stamp, type, payload.
std::string DataRecord(uint16_t type, const std::string& payload);

// Makes a fresh folder the working folder (where an online manager caches)
// and restores the working folder and the cache home afterwards.
class OnlineHomeGuard
{
public:
    OnlineHomeGuard();
    ~OnlineHomeGuard();
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_home;
    std::string m_cwd;
    std::string m_dir;
};

// Appends a request held in a heap copy of exactly its bytes.
int Append(CRequestManager& m, const std::vector<BYTE>& pdu);

// Ticks the manager and runs the heartbeat until pred holds (false after 20 s).
template <class Pred>
bool TickUntil(CRequestManager& m, Pred pred);

// Ticks until nothing is under way: no read in flight, no stream entry
// queued and the init finished or not waiting for data.
bool TickUntilIdle(CRequestManager& m);

// A local manager with its container open.
std::unique_ptr<CRequestManager> OpenLocal(const std::string& container, RecordingReqSink& sink, DWORD record = 7);

// Serves the requests from the container, each after the previous one is
// done, and returns one line per response and per status.
std::vector<std::string> ServeTranscript(const std::string& container, const std::vector<std::vector<BYTE>>& requests);

}  // namespace provider_test

#include "player/provider/tests/RequestTestUtil.inl"
