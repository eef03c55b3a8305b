// Receiving the console, surface, input-control, control-command,
// clipboard and binary-data PDUs: each is decoded and handed to its
// callback; sections are handed on one by one, inside the body.
#include "appshare/protocol/tshapi/TsConnPdu.h"
#include "appshare/protocol/tshapi/TsConsolePdu.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsRcvOrder.h"
#include "appshare/protocol/tshapi/TsRcvRead.h"

#include <memory>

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

void TShRcvIE5MemoryDC(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSIE5MemoryDCPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu)) {
        TShDebugTrace(pAsce, "TS_IE5MEMORYDC_ORDER_PDU Invalid Pdu");
        return;
    }
    if (TShGetRemoteASCEInfo(pAsce, pdu.shareDataHeader.shareID) && pAsce->g_pfnRegCallBack.pfnIE5MemoryDC)
        pAsce->g_pfnRegCallBack.pfnIE5MemoryDC(pAsce, pdu.shareDataHeader.shareID, pdu.applicationID,
                                               pdu.bitmapID, pdu.action, pdu.bitmapWidth, pdu.bitmapHeight,
                                               pdu.bitmapBitsPerPixel);
}

void TShRcvCreateConsole(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveConsole(pAsce, lpData, nDataLen, pAsce->g_pfnRegCallBack.pfnCreateConsole);
}

void TShRcvCloseConsole(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveConsole(pAsce, lpData, nDataLen, pAsce->g_pfnRegCallBack.pfnCloseConsole);
}

void TShRcvRemoteCloseConsole(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveConsole(pAsce, lpData, nDataLen, pAsce->g_pfnRegCallBack.pfnRemoteCloseConsole);
}

void TShRcvOutputToConsole(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    const auto pfn = pAsce->g_pfnRegCallBack.pfnOutputToConsole;
    // The screen is decoded into a copy of the handler's own.
    std::unique_ptr<TSOutputToConsolePDU> pdu(new TSOutputToConsolePDU);
    if (TSReadFixed(pAsce, lpData, nDataLen, pdu.get()) && TShGetRemoteASCEInfo(pAsce, pdu->shareDataHeader.shareID) &&
        pfn)
        pfn(pAsce, pdu->shareDataHeader.shareID, pdu->applicationID, pdu->cursorX, pdu->cursorY,
            pdu->cursorStartLine, pdu->cursorVisible, pdu->buffer);
}

void TShRcvSetConsoleCursor(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    const auto pfn = pAsce->g_pfnRegCallBack.pfnSetConsoleCursor;
    TSSetConsoleCursorPDU pdu;
    if (TSReadFixed(pAsce, lpData, nDataLen, &pdu) && TShGetRemoteASCEInfo(pAsce, pdu.shareDataHeader.shareID) && pfn)
        pfn(pAsce, pdu.shareDataHeader.shareID, pdu.applicationID, pdu.cursorX, pdu.cursorY, pdu.cursorStartLine,
            pdu.cursorVisible);
}

void TShRcvInputControl(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSInputControlPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu))
        return;
    TShDebugTrace(pAsce, "TS_INPUTCONTROL_PDU, pdu->action=%d", int(pdu.action));
    if (pAsce->g_pfnRegCallBack.pfnInputControl)
        pAsce->g_pfnRegCallBack.pfnInputControl(pAsce, pdu.action);
}

void TShRcvControlCommand(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSControlCommandPDU pdu;
    if (TSReadFixed(pAsce, lpData, nDataLen, &pdu) && pAsce->g_pfnRegCallBack.pfnControlCommand)
        pAsce->g_pfnRegCallBack.pfnControlCommand(pAsce, pdu.shareDataHeader.shareID, pdu.command, pdu.cmdParam1,
                                                  pdu.cmdParam2);
}

void TShRcvClipboard(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSClipboardPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !TSWhole(pdu, nDataLen)) {
        TShDebugTrace(pAsce, "TS_CLIPBOARD_PDU Invalid Pdu");
        return;
    }
    uint8_t* pName = const_cast<uint8_t*>(lpData) + TSClipboardPDU::GetPDUSize();
    if (pAsce->g_pfnRegCallBack.pfnTransferClipboard)
        pAsce->g_pfnRegCallBack.pfnTransferClipboard(pAsce, pdu.shareDataHeader.shareID, pdu.format,
                                                     pdu.clipboardNameLength, pName, pdu.clipboardSize,
                                                     pdu.thisSectionSize, pName + pdu.clipboardNameLength,
                                                     pdu.lastOne);
}

void TShRcvBinaryData(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSBinaryDataPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu) || !TSWhole(pdu, nDataLen)) {
        TShDebugTrace(pAsce, "TS_BINARYDATA_PDU Invalid Pdu");
        return;
    }
    if (pAsce->g_pfnRegCallBack.pfnTransferBinaryData)
        pAsce->g_pfnRegCallBack.pfnTransferBinaryData(
            pAsce, pdu.shareDataHeader.shareID, pdu.binaryDataType, pdu.param1, pdu.param2, pdu.binaryDataLength,
            pdu.thisSectionSize, const_cast<uint8_t*>(lpData) + TSBinaryDataPDU::GetPDUSize(), pdu.sectionNumber);
}

}  // namespace appshare
