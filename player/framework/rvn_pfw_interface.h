// The protocol between the player framework, the playback session engine and
// the component modules: records, interfaces, entry points and every code
// that travels over them. All calls are in-process; a word that may carry a
// pointer is pointer-sized (uintptr_t). A record or array that a command
// carries is read in place, so its content is measured by sizeof.
#pragma once

#include <cstdint>

#include "common/RvnSessionType.h"

typedef int32_t RVNBOOL;

// The sizes records hold in their own fields (dwHeadersize, dwPduLen) and
// the limits of their buffers.
constexpr uint32_t RVN_PSE_SESSION_INFO_SIZE = 44;
constexpr uint32_t RVN_CC_NOTIFY_INFO_SIZE = 24;
constexpr uint32_t RVN_PSE_ADDR_BUFFER_SIZE = 1025;
constexpr uint32_t RVN_PSE_MAX_ADDR_LEN = 1024;
constexpr uint32_t RVN_PSE_MAX_TICKET_LEN = 2048;
constexpr uint32_t RVN_PSE_MAX_OPTION_LEN = 4096;

struct tagRVNPSESessionInfo {
    uint32_t dwHeadersize;
    char* pszAddr;
    uint16_t wPort;
    uint8_t cEncryptType;
    uint32_t dwTicketLen;
    uint8_t* lpTicket;
    uint32_t dwRandomNumLen;
    uint8_t* lpRandomNum;
    uint32_t dwSiteID;
    uint32_t dwRecordID;
    uint32_t dwOptionLen;
    uint8_t* lpOption;
};

class IRVNCCPSESink;
class IRVNPlayCCCtl;
class IRVNCCPSECtl;
class IRVNPlayCCSink;

struct tagCCSinks {
    uint32_t dwSessionID;
    IRVNCCPSESink* pCCPSESink;
    IRVNPlayCCCtl* pPlayCCCtl;
};
typedef tagCCSinks CC_SINKS;

struct tagCCPSESinks {
    uint32_t dwSessionID;
    IRVNCCPSESink* pCCPSESink;
};

struct tagUICtls {
    uint32_t dwSessionID;
    IRVNCCPSECtl* pCCPSECtl;
    IRVNPlayCCSink* pPlayCCSink;
};
typedef tagUICtls UI_CTLS;

struct tagCCNotifyInfo {
    uint16_t wdSubVer;
    uint32_t dwPduLen;
    uint32_t dwInfoType;
    uint32_t dwInfoParam;
    uint32_t dwInfoSize;
    uint8_t* lpByte;
};

struct TelephoneFileInfo {
    uint32_t dwStartTime;
    uint32_t dwEndTime;
    uint32_t dwWAVELength;
    uint32_t dwFileID;
    uint16_t wFrequence;
    uint16_t wFrameSize;
};

struct CCPaint {
    int16_t x, y, width, height;
};
struct CCSize {
    int16_t width, height;
};
struct CCOrg {
    int16_t x, y;
};

struct rgb_t {
    uint8_t* buffer;
    uint32_t rowstride;
    uint32_t height;
    uint32_t bits_per_pixel;
    uint32_t flags;
    char* title;
};

// The container callback: (code, parameter, data pointer given with it).
typedef void (*OnCCNotifyContainer)(uint32_t code, uintptr_t param, void* data);

// The table-of-contents event a document-sharing module (session type
// RVN_TOC_SESSION_DOCUMENT) records when the page it shows changes; the
// converter writes a file of the page at each.
constexpr uint32_t RVN_TOC_SESSION_DOCUMENT = 6;
constexpr uint32_t RVN_TOC_EVENT_DOC_PAGE_SWITCH = 23;

// Engine play commands.
enum {
    RVN_PFW_PSE_CMD_BASE = 2000,
    RVN_PFW_PSE_CMD_PLAY = 2001,
    RVN_PFW_PSE_CMD_PAUSE = 2002,
    RVN_PFW_PSE_CMD_RESUME = 2003,
    RVN_PFW_PSE_CMD_STOP = 2004,
    RVN_PFW_PSE_CMD_SKIP = 2005,
    RVN_PFW_PSE_CMD_CLEAR = 2006,
};
// Engine edit commands.
enum {
    RVN_PFW_PSE_EDIT_BASE = 2100,
    RVN_PFW_PSE_EDIT_SAVE = 2101,
    RVN_PFW_PSE_EDIT_SAVEAS = 2102,
    RVN_PFW_PSE_EDIT_REMOVE_AUDIO = 2103,
};
// Engine data and connection states.
enum {
    RVN_PFW_PSE_CONN_STATE_BASE = 3000,
    RVN_PFW_PSE_CONN_STATE_INIT = 3001,
    RVN_PFW_PSE_CONN_STATE_OK = 3002,
    RVN_PFW_PSE_CONN_STATE_FAIL = 3003,
    RVN_PFW_PSE_DATA_STATE_BASE = 4000,
    RVN_PFW_PSE_DATA_STATE_INIT = 4001,
    RVN_PFW_PSE_DATA_STATE_READY = 4002,
    RVN_PFW_PSE_DATA_STATE_BUFFING = 4003,
    RVN_PFW_PSE_DATA_STATE_DOWNLOAD = 4004,
    RVN_PFW_PSE_DATA_STATE_UPDATE = 4005,
};
// Init-data blobs, carried under the pseudo-session types of RVNSessionType
// (APPSVR_PROTOCOLTYPE_RVN2_CONF and APPSVR_PROTOCOLTYPE_RVN2_OPTION).
enum {
    RVN_PFW_PSE_INIT_DATA_TYPE_BASE = 5000,
    RVN_PFW_PSE_INIT_DATA_TYPE_TOC = 5001,
    RVN_PFW_PSE_INIT_DATA_TYPE_SESSACT = 5002,
    RVN_PFW_PSE_INIT_DATA_TYPE_MEETING = 5003,
    RVN_PFW_PSE_INIT_DATA_TYPE_USERLIST = 5004,
    RVN_PFW_PSE_INIT_DATA_TYPE_ROSTERCHG = 5005,
    RVN_PFW_PSE_INIT_DATA_TYPE_OPTION = 5006,
    RVN_PFW_PSE_INIT_DATA_TYPE_PAUSE = 5007,
    RVN_PFW_PSE_INIT_DATA_TYPE_RECORD_VERSION = 5008,
    // Not a blob of the recording: a problem the engine met that the user
    // must hear of, as UTF-8 text without a terminator (class 100).
    RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM = 5009,
};
// Module play commands and further module commands.
enum {
    RVN_PFW_CC_CMD_PLAY = 1,
    RVN_PFW_CC_CMD_PAUSE = 2,
    RVN_PFW_CC_CMD_RESUME = 3,
    RVN_PFW_CC_CMD_STOP = 4,
    RVN_PFW_CC_CMD_SKIP = 5,
    RVN_PFW_CC_CMD_CLEAR = 6,
    RVN_PFW_CC_CMD_MUTE = 7,
    RVN_PFW_CC_CMD_CAPTURE = 10,
    RVN_PFW_CC_CMD_DECODE = 11,
    RVN_PFW_CC_CMD_DECODE_DATA = 12,
    RVN_PFW_CC_CMD_PCM_PROP = 13,
    RVN_PFW_CC_CMD_ONESTEP = 14,
    RVN_PFW_CC_CMD_REQUEST_FLASH_XML = 15,
    RVN_PFW_CC_CMD_PARAM_BEGIN = 1,
    RVN_PFW_CC_CMD_PARAM_END = 2,
    RVN_PFW_CC_CMD_PARAM_SILENT = 3,
};
// Control information to a module.
enum {
    RVN_PFW_CC_INFO_SETVOLUME = 1,
    RVN_PFW_CC_INFO_GETVOLUME = 2,
    RVN_PFW_CC_INFO_SESSTIME = 3,
    RVN_PFW_CC_INFO_GETMUTE = 4,
    RVN_PFW_CC_INFO_BUFFERING = 5,
    RVN_PFW_CC_INFO_SHOWINFO = 6,
    RVN_PFW_CC_INFO_SHOWAS = 7,
    RVN_PFW_CC_INFO_SHOWPD = 8,
    RVN_PFW_CC_INFO_EXITSCN = 9,
    RVN_PFW_CC_INFO_PCMPROP = 10,
    RVN_PFW_CC_INFO_ENCODEDDATA = 11,
    RVN_PFW_CC_INFO_PCMDATA = 12,
    RVN_PFW_CC_INFO_FLASH_XML = 13,
    RVN_PFW_CC_INFO_H264DATA = 14,
    RVN_PFW_CC_INFO_RGBDATA = 15,
    RVN_PFW_CC_INFO_PD_VIEW = 20,
    RVN_PFW_CC_STATUS_UNMUTE = 0,
    RVN_PFW_CC_STATUS_MUTE = 1,
    RVN_PFW_CC_VIEW_PARAM_CREATE = 1,
    RVN_PFW_CC_VIEW_PARAM_DESTROY = 2,
    RVN_PFW_CC_VIEW_PARAM_SIZE = 3,
    RVN_PFW_CC_VIEW_PARAM_FILLWINDOW = 4,
    RVN_PFW_CC_VIEW_PARAM_FITWINDOW = 5,
};
// Notices of a module through IRVNPlayCCSink::NotifyInfo.
enum {
    RVN_CC_PFW_NOTIFYINFO_VERSION = 100,
    RVN_CC_PFW_SHOW_MEETINFO = 1,
    RVN_CC_PFW_TELSESSION_INFO = 2,
    RVN_CC_PFW_INFO_CCTIME = 3,
    RVN_CC_PFW_INFO_SIZE_CHANGE = 16,
    RVN_CC_PFW_INFO_PD_VIEW = 20,
    // A problem the user is told of in the problem dialog: lpByte holds
    // dwInfoSize bytes of UTF-8 text (no terminating zero needed).
    RVN_CC_PFW_INFO_PROBLEM = 30,
};
// Module commands through RVNOnCommand and container notices.
enum {
    RVN_CC_CMD_TICK = 10,
    RVN_CC_CMD_EXPOSE = 20,
    RVN_CC_CMD_RESIZE = 21,
    RVN_CC_CMD_ORIGIN = 22,
    RVN_CC_CMD_OUTPUT_SIZE = 23,
    // Converting on a stepped clock, a picture is taken now: a module that
    // holds its frames back until one is due sends the one it holds.
    RVN_CC_CMD_FRAME_DUE = 24,
    RVN_CC_NOTIFY_START_TIMER = 100,
    RVN_CC_NOTIFY_STOP_TIMER = 101,
    RVN_CC_NOTIFY_REPAINT = 120,
    RVN_CC_NOTIFY_VIEW_SIZE = 121,
    RVN_CC_NOTIFY_VIEW_ORIGIN = 122,
    RVN_CC_NOTIFY_AUDIO_STATE = 130,
    RVN_CC_NOTIFY_VOLUME = 131,
    RVN_CC_NOTIFY_RGB = 900,
    RVN_CC_NOTIFY_PIXDATA = 901,
    RVN_CC_NOTIFY_SVS_STATUS = 902,
    RVN_PFW_NOTIFY_EXIT = 200,
    // The outcome of the run (an RVN_PFW_STATUS_*), sent before the exit
    // notice when it is not a success; the host's exit status.
    RVN_PFW_NOTIFY_STATUS = 201,
};
// Outcomes of a run, as the host's exit statuses.
enum {
    RVN_PFW_STATUS_OK = 0,
    // The recording (or the player itself) cannot be opened or played.
    RVN_PFW_STATUS_UNPLAYABLE = 1,
    // A command line or a converter setting that cannot be used.
    RVN_PFW_STATUS_SETTINGS = 2,
    // The conversion's window holds nothing to convert.
    RVN_PFW_STATUS_NOTHING = 3,
    // The private X server of a conversion cannot start.
    RVN_PFW_STATUS_DISPLAY = 4,
    // The encoder cannot be set up or its output cannot be written.
    RVN_PFW_STATUS_ENCODER = 5,
};
// Engine-to-module PDUs, control commands and data errors.
enum {
    RVN_PSE_PDU_BASE = 1000,
    RVN_PSE_SEND_CC_INDEX_DATA = 1001,
    RVN_PSE_SEND_CC_TOC_DATA = 1002,
    RVN_PSE_SEND_CC_USER_DATA = 1003,
    RVN_PSE_SEND_CC_RAW_DATA = 1004,
    RVN_PSE_SEND_CC_SYNC_DATA = 1005,
    RVN_PSE_SEND_CC_CACHE_DATA = 1006,
    RVN_PSE_SEND_CC_ASP_DATA = 1007,
    RVN_PSE_SEND_CC_SESSION_INFO_DATA = 1008,
    RVN_PSE_SEND_CC_COMMON_CACHE_DATA = 1009,
    RVN_PSE_SEND_CC_RECORD_VERSION_DATA = 1010,
    RVN_CC_REQUEST_PSE_RAW_DATA = 1100,
    RVN_PSE_CTRL_CMD = 2000,
    RVN_PSE_CTRL_CMD_BUFFER_DATA = 2001,
    RVN_PSE_CTRL_CMD_BUFFER_END_DATA = 2002,
    RVN_PSE_CTRL_CMD_DISPLAY_DATA = 2003,
    RVN_PSE_CTRL_CMD_SYNC_DATA = 2004,
    RVN_PSE_CTRL_CMD_INIT_DATA = 2005,
    RVN_PSE_CTRL_CMD_INIT_END_DATA = 2006,
    RVN_PSE_PDU_VERSION_01 = 1,
    RVN_PSE_PDU_VERSION_02 = 2,
    RVN_CC_DATA_ERROR_BASE = 0,
    RVN_CC_DATA_ERROR_VERSION_NOT_MATCH = 1,
};

// The engine's control face for the framework.
class IRVNPlayPSECtl {
public:
    virtual ~IRVNPlayPSECtl() {}
    virtual void SetCCPSESink(uint32_t dwCCNum, tagCCPSESinks* pCCPSESinks) = 0;
    virtual void ClearCCPSESink(uint32_t dwCCNum, tagCCPSESinks* pCCPSESinks) = 0;
    virtual uint32_t RequestInitData(const tagRVNPSESessionInfo& info, RVNBOOL bLocal) = 0;
    virtual uint32_t CancelInitData(uint32_t dwReason) = 0;
    virtual uint32_t SendEditCmd(uint32_t dwCmdID, uint32_t dwParam, const char* szEditInfo) = 0;
    virtual RVNBOOL HandlePlayCmd(uint32_t dwCmd, uint32_t dwPlayTime) = 0;
    virtual uint32_t GetCurrentPlayTime() = 0;
    virtual void SetProxyAddr(const char* szAddress, uint16_t wPort, uint32_t dwKind) = 0;
    virtual void SetProxyUserPass(const char* szUser, const char* szPassword) = 0;
    virtual void SetBrowserType(uint32_t dwType) = 0;
};

// The framework's sink for engine status and init data.
class IRVNPlayPSESink {
public:
    virtual ~IRVNPlayPSESink() {}
    virtual void SetDataStatus(uint32_t dwDataState, uint32_t dwPercent) = 0;
    virtual void SetPlayTime(uint32_t dwCurPlaytime) = 0;
    virtual void SetConnectState(uint32_t dwConnState) = 0;
    // The bytes belong to the engine and are valid only during the call.
    virtual RVNBOOL SetInitData(uint32_t dwSessionType, uint32_t dwDataType, uint32_t dwDataSize,
                                uint8_t* lpData) = 0;
    virtual void OnHttpProxyNotifaction(uint32_t dwFlag, const char* szMsg) = 0;
    virtual void SetPSEErrorCode(uint32_t dwErrorCode) = 0;
};

// The engine's face for component modules.
class IRVNCCPSECtl {
public:
    virtual ~IRVNCCPSECtl() {}
    virtual int32_t OnDataRequest(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime,
                                  uint32_t dwEndTime, uint32_t dwCode, uint32_t dwLength,
                                  const uint8_t* lpData) = 0;
    virtual uint32_t OnPlayReady(uint32_t dwSessionId) = 0;
    virtual uint32_t GetCurPlayTime() = 0;
    virtual uint32_t NeedWait4MoreData(uint32_t dwSessionId) = 0;
    virtual uint32_t AllocNewRequestId(uint32_t dwReserved) = 0;
    virtual void SetTeleParam(uint32_t dwId, TelephoneFileInfo* pInfo) = 0;
    virtual void NotifyDataError(uint32_t a, uint32_t b, uint32_t c) = 0;
};

// A module's data sink, called by the engine.
class IRVNCCPSESink {
public:
    virtual ~IRVNCCPSESink() {}
    virtual uint32_t NotifyRequestData(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime,
                                       uint32_t dwEndTime, RVNBOOL bOnlineDownload) = 0;
    virtual uint32_t OnDataIndication(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType,
                                      uint32_t nLen, const uint8_t* pDataPDU) = 0;
    virtual void SetCurPlayTime(uint32_t dwCurrentTime) = 0;
};

// A module's play control, called by the framework. Control ids 2 and 4
// carry the address of a 32-bit result in dwCtlParam.
class IRVNPlayCCCtl {
public:
    virtual ~IRVNPlayCCCtl() {}
    virtual RVNBOOL HandlePlayCmd(uint32_t dwCmdID, uint32_t dwPlayTime) = 0;
    virtual RVNBOOL HandleCtlInfo(uint32_t dwCtlID, uintptr_t dwCtlParam, uint32_t dwInfoSize,
                                  uint8_t* lpCtlInfo) = 0;
};

// The framework's sink for module notices.
class IRVNPlayCCSink {
public:
    virtual ~IRVNPlayCCSink() {}
    virtual RVNBOOL NotifyInfo(uint32_t dwNotifyNum, const tagCCNotifyInfo* lpNotifyInfo) = 0;
};

// A module tells the framework a problem text for the problem dialog
// (RVN_CC_PFW_INFO_PROBLEM); 0 without a sink or text.
inline RVNBOOL RVNNotifyProblem(IRVNPlayCCSink* pSink, const char* lpszText, uint32_t dwLen)
{
    if (!pSink || !lpszText || !dwLen)
        return 0;
    const tagCCNotifyInfo info = {RVN_CC_PFW_NOTIFYINFO_VERSION, RVN_CC_NOTIFY_INFO_SIZE, RVN_CC_PFW_INFO_PROBLEM, 0,
                                  dwLen, reinterpret_cast<uint8_t*>(const_cast<char*>(lpszText))};
    return pSink->NotifyInfo(1, &info);
}

// The command path between the framework's UI control and the user
// interface. nCmdId and dwCmdParam may carry addresses (play commands 9 and
// 10, proxy credentials).
class IRVNCommand {
public:
    virtual ~IRVNCommand() {}
    virtual RVNBOOL Init(uint32_t dwRunMode) = 0;
    virtual uint32_t OnHandleCommand(uint32_t nCmdType, uintptr_t nCmdId, uintptr_t dwCmdParam,
                                     uint32_t dwCmdSize, uint8_t* lpCmdContent, RVNBOOL& bHandled) = 0;
};

// What a clock's timer calls, with the id StartTimer gave.
class IRVNClockSink {
public:
    virtual ~IRVNClockSink() {}
    virtual void OnClockTimer(uint32_t dwTimerId) = 0;
};

// Orders of the timers that a stepped clock fires at one instant: the
// engine hands out what came due, the modules draw it, the framework ticks
// the modules' own timers, and the picture is taken last.
enum {
    RVN_CLOCK_ORDER_ENGINE = 0,
    RVN_CLOCK_ORDER_MODULE = 1,
    RVN_CLOCK_ORDER_FRAMEWORK = 2,
    RVN_CLOCK_ORDER_CAPTURE = 3,
};
// A stepped clock moves in steps of this many ms (the engine's tick).
constexpr uint32_t RVN_CLOCK_STEP_MS = 20;

// The time the framework, the engine and the modules go by, and their
// periodic timers on it. The wall clock runs on its own and fires timers
// from the GLib main loop; a stepped clock (converter mode) stands still
// until every timer due at an instant has fired and nobody holds it, then
// jumps to the next instant a timer is due. Everything but GetTickCount is
// for the thread of the host's main loop.
class IRVNClock {
public:
    virtual ~IRVNClock() {}
    // Milliseconds, wrapping at 32 bits.
    virtual uint32_t GetTickCount() = 0;
    // A periodic timer; its id (never 0), or 0 when it cannot be made.
    virtual uint32_t StartTimer(uint32_t dwPeriod, IRVNClockSink* pSink, uint32_t dwOrder) = 0;
    // May be called from the timer's own callback.
    virtual void StopTimer(uint32_t dwTimerId) = 0;
    // A caller that must let time pass inside a callback (a slide
    // transition's steps): the wall clock sleeps; a stepped clock moves on
    // by that much, taking the pictures due meanwhile.
    virtual void Wait(uint32_t dwMilliseconds) = 0;
    // Work due now has not finished (data asked for has not come): a
    // stepped clock does not move on until every hold is released.
    virtual void Hold() = 0;
    virtual void Release() = 0;
    virtual RVNBOOL IsStepped() = 0;
};

// Entry points of a module library.
// Optional, called after the library is loaded and before RVNNewInstance:
// the clock of the host. Without it a module keeps the wall clock.
typedef void (*RVNSetClockProc)(IRVNClock* pClock);
typedef void* (*RVNNewInstanceProc)(uintptr_t wParam, uintptr_t lParam);
typedef void (*RVNDeleteInstanceProc)(void* hInstance);
typedef void (*RVNOnCommandProc)(void* hInstance, uint32_t nCmd, uintptr_t lParam, uintptr_t lpBackData);
typedef void (*RVNOnSetContainerProc)(void* hInstance, OnCCNotifyContainer pfNotify, void* pData);
typedef uint32_t (*RVNInitCCInterfaceProc)(uint32_t dwSessionID, void* hInstance, IRVNCCPSECtl* pCCPSECtl,
                                           IRVNPlayCCSink* pPlayCCSink, IRVNCCPSESink** ppCCPSESink,
                                           IRVNPlayCCCtl** ppPlayCCCtl);
typedef uint32_t (*RVNSetPSEInterfaceProc)(void* hInstance, IRVNPlayPSESink* pSink, IRVNPlayPSECtl** ppPlayCtl,
                                           IRVNCCPSECtl** ppCCCtl);
