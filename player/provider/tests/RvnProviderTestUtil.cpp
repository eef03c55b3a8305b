/*
 * Stands in for the server side of the provider tests and builds the bytes they feed in. A fake
 * session announces itself through a global pointer when it is made, so a test can reach the
 * session the provider owns, and answers its calls by recording them. The sink keeps what the
 * provider hands the engine. The builders append fields to a string through the Put functions, so
 * byte order is decided in one place, and tests pass the results to the provider or write them to
 * disk.
 */
#include "player/provider/tests/RvnProviderTestUtil.h"

#include <cstdio>

namespace feeder_test {

FakeSession* g_pSession = nullptr;
// Moves only when a test adds to it, and no code here resets it, so tests should rely on
// differences, not on the absolute value.
time_t g_tNow = 1000000;

FakeSession::FakeSession()
{
    g_pSession = this;
}

FakeSession::~FakeSession()
{
    // A newer session may already have taken the pointer; destroying an older one must not clear
    // it.
    if (g_pSession == this)
        g_pSession = nullptr;
}

CmResult FakeSession::JoinSession(char* pszAddr, WORD, BYTE, BYTE* lpTicket, DWORD dwTicketLen, BYTE* lpUserInfo,
                                  DWORD dwUserInfoLen, BYTE*, DWORD, DWORD, DWORD, DWORD dwRecordID)
{
    joinAddr = pszAddr ? pszAddr : "";
    joinTicket = Hex(lpTicket, dwTicketLen);
    joinUserInfo = Hex(lpUserInfo, dwUserInfoLen);
    joinRecordID = dwRecordID;
    return 0;
}

CmResult FakeSession::LeaveSession(CMmSID, DWORD)
{
    ++leaves;
    return 0;
}

CmResult FakeSession::SendPlayCommand(CMmSID, BYTE, DWORD dwLength, BYTE* pData, WORD)
{
    // Recorded before the result is returned, so a send that is set to fail shows up in the list
    // too.
    sent.push_back(Hex(pData, dwLength));
    return sendResult;
}

CmResult FakeSession::SetOpt(DWORD dwOption, void* pValue)
{
    // The value is read as NUL-terminated text, so an option that carries a number or a struct
    // can't go through here.
    options.push_back(std::to_string(dwOption) + "=" + (pValue ? static_cast<const char*>(pValue) : ""));
    return 0;
}

CmResult FakeSession::GetOpt(DWORD dwOption, void*& pValue)
{
    options.push_back("get " + std::to_string(dwOption));
    pValue = this;
    return 0;
}

CmResult MakeFakeSession(CRVNProvider*, IRvnServerSession*& pSession)
{
    pSession = new FakeSession();
    return CM_OK;
}

time_t FakeClock()
{
    return g_tNow;
}

void RecordingProviderSink::OnReceiveRVNCommand(uint32_t n, uint8_t* p)
{
    // Built with the length, so zero bytes inside the command are kept.
    commands.emplace_back(reinterpret_cast<const char*>(p), n);
}

void RecordingProviderSink::OnPlayRVNData(uint32_t n, uint8_t* p)
{
    data.emplace_back(reinterpret_cast<const char*>(p), n);
}

std::string Hex(const BYTE* p, size_t n)
{
    std::string s;
    char b[3];
    // A null pointer gives an empty string whatever the length.
    for (size_t i = 0; p && i < n; ++i) {
        std::snprintf(b, sizeof(b), "%02x", p[i]);
        s += b;
    }
    return s;
}

std::string Hex(const std::string& bytes)
{
    return Hex(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

void PutU8(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
}

void PutU16(std::string& s, unsigned v)
{
    // Low byte first: 0x0112 becomes 12 01. PutU8 masks off the higher bits.
    PutU8(s, v);
    PutU8(s, v >> 8);
}

void PutU32(std::string& s, uint32_t v)
{
    PutU16(s, v & 0xFFFF);
    PutU16(s, v >> 16);
}

std::string FileHeader(uint32_t version)
{
    std::string h;
    // 18 fields of 4 bytes make the 72; index 2 lands at byte 8. The others get distinct filler
    // values.
    for (uint32_t i = 0; i < 18; ++i)
        PutU32(h, i == 2 ? version : 0xF000 + i);
    return h;
}

std::string Container(const std::vector<std::pair<uint16_t, std::string>>& files)
{
    const uint32_t count = static_cast<uint32_t>(files.size());
    // File data start after the 24-byte head and one 32-byte entry per file: with two files, at 24
    // + 64 = 88.
    uint32_t offset = 24 + 32 * count;
    std::string entries;
    std::string body;
    for (const auto& f : files) {
        PutU16(entries, f.first);
        PutU16(entries, 7);
        PutU32(entries, 0);
        PutU32(entries, static_cast<uint32_t>(f.second.size()));
        PutU32(entries, 0);
        // Taken before the file is appended, so it is this file's start: after an 82-byte first
        // file, the second starts at 88 + 82 = 170.
        PutU32(entries, offset + static_cast<uint32_t>(body.size()));
        PutU32(entries, 0);
        PutU32(entries, 0);
        PutU32(entries, 0);
        body += f.second;
    }
    std::string out;
    PutU16(out, 2);
    PutU16(out, 0);
    PutU32(out, 0x5F000000);
    PutU32(out, offset + static_cast<uint32_t>(body.size()));
    PutU32(out, 0);
    PutU32(out, count);
    PutU32(out, 0);
    return out + entries + body;
}

std::string DataResponse(BYTE type, WORD num, const std::vector<RespEntry>& entries)
{
    // The head takes 7 bytes and each entry 10 before its data, so a response with one entry has
    // its data at byte 17.
    std::string s;
    PutU8(s, type);
    PutU16(s, num);
    PutU32(s, static_cast<uint32_t>(entries.size()));
    for (const RespEntry& e : entries) {
        PutU8(s, e.session);
        PutU32(s, e.file);
        PutU8(s, e.end);
        PutU32(s, static_cast<uint32_t>(e.data.size()));
        s += e.data;
    }
    return s;
}

std::string FileList(const std::vector<FileNode>& nodes)
{
    std::string s;
    PutU8(s, 5);
    // The count is a single byte, so a list can hold at most 255 nodes.
    PutU8(s, static_cast<unsigned>(nodes.size()));
    for (const FileNode& n : nodes) {
        PutU16(s, n.dataType);
        PutU8(s, n.fileType);
        PutU32(s, n.fileID);
        // Written as given and not checked against the head, which lets a test list more data than
        // it later delivers.
        PutU32(s, n.fileSize);
        PutU16(s, static_cast<unsigned>(n.head.size()));
        s += n.head;
        PutU16(s, static_cast<unsigned>(n.name.size()));
        s += n.name;
    }
    return s;
}

std::string RawRequest(WORD num, const std::vector<ReqEntry>& entries)
{
    std::string s;
    PutU8(s, 4);
    PutU16(s, num);
    PutU32(s, static_cast<uint32_t>(entries.size()));
    for (const ReqEntry& e : entries) {
        PutU8(s, e.session);
        PutU32(s, e.file);
        PutU32(s, e.offset);
        PutU32(s, e.length);
    }
    return s;
}

std::string Cancel(WORD num, const std::vector<std::pair<WORD, std::string>>& entries)
{
    std::string s;
    PutU8(s, 6);
    PutU16(s, num);
    PutU32(s, static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries) {
        PutU16(s, e.first);
        // One byte per session follows this count: request 5 with session 0x14 is written 05 00 01
        // 14.
        PutU8(s, static_cast<unsigned>(e.second.size()));
        s += e.second;
    }
    return s;
}

}  // namespace feeder_test
