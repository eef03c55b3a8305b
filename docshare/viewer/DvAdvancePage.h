// The state of the automatic page advance: the presenter lets the pages of
// one document turn after a set time. It has no window: the application owns
// one and turns its countdown into the application's advance-page notices
// (1538 the countdown text, 1539 the seconds left) and into the record the
// other side hears (10304).
#pragma once

#include <cstdint>

class CDvApp;

// The attendee auto-advance a presenter starts or stops: the record of the
// application's notice 10304 to its remote view.
struct DvAdvancePageNotice {
    uint8_t bStart;
    uint16_t nSpareTime;
    uint32_t dwParam;
    uint32_t dwDocID;
};

class CPDAdvancePageDlg {
public:
    explicit CPDAdvancePageDlg(CDvApp* pApp) : m_pApp(pApp) {}
    virtual ~CPDAdvancePageDlg() = default;
    CPDAdvancePageDlg(const CPDAdvancePageDlg&) = delete;
    CPDAdvancePageDlg& operator=(const CPDAdvancePageDlg&) = delete;

    void SetStartAdvance(bool bStart) { m_bStartAdvance = bStart; }
    bool GetStartAdvance() const { return m_bStartAdvance; }
    void SetReturnToBeginning(bool bReturn) { m_bReturnToBeginning = bReturn; }
    bool GetReturnToBeginning() const { return m_bReturnToBeginning; }
    void SetIntervalTime(int nSeconds) { m_nIntervalTime = nSeconds; }
    int GetInvervalTimer() const { return m_nIntervalTime; }
    int GetSpareTime() const { return m_nSpareTime; }
    void SetAttendeeAdvance(int bAttendee) { m_bAttendeeAdvance = bAttendee; }
    int GetAttendeeAdvance() const { return m_bAttendeeAdvance; }
    void SetApp(CDvApp* pApp) { m_pApp = pApp; }
    CDvApp* GetApp() const { return m_pApp; }

    // The application's advancing document: its active document while the
    // countdown runs, else none.
    void SetAppAdvanceDoc();
    // The seconds left on the page start again (1539).
    void ResetSpareTime(int nSeconds);
    // One step of the countdown: nTime seconds left (the interval when
    // nTime is 0) told to the other side and shown (1538); true when the
    // page's time is up (nTime 0).
    bool DecreaseSpareTime(int nTime, int nIntervalTime);
    // The countdown ends: 1539 with 0, the other side told when it ran.
    void CleanUp();
    // Minutes and seconds of nTime in decimal, each at most three digits:
    // four bytes of each are written, which the caller's strings must hold.
    static void ConvertTimeToString(int nTime, char* lpszMinute, char* lpszSecond);

private:
    CDvApp* m_pApp = nullptr;
    bool m_bStartAdvance = false;
    bool m_bReturnToBeginning = false;
    int m_nIntervalTime = 0;
    int m_nSpareTime = 0;
    int m_bAttendeeAdvance = 0;
};
