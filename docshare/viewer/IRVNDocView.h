// What the player layer sees of the viewer: the document-view interface it
// drives the viewer through (every recorded PDU goes in through
// RVN_OnDataIndication), and the play sink the viewer hands it to.
#pragma once

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/object/PDCallback.h"

#include <cstdint>

class CPDMemArchive;

// Nineteen operations after the destructor, in this order. Document and
// page ids, sizes and the answers are 32-bit, page positions 32-bit signed.
class IRVNDocView {
public:
    virtual ~IRVNDocView() = default;

    // The remote view attaches to the node controller (an IArmNodeController,
    // t120/ArmNodeController.h, as the player layer's are).
    virtual uint8_t RVN_OnInitArm(void* pNodeController) = 0;
    // One recorded or received PDU; the remote view's DataIndication result.
    virtual int RVN_OnDataIndication(uint16_t nChannel, uint8_t* pData, DWORD dwSize, DWORD dwSenderID) = 0;
    virtual uint8_t RVN_IsDocExist(DWORD dwDocID) = 0;
    // A page is there when the document announced it, ready when its
    // content has arrived.
    virtual uint8_t RVN_IsPageExist(DWORD dwDocID, int32_t nPageID) = 0;
    virtual uint8_t RVN_IsPageReady(DWORD dwDocID, int32_t nPageID) = 0;
    virtual uint8_t RVN_IsDKXObjectExist(DWORD dwDocID, int32_t nPageID, DWORD dwObjectID) = 0;
    virtual uint8_t RVN_SwitchDocument(DWORD dwDocID, uint8_t bDoAnimation) = 0;
    virtual uint8_t RVN_ChangeCurrentPage(DWORD dwDocID, int32_t nPagePos, uint8_t nFlag) = 0;
    // 0xFFFFFFFF without an active document.
    virtual DWORD RVN_GetActiveDocID() = 0;
    // -1 for an unknown document.
    virtual int32_t RVN_GetCurrentPagePos(DWORD dwDocID) = 0;
    virtual uint8_t RVN_ClearAllAnimatingItems(DWORD dwDocID, int32_t nPagePos) = 0;
    virtual uint8_t RVN_ClearAllAnnotations(DWORD dwDocID, int32_t nPagePos) = 0;
    virtual uint8_t RVN_ClearAllDocuments() = 0;
    virtual uint8_t RVN_CloseDocument(DWORD dwDocID) = 0;
    virtual uint8_t RVN_SetZoom(DWORD dwDocID, uint8_t nFitMode) = 0;
    virtual void* RVN_GetNodeByPath(void* pPath) = 0;
    virtual DWORD RVN_GetActivePageID(DWORD dwDocID) = 0;
    virtual DWORD RVN_EnableZephra(uint8_t bEnable) = 0;
    // Kind 3: the page PDU in pData with its parameter replaced by the u16
    // at pParam, written to ar; other kinds write nothing. 1.
    virtual DWORD RVN_GenPDU(CPDMemArchive& ar, void* pData, DWORD dwSize, void* pParam, DWORD nKind) = 0;
};

// The player layer's side: the viewer hands it its document-view interface,
// and tells it of recorded data that do not read: a page's content (nPageNo
// from 0), or a block of the document's shared objects (nPageNo -1).
class IRVNPlaySink {
public:
    virtual ~IRVNPlaySink() = default;
    // 1 once the view is bound.
    virtual uint8_t AttachDocView(IRVNDocView& docView) = 0;
    // The document engine's callbacks: nothing is done with them.
    virtual void CBNotify(PDCallbackType, PDCallbackCommand, void*, void*) {}
    virtual void OnDataDamaged(DWORD /*dwDocID*/, int /*nPageNo*/) {}
    // A page that could not be kept in the module's page file.
    virtual void OnPageNotKept(DWORD /*dwDocID*/, int /*nPageNo*/) {}
};
