// The dispatcher and its table of handlers by PDU type.
#include "appshare/protocol/tshapi/TsRcvDispatch.h"

#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvOrder.h"

#include <array>

namespace appshare {

namespace {

// A handler that answers 0 like the dispatcher; the table does not read it.
template <int32_t (*Handler)(LPTsAsce, const uint8_t*, int32_t, uint32_t)>
void Answering(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID)
{
    Handler(pAsce, lpData, nDataLen, dwPduID);
}

// Types without a handler are dropped without a trace: those the stream
// defines as dropped on receipt (150, 151, 180, 183, 199, every unused
// number). The connection PDUs and input events are received in TsRcvConn;
// the drawing orders, the path, flood-fill and pie orders, the
// key-frame stream's blits, the annotations and the console, control and
// transfer PDUs are received in TsRcvOrder, TsRcvKeyFrame, TsRcvAnnot and
// TsRcvConsole; the updated bitmap (150) and cursor image (151) are not.
constexpr std::array<PFN_TSH_RECEIVE, 256> MakeTypeTable()
{
    std::array<PFN_TSH_RECEIVE, 256> t{};
    t[kTSAscePdu] = TShRcvAsceJoin;
    t[kTSUpdateLocalInfoPdu] = TShRcvUpdateLocalInfo;
    t[kTSUpdateLocalInfoExPdu] = TShRcvUpdateLocalInfoEx;
    t[kTSApplicationPdu] = TShRcvApplication;
    t[kTSUpdateWindowPdu] = TShRcvUpdateWindow;
    t[kTSClearCachePdu] = TShRcvClearCache;
    t[kTSCapibilityPdu] = TShRcvCapibility;
    t[kTSPointerMovePdu] = TShRcvPointerMove;
    t[kTSSystemPointerPdu] = TShRcvSystemPointer;
    t[kTSMonoPointerPdu] = TShRcvMonoPointer;
    t[kTSColorPointerPdu] = TShRcvColorPointer;
    t[kTSPointingDeviceEvent] = Answering<TShRcvPointDeviceEvent>;
    t[kTSCodePointEvent] = Answering<TShRcvCodePointEvent>;
    t[kTSVirtualKeyEvent] = Answering<TShRcvVirtualKeyEvent>;
    t[kTSUpdateRegionOrder] = Answering<TShRcvUpdateRegionOrder>;
    t[kTSCacheBitmapOrder] = Answering<TShRcvCacheBitmapOrder>;
    t[kTSCacheBrushOrder] = Answering<TShRcvCacheBrushOrder>;
    t[kTSCachePenOrder] = Answering<TShRcvCachePenOrder>;
    t[kTSCacheColorOrder] = Answering<TShRcvCacheColorOrder>;
    t[kTSCacheColorTableOrder] = Answering<TShRcvCacheColorTableOrder>;
    t[kTSUpdateMonoPointerPdu] = Answering<TShRcvUpdateMonoPointer>;
    t[kTSUpdateColorPointerPdu] = Answering<TShRcvUpdateColorPointer>;
    t[kTSUpdateFontPdu] = Answering<TShRcvUpdateFont>;
    t[kTSUpdateStringPdu] = Answering<TShRcvUpdateString>;
    t[kTSUpdateFontFaceNamePdu] = Answering<TShRcvUpdateFontFaceName>;
    t[kTSUpdateDeltaXPdu] = Answering<TShRcvUpdateDeltaX>;
    t[kTSNewCacheBitmapOrder] = TShRcvNewCacheBitmapOrder;
    t[kTSDestinationBltOrder] = Answering<TShRcvDestinationBltOrder>;
    t[kTSPatternBltOrder] = Answering<TShRcvPatternBltOrder>;
    t[kTSScreenBltOrder] = Answering<TShRcvScreenBltOrder>;
    t[kTSMemoryBltOrder] = Answering<TShRcvMemoryBltOrder>;
    t[kTSMemory3WayBltOrder] = Answering<TShRcvMemory3WayBltOrder>;
    t[kTSFrameOrder] = Answering<TShRcvFrameOrder>;
    t[kTSRectangleOrder] = Answering<TShRcvRectangleOrder>;
    t[kTSOpaqueRectangleOrder] = Answering<TShRcvOpaqueRectangleOrder>;
    t[kTSLineOrder] = Answering<TShRcvLineOrder>;
    t[kTSDesktopSaveOrder] = Answering<TShRcvDesktopSaveOrder>;
    t[kTSTextOrder] = Answering<TShRcvTextOrder>;
    t[kTSExtTextOrder] = Answering<TShRcvExtTextOrder>;
    t[kTSIE5BitBltPdu] = Answering<TShRcvIE5BitBltOrder>;
    t[kTSPathOrder] = Answering<TShRcvPathOrder>;
    t[kTSFloodFillOrder] = Answering<TShRcvFloodFillOrder>;
    t[kTSPieOrder] = Answering<TShRcvPieOrder>;
    t[kTSNewMemoryBltOrder] = TShRcvNewMemoryBltOrder;
    t[kTSNewPatternBltOrder] = TShRcvNewPatternBltOrder;
    t[kTSChangeColorBitsPointerPdu] = TShRcvChangeColorBitsPointer;
    t[kTSMemoryBltOrderRAP] = TShRcvMemoryBltOrderRAP;
    t[kTSHilightAnnotationPdu] = Answering<TShRcvHilightAnnotation>;
    t[kTSFreehandAnnotationPdu] = Answering<TShRcvFreehandAnnotation>;
    t[kTSLineAnnotationPdu] = Answering<TShRcvLineAnnotation>;
    t[kTSEllipseAnnotationPdu] = Answering<TShRcvEllipseAnnotation>;
    t[kTSRectAnnotationPdu] = Answering<TShRcvRectAnnotation>;
    t[kTSTextAnnotationPdu] = Answering<TShRcvTextAnnotation>;
    t[kTSCheckAnnotationPdu] = Answering<TShRcvCheckAnnotation>;
    t[kTSXMarkAnnotationPdu] = Answering<TShRcvXMarkAnnotation>;
    t[kTSNewHilightAnnotationPdu] = Answering<TShRcvNewHilightAnnotation>;
    t[kTSPointerAnnotationPdu] = Answering<TShRcvPointerAnnotation>;
    t[kTSLaserPointerAnnotationPdu] = Answering<TShRcvLaserPointerAnnotation>;
    t[kTSDelAnnotationPdu] = Answering<TShRcvDelAnnotation>;
    t[kTSReplyAnnotationPdu] = Answering<TShRcvReplyAnnotation>;
    t[kTSUndoRedoAnnotationPdu] = Answering<TShRcvUndoRedoAnnotation>;
    t[kTSIE5MemoryDCPdu] = Answering<TShRcvIE5MemoryDC>;
    t[kTSCreateConsolePdu] = Answering<TShRcvCreateConsole>;
    t[kTSCloseConsolePdu] = Answering<TShRcvCloseConsole>;
    t[kTSRemoteCloseConsolePdu] = Answering<TShRcvRemoteCloseConsole>;
    t[kTSOutputToConsolePdu] = Answering<TShRcvOutputToConsole>;
    t[kTSSetConsoleCursorPdu] = Answering<TShRcvSetConsoleCursor>;
    t[kTSInputControlPdu] = Answering<TShRcvInputControl>;
    t[kTSControlCommandPdu] = Answering<TShRcvControlCommand>;
    t[kTSClipboardPdu] = Answering<TShRcvClipboard>;
    t[kTSBinaryDataPdu] = Answering<TShRcvBinaryData>;
    return t;
}

constexpr std::array<PFN_TSH_RECEIVE, 256> kTypeTable = MakeTypeTable();

}  // namespace

PFN_TSH_RECEIVE TShReceiveHandler(uint8_t packetNumber)
{
    return kTypeTable[packetNumber];
}

int32_t TShReceiveDataCallBack(LPTsAsce pAsce, uint8_t packetNumber, const uint8_t* lpData, int32_t nDataLen,
                               uint32_t dwPduID)
{
    if (!lpData || nDataLen <= 0) {
        TShDebugTrace(pAsce, "TShReceiveDataCallBack invalid argument");
        return 0;
    }
    if (PFN_TSH_RECEIVE pfnReceive = kTypeTable[packetNumber])
        pfnReceive(pAsce, lpData, nDataLen, dwPduID);
    return 0;
}

}  // namespace appshare
