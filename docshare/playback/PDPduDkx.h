// Embedded document objects of a recorded page: objects of the document
// format's node model (DKX records, PDU type 80, and node commands, type 34)
// that play on their own timeline, a web view or a synchronised video. The
// page keeps them by object id and calls them as it is initialised, reset,
// made current, jumped, synchronised, paused or resumed, and when the shared
// data of a range is gathered. No record makes one here (the page's
// GetDKXObject gives none), so every page's map stays empty in a replay.
#pragma once

#include "docshare/playback/PDPduIntp.h"
#include "docshare/playback/PDPdus.h"

#include <cstdint>
#include <vector>

class CPDPduPage;
class IRVNDocView;

// Event types of the records an object takes.
enum : uint8_t {
    PD_EVENT_DKX_FILE_ID = 42,
    PD_EVENT_DKX_FILE_INFO = 43,
    PD_EVENT_DKX_COMMAND = 44,
    PD_EVENT_DKX_SHARE_INFO = 45,
};

// Object states.
enum : uint32_t {
    PD_DKX_ACTIVE = 1,
    PD_DKX_PAUSED = 2,
    PD_DKX_RESUMING = 3,
    PD_DKX_RESET = 4,
};

class CPDPduDkxBase {
public:
    CPDPduDkxBase(CPDPduPage& oPage, uint32_t nObjectID, uint32_t nTime);
    CPDPduDkxBase(const CPDPduDkxBase&) = delete;
    CPDPduDkxBase& operator=(const CPDPduDkxBase&) = delete;

    virtual bool Initialize(IRVNDocView& view);
    virtual bool Unitialize(IRVNDocView& view);
    virtual bool OnActive(uint32_t nTime, IRVNDocView& view) = 0;
    virtual bool SeekTo(IRVNDocView& view) = 0;
    virtual bool SeekTo(uint32_t nTime, IRVNDocView& view) = 0;
    virtual bool Stop(IRVNDocView& view) = 0;
    virtual bool Pause(uint32_t nTime, IRVNDocView& view) = 0;
    virtual bool Resume(uint32_t nTime, IRVNDocView& view) = 0;
    // Files a record by its PDU and event type; true (also for none). The
    // file information, file id and share information records become the
    // object's; every other record stays the time list's.
    virtual bool AddPduIntp(CPDPduIntp* pPduInt);
    // The latest node command (type 34, event 44) at or before the time.
    virtual CPDPduIntp* GetKeyCommand(uint32_t nTime);
    virtual bool Jump(uint32_t nTime, IRVNDocView& view) = 0;
    virtual bool JumpEx(uint32_t nTime, IRVNDocView& view) = 0;
    virtual bool Synchronize(uint32_t nTime, IRVNDocView& view, uint8_t bSwitch) = 0;
    virtual bool PreRequestShareData(uint32_t nStartTime, uint32_t nEndTime, std::vector<uint32_t>& aIDs) = 0;
    virtual bool Play(CPDPduIntp& oPdu, IRVNDocView& view);
    // The destructor's slots stand after the operations'.
    virtual ~CPDPduDkxBase();

    uint32_t GetStatus() const { return m_nStatus; }
    uint8_t IsProcessed() const { return m_bProcess; }
    uint32_t GetTime() const { return m_nTime; }
    uint32_t GetObjectID() const { return m_nObjectID; }
    uint32_t GetPageID() const { return m_nPageID; }
    uint32_t GetDocID() const { return m_nDocID; }
    const std::vector<CPDPduIntp*>& GetFileInfoPdus() const { return m_aFileInfoPdu; }
    const std::vector<CPDPduIntp*>& GetFileIds() const { return m_aFileIds; }
    const std::vector<CPDPduIntp*>& GetCommands() const { return m_aCommands; }
    const std::vector<CPDPduIntp*>& GetShareInfos() const { return m_aShareInfos; }

protected:
    // Every command dirty; MarkDirty the share information records too.
    void MarkCommandsDirty();
    void MarkDirty();

    uint32_t m_nStatus = PD_DKX_ACTIVE;
    uint8_t m_bProcess = 0;
    uint32_t m_nTime;
    uint32_t m_nObjectID;
    uint32_t m_nPageID;
    uint32_t m_nDocID;
    CPDPduPage& m_oPage;
    // Owned.
    std::vector<CPDPduIntp*> m_aFileInfoPdu;
    std::vector<CPDPduIntp*> m_aFileIds;
    // The time list's.
    std::vector<CPDPduIntp*> m_aCommands;
    // Owned.
    std::vector<CPDPduIntp*> m_aShareInfos;
};

class CPDPduDkxObj : public CPDPduDkxBase {
public:
    using CPDPduDkxBase::CPDPduDkxBase;

    bool Initialize(IRVNDocView& view) override;
    bool Unitialize(IRVNDocView& view) override;
    bool Jump(uint32_t, IRVNDocView&) override { return true; }
    bool JumpEx(uint32_t, IRVNDocView&) override { return true; }
    bool Synchronize(uint32_t, IRVNDocView&, uint8_t) override { return true; }
    bool PreRequestShareData(uint32_t, uint32_t, std::vector<uint32_t>&) override { return true; }
    virtual bool IsReady() const { return m_bReady != 0; }
    virtual bool IsNeedWait() const = 0;

    void SetReady(uint8_t bReady) { m_bReady = bReady; }
    uint8_t IsBlocked() const { return m_bBlocked; }
    void SetBlocked(uint8_t bBlocked) { m_bBlocked = bBlocked; }

protected:
    void ClearState();

    uint8_t m_bReady = 0;
    uint8_t m_bBlocked = 0;
    uint8_t m_bCreateFaile = 0;
    uint32_t m_nLastTime = 0;
};

// A web view object.
class CPDWebObj : public CPDPduDkxObj {
public:
    using CPDPduDkxObj::CPDPduDkxObj;

    bool OnActive(uint32_t nTime, IRVNDocView& view) override;
    bool SeekTo(IRVNDocView&) override { return true; }
    bool SeekTo(uint32_t, IRVNDocView&) override { return true; }
    bool Stop(IRVNDocView&) override { return true; }
    bool Pause(uint32_t, IRVNDocView&) override { return true; }
    bool Resume(uint32_t, IRVNDocView&) override { return true; }
    bool IsNeedWait() const override { return false; }
};

constexpr uint32_t PD_VIDEO_STATUS_SIZE = 32;
// The op code of a video status command.
constexpr int PD_VIDEO_CMD_STATUS = 10;

// The 32 bytes of a status, little-endian field by field.
void PDWriteVideoStatus(const CVideoStatus& s, uint8_t out[PD_VIDEO_STATUS_SIZE]);

class CPDOxsyncvd : public CPDPduDkxObj {
public:
    using CPDPduDkxObj::CPDPduDkxObj;

    bool OnActive(uint32_t nTime, IRVNDocView& view) override;
    bool SeekTo(IRVNDocView& view) override { return SeekTo(m_nLastTime, view); }
    bool SeekTo(uint32_t nTime, IRVNDocView& view) override;
    bool Stop(IRVNDocView& view) override;
    bool Pause(uint32_t nTime, IRVNDocView& view) override;
    bool Resume(uint32_t nTime, IRVNDocView& view) override;
    // A file to play: file ids and file information, one of the ids with
    // both of its parameters set.
    bool IsNeedWait() const override;

    const CVideoStatus& GetCurStatus() const { return m_oCurStatus; }
    void SetCurStatus(const CVideoStatus& s) { m_oCurStatus = s; }
    void SetLastKeyTime(uint32_t t) { m_nLastKeyTime = t; }

protected:
    // Where the video's commands leave: nothing takes them in a replay.
    virtual bool OnPackCommandData(int nOpCode, const uint8_t* pData, uint32_t nLen, IRVNDocView& view);

private:
    bool SendStatus(const CVideoStatus& s, IRVNDocView& view);
    // Pause (bResume false) or resume: only with the object's page current
    // and ready, the object ready and not blocked, and the video started.
    bool PauseOrResume(uint32_t nTime, IRVNDocView& view, bool bResume);

    uint32_t m_nLastKeyTime = 0;
    CVideoStatus m_oCurStatus;
};
