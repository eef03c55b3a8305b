// Doubles and builders of the provider object's tests and fuzz targets: a
// server session that records what the provider sends, an engine sink that
// records what it is told, a settable clock, and the bytes of containers and
// server responses written field by field.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "player/provider/RvnProvider.h"

namespace feeder_test {

class FakeSession : public IRvnServerSession
{
public:
    FakeSession();
    ~FakeSession() override;

    CmResult JoinSession(char* pszAddr, WORD wPort, BYTE cEncryptType, BYTE* lpTicket, DWORD dwTicketLen,
                         BYTE* lpUserInfo, DWORD dwUserInfoLen, BYTE* lpRandomNum, DWORD dwRandomNumLen,
                         DWORD dwReserved, DWORD dwSiteID, DWORD dwRecordID) override;
    CmResult LeaveSession(CMmSID aSessionID, DWORD dwReason) override;
    CmResult SendPlayCommand(CMmSID aSender, BYTE bSendType, DWORD dwLength, BYTE* pData, WORD wRecordFlag) override;
    CmResult SetOpt(DWORD dwOption, void* pValue) override;
    CmResult GetOpt(DWORD dwOption, void*& pValue) override;

    std::string joinAddr;
    std::string joinTicket;
    std::string joinUserInfo;
    DWORD joinRecordID = 0;
    std::vector<std::string> sent;  // hex of every play command
    std::vector<std::string> options;
    int leaves = 0;
    CmResult sendResult = 0;
};

// The session the factory made last; null once the provider destroyed it.
extern FakeSession* g_pSession;
CmResult MakeFakeSession(CRVNProvider* pProvider, IRvnServerSession*& pSession);

// The clock the request list and the check timer read while installed.
extern time_t g_tNow;
time_t FakeClock();

class RecordingProviderSink : public IRVNProviderSink
{
public:
    void OnRVNProviderJoin(uint32_t dwResult) override { joins.push_back(dwResult); }
    void OnRVNProviderLeave(uint32_t dwReason) override { leaves.push_back(dwReason); }
    void OnReceiveRVNCommand(uint32_t n, uint8_t* p) override;
    void OnPlayRVNData(uint32_t n, uint8_t* p) override;
    void OnRVNProviderStatus(uint32_t dwStatus) override { statuses.push_back(dwStatus); }
    void OnRVNDownloadNotify(uint32_t dwNum) override { notifies.push_back(dwNum); }
    void OnRVNSave(uint32_t) override { ++saves; }

    std::vector<uint32_t> joins;
    std::vector<uint32_t> leaves;
    std::vector<uint32_t> statuses;
    std::vector<uint32_t> notifies;
    std::vector<std::string> data;
    std::vector<std::string> commands;
    int saves = 0;
};

std::string Hex(const std::string& bytes);
std::string Hex(const BYTE* p, size_t n);

// Little-endian field writers.
void PutU8(std::string& s, unsigned v);
void PutU16(std::string& s, unsigned v);
void PutU32(std::string& s, uint32_t v);

// A 72-byte recording file header with the format version at byte 8.
std::string FileHeader(uint32_t version);

// A saved-recording container of (tag, bytes) files.
std::string Container(const std::vector<std::pair<uint16_t, std::string>>& files);

struct RespEntry
{
    BYTE session;
    DWORD file;
    BYTE end;
    std::string data;
};
// Index (2), static (3) or raw-data (4) response.
std::string DataResponse(BYTE type, WORD num, const std::vector<RespEntry>& entries);

struct FileNode
{
    WORD dataType;
    BYTE fileType;
    DWORD fileID;
    DWORD fileSize;
    std::string head;
    std::string name;
};
std::string FileList(const std::vector<FileNode>& nodes);

struct ReqEntry
{
    BYTE session;
    DWORD file;
    DWORD offset;
    DWORD length;
};
std::string RawRequest(WORD num, const std::vector<ReqEntry>& entries);
std::string Cancel(WORD num, const std::vector<std::pair<WORD, std::string>>& entries);

}  // namespace feeder_test
