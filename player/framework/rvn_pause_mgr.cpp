/*
 * Keeps two lists of pause intervals and converts times by taking pause lengths out or adding them
 * back. The setters and AddRecordPauseStatus build the record list; CheckValidPauseInfo then
 * copies it, trims the copy to the play window and sets m_bChecked, after which those calls are
 * ignored. Convert uses the record list before that point and the play list after it, while the
 * telephone helpers stay on the record list. One mutex guards the lists, and no method calls
 * another locking one while holding it.
 */
#include "player/framework/rvn_pause_mgr.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Holds the manager's lock for one walk or change.
class PauseLock {
public:
    explicit PauseLock(TRVMutex& m) : m_m(m) { m_m.Lock(); }
    ~PauseLock() { m_m.UnLock(); }

private:
    TRVMutex& m_m;
};

}  // namespace

// Takes no lock: callers pass a local list, or a member list whose lock they hold. The list owns
// its entries.
void CRVNPauseMgr::FreeList(PauseVect& v)
{
    for (tagRECORDPAUSEINFO* p : v)
        delete p;
    v.clear();
}

void CRVNPauseMgr::ClearRecordPauseVect()
{
    PauseLock lock(m_Pauselock);
    FreeList(m_VectRecordPause);
    FreeList(m_VectPlayPause);
}

void CRVNPauseMgr::SetRecordStartEndTime(uint32_t dwRecordStartTime, uint32_t dwRecordEndTime)
{
    if (m_bChecked)
        return;
    m_dwRecordStartTime = dwRecordStartTime;
    m_dwRecordEndTime = dwRecordEndTime;
    PauseLock lock(m_Pauselock);
    if (m_VectRecordPause.empty() || !m_VectRecordPause.back())
        return;
    tagRECORDPAUSEINFO* last = m_VectRecordPause.back();
    // A recording may end while paused, so an open pause is closed at the record end: with end
    // 9000, a pause at 8000 becomes 8000 to 9000.
    if (last->dwPauseTime && !last->dwResumeTime && last->dwPauseTime <= dwRecordEndTime)
        last->dwResumeTime = dwRecordEndTime;
}

void CRVNPauseMgr::SetPlayStartEndTime(uint32_t dwPlayStartTime, uint32_t dwPlayEndTime)
{
    if (m_bChecked)
        return;
    m_dwPlayStartTime = dwPlayStartTime;
    m_dwPlayEndTime = dwPlayEndTime;
}

void CRVNPauseMgr::AddRecordPauseStatus(uint32_t dwPauseTime, int bPause)
{
    if (m_bChecked)
        return;
    bool bError = false;
    {
        PauseLock lock(m_Pauselock);
        tagRECORDPAUSEINFO* last = m_VectRecordPause.empty() ? nullptr : m_VectRecordPause.back();
        // An entry with a zero time counts as unfinished, and only a resume later than its pause
        // is accepted. After a pause at 1000, a second pause at 2000 is reported and dropped,
        // while a resume at 4000 completes the interval.
        if (last && (!last->dwPauseTime || !last->dwResumeTime)) {
            if (!bPause && last->dwPauseTime < dwPauseTime)
                last->dwResumeTime = dwPauseTime;
            else
                bError = true;
        } else if (bPause == 1) {
            // A pause that cannot be stored leaves the list as it was.
            std::unique_ptr<tagRECORDPAUSEINFO> p(new (std::nothrow) tagRECORDPAUSEINFO);
            if (p) {
                p->dwPauseTime = dwPauseTime;
                try {
                    m_VectRecordPause.push_back(p.get());
                    // Ownership passes only after push_back has succeeded; released earlier, the
                    // entry would leak if the push threw.
                    p.release();
                } catch (const std::bad_alloc&) {
                }
            }
        } else {
            bError = true;
        }
    }
    // Called after the lock is released, so the callback does not run while other threads wait for
    // the lists.
    if (bError && m_pfnLog)
        m_pfnLog("rvn_pse", 3, "Error pause info!");
}

bool CRVNPauseMgr::CheckValidPauseInfo()
{
    // The strict order of two nonzero times puts the play end at 2 or more, so the end minus 1
    // below cannot wrap.
    if (m_bChecked || !m_dwPlayStartTime || !m_dwPlayEndTime || m_dwPlayStartTime >= m_dwPlayEndTime)
        return false;
    PauseLock lock(m_Pauselock);
    // The play list is built whole or not at all: one missing pause would
    // shift every play time after it. A list that cannot be built leaves
    // the manager unchecked, with the play list it had.
    PauseVect play;
    try {
        // With room taken first, push_back below does not allocate and cannot throw while holding
        // a raw pointer.
        play.reserve(m_VectRecordPause.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (tagRECORDPAUSEINFO* p : m_VectRecordPause) {
        if (!p)
            continue;
        tagRECORDPAUSEINFO* c = new (std::nothrow) tagRECORDPAUSEINFO(*p);
        if (!c) {
            FreeList(play);
            return false;
        }
        play.push_back(c);
    }
    FreeList(m_VectPlayPause);
    m_VectPlayPause.swap(play);
    // Drops leading pauses that lie wholly before the play start. With play start 500, a pause
    // from 100 to 200 goes and one from 400 to 600 stays whole.
    if (m_dwPlayStartTime > m_dwRecordStartTime) {
        auto it = m_VectPlayPause.begin();
        while (it != m_VectPlayPause.end() && (*it)->dwPauseTime < m_dwPlayStartTime &&
               (*it)->dwResumeTime < m_dwPlayStartTime) {
            delete *it;
            it = m_VectPlayPause.erase(it);
        }
    }
    if (m_dwPlayEndTime < m_dwRecordEndTime) {
        while (!m_VectPlayPause.empty() && m_VectPlayPause.back()->dwPauseTime > m_dwPlayEndTime &&
               m_VectPlayPause.back()->dwResumeTime > m_dwPlayEndTime) {
            delete m_VectPlayPause.back();
            m_VectPlayPause.pop_back();
        }
        if (!m_VectPlayPause.empty() && !m_VectPlayPause.back()->dwResumeTime) {
            tagRECORDPAUSEINFO* last = m_VectPlayPause.back();
            // An open pause stops the loop above, as its resume time 0 is not past the end. It is
            // closed just inside the window, but lasts at least 1: with play end 900, a pause at
            // 700 resumes at 899 and one at 950 at 951.
            last->dwResumeTime = std::max(last->dwPauseTime + 1, m_dwPlayEndTime - 1);
        }
    }
    m_bChecked = true;
    return true;
}

uint32_t CRVNPauseMgr::ModifyTimeDuringPlay(uint32_t dwPlayTime)
{
    if (!m_dwPlayStartTime || !m_bChecked)
        return 0;
    PauseLock lock(m_Pauselock);
    for (tagRECORDPAUSEINFO* p : m_VectPlayPause) {
        if (!p)
            continue;
        // Both ends become offsets from the play start, the end exclusive. With play start 1000
        // and a pause from 1500 to 1800, times 500 to 799 give 800.
        uint32_t from = p->dwPauseTime - m_dwPlayStartTime;
        uint32_t to = p->dwResumeTime - m_dwPlayStartTime;
        if (from <= dwPlayTime && dwPlayTime < to)
            return to;
    }
    return dwPlayTime;
}

// Takes off the pause time passed by dwPlayTime. With base 1000 and a pause from 1500 to 1800,
// time 2000 gives 1700, and 1600 gives 1500 because only the 100 already spent in the pause
// counts.
uint32_t CRVNPauseMgr::SubtractPauseDuration(const PauseVect& vectPause, uint32_t dwPlayTime, uint32_t dwBaseTime)
{
    if (!m_dwRecordStartTime)
        return 0;
    uint32_t sum = 0;
    PauseLock lock(m_Pauselock);
    for (tagRECORDPAUSEINFO* p : vectPause) {
        if (!p)
            continue;
        if (p->dwResumeTime <= dwPlayTime) {
            if (!(dwBaseTime && p->dwResumeTime <= dwBaseTime))
                sum += p->dwResumeTime - p->dwPauseTime;
        } else if (p->dwPauseTime <= dwPlayTime) {
            sum += dwPlayTime - p->dwPauseTime;
        }
    }
    return dwPlayTime - sum;
}

// The inverse of SubtractPauseDuration. gap is the unpaused time from b up to the pause at hand.
// With base 1000 and a pause from 1500 to 1800, play time 1700 is 700 in, past the gap of 500, and
// becomes 2000; 1500 does not pass it and stays.
uint32_t CRVNPauseMgr::PlusPauseDuration(const PauseVect& vectPause, uint32_t dwPlayTime, uint32_t dwBaseTime)
{
    uint32_t b = dwBaseTime ? dwBaseTime : m_dwRecordStartTime;
    uint32_t gap = 0, cursor = b, added = 0;
    PauseLock lock(m_Pauselock);
    for (tagRECORDPAUSEINFO* p : vectPause) {
        if (!p || p->dwResumeTime <= b)
            continue;
        if (p->dwPauseTime > cursor) {
            gap += p->dwPauseTime - cursor;
            cursor = p->dwResumeTime;
        }
        // Stopping here relies on the list being in time order. dwPlayTime must not lie before b,
        // or the unsigned difference wraps.
        if (dwPlayTime - b <= gap)
            break;
        added += p->dwResumeTime - p->dwPauseTime;
    }
    return dwPlayTime + added;
}

uint32_t CRVNPauseMgr::Convert(uint32_t dwTime, int bPlay, bool bPlus)
{
    uint32_t base;
    // The walks hold the lock over the list itself: a copy taken before the
    // lock would read the list while a pause is being added to it (nor is a
    // copy made for every time report, five times a second).
    const PauseVect* list;
    if (bPlay == 1) {
        if (!m_dwPlayStartTime || !m_bChecked)
            return 0;
        base = m_dwPlayStartTime;
        list = &m_VectPlayPause;
    } else {
        if (!m_dwRecordStartTime || m_bChecked)
            return 0;
        base = m_dwRecordStartTime;
        list = &m_VectRecordPause;
    }
    // Callers count from the base but the walks use the list's clock, so the base is added first
    // and taken off again below.
    uint32_t r = bPlus ? PlusPauseDuration(*list, dwTime + base, base)
                       : SubtractPauseDuration(*list, dwTime + base, base);
    // Without a record start the subtraction gives 0: no time before the
    // base is returned as a wrapped one.
    return r < base ? 0 : r - base;
}

uint32_t CRVNPauseMgr::ReCalcPlayTimePlusPause(uint32_t dwPlayTime, int bPlay)
{
    return Convert(dwPlayTime, bPlay, true);
}

uint32_t CRVNPauseMgr::ReCalcPlayTimeSubPause(uint32_t dwPlayTime, int bPlay)
{
    return Convert(dwPlayTime, bPlay, false);
}

uint32_t CRVNPauseMgr::PlayTimeOf(uint32_t dwRecordTime)
{
    const uint32_t base = m_dwPlayStartTime;
    if (!base || !m_bChecked || dwRecordTime < base)
        return dwRecordTime;
    return base + ReCalcPlayTimeSubPause(dwRecordTime - base, 1);
}

uint32_t CRVNPauseMgr::RecordTimeOf(uint32_t dwPlayTime)
{
    const uint32_t base = m_dwPlayStartTime;
    if (!base || !m_bChecked || dwPlayTime < base)
        return dwPlayTime;
    return base + ReCalcPlayTimePlusPause(dwPlayTime - base, 1);
}

uint32_t CRVNPauseMgr::GetTotalPauseTime(int bPlay)
{
    PauseLock lock(m_Pauselock);
    uint32_t sum = 0;
    for (tagRECORDPAUSEINFO* p : bPlay == 1 ? m_VectPlayPause : m_VectRecordPause) {
        // An open pause has resume time 0 and would make the difference wrap.
        if (p && p->dwResumeTime > p->dwPauseTime)
            sum += p->dwResumeTime - p->dwPauseTime;
    }
    return sum;
}

uint32_t CRVNPauseMgr::ModifyTeleStartTime(uint32_t dwTeleStartTime)
{
    PauseLock lock(m_Pauselock);
    for (tagRECORDPAUSEINFO* p : m_VectRecordPause) {
        // Both ends count as inside. A start of 1600 in a pause from 1500 to 1800 moves to 1499;
        // for a pause at 0 or 1 it stays, as one less would be 0 or wrap.
        if (p && p->dwPauseTime <= dwTeleStartTime && dwTeleStartTime <= p->dwResumeTime)
            return p->dwPauseTime > 1 ? p->dwPauseTime - 1 : dwTeleStartTime;
    }
    return dwTeleStartTime;
}

bool CRVNPauseMgr::ResetTeleTimeInfo(TelephoneFileInfo* pTeleInfo)
{
    if (!pTeleInfo)
        return false;
    uint32_t s = pTeleInfo->dwStartTime;
    uint32_t d = pTeleInfo->dwEndTime - s;
    // The length is added in play time. With record start 1000 and a pause from 1500 to 1800, a
    // file from 1600 to 2600 runs from 1500 to 2500 in play time, so its end becomes 2800 and its
    // start 1499.
    uint32_t s1 = SubtractPauseDuration(m_VectRecordPause, s, m_dwRecordStartTime);
    uint32_t e2 = PlusPauseDuration(m_VectRecordPause, s1 + d, m_dwRecordStartTime);
    pTeleInfo->dwStartTime = ModifyTeleStartTime(s);
    pTeleInfo->dwEndTime = e2;
    return true;
}

uint32_t CRVNPauseMgr::SubPauseByTotal(uint32_t dwPlayTime, uint32_t dwTeleStart)
{
    return SubtractPauseDuration(m_VectRecordPause, dwPlayTime, dwTeleStart);
}

uint32_t CRVNPauseMgr::PlusPauseByTotal(uint32_t dwPlayTime, uint32_t dwTeleStart)
{
    return PlusPauseDuration(m_VectRecordPause, dwPlayTime, dwTeleStart);
}

uint32_t CRVNPauseMgr::GetRecordPauseCount()
{
    PauseLock lock(m_Pauselock);
    // Counts the play list, which stays empty until CheckValidPauseInfo or SerializeFrom fills it.
    return uint32_t(m_VectPlayPause.size());
}

bool CRVNPauseMgr::GetRecordPauseInfo(uint32_t nIndex, tagRECORDPAUSEINFO& PauseInfo)
{
    PauseLock lock(m_Pauselock);
    if (nIndex >= m_VectPlayPause.size() || !m_VectPlayPause[nIndex])
        return false;
    PauseInfo = *m_VectPlayPause[nIndex];
    return true;
}

bool CRVNPauseMgr::SerializeTo(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return false;
    PauseLock lock(m_Pauselock);
    ds << m_dwRecordStartTime << m_dwRecordEndTime << m_dwPlayStartTime << m_dwPlayEndTime
       << int32_t(m_bChecked ? 1 : 0) << uint32_t(m_VectRecordPause.size()) << uint32_t(m_VectPlayPause.size());
    for (const PauseVect* v : {&m_VectRecordPause, &m_VectPlayPause}) {
        for (tagRECORDPAUSEINFO* p : *v) {
            // A null entry goes out as two zeros, so the intervals still match the count already
            // written.
            tagRECORDPAUSEINFO none;
            const tagRECORDPAUSEINFO& e = p ? *p : none;
            ds << e.dwPauseTime << e.dwResumeTime;
        }
    }
    return ds.IsOk();
}

bool CRVNPauseMgr::SerializeFrom(TRVDataStream& ds)
{
    // A failed read leaves both lists empty, while the times and the flag keep their earlier
    // values.
    ClearRecordPauseVect();
    if (!ds.IsOk())
        return false;
    uint32_t rs = 0, re = 0, ps = 0, pe = 0, r = 0, p = 0;
    int32_t checked = 0;
    ds >> rs >> re >> ps >> pe >> checked >> r >> p;
    // Counts are bounded by the bytes there: 8 per interval.
    if (!ds.IsOk() || uint64_t(r) + p > ds.GetRemaining() / 8)
        return false;
    PauseVect rec, play;
    try {
        rec.reserve(r);
        play.reserve(p);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t i = 0; i < r + p; ++i) {
        tagRECORDPAUSEINFO* e = new (std::nothrow) tagRECORDPAUSEINFO;
        if (!e)
            break;
        ds >> e->dwPauseTime >> e->dwResumeTime;
        (i < r ? rec : play).push_back(e);
    }
    // The size test also catches an allocation failure that ended the loop early. Members are set
    // only after it.
    if (!ds.IsOk() || rec.size() + play.size() != uint64_t(r) + p) {
        FreeList(rec);
        FreeList(play);
        return false;
    }
    m_dwRecordStartTime = rs;
    m_dwRecordEndTime = re;
    m_dwPlayStartTime = ps;
    m_dwPlayEndTime = pe;
    m_bChecked = checked != 0;
    PauseLock lock(m_Pauselock);
    m_VectRecordPause.swap(rec);
    m_VectPlayPause.swap(play);
    return true;
}
