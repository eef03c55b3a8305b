// One sharing engine instance: the record that its owner (the viewer or the
// host) embeds, the owner's table of 59 callbacks in fixed slot order, the
// owner's table of what the engine reaches outside itself (TsHooks.h), and
// the engine's start, end and cache reset.
#pragma once

#include "appshare/protocol/tshapi/TsGlobalCtrl.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsWire.h"
#include "appshare/protocol/util/AsCacheSet.h"

#include <cstdint>

namespace appshare {

struct tagTsAsce;
typedef tagTsAsce* LPTsAsce;
// Font descriptions of the text and annotation orders.
struct tagTSFontAttribute;
struct tagTSAnnotFontAttribute;
typedef tagTSFontAttribute TSFontAttribute;
typedef tagTSAnnotFontAttribute TSAnnotFontAttribute;

typedef uint32_t (*TSAPI_Rcv_AsceJoin)(LPTsAsce, uint32_t, uint8_t, uint8_t, uint8_t*, uint16_t, uint8_t*);
typedef uint32_t (*TSAPI_Rcv_UpdateLocalInfo)(LPTsAsce, uint32_t, TSLocalInfo*);
typedef uint32_t (*TSAPI_Rcv_UpdateLocalInfoEx)(LPTsAsce, uint32_t, TSLocalInfoEx*, TSMonitorInfo*);
typedef uint32_t (*TSAPI_Rcv_HostApplication)(LPTsAsce, uint32_t, uint16_t, uint8_t, uint8_t*);
typedef uint32_t (*TSAPI_Rcv_UnhostApplication)(LPTsAsce, uint32_t, uint16_t);
typedef uint32_t (*TSAPI_Rcv_UpdateWindow)(LPTsAsce, uint32_t, uint16_t, uint32_t, uint8_t, TSRect16);
typedef uint32_t (*TSAPI_Rcv_CapibilityNegotiate)(LPTsAsce, uint32_t, uint16_t, uint8_t*);
typedef uint32_t (*TSAPI_Rcv_PointerMove)(LPTsAsce, uint32_t, TSPoint16);
typedef uint32_t (*TSAPI_Rcv_ChangeToSystemPointer)(LPTsAsce, uint32_t);
typedef uint32_t (*TSAPI_Rcv_ChangeToMonoPointer)(LPTsAsce, uint32_t, TSPoint16, uint16_t, uint16_t, uint8_t*,
                                                  uint8_t*);
typedef uint32_t (*TSAPI_Rcv_ChangeToColorPointer)(LPTsAsce, uint32_t, TSPoint16, uint16_t, uint16_t, uint16_t,
                                                   uint8_t*, uint8_t*);
typedef uint32_t (*TSAPI_Rcv_DestinationBlt)(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t,
                                             int16_t, uint8_t, int16_t, TSRect16*);
typedef uint32_t (*TSAPI_Rcv_PatternBlt)(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t, int16_t,
                                         uint8_t, TSColor, TSColor, TSBrush*, int16_t, int16_t, uint8_t, TSColorRGB*,
                                         uint8_t*, int16_t, TSRect16*, uint8_t);
typedef uint32_t (*TSAPI_Rcv_MemoryBlt)(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t, int16_t,
                                        uint8_t, int16_t, int16_t, TSColor, TSColor, int16_t, int16_t, uint8_t,
                                        TSColorRGB*, int32_t, uint8_t*, int16_t, TSRect16*, TSColor);
typedef uint32_t (*TSAPI_Rcv_Memory3WayBlt)(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t,
                                            int16_t, uint8_t, int16_t, int16_t, TSColor, TSColor, TSBrush*, int16_t,
                                            int16_t, uint8_t, uint8_t*, int16_t, int16_t, uint8_t, TSColorRGB*,
                                            uint8_t*, int16_t, TSRect16*);
typedef uint32_t (*TSAPI_Rcv_ScreenBlt)(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t, int16_t,
                                        uint8_t, int16_t, int16_t, int16_t, TSRect16*);
typedef uint32_t (*TSAPI_Rcv_Frame)(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, TSRect16*, int16_t, int16_t,
                                    uint8_t, TSColor, TSColor, TSBrush*, int16_t, int16_t, uint8_t, TSColorRGB*,
                                    uint8_t*, int16_t, TSRect16*);
typedef uint32_t (*TSAPI_Rcv_Rectangle)(LPTsAsce, uint32_t, uint16_t, uint16_t, uint8_t, int16_t, int16_t, int16_t,
                                        int16_t, TSColor, TSColor, uint8_t, TSPen*, TSBrush*, int16_t, int16_t,
                                        uint8_t, TSColorRGB*, uint8_t*, int16_t, TSRect16*);
typedef uint32_t (*TSAPI_Rcv_OpaqueRectangle)(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t,
                                              int16_t, TSColor, int16_t, TSRect16*);
typedef uint32_t (*TSAPI_Rcv_Line)(LPTsAsce, uint32_t, uint16_t, uint16_t, uint8_t, int16_t, int16_t, int16_t,
                                   int16_t, TSColor, TSColor, uint8_t, TSPen*, int16_t, TSRect16*);
typedef uint32_t (*TSAPI_Rcv_DesktopSave)(LPTsAsce, uint32_t, uint16_t, uint16_t, uint8_t, uint32_t, int16_t,
                                          int16_t, int16_t, int16_t);
typedef uint32_t (*TSAPI_Rcv_Text)(LPTsAsce, uint32_t, uint16_t, uint16_t, uint8_t, int16_t, int16_t, TSColor,
                                   TSColor, int16_t, uint32_t, TSFontAttribute*, uint16_t, uint16_t*, int16_t,
                                   TSRect16*, uint16_t, uint16_t);
typedef uint32_t (*TSAPI_Rcv_ExtText)(LPTsAsce, uint32_t, uint16_t, uint16_t, uint8_t, int16_t, int16_t, TSColor,
                                      TSColor, int16_t, uint32_t, TSFontAttribute*, int16_t, int16_t, int16_t,
                                      int16_t, uint16_t, uint16_t*, int16_t*, int16_t, TSRect16*, uint16_t,
                                      uint16_t);
typedef uint32_t (*TSAPI_Rcv_PointDeviceEvent)(LPTsAsce, uint32_t, uint32_t, uint8_t, int16_t, int16_t);
typedef uint32_t (*TSAPI_Rcv_CodePointEvent)(LPTsAsce, uint32_t, uint32_t, uint8_t, uint16_t);
typedef uint32_t (*TSAPI_Rcv_VirtualKeyEvent)(LPTsAsce, uint32_t, uint32_t, uint8_t, uint16_t, uint16_t);
typedef uint32_t (*TSAPI_Rcv_Path)(LPTsAsce, uint32_t, uint16_t, uint16_t, uint8_t, int8_t, int8_t, TSColor,
                                   TSColor, uint8_t, TSPen*, uint8_t, TSBrush*, int16_t, int16_t, uint8_t,
                                   TSColorRGB*, uint8_t*, uint16_t, TSPoint16*, uint8_t*, int16_t, TSRect16*);
typedef uint32_t (*TSAPI_Rcv_FloodFill)(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, TSColor, uint8_t,
                                        TSColor, TSColor, TSBrush*, int16_t, int16_t, uint8_t, TSColorRGB*, uint8_t*,
                                        int16_t, TSRect16*);
typedef uint32_t (*TSAPI_Rcv_Pie)(LPTsAsce, uint32_t, uint16_t, uint16_t, uint8_t, TSRect16, TSPoint16, TSPoint16,
                                  uint8_t, uint8_t, uint8_t, TSColor, TSColor, TSPen*, TSBrush*, int16_t, int16_t,
                                  uint8_t, TSColorRGB*, uint8_t*, int16_t, TSRect16*);
typedef uint32_t (*TSAPI_Rcv_CreateConsole)(LPTsAsce, uint32_t, uint16_t);
typedef uint32_t (*TSAPI_Rcv_CloseConsole)(LPTsAsce, uint32_t, uint16_t);
typedef uint32_t (*TSAPI_Rcv_RemoteCloseConsole)(LPTsAsce, uint32_t, uint16_t);
typedef uint32_t (*TSAPI_Rcv_OutputToConsole)(LPTsAsce, uint32_t, uint16_t, int8_t, int8_t, int8_t, int8_t,
                                              uint8_t*);
typedef uint32_t (*TSAPI_Rcv_SetConsoleCursor)(LPTsAsce, uint32_t, uint16_t, int8_t, int8_t, int8_t, int8_t);
typedef uint32_t (*TSAPI_Rcv_ClearCache)(LPTsAsce, uint8_t);
typedef uint32_t (*TSAPI_Rcv_ClearBuffer)(LPTsAsce, uint32_t);
typedef uint32_t (*TSAPI_Rcv_InputControl)(LPTsAsce, uint8_t);
typedef uint32_t (*TSAPI_Rcv_ControlCommand)(LPTsAsce, uint32_t, uint8_t, uint8_t, uint32_t);
typedef uint32_t (*TSAPI_Rcv_UpdatedBitmap)(LPTsAsce, uint16_t, uint16_t, int16_t, int16_t, uint8_t*);
typedef uint32_t (*TSAPI_Rcv_CursorImage)(LPTsAsce, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, TSColorRGB,
                                          uint8_t*);
typedef uint32_t (*TSAPI_Rcv_HilightAnnotation)(LPTsAsce, uint32_t, uint32_t, TSPen, uint16_t, TSPoint16*);
typedef uint32_t (*TSAPI_Rcv_IE5MemoryDC)(LPTsAsce, uint32_t, uint16_t, uint16_t, uint8_t, int16_t, int16_t,
                                      uint8_t);
typedef uint32_t (*TSAPI_Rcv_IE5BitBlt)(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t, int16_t,
                                    int16_t, int16_t, uint8_t, TSColor, TSColor, int16_t, TSRect16*, uint16_t);
typedef uint32_t (*TSAPI_Rcv_TransferClipboard)(LPTsAsce, uint32_t, uint16_t, uint8_t, uint8_t*, uint32_t, uint32_t,
                                                uint8_t*, uint8_t);
typedef int32_t (*TSAPI_Rcv_TransferBinaryData)(LPTsAsce, uint32_t, uint16_t, uint32_t, uint32_t, uint32_t,
                                                uint32_t, uint8_t*, uint16_t);
typedef uint32_t (*TSAPI_Rcv_FreehandAnnotation)(LPTsAsce, uint32_t, uint32_t, uint8_t, TSPen, uint16_t,
                                                 TSPoint16*);
typedef uint32_t (*TSAPI_Rcv_LineAnnotation)(LPTsAsce, uint32_t, uint32_t, uint8_t, TSPen, int16_t, int16_t,
                                             int16_t, int16_t);
typedef uint32_t (*TSAPI_Rcv_EllipseAnnotation)(LPTsAsce, uint32_t, uint32_t, uint8_t, TSPen, int16_t, int16_t,
                                                int16_t, int16_t);
typedef uint32_t (*TSAPI_Rcv_RectAnnotation)(LPTsAsce, uint32_t, uint32_t, uint8_t, TSPen, int16_t, int16_t,
                                             int16_t, int16_t);
typedef uint32_t (*TSAPI_Rcv_TextAnnotation)(LPTsAsce, uint32_t, uint32_t, uint8_t, TSColor, int16_t, int16_t,
                                             TSAnnotFontAttribute*, uint16_t, uint16_t, uint16_t*);
typedef uint32_t (*TSAPI_Rcv_CheckAnnotation)(LPTsAsce, uint32_t, uint32_t, uint8_t, TSPen, int16_t, int16_t,
                                              int16_t, int16_t);
typedef uint32_t (*TSAPI_Rcv_XMarkAnnotation)(LPTsAsce, uint32_t, uint32_t, uint8_t, TSPen, int16_t, int16_t,
                                              int16_t, int16_t);
typedef uint32_t (*TSAPI_Rcv_NewHilightAnnotation)(LPTsAsce, uint32_t, uint32_t, uint8_t, TSPen, uint16_t,
                                                   TSPoint16*);
typedef uint32_t (*TSAPI_Rcv_PointerAnnotation)(LPTsAsce, uint32_t, uint8_t, uint32_t, uint32_t, TSColor, int16_t,
                                                int16_t, uint8_t, uint16_t, uint16_t*);
typedef uint32_t (*TSAPI_Rcv_LaserPointerAnnotation)(LPTsAsce, uint32_t, uint8_t, int16_t, int16_t);
typedef uint32_t (*TSAPI_Rcv_DelAnnotation)(LPTsAsce, uint32_t, uint8_t, uint16_t, uint16_t);
typedef uint32_t (*TSAPI_Rcv_ReplyAnnotation)(LPTsAsce, uint32_t, uint32_t, uint8_t, uint32_t, uint32_t, uint32_t);
typedef uint32_t (*TSAPI_Rcv_UndoRedoAnnotation)(LPTsAsce, uint8_t, uint8_t, uint32_t, uint32_t, uint32_t);
typedef uint32_t (*TSAPI_Rcv_RequestCachePdu)(LPTsAsce, uint32_t, uint16_t);

// The owner's callbacks, slots 0 to 58; an empty slot is skipped.
struct tagTShareRegistration {
    TSAPI_Rcv_AsceJoin pfnAsceJoin;
    TSAPI_Rcv_UpdateLocalInfo pfnUpdateLocalInfo;
    TSAPI_Rcv_UpdateLocalInfoEx pfnUpdateLocalInfoEx;
    TSAPI_Rcv_HostApplication pfnHostApplication;
    TSAPI_Rcv_UnhostApplication pfnUnhostApplication;
    TSAPI_Rcv_UpdateWindow pfnUpdateWindow;
    TSAPI_Rcv_CapibilityNegotiate pfnCapibilityNegotiate;
    TSAPI_Rcv_PointerMove pfnPointerMove;
    TSAPI_Rcv_ChangeToSystemPointer pfnChangeToSystemPointer;
    TSAPI_Rcv_ChangeToMonoPointer pfnChangeToMonoPointer;
    TSAPI_Rcv_ChangeToColorPointer pfnChangeToColorPointer;
    TSAPI_Rcv_DestinationBlt pfnDestinationBlt;
    TSAPI_Rcv_PatternBlt pfnPatternBlt;
    TSAPI_Rcv_MemoryBlt pfnMemoryBlt;
    TSAPI_Rcv_Memory3WayBlt pfnMemory3WayBlt;
    TSAPI_Rcv_ScreenBlt pfnScreenBlt;
    TSAPI_Rcv_Frame pfnFrame;
    TSAPI_Rcv_Rectangle pfnRectangle;
    TSAPI_Rcv_OpaqueRectangle pfnOpaqueRectangle;
    TSAPI_Rcv_Line pfnLine;
    TSAPI_Rcv_DesktopSave pfnDesktopSave;
    TSAPI_Rcv_Text pfnText;
    TSAPI_Rcv_ExtText pfnExtText;
    TSAPI_Rcv_PointDeviceEvent pfnPointDeviceEvent;
    TSAPI_Rcv_CodePointEvent pfnCodePointEvent;
    TSAPI_Rcv_VirtualKeyEvent pfnVirtualKeyEvent;
    TSAPI_Rcv_Path pfnPath;
    TSAPI_Rcv_FloodFill pfnFloodFill;
    TSAPI_Rcv_Pie pfnPie;
    TSAPI_Rcv_CreateConsole pfnCreateConsole;
    TSAPI_Rcv_CloseConsole pfnCloseConsole;
    TSAPI_Rcv_RemoteCloseConsole pfnRemoteCloseConsole;
    TSAPI_Rcv_OutputToConsole pfnOutputToConsole;
    TSAPI_Rcv_SetConsoleCursor pfnSetConsoleCursor;
    TSAPI_Rcv_ClearCache pfnClearCache;
    TSAPI_Rcv_ClearBuffer pfnClearBuffer;
    TSAPI_Rcv_InputControl pfnInputControl;
    TSAPI_Rcv_ControlCommand pfnControlCommand;
    TSAPI_Rcv_UpdatedBitmap pfnUpdatedBitmap;
    TSAPI_Rcv_CursorImage pfnCursorImage;
    TSAPI_Rcv_HilightAnnotation pfnHilightAnnotation;
    TSAPI_Rcv_IE5MemoryDC pfnIE5MemoryDC;
    TSAPI_Rcv_IE5BitBlt pfnIE5BitBlt;
    TSAPI_Rcv_TransferClipboard pfnTransferClipboard;
    TSAPI_Rcv_TransferBinaryData pfnTransferBinaryData;
    TSAPI_Rcv_FreehandAnnotation pfnFreehandAnnotation;
    TSAPI_Rcv_LineAnnotation pfnLineAnnotation;
    TSAPI_Rcv_EllipseAnnotation pfnEllipseAnnotation;
    TSAPI_Rcv_RectAnnotation pfnRectAnnotation;
    TSAPI_Rcv_TextAnnotation pfnTextAnnotation;
    TSAPI_Rcv_CheckAnnotation pfnCheckAnnotation;
    TSAPI_Rcv_XMarkAnnotation pfnXMarkAnnotation;
    TSAPI_Rcv_NewHilightAnnotation pfnNewHilightAnnotation;
    TSAPI_Rcv_PointerAnnotation pfnPointerAnnotation;
    TSAPI_Rcv_LaserPointerAnnotation pfnLaserPointerAnnotation;
    TSAPI_Rcv_DelAnnotation pfnDelAnnotation;
    TSAPI_Rcv_ReplyAnnotation pfnReplyAnnotation;
    TSAPI_Rcv_UndoRedoAnnotation pfnUndoRedoAnnotation;
    TSAPI_Rcv_RequestCachePdu pfnRequestCachePdu;
};
typedef tagTShareRegistration TShareRegistration;
constexpr int kTShareCallbackSlots = 59;
static_assert(sizeof(tagTShareRegistration) == kTShareCallbackSlots * sizeof(void*), "59 slots, nothing else");

class CTSharePendingPduList;

// Receive ordering of the key-frame stream (TsRcvEntry.h): the open group,
// the queue of held-back blocks and group-end markers, oldest first, which
// owns its entries.
struct TShReceiveState {
    TShReceiveState();
    ~TShReceiveState();
    TShReceiveState(const TShReceiveState&) = delete;
    TShReceiveState& operator=(const TShReceiveState&) = delete;

    // No group, an empty queue (its entries freed).
    void Initialize();

    // Last block of the open group; 0 when none is open.
    uint32_t m_dwFirePduID;
    // Identifier the next block of the open group must carry.
    uint32_t m_dwNextInGroupPduID;
    // A block of the group was missed: tracking waits for the group's end.
    uint32_t m_bMissedOnePduInGroup;
    CTShareArray m_PendingPduList;
    // The block being decoded came with an option header.
    uint32_t m_bIsASPPdu;
    // The queued entry whose data is being split (left as it was once the
    // entry is destroyed: nothing reads it then).
    CTSharePendingPduList* m_pCurrentShowPdu;
};

constexpr uint32_t kTSUserNameSize = 66;

struct tagTsAsce {
    tagTShareRegistration g_pfnRegCallBack;
    TSLocalInfo g_localInfo;
    uint8_t* g_commBuffer;
    uint32_t g_commBufferSize;
    uint32_t g_commDataSize;
    // Head of the packet under construction.
    uint8_t* g_commPacketPointer;
    uint8_t* g_commBufferP0;
    uint32_t g_commBufferSizeP0;
    uint32_t g_commDataSizeP0;
    uint8_t* g_commPacketPointerP0;
    uint8_t* g_commBufferP1;
    uint32_t g_commBufferSizeP1;
    uint32_t g_commDataSizeP1;
    uint8_t* g_commPacketPointerP1;
    tagTShASCEInfo g_localASCEInfo;
    // The one remote peer; shareID 0 while none is known.
    tagTShASCEInfo g_remoteASCEInfo;
    uint8_t g_bOnSendingData;
    uint8_t g_bOnSendingDataP0;
    uint8_t g_bOnSendingDataP1;
    // The owner's word: a TRVHandleRegister handle of its state, never an
    // address. The engine stores it and never reads it.
    uint32_t param;
    // Identity and flag byte; 32 makes the receiver ignore join PDUs.
    uint8_t g_userIdentify;
    char g_userName[kTSUserNameSize];
    uint8_t g_pictureQuality;
    uint8_t* g_commBufferEx;
    uint32_t g_commBufferSizeEx;
    uint32_t g_commDataSizeEx;
    // Bytes at the start of the extended buffer already handed out.
    uint32_t g_commLastSendSizeEx;
    uint8_t* g_commPacketPointerEx;
    uint8_t g_bOnSendingDataEx;
    TShReceiveState g_rcvState;
};

// Starts an engine: callbacks copied, user name (cut to 65 characters) and identity stored,
// buffers attached empty, both sides' caches created (the remote side
// unknown), the process-wide control object reset. Returns 0.
int32_t TShareInitialize(LPTsAsce pAsce, const tagTShareRegistration* pRegInfo, uint8_t* lpDataBuffer,
                         uint32_t dataBufferSize, uint8_t* lpDataBufferP0, uint32_t dataBufferSizeP0,
                         uint8_t* lpDataBufferP1, uint32_t dataBufferSizeP1, uint8_t* lpDataBufferEx,
                         uint32_t dataBufferSizeEx, uint32_t shareID, uint8_t userIdentify, const char* userName);
// Frees both sides' caches and the receive queue, resets the control object
// and detaches the buffers (their memory stays the owner's). Returns 0.
int32_t TShareFinalize(LPTsAsce pAsce);
// Empties both sides' caches, keeping their storage. Returns 0.
int32_t TShareClearLocalCache(LPTsAsce pAsce);
uint32_t TSAPI_GetShareID(LPTsAsce pAsce);
// The remote side once a peer is known (its shareID non-zero), else null.
tagTShASCEInfo* TShGetRemoteASCEInfo(LPTsAsce pAsce, uint32_t shareID);

}  // namespace appshare
