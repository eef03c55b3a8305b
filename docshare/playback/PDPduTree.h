// The record tree: every recorded interpreter in arrival order, filed under
// its document and page, and the walks that bring the document view to the
// recorded state of any time (documents and pages created, the recorded
// document and page current, a page's records replayed up to the time, from
// its start again when the time lies before what was shown last), and that
// gather the shared data blocks a time range needs.
#pragma once

#include "docshare/model/PDDocument.h"
#include "docshare/playback/PDPduIntp.h"
#include "player/framework/rvn_pfw_interface.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CPDPduDkxObj;
class CPDPduDoc;
class CPDPduMgr;
class CPDRvnPlayer;
class IRVNDocView;

constexpr uint32_t PD_NO_ID = 0xFFFFFFFF;

// Normalised event types and PDU types the tree and the player tell apart.
enum : uint8_t {
    PD_EVENT_DOC_NEW = 18,
    PD_EVENT_DOC_DEL = 19,
    PD_EVENT_DOC_SWITCH = 20,
    PD_EVENT_PAGE_NEW = 21,
    PD_EVENT_PAGE_DEL = 22,
    PD_EVENT_PAGE_SWITCH = RVN_TOC_EVENT_DOC_PAGE_SWITCH,
    PD_EVENT_PAGE_ROTATION = 11,
    PD_EVENT_DK_COMMAND = 44,
};

enum E_KEY_PDU_LEVEL {
    E_KEY_PDU_DOC_LEVEL = 1,
    E_KEY_PDU_PAGE_LEVEL = 2,
};

// Neither the information document nor the quick-start one is shared.
inline bool PDIsSharedDoc(uint32_t nDocID)
{
    return nDocID != PD_NO_ID && nDocID != PD_INFO_DOC_ID && nDocID != PD_QUICKSTART_DOC_ID;
}

class CPDPduPage {
public:
    CPDPduPage(CPDPduDoc& doc, uint32_t nPageID);
    virtual ~CPDPduPage();
    CPDPduPage(const CPDPduPage&) = delete;
    CPDPduPage& operator=(const CPDPduPage&) = delete;

    virtual bool Jump(uint32_t t, IRVNDocView& view);
    // As Jump, but page 0 is brought even before its create time.
    virtual bool JumpEx(uint32_t t, IRVNDocView& view);
    virtual bool Synchronize(uint32_t t, IRVNDocView& view, uint8_t bSwitch);
    // Keeps the records the page replays (annotations, pointers, laser
    // pointers, animation events, object tables, rotations, node records).
    virtual bool AddPduIntp(CPDPduIntp* pIntp);
    // The ids of the object tables' shared data blocks and of the page's
    // own block; nothing for a page without its page-new record.
    virtual bool PreRequestShareData(uint32_t nFrom, uint32_t nTo, std::vector<uint32_t>& ids);

    // The page-new record's time, else the document's create time.
    uint32_t GetCreateTime() const;
    // The time of the last replayed record, else the create time.
    uint32_t GetLastPlayTime() const;
    void SetNewPagePdu(CPDPduIntp* pIntp);
    void OnInitPage();
    void CreatePage(uint32_t t, IRVNDocView& view);
    bool IsActive(uint32_t t, IRVNDocView& view);
    // The page's own block, then what the object with the id needs; 0
    // without such an object.
    uint32_t GetDKXObjectDataIDs(uint32_t nObjectID, std::vector<uint32_t>& ids);
    void Initialize(IRVNDocView& view);
    void Unitialize(IRVNDocView& view);
    void Pause(uint32_t t, IRVNDocView& view);
    void Resume(uint32_t t, IRVNDocView& view);

    // Embedded document objects. No record makes one: GetDKXObject gives
    // none, so that every record is filed with the page. An owner that
    // makes objects hands them over with AddDKXObject (false: the id is
    // taken or there is none).
    CPDPduDkxObj* GetDKXObject(uint8_t nFlag, uint32_t nDkxObjectID);
    bool AddDKXObject(std::unique_ptr<CPDPduDkxObj> pObject);
    CPDPduDkxObj* GetNodeByPath(uint32_t nObjectID) const;
    // True without such an object.
    bool IsDKXObjectReady(uint32_t nObjectID) const;
    // Playback goes on once every object of the page is ready.
    bool OnDkxObjectReady(uint32_t nObjectID);
    void OnBlock(uint32_t nObjectID);

    uint32_t GetPageID() const { return m_nPageID; }
    uint32_t GetDocID() const { return m_nDocID; }
    CPDPduDoc& GetDoc() { return m_oDoc; }
    uint32_t GetLastTime() const { return m_nLastTime; }
    const std::vector<CPDPduIntp*>& GetPdus() const { return m_aPdus; }

private:
    bool IsCurrent(IRVNDocView& view) const;
    // The page in the view, made from its page-new record when missing.
    void EnsureInView(IRVNDocView& view);
    void ClearInView(IRVNDocView& view);
    // Going back: the page is cleared and its records wait again.
    void RestartIfBack(uint32_t t, IRVNDocView& view);
    // The waiting records up to t, in order; the timeline's events of before
    // the page was last shown by t are passed over (they played on a
    // reading of the page that went when it was left).
    void ReplayTo(uint32_t t, IRVNDocView& view);
    // Jumping ahead over the page's leaving and coming back: its animation
    // starts over and its timeline's events wait again.
    void RestartAnimationIfShownAnew(uint32_t t, IRVNDocView& view);
    bool HasTimelineEvents() const;
    // bEx: the embedded objects' JumpEx rather than Jump.
    bool JumpTo(uint32_t t, IRVNDocView& view, bool bBeforeCreate, bool bEx);

    std::vector<CPDPduIntp*> m_aPdus;
    uint32_t m_nLastTime = 0;
    uint32_t m_nPageID;
    uint32_t m_nDocID;
    CPDPduIntp* m_pNewPagePDU = nullptr;
    CPDPduDoc& m_oDoc;
    std::map<uint32_t, std::unique_ptr<CPDPduDkxObj>> m_oDkxObjMap;
};

class CPDPduDoc {
public:
    CPDPduDoc(CPDPduMgr& mgr, uint32_t nDocID);
    virtual ~CPDPduDoc() = default;
    CPDPduDoc(const CPDPduDoc&) = delete;
    CPDPduDoc& operator=(const CPDPduDoc&) = delete;

    virtual bool Jump(uint32_t t, IRVNDocView& view);
    virtual bool Synchronize(uint32_t t, IRVNDocView& view, uint8_t bSwitchDoc, uint8_t bSwitchPage);
    virtual bool AddPduIntp(CPDPduIntp* pIntp);
    virtual bool PreRequestShareData(uint32_t nFrom, uint32_t nTo, std::vector<uint32_t>& ids);

    // The document-new record's time, else 0.
    uint32_t GetCreateTime() const;
    CPDPduPage* FindPage(uint32_t nPageID) const;
    // The page of the latest page switch at or before t; none: 0xFFFFFFFF.
    uint32_t FindKeyPage(uint32_t t) const;
    // When the page was last shown by t: the time of the latest page switch
    // to it from another page; 0 when none is that early.
    uint32_t GetPageShownTime(uint32_t nPageID, uint32_t t) const;
    CPDPduPage* CreatePduPage(CPDPduIntp* pIntp);
    CPDPduPage* CreatePduPage(uint32_t nPageID);
    void SetNewDocPdu(CPDPduIntp* pIntp);
    // True when the page is missing.
    bool IsDKXObjectReady(uint32_t nPageID, uint32_t nObjectID) const;
    uint32_t GetDKXObjectDataIDs(uint32_t nPageID, uint32_t nObjectID, std::vector<uint32_t>& ids);
    CPDPduDkxObj* GetNodeByPath(uint32_t nPageID, uint32_t nObjectID) const;
    void Initialize(IRVNDocView& view);
    void Unitialize(IRVNDocView& view);
    void Pause(uint32_t t, IRVNDocView& view);
    void Resume(uint32_t t, IRVNDocView& view);
    void OnBlock(uint32_t nPageID, uint32_t nObjectID);
    void OnUnBlock();
    void OnCaptureCmd(uint8_t bFlag) { m_bCapturing = bFlag; }

    uint32_t GetDocID() const { return m_nDocID; }
    size_t GetPageCount() const { return m_aPages.size(); }

protected:
    // Makes the document in the view from its document-new record.
    void CreateInView(IRVNDocView& view);
    void SwitchTo(IRVNDocView& view);
    void SynchronizeCreatedPages(uint32_t t, IRVNDocView& view);
    bool JumpKeyPage(uint32_t t, IRVNDocView& view);

    std::vector<std::unique_ptr<CPDPduPage>> m_aPages;
    uint32_t m_nDocID;
    CPDPduIntp* m_pNewDocPDU = nullptr;
    std::vector<CPDPduIntp*> m_aKeyPdus;
    std::vector<CPDPduIntp*> m_aDocPdus;
    CPDPduMgr& m_oMgr;
    uint8_t m_bCapturing = 0;
};

// The information document: never made or closed from records.
class CPDRvnInfoDoc : public CPDPduDoc {
public:
    using CPDPduDoc::CPDPduDoc;
    bool Jump(uint32_t t, IRVNDocView& view) override;
    bool Synchronize(uint32_t t, IRVNDocView& view, uint8_t bSwitchDoc, uint8_t bSwitchPage) override;
    bool PreRequestShareData(uint32_t, uint32_t, std::vector<uint32_t>&) override { return true; }
};

class CPDRvnZephraDoc : public CPDPduDoc {
public:
    using CPDPduDoc::CPDPduDoc;
};

class CPDPduMgr {
public:
    // The timeline player that owns the tree hears of its blocks.
    explicit CPDPduMgr(CPDRvnPlayer& player) : m_oPlayer(player) {}
    ~CPDPduMgr() { ClearAll(); }
    CPDPduMgr(const CPDPduMgr&) = delete;
    CPDPduMgr& operator=(const CPDPduMgr&) = delete;

    // Takes the interpreter; false only for none.
    bool AddPduIntp(CPDPduIntp* pIntp);
    void ClearAll();
    CPDPduDoc* FindDoc(uint32_t nDocID) const;
    // The document of the latest document switch at or before t.
    uint32_t FindKeyDoc(uint32_t t) const;
    // Position in the key frames of the last one at or before t; the end
    // when the first is later. The level keeps document (1) or page (2)
    // records only.
    size_t FindKeyPdu(uint32_t t) const;
    size_t FindKeyPdu(uint32_t t, E_KEY_PDU_LEVEL level) const;
    uint32_t GetFirstPduTime() const;
    uint32_t GetLastPduTime() const;
    uint32_t GetDKXObjectDataIDs(uint32_t nDocID, uint32_t nPageID, uint32_t nObjectID, std::vector<uint32_t>& ids);
    CPDPduDkxObj* GetNodeByPath(uint32_t nDocID, uint32_t nPageID, uint32_t nObjectID) const;
    // Every embedded object of every page of every document.
    void Pause(uint32_t t, IRVNDocView& view);
    void Resume(uint32_t t, IRVNDocView& view);
    // Playback waits for an embedded object's shared data, or may go on:
    // the owning player's Block and UnBlock.
    void OnBlock(uint32_t nDocID, uint32_t nPageID, uint32_t nObjectID);
    void OnUnBlock();
    // The shared data ids the documents and pages shown over [from, to)
    // need, with what is shown at from.
    bool PreRequestShareData(uint32_t nFrom, uint32_t nTo, std::vector<uint32_t>& ids);
    void Initialize(IRVNDocView& view);
    void Unitialize(IRVNDocView& view);
    // Closes in the view the shared documents created after t.
    void ClearDocs(IRVNDocView& view, uint32_t t);
    void OnCaptureCmd(uint8_t bFlag);
    // What the viewer sends in a replay goes nowhere.
    bool OnDataIndication(const uint8_t*, uint32_t, int16_t, uint32_t) { return false; }

    // The time list, in arrival order.
    const std::vector<std::unique_ptr<CPDPduIntp>>& GetPdus() const { return m_aPdus; }
    size_t GetKeyFrameCount() const { return m_aKeyFrames.size(); }
    size_t GetDocCount() const { return m_aDocs.size(); }

private:
    CPDPduDoc* CreatePduDoc(CPDPduIntp* pIntp);
    CPDPduDoc* CreatePduDoc(uint32_t nDocID);
    CPDPduDoc* Adopt(std::unique_ptr<CPDPduDoc> pDoc);

    std::vector<std::unique_ptr<CPDPduIntp>> m_aPdus;
    // Records kept out of the time list (embedded objects' file ids, file
    // and share information): owned here all the same.
    std::vector<std::unique_ptr<CPDPduIntp>> m_aUntimed;
    std::vector<std::unique_ptr<CPDPduDoc>> m_aDocs;
    std::vector<CPDPduIntp*> m_aKeyDocs;
    std::vector<CPDPduIntp*> m_aKeyFrames;
    uint8_t m_bCapturing = 0;
    CPDRvnPlayer& m_oPlayer;
};
