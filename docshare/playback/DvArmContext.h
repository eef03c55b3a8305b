// The conference context of the document-share client: who it is, where it
// connects and the handles the conference gave it.
#pragma once

#include <cstdint>

class CDvArmContext {
public:
    CDvArmContext() = default;
    ~CDvArmContext();
    CDvArmContext(const CDvArmContext&) = delete;
    CDvArmContext& operator=(const CDvArmContext&) = delete;

    // The setters keep a copy; null only frees the old one.
    const wchar_t* GetUserName() const { return m_lpszUserName; }
    void SetUserName(const wchar_t* p) { Replace(m_lpszUserName, p); }
    const wchar_t* GetUserPassword() const { return m_lpszUserPassword; }
    void SetUserPassword(const wchar_t* p) { Replace(m_lpszUserPassword, p); }
    const wchar_t* GetClientInfo() const { return m_lpszClientInfo; }
    void SetClientInfo(const wchar_t* p) { Replace(m_lpszClientInfo, p); }
    const wchar_t* GetServerAddress() const { return m_lpszServerAddress; }
    void SetServerAddress(const wchar_t* p) { Replace(m_lpszServerAddress, p); }
    const wchar_t* GetConferenceName() const { return m_lpszConferenceName; }
    void SetConferenceName(const wchar_t* p) { Replace(m_lpszConferenceName, p); }
    const char* GetNodeName() const { return nullptr; }

    // A terminated copy (for PDFreeMem); null for null or empty.
    static wchar_t* DuplicateString(const wchar_t* p);

    uint32_t GetConferenceId() const { return m_ConferenceId; }
    void SetConferenceId(uint32_t v) { m_ConferenceId = v; }
    uint16_t GetConferenceHandle() const { return m_hConference; }
    void SetConferenceHandle(uint16_t v) { m_hConference = v; }
    uint32_t GetSessionId() const { return m_SessionId; }
    void SetSessionId(uint32_t v) { m_SessionId = v; }
    uint32_t GetSessionHandle() const { return m_hSession; }
    void SetSessionHandle(uint32_t v) { m_hSession = v; }
    uint32_t GetSessionData() const { return m_dwSessionData; }
    void SetSessionData(uint32_t v) { m_dwSessionData = v; }
    uint32_t GetNodeId() const { return m_NodeId; }
    void SetNodeId(uint32_t v) { m_NodeId = v; }
    uint32_t GetUserId() const { return m_UserId; }
    void SetUserId(uint32_t v) { m_UserId = v; }
    uint32_t GetChannelId() const { return m_ChannelId; }
    void SetChannelId(uint32_t v) { m_ChannelId = v; }
    uint32_t GetJavaChannelId() const { return m_JavaChannelId; }
    void SetJavaChannelId(uint32_t v) { m_JavaChannelId = v; }
    uint32_t GetApeHandle() const { return m_hApe; }
    void SetApeHandle(uint32_t v) { m_hApe = v; }
    uint8_t m_bPKIEnabled = 0;

private:
    static void Replace(wchar_t*& pField, const wchar_t* p);

    wchar_t* m_lpszUserName = nullptr;
    wchar_t* m_lpszUserPassword = nullptr;
    wchar_t* m_lpszClientInfo = nullptr;
    wchar_t* m_lpszServerAddress = nullptr;
    wchar_t* m_lpszConferenceName = nullptr;
    uint32_t m_ConferenceId = 0;
    uint16_t m_hConference = 0;
    uint32_t m_SessionId = 0;
    uint32_t m_hSession = 0;
    uint32_t m_dwSessionData = 0;
    uint32_t m_NodeId = 0;
    uint32_t m_UserId = 0;
    uint32_t m_ChannelId = 0;
    uint32_t m_JavaChannelId = 0;
    uint32_t m_hApe = 0;
};

class IArmNodeController;

// The loader of a conference-attachment library: this module carries none,
// so it never loads one and always counts as not loaded.
class CDvArmModule {
public:
    CDvArmModule() = default;
    ~CDvArmModule() { FreeArmModule(); }
    CDvArmModule(const CDvArmModule&) = delete;
    CDvArmModule& operator=(const CDvArmModule&) = delete;

    // Keeps the path (cut to the field, terminated), then loads; null does
    // nothing.
    void SetArmPath(const wchar_t* lpszPath);
    const wchar_t* GetArmPath() const { return m_chArmPath; }
    // No library gives a controller: false, *ppController untouched.
    bool GetArmNodeController(const wchar_t*, IArmNodeController**) { return false; }
    bool LoadArmModule() { return false; }
    void FreeArmModule() {}
    virtual bool operator!() const { return true; }

private:
    void* m_hArmLib = nullptr;
    wchar_t m_chArmPath[255] = {};
};
