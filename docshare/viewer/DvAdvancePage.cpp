// The automatic page advance's countdown, turned into the application's
// notices.
#include "docshare/viewer/DvAdvancePage.h"

#include "docshare/viewer/DvApp.h"

#include <cstdio>
#include <cstring>

// Reads m_bStartAdvance at the time of the call, so SetStartAdvance or CleanUp must come first;
// neither of them updates the application's document itself.
void CPDAdvancePageDlg::SetAppAdvanceDoc()
{
    if (!m_pApp)
        return;
    m_pApp->SetAdvanceDoc(m_bStartAdvance ? m_pApp->GetActiveDoc() : nullptr);
}

void CPDAdvancePageDlg::ResetSpareTime(int nSeconds)
{
    if (m_pApp)
        m_pApp->SendAdvancePageInfo(DV_UI_ADVANCE_REMAINING, 0, nSeconds);
}

bool CPDAdvancePageDlg::DecreaseSpareTime(int nTime, int nIntervalTime)
{
    // With nTime 0 and an interval of 30, both notices carry 30, the next page's full time, while
    // the result is true.
    const int nRest = nTime != 0 ? nTime : nIntervalTime;
    if (m_pApp) {
        m_pApp->NotifyAdvancePage(1, nRest, m_pApp->GetAppContext().m_nAppType == 1 ? 1 : 0);
        m_pApp->SendAdvancePageInfo(DV_UI_ADVANCE_TEXT, 0, nRest);
    }
    return nTime == 0;
}

void CPDAdvancePageDlg::CleanUp()
{
    if (m_pApp) {
        m_pApp->SendAdvancePageInfo(DV_UI_ADVANCE_REMAINING, 0, 0);
        // The flag is tested before it is cleared below, so a second call sends the zero seconds
        // again but no second stop.
        if (m_bStartAdvance)
            m_pApp->NotifyAdvancePage(0, 0, 0);
    }
    m_bStartAdvance = false;
}

void CPDAdvancePageDlg::ConvertTimeToString(int nTime, char* lpszMinute, char* lpszSecond)
{
    const int nMinutes = nTime / 60;
    // The remainder after whole minutes: 125 gives 2 and 5.
    const int nSeconds = nTime - 60 * nMinutes;
    // Three digits and the terminator: longer numbers keep their first three.
    char achMinute[16] = {}, achSecond[16] = {};
    std::snprintf(achMinute, sizeof(achMinute), "%d", nMinutes);
    std::snprintf(achSecond, sizeof(achSecond), "%d", nSeconds);
    // Shorter numbers are already zero-filled, so the four bytes copied are always terminated.
    achMinute[3] = achSecond[3] = '\0';
    if (lpszMinute)
        std::memcpy(lpszMinute, achMinute, 4);
    if (lpszSecond)
        std::memcpy(lpszSecond, achSecond, 4);
}
