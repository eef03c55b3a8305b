// Web-log events of rvntool's T.120 runtime: conference, session, remote
// access and recording events written as access-log lines (NCSA combined
// format, a GET request per event) into the trace's web channel.
#pragma once

#include <cstdint>

namespace rvntool {

enum Conf_Misc_Event {
    MTG_ZONE_STARTED = 0,
    CB_DISCONNECTED_FROM_ZONE = 1,
    APP_SERVER_DISCONNECTED_FROM_CB = 2,
    MEETING_CREATION_FAILED = 3,
    SESSION_CREATION_FAILED = 4,
    QVD_SERVER_FAIL_OVER = 5,
    APP_SERVER_RECOVERED_TO_CB = 6,
    FUNCTION_SERVER_DISCONNECTED_FROM_ZONE = 7,
    FUNCTION_SERVER_RECOVERED_TO_CB = 8,
};

// Words of the codes; unknown protocol and reason codes are written into a
// static buffer of each lookup that the next unknown code overwrites.
const char* getConfMiscDesc(uint32_t event);
const char* getAppProtocolDesc(uint8_t type);
const char* getSessionReason(uint16_t reason);

// "<local address> - - [<date>] ", rebuilt with the current date each call.
const char* get_weblog_header();
// " 0 - \"-\" \"-\" 0 ".
const char* get_weblog_tail();

// Each event: n opens the request path, extra (optional) ends the line in
// double quotes. Addresses given as numbers are written in dotted form.
void WEBLOG_parpare_conf(uint32_t n, uint32_t confID, uint32_t userID, const char* confName,
                         const char* extra = nullptr);
void WEBLOG_open_conf(uint32_t n, uint32_t confID, uint32_t cbIP, const char* confName, const char* extra = nullptr);
void WEBLOG_open_sesson(uint32_t n, uint32_t confID, uint8_t protocolType, const char* extra = nullptr);
void WEBLOG_user_joins_sesson(uint32_t n, uint32_t confID, uint8_t protocolType, uint32_t cbUserID,
                              const char* extra = nullptr);
void WEBLOG_event_in_session(uint32_t n, uint32_t confID, uint8_t protocolType, uint8_t event,
                             const char* extra = nullptr);
void WEBLOG_user_leaves_session(uint32_t n, uint32_t confID, uint8_t protocolType, uint32_t cbUserID,
                                uint32_t userID, uint16_t reason, const char* extra = nullptr);
void WEBLOG_session_closed(uint32_t n, uint32_t confID, uint8_t protocolType, const char* extra = nullptr);
void WEBLOG_conf_closed(uint32_t n, uint32_t confID, const char* extra = nullptr);
void WEBLOG_conf_misc_event(uint32_t n, Conf_Misc_Event event, const char* extra = nullptr);
void WEBLOG_subcb_join_conf(uint32_t n, uint32_t confID, uint32_t cbIP, const char* extra = nullptr);
void WEBLOG_subcb_leave_conf(uint32_t n, uint32_t confID, uint32_t cbIP, const char* extra = nullptr);
void WEBLOG_subcb_join_conf(uint32_t n, uint32_t confID, const char* cbIP, const char* extra = nullptr);
void WEBLOG_subcb_leave_conf(uint32_t n, uint32_t confID, const char* cbIP, const char* extra = nullptr);
void WEBLOG_ra_host_connect(uint32_t n, uint32_t connID, uint32_t raServerIP, const char* raHostName,
                            uint32_t raHostIP, const char* extra = nullptr);
void WEBLOG_ra_host_disconnect(uint32_t n, uint32_t connID, uint32_t raServerIP, const char* raHostName,
                               uint32_t raHostIP, const char* extra = nullptr);
void WEBLOG_ra_session_open(uint32_t n, uint32_t connID, uint32_t raHostAppID, uint32_t raServerIP,
                            const char* raHostName, uint32_t raHostIP, const char* extra = nullptr);
void WEBLOG_ra_session_close(uint32_t n, uint32_t connID, uint32_t raHostAppID, uint32_t raServerIP,
                             const char* raHostName, uint32_t raHostIP, const char* extra = nullptr);
void WEBLOG_rvn_cb_recording_start(uint32_t n, uint32_t confID, uint32_t cbServerIP, const char* extra = nullptr);
void WEBLOG_rvn_cb_recording_stop(uint32_t n, uint32_t confID, uint32_t cbServerIP, const char* extra = nullptr);
void WEBLOG_rvn_cb_recording_fail(uint32_t n, uint32_t confID, uint32_t cbServerIP, const char* extra = nullptr);

}  // namespace rvntool
