// Receiving the console, surface, input-control, control-command,
// clipboard and binary-data PDUs: each is decoded and handed to its
// callback; sections are handed on one by one, inside the body (a section
// past the body drops its PDU without a trace).
#include "appshare/protocol/tshapi/TsConnPdu.h"
#include "appshare/protocol/tshapi/TsConsolePdu.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsRcvOrder.h"
#include "appshare/protocol/tshapi/TsRcvRead.h"


namespace appshare {

namespace {

// Types 140, 141 and 142.
template <class Pfn>
void ReceiveConsole(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, Pfn pfn)
{
    TSCreateConsolePDU pdu;
    if (TSReadFixed(pAsce, lpData, nDataLen, &pdu) && TShGetRemoteASCEInfo(pAsce, pdu.shareDataHeader.shareID) && pfn)
        pfn(pAsce, pdu.shareDataHeader.shareID, pdu.applicationID);
}

}  // namespace

int32_t TShRcvIE5MemoryDC(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSIE5MemoryDCPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu)) {
        TShDebugTrace(pAsce, "TS_IE5MEMORYDC_ORDER_PDU Invalid Pdu");
        return 0;
    }
    if (TShGetRemoteASCEInfo(pAsce, pdu.shareDataHeader.shareID) && pAsce->g_pfnRegCallBack.pfnIE5MemoryDC)
        pAsce->g_pfnRegCallBack.pfnIE5MemoryDC(pAsce, pdu.shareDataHeader.shareID, pdu.applicationID,
                                               pdu.bitmapID, pdu.action, pdu.bitmapWidth, pdu.bitmapHeight,
                                               pdu.bitmapBitsPerPixel);
    return 0;
}

int32_t TShRcvCreateConsole(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveConsole(pAsce, lpData, nDataLen, pAsce->g_pfnRegCallBack.pfnCreateConsole);
    return 0;
}

int32_t TShRcvCloseConsole(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveConsole(pAsce, lpData, nDataLen, pAsce->g_pfnRegCallBack.pfnCloseConsole);
    return 0;
}

int32_t TShRcvRemoteCloseConsole(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveConsole(pAsce, lpData, nDataLen, pAsce->g_pfnRegCallBack.pfnRemoteCloseConsole);
    return 0;
}

int32_t TShRcvOutputToConsole(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    const auto pfn = pAsce->g_pfnRegCallBack.pfnOutputToConsole;
    // The screen is decoded into a copy of the handler's own, on the stack:
    // no allocation can fail (or throw) on the way.
    TSOutputToConsolePDU pdu;
    if (TSReadFixed(pAsce, lpData, nDataLen, &pdu) && TShGetRemoteASCEInfo(pAsce, pdu.shareDataHeader.shareID) && pfn)
        pfn(pAsce, pdu.shareDataHeader.shareID, pdu.applicationID, pdu.cursorX, pdu.cursorY, pdu.cursorStartLine,
            pdu.cursorVisible, pdu.buffer);
    return 0;
}

int32_t TShRcvSetConsoleCursor(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    const auto pfn = pAsce->g_pfnRegCallBack.pfnSetConsoleCursor;
    TSSetConsoleCursorPDU pdu;
    if (TSReadFixed(pAsce, lpData, nDataLen, &pdu) && TShGetRemoteASCEInfo(pAsce, pdu.shareDataHeader.shareID) && pfn)
        pfn(pAsce, pdu.shareDataHeader.shareID, pdu.applicationID, pdu.cursorX, pdu.cursorY, pdu.cursorStartLine,
            pdu.cursorVisible);
    return 0;
}

int32_t TShRcvInputControl(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSInputControlPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu))
        return 0;
    TShDebugTrace(pAsce, "TS_INPUTCONTROL_PDU, pdu->action=%d", int(pdu.action));
    if (pAsce->g_pfnRegCallBack.pfnInputControl)
        pAsce->g_pfnRegCallBack.pfnInputControl(pAsce, pdu.action);
    return 0;
}

int32_t TShRcvControlCommand(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSControlCommandPDU pdu;
    if (TSReadFixed(pAsce, lpData, nDataLen, &pdu) && pAsce->g_pfnRegCallBack.pfnControlCommand)
        pAsce->g_pfnRegCallBack.pfnControlCommand(pAsce, pdu.shareDataHeader.shareID, pdu.command, pdu.cmdParam1,
                                                  pdu.cmdParam2);
    return 0;
}

int32_t TShRcvClipboard(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSClipboardPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !TSWhole(pdu, nDataLen))
        return 0;
    uint8_t* pName = const_cast<uint8_t*>(lpData) + TSClipboardPDU::GetPDUSize();
    if (pAsce->g_pfnRegCallBack.pfnTransferClipboard)
        pAsce->g_pfnRegCallBack.pfnTransferClipboard(pAsce, pdu.shareDataHeader.shareID, pdu.format,
                                                     pdu.clipboardNameLength, pName, pdu.clipboardSize,
                                                     pdu.thisSectionSize, pName + pdu.clipboardNameLength,
                                                     pdu.lastOne);
    return 0;
}

int32_t TShRcvBinaryData(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSBinaryDataPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !TSWhole(pdu, nDataLen))
        return 0;
    if (pAsce->g_pfnRegCallBack.pfnTransferBinaryData)
        pAsce->g_pfnRegCallBack.pfnTransferBinaryData(
            pAsce, pdu.shareDataHeader.shareID, pdu.binaryDataType, pdu.param1, pdu.param2, pdu.binaryDataLength,
            pdu.thisSectionSize, const_cast<uint8_t*>(lpData) + TSBinaryDataPDU::GetPDUSize(), pdu.sectionNumber);
    return 0;
}

}  // namespace appshare
