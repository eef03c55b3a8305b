// What the live meeting client's user interface asks of the viewer
// application: user actions (a 32-bit code and a little-endian payload, read
// whole by DvReadUserAction first) and information queries answered through
// memory archives.
#pragma once

#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvUserAction.h"

#include <cstdint>
#include <string>

class CPDMemArchive;

// Query codes.
enum : int {
    DV_QUERY_DOC_LIST = 0x20101,
    DV_QUERY_SAVE_STATE = 0x20102,
    DV_QUERY_PATH = 0x20103,
    DV_QUERY_ROTATION = 0x20105,
    DV_QUERY_PAGE_COUNT = 0x20202,
    DV_QUERY_CAN_UNDO = 0x20301,
    DV_QUERY_CAN_REDO = 0x20302,
    DV_QUERY_ANNOTATIONS_2 = 0x20303,
    DV_QUERY_ANNOTATIONS_1 = 0x20304,
    DV_QUERY_ANNOTATIONS_0 = 0x20305,
    DV_QUERY_ANNOTATIONS_3 = 0x20306,
    DV_QUERY_EMBEDDED_PAGE = 0x20307,
    DV_QUERY_OFFICE = 0x20401,
};

// Notice of the tab to select (u32 document id).
constexpr int DV_UI_SELECT_TAB = 259;

class CDvLiveClient : public IDvUserActions {
public:
    explicit CDvLiveClient(CDvApp& app) : m_app(app) {}
    // The application's own, made on first use.
    static CDvLiveClient& Of(CDvApp& app);
    ~CDvLiveClient() override;
    CDvLiveClient(const CDvLiveClient&) = delete;
    CDvLiveClient& operator=(const CDvLiveClient&) = delete;

    // Performs one action; unknown codes, payloads that do not hold what
    // their code needs and actions whose target is missing do nothing.
    void OnUserAction(int nAction, int nSize, const uint8_t* pData) override;
    // Queries are the application's (CDvApp::QueryInformation).

    // Where the office helpers are (the module's directory unless set).
    void SetHelperDir(const std::string& dir) { m_strHelperDir = dir; }
    // The application's key material.
    const CDvSessionKeys& GetSessionKeys() const { return m_app; }
    bool IsNewCrypto() const { return m_app.m_bNewCrypto != 0; }
    // The module's meeting session, which the recorder reads.
    int GetMeetingSession() const { return DvGetMeetingSession(); }
    int GetImageQuality() const;

private:
    void CloseDocument(DWORD dwDocID);
    // The local user's identity: name, colour set, ids for the remote view
    // and the meeting type.
    void SetUserInfo(const DvUserAction& a);

    CDvApp& m_app;
    std::string m_strHelperDir;
};
