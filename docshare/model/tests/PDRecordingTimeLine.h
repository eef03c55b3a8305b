// A page's timeline for the page's tests: it records what the page asks of
// it, and answers a trigger shape by the id it is given.
#pragma once

#include "docshare/model/PDObjectMakers.h"
#include "docshare/model/PDWbPage.h"

#include <string>
#include <vector>

class PDRecordingTimeLine : public CPDPageTimeLine, public IPDInteractiveSequence {
public:
    void SetPDWbPage(CPDWbPage*) override {}
    bool InitializeObject(CPDDocument&) override { return true; }
    IPDInteractiveSequence* GetSequenceTriggeredBy(DWORD nShapeID) const override
    {
        return nShapeID == m_nTriggerShape ? const_cast<PDRecordingTimeLine*>(this) : nullptr;
    }
    bool OnTimer(tagPDRect*) override { return Note("timer", true); }
    bool OnForwardOne(tagPDRect*) override { return Note("forward", true); }
    bool OnBackwardOne(tagPDRect*) override { return Note("backward", true); }
    bool OnShapeTrigger(tagPDRect*, IPDInteractiveSequence*) override { return Note("trigger", true); }
    bool OnFlushAll(tagPDRect*) override { return Note("flush all", true); }
    bool OnAnimEventReceive(uint8_t, void*, tagPDRect*, uint32_t) override { return Note("event", false); }
    void RestoreAnimContext(CPDAnimContext* p, tagPDRect*) override { Note(p ? "restore" : "restore none", false); }
    void FinishAnimation() override { Note("finish", false); }
    CPDAnimContext* SaveAnimContext() override
    {
        Note("save", false);
        return m_pSaved;
    }
    bool HasAnimationExist(uint8_t bNext) const override { return bNext ? m_bAhead : m_bBehind; }
    void FreezeAnimation(uint8_t) override {}
    void MeltAnimation(uint8_t) override {}
    uint32_t CreateTimer() override { return 0; }
    void InitializeAnimation() override {}
    void InitializeTrigger() override {}
    void InitializeDrawingObjects(const std::vector<IPDPageShapeGroup*>&) override {}
    void SetRealBackgroundBitmap(uint32_t h) override { m_hReal = h; }
    void SetBackgroundBitmap(uint32_t h, uint8_t bZPDoc) override
    {
        m_hBackground = h;
        Note("background " + std::to_string(h) + (bZPDoc ? " zp" : ""), false);
    }
    std::vector<tagPDAnimObject*> GetAnimObjectList() const override { return {}; }
    uint32_t ExtractOffScreeBitMap() override { return 0; }
    void RestoreOffScreeBitMap(uint32_t) override {}
    void RebuildWorkingBackground() override {}
    int32_t GetAutoAnimationDuration(uint8_t) override { return 0; }
    void StartAutoAnimation(tagPDRect*, uint32_t) override {}
    void StopAutoAnimation() override {}
    bool IsReadyForEvents() const override { return m_bReady; }
    void ResetToStart(tagPDRect*) override { Note("reset", false); }

    bool Note(const std::string& s, bool bResult)
    {
        calls.push_back(s);
        return bResult;
    }

    std::vector<std::string> calls;
    DWORD m_nTriggerShape = 0xFFFFFFFF;
    uint32_t m_hReal = 0;
    uint32_t m_hBackground = 0;
    bool m_bReady = true;
    CPDAnimContext* m_pSaved = nullptr;
    bool m_bAhead = false;
    bool m_bBehind = false;
};

// The animation engine as far as a page reading its timelines needs it:
// makes a T for the timeline class code and nothing else.
template <typename T>
struct PDTimeLineMakers : IPDObjectMakers {
    CPDIDObject* MakeObject(uint16_t nType) override { return nType == 128 ? new T : nullptr; }
    IPDEffectTimeLine* MakeEffectTimeLine() override { return nullptr; }
};

// Lends a page a timeline the test owns for as long as the guard lives. The
// page deletes a timeline it still holds at its end: a test that returned
// early (a failed assertion) would leave it one the fixture or the stack
// frees too, and the crash at the fixture's end would hide the rest of the
// suite.
class PDLentTimeLine {
public:
    PDLentTimeLine(CPDWbPage* pPage, CPDPageTimeLine* pTimeLine) : m_pPage(pPage) { pPage->m_pCPDTimeLine = pTimeLine; }
    ~PDLentTimeLine() { m_pPage->m_pCPDTimeLine = nullptr; }
    PDLentTimeLine(const PDLentTimeLine&) = delete;
    PDLentTimeLine& operator=(const PDLentTimeLine&) = delete;

private:
    CPDWbPage* m_pPage;
};
