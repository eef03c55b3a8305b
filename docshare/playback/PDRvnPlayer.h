// The timeline player: on a 20 ms timer it replays the recorded records that
// the play clock has reached, after bringing their document and page into
// the state they expect; it seeks, pauses, resumes, stops and clears, and
// undoes page rotations recorded after a seek. Its timer runs on the host's
// clock (the wall clock when none is given).
#pragma once

#include "docshare/playback/PDPduTree.h"
#include "player/framework/rvn_clock.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CPDPduIntp;
class IRVNDocView;

// What runs after each tick's records, in the same tick (the viewer's work
// that they asked for, when converting); none unless set, null removes it.
typedef void (*PFN_PDAfterTick)();
void PDSetAfterTick(PFN_PDAfterTick pfn);

// What runs when the clock after a seek does not go on from the time the
// seek took at the tick it took it (the engine's first time after a seek
// may come a tick early or late): the shown page's animation events played
// at the seek are played again against the clock as it runs (the viewer's
// when converting); none unless set, null removes it.
typedef void (*PFN_PDClockRebased)();
void PDSetClockRebased(PFN_PDClockRebased pfn);

// What the player tells its owner: show (1) or hide (0) the meeting
// information in place of a shared document; that playback waits for an
// embedded object's shared data (Block) and may go on (UnBlock).
class IPDRvnPlayerSink {
public:
    virtual ~IPDRvnPlayerSink() = default;
    virtual void OnNotifyInfo(uint8_t bShow) = 0;
    virtual uint8_t Block(uint32_t nDoc, uint32_t nPage, uint32_t nObject) = 0;
    virtual void UnBlock() = 0;
};

// The tick's guard against running inside another tick of the process.
struct CRVNAntiReenter {
    static uint32_t m_uEnterTimes;
};

// Play states.
enum : uint32_t {
    PD_PLAYER_IDLE = 0,
    PD_PLAYER_PLAYING = 1,
    PD_PLAYER_PAUSED = 2,
    PD_PLAYER_STOPPED = 4,
};

class CPDRvnApp;
class CPDRvnPlayer;

// An owned copy of a PDU the viewer sent (PDAllocMem; no data and length 0
// when the copy cannot be made), handed to the player at its next tick.
class CPduEntry {
public:
    CPduEntry(const uint8_t* pData, uint32_t nLength, int16_t nPriority, uint32_t nSenderId);
    ~CPduEntry();
    CPduEntry(const CPduEntry&) = delete;
    CPduEntry& operator=(const CPduEntry&) = delete;
    // A copy with data goes to the player's OnDataIndication.
    void operator()(CPDRvnPlayer& player);

    uint8_t* m_lpData = nullptr;
    uint32_t m_nLength = 0;
    int16_t m_nPriority;
    uint32_t m_nSenderId;
};

typedef std::deque<std::unique_ptr<CPduEntry>> STD_PDU_QUEUE;
typedef std::vector<CPDPduIntp*> STD_PDU_INTP_VECTOR;

class CPDRvnPlayer {
public:
    explicit CPDRvnPlayer(CPDRvnApp& app, IRVNClock* pClock = nullptr);
    virtual ~CPDRvnPlayer();
    CPDRvnPlayer(const CPDRvnPlayer&) = delete;
    CPDRvnPlayer& operator=(const CPDRvnPlayer&) = delete;

    // Binds the view, resets the clock and starts the 20 ms timer.
    virtual uint8_t Initialize(IRVNDocView& view);
    // Resets the clock and the pages' replay state; the timer runs on.
    virtual uint8_t Unitialize();
    virtual uint8_t HandlePlayCmd(uint32_t nCommand, uint32_t nTime);
    // The engine's clock: a clock far ahead of what was replayed doubles
    // the span replayed per tick.
    virtual uint8_t Play(uint32_t t);
    // Seek: the key document of t rebuilt, later rotations undone; false
    // without a view or without a shared document at t.
    virtual uint8_t Jump(uint32_t t);
    virtual uint8_t Pause(uint32_t t);
    virtual uint8_t PauseEx(uint32_t t);
    virtual uint8_t Resume(uint32_t t);
    virtual uint8_t ResumeEx(uint32_t t);
    virtual uint8_t ResumeEx1(uint32_t t);
    virtual uint8_t Stop(uint32_t t);
    virtual uint8_t Clear();

    // Takes the interpreter into the record tree.
    bool AddPduIntp(CPDPduIntp* pIntp) { return m_oPduMgr.AddPduIntp(pIntp); }
    bool PreRequestShareData(uint32_t nStart, uint32_t nEnd, std::vector<uint32_t>& ids)
    {
        return m_oPduMgr.PreRequestShareData(nStart, nEnd, ids);
    }
    uint32_t GetDKXObjectDataIDs(uint32_t nDoc, uint32_t nPage, uint32_t nObject, std::vector<uint32_t>& ids)
    {
        return m_oPduMgr.GetDKXObjectDataIDs(nDoc, nPage, nObject, ids);
    }
    uint32_t GetFirstPduTime() const { return m_oPduMgr.GetFirstPduTime(); }
    uint32_t GetLastPduTime() const { return m_oPduMgr.GetLastPduTime(); }
    void OnCaptureCmd(uint8_t bFlag) { m_oPduMgr.OnCaptureCmd(bFlag); }

    // A PDU the viewer sends: a copy is queued for the next tick; false
    // only when no entry can be made.
    bool OnReceivePdu(const uint8_t* pData, uint32_t nLength, int16_t nPriority, uint32_t nSender);
    // A queued PDU to the record tree (a replay has no peer: nothing comes
    // of it); 0 without a view.
    uint8_t OnDataIndication(const uint8_t* pData, uint32_t nLength, int16_t nPriority, uint32_t nSender);

    // Brings the view to the state the record needs: true when the record
    // is dealt with, false when it is to be replayed.
    uint8_t Synchronize(CPDPduIntp* pIntp, IRVNDocView& view);
    uint8_t Synchronize(uint32_t nTime, uint32_t nDocID, IRVNDocView& view, uint8_t bSwitchDoc, uint8_t bSwitchPage);
    // Turns back every page rotated at or after t to its rotation before,
    // each page once.
    uint32_t RestorePageDegree(uint32_t t);
    // One tick: the due records of at most m_nOnceTime ms of record time.
    void OnTimer();
    // The record tree's embedded objects hold playback and let it go on
    // through the owner.
    uint8_t Block(uint32_t nDoc, uint32_t nPage, uint32_t nObject);
    void UnBlock();

    uint32_t GetStatus() const { return m_nStatus; }
    uint32_t GetPlayTime() const { return m_nPlayTime; }
    int32_t GetLastPlayTime() const { return m_nLastPlayTime; }
    uint32_t GetOnceTime() const { return m_nOnceTime; }
    bool IsPaused() const { return m_bPause != 0; }
    bool IsTimerRunning() const { return m_oTimer.IsRunning(); }
    size_t GetQueuedPduCount() const { return m_oPduQueue.size(); }
    // Node commands waiting for their object to exist in the view.
    const STD_PDU_INTP_VECTOR& GetPendingPdus() const { return m_oPduIntpVector; }
    CPDPduMgr& GetPduMgr() { return m_oPduMgr; }

private:
    class CPlayTimer : public CRVNClockTimer {
    public:
        CPlayTimer(CPDRvnPlayer& player, IRVNClock* pClock) : CRVNClockTimer(pClock), m_oPlayer(player) {}
        ~CPlayTimer() override { Stop(); }

    protected:
        void Notify() override { m_oPlayer.OnTimer(); }

    private:
        CPDRvnPlayer& m_oPlayer;
    };

    static constexpr size_t kScanEnd = SIZE_MAX;

    void ResetClock();
    void ShowInformation();
    // The seek's work on the view at t; the play clock stays.
    uint8_t JumpView(uint32_t t);
    uint8_t SynchronizeDocRecord(CPDPduIntp& intp, IRVNDocView& view);
    uint8_t SynchronizeObjectRecord(CPDPduIntp& intp, IRVNDocView& view);
    // The pending node commands whose object has come: their node brought
    // to the record's time and the record replayed.
    void RetryPendingObjects(IRVNDocView& view);

    uint8_t m_bPause = 0;
    uint32_t m_nStatus = PD_PLAYER_IDLE;
    uint32_t m_nPlayTime = 0;
    int32_t m_nLastPlayTime = -1;
    uint32_t m_nOnceTime = 20;
    // The last seek's time and tick, until the clock's next time.
    bool m_bJumped = false;
    uint32_t m_nJumpTime = 0;
    uint32_t m_nJumpTick = 0;
    // Position of the scan in the tree's time list; kScanEnd stops it.
    size_t m_oLastIter = kScanEnd;
    CPDPduMgr m_oPduMgr{*this};
    CPlayTimer m_oTimer;
    IRVNDocView* m_pDocView = nullptr;
    // The recorded-data player that owns this one.
    CPDRvnApp& m_oApp;
    STD_PDU_QUEUE m_oPduQueue;
    // Node commands waiting for their object; the tree owns them.
    STD_PDU_INTP_VECTOR m_oPduIntpVector;
};
