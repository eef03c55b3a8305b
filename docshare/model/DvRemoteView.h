// The network view of a document (view type 4): the session side that
// requests and clears shared data, announces documents and pages to the
// recording and carries the local user's identity. The recorded-data
// interpreter implements it; the document model only calls it.
#pragma once

#include "docshare/object/PDView.h"
#include "t120/ArmNodeController.h"

#include <cstdint>

class CPDAnimContext;
class CPDDocument;
struct tagPDAnimationEventPDU;

// The document notices of a file's import (10024 beginning, 10025 end)
// that the remote view announces to the session.
struct DvBeginImportNotice {
    const wchar_t* lpszFileName;
    uint32_t dwFileSize;
    uint32_t dwDocID;
};
struct DvEndImportNotice {
    uint32_t dwPageNo;
    uint32_t dwDocID;
};

class CDvRemoteView : public CPDView {
public:
    CDvRemoteView() : CPDView(nullptr) { m_nViewType = PD_VIEW_REMOTE; }

    virtual DWORD GetUserId() = 0;
    // The local node of the conference (documents made here carry it in
    // their ids); 0 before one is known.
    virtual DWORD GetLocalNodeID() const { return 0; }
    // Asks for the page's content and the tables it refers to, first; false
    // for an unknown document or page.
    virtual bool RequestDocDataFirst(DWORD dwDocID, uint16_t nPageNo) = 0;
    // 0 (the request is dropped), 1 without a node controller.
    virtual int CancelRequestSharedData(DWORD dwEntityID) = 0;
    virtual void CancelAllRequestSharedData(DWORD dwDocID) = 0;
    virtual void ClearCommSharedData(DWORD dwEntityID) = 0;
    // The node controller's result; 1 when not connected.
    virtual int ClearAllCommSharedData(DWORD dwDocID) = 0;
    // Announce a document, or one of its pages with its tables and content,
    // to the recording: 1 when done (or done before), 0 when it could not
    // be (no document; for a page also not recording, no node controller or
    // no page header).
    virtual int RVN2OnNewDocument(CPDDocument* pDoc, uint8_t bNormal) = 0;
    virtual int RVN2OnNewPage(CPDDocument* pDoc, uint32_t dwPageID, uint8_t bNormal) = 0;
    virtual void OnNewDocument(DWORD dwDocID) = 0;
    // Enrols the local user again (1), or 0 without a node controller.
    virtual int SetRosterState(int32_t lState) = 0;
    // The local presenter's laser pointer at twips (x, y), shown or removed,
    // for the others.
    virtual void OnSendLaserPointer(int /*x*/, int /*y*/, int /*bShow*/) {}
    // A page rotation undone or redone by the presenter, for the others.
    virtual void OnPageRotation(DWORD /*dwDocID*/, int /*nPageNo*/, int /*nDegree*/, int /*nOldDegree*/) {}
    // The animation-event PDU of a page's timeline that notice 10046
    // carries, made by the PDU layer: the event, page, document and
    // parameter with a copy of the context; null when none can be made. The
    // caller deletes it.
    virtual CPDObject* MakeAnimEventPdu(uint8_t /*nEvent*/, uint32_t /*nPageNo*/, DWORD /*dwDocID*/,
                                        uint32_t /*nParam*/, const CPDAnimContext* /*pContext*/)
    {
        return nullptr;
    }
    // An animation-event PDU of the document's animation state for the
    // session, and an animation event with a page's context for the server.
    virtual void SendAnimationEventPdu(const tagPDAnimationEventPDU& /*rec*/) {}
    virtual void OnAnimEventSendToServer(DWORD /*dwDocID*/, int /*nPageNo*/, uint8_t /*nEvent*/,
                                         const CPDAnimContext* /*pContext*/, uint32_t /*nParam*/) {}
    // Shared data of the document that arrived but do not read: a page's
    // content (nPageNo from 0), or a block of its shared objects (-1). The
    // page shows without it.
    virtual void OnDataDamaged(DWORD /*dwDocID*/, int /*nPageNo*/) {}
    // A page that arrived whole but could not be kept in the module's page
    // file (its folder cannot be made or written): not the recording's
    // fault. The page shows without it.
    virtual void OnPageNotKept(DWORD /*dwDocID*/, int /*nPageNo*/) {}

    // Set while the view replays recorded data.
    bool IsReplay() const { return m_bReplay != 0; }
    // Set while the view records for the recording.
    bool IsRecord() const { return m_bRecord != 0; }

    uint8_t m_bReplay = 0;
    uint8_t m_bRecord = 0;
    uint8_t m_bAnimation = 1;
};

// What the application asks of its remote view for the player layer: the
// node controller to use while replaying (1 when taken), one received PDU
// (-1 for none or a malformed one), replaying or live, the recording
// commands, the shared-data pump and leaving the conference. The
// application owns its remote view through this interface.
class IDvRemoteViewLink {
public:
    virtual ~IDvRemoteViewLink() = default;
    virtual CDvRemoteView& View() = 0;
    virtual int RVN_InitArm(IArmNodeController* pArm) = 0;
    virtual int DataIndication(int16_t nChannel, const uint8_t* pData, uint32_t dwSize, uint32_t dwSenderID) = 0;
    virtual void SetRvnPlayingMode(uint8_t bPlaying) = 0;
    virtual bool IsRecording() const = 0;
    virtual int RvnDoCommand(DWORD dwCommand, DWORD dwParam1, DWORD dwParam2) = 0;
    virtual int RvnConfigure(DWORD dwParam1, DWORD dwParam2, int32_t lParam3, int32_t lParam4, DWORD dwParam5,
                             wchar_t* pszParam6) = 0;
    virtual void Crack(int nParam) = 0;
    virtual void Cleanup() = 0;
    // A shared-data block the controller delivers (0 result: delivered).
    virtual int32_t SharedDataReceived(uint32_t dwParam, uint32_t dwEntityID, uint32_t hMem, int16_t nResult) = 0;
    // The local user's identity as the live client's user interface gives
    // it: the user and node ids, the server node's user id; and the
    // enrolment it confirms on the session's behalf (no resources).
    virtual void SetUserId(uint32_t /*dwUserID*/) {}
    virtual void SetNodeID(uint32_t /*dwNodeID*/) {}
    virtual void SetServerID(uint32_t /*dwServerID*/) {}
    virtual void ConfirmEnrollment() {}
};
