// The session kinds of a recorded meeting: the session type of a recording's
// files (their data type), of the provider's request and response entries,
// of the engine's records and of the component module that plays them. The
// player's framework, engine and provider and the modules number them alike.
#pragma once

#include <cstdint>

enum RVNSessionType : uint32_t {
    APPSVR_PROTOCOLTYPE_CHAT = 1,
    APPSVR_PROTOCOLTYPE_QA = 3,
    APPSVR_PROTOCOLTYPE_APPSHARE = 4,
    APPSVR_PROTOCOLTYPE_TELEPHONY = 5,
    APPSVR_PROTOCOLTYPE_DOCSHARE = 6,
    APPSVR_PROTOCOLTYPE_POLLING = 8,
    APPSVR_PROTOCOLTYPE_FILETRANSFER = 10,
    APPSVR_PROTOCOLTYPE_NOTES = 16,
    APPSVR_PROTOCOLTYPE_AUDIO = 20,
    APPSVR_PROTOCOLTYPE_VIDEO = 21,
    // The second video kind, which the conference reader reports in place of 21.
    APPSVR_PROTOCOLTYPE_SECOND_VIDEO = 51,
    // Pseudo-sessions of the recording itself. The recording session's
    // creation and close are the recording's start and end.
    APPSVR_PROTOCOLTYPE_RVN2 = 50,
    APPSVR_PROTOCOLTYPE_RVN2_META = 98,
    // The document-share cache: delivered to the module of 6, and the
    // engine's raw-data requests name document sharing by it.
    APPSVR_PROTOCOLTYPE_RVN2_CACHE = 99,
    // The conference data and recording events; the framework's init-data
    // blobs travel under it.
    APPSVR_PROTOCOLTYPE_RVN2_CONF = 100,
    // The participants.
    APPSVR_PROTOCOLTYPE_RVN2_USELIST = 101,
    // The play options.
    APPSVR_PROTOCOLTYPE_RVN2_OPTION = 102,
};
