/*
 * Gives each frame of telephone audio a record time and sends it on through the parser.
 * SetTeleParam stores the files first; HandleTelephonyData then takes each frame's time from
 * CalculateTeleTimeStamp and its size from CalculateTeleFrameSize, which also sets the step to the
 * following frame. Packet count, last time, step and the kept front of a cut frame carry over
 * between blocks until RestoreTeleVarible clears them. The time search relies on the files being
 * stored in ascending order.
 */
#include "player/engine/rvn_pse_tele.h"

#include <new>

#include "common/RvnSessionType.h"
#include "player/engine/rvn_pse_app.h"
#include "player/engine/rvn_pse_data_parser.h"
#include "player/engine/rvn_pse_log.h"

void CPSETeleMgr::SetTeleParam(uint32_t dwCount, const TelephoneFileInfo* pInfos)
{
    if (!m_pParser || !pInfos)
        return;
    CRVNPSEApp* pApp = m_pParser->GetPSEApp();
    CRVNPauseMgr* pPause = pApp ? pApp->GetPauseMgr() : nullptr;
    for (uint32_t i = 0; i < dwCount; ++i) {
        std::unique_ptr<TelephoneFileInfo> file(new (std::nothrow) TelephoneFileInfo(pInfos[i]));
        if (!file)
            return;
        RVNPseLog(1, "SetTeleParam, \tStartTime = %d, EndTime = %d, WAVELength = %d, Frequence = %d, FrameSize = %d",
                  int32_t(file->dwStartTime), int32_t(file->dwEndTime), int32_t(file->dwWAVELength),
                  int32_t(file->wFrequence), int32_t(file->wFrameSize));
        // An empty or reversed file could hold no frame time, so it is not stored.
        if (file->dwEndTime <= file->dwStartTime)
            continue;
        TelephoneFileInfo* pFile = file.get();
        m_vecTeleInfo.push_back(std::move(file));
        if (pPause)
            pPause->ResetTeleTimeInfo(pFile);
        // This follows the pause adjustment, so the meeting's end is raised to the file's adjusted
        // end.
        if (i + 1 == dwCount)
            m_pParser->CalculateMaxTimeStamp(pFile->dwEndTime, 1);
    }
}

void CPSETeleMgr::RestoreTeleVarible()
{
    // A count of zero makes the next frame a first one, timed from the files or the play clock
    // instead of from its predecessor. The files themselves stay.
    m_nTelePacketCount = 0;
    m_dwTeleTimeStamp = 0;
    m_wTeleTimeStep = 0;
    m_frameFront.clear();
}

uint16_t CPSETeleMgr::CalculateTeleFrameSize(uint32_t dwTime)
{
    uint16_t wSize = 0;
    for (const auto& f : m_vecTeleInfo) {
        // Both ends count as inside, so a time held at the last file's end still finds a frame
        // size. Outside every file the step keeps its old value.
        if (dwTime >= f->dwStartTime && dwTime <= f->dwEndTime) {
            m_wTeleTimeStep = f->wFrequence;
            wSize = f->wFrameSize;
        }
    }
    return wSize;
}

uint32_t CPSETeleMgr::CalculateTeleTimeStamp()
{
    CRVNPSEApp* pApp = m_pParser ? m_pParser->GetPSEApp() : nullptr;
    if (!pApp || m_vecTeleInfo.empty())
        return m_dwTeleTimeStamp;
    // The caller raises the count beforehand, so 1 marks the first frame since the last restore.
    if (m_nTelePacketCount == 1) {
        switch (pApp->GetWorkStatus() & 0xFF) {
        case RVN_PSE_STATUS_BUFFERING:
        case RVN_PSE_STATUS_PLAYING:
            m_dwTeleTimeStamp = m_vecTeleInfo.front()->dwStartTime;
            break;
        case RVN_PSE_STATUS_SKIPPING: {
            // After a skip the first frame takes the play position, or the next file's start if
            // that position lies in a gap. Past the last file it stays as it is, and no frame size
            // will be found for it.
            const uint32_t t = pApp->GetPlayClock() + pApp->GetPlayStartTime();
            m_dwTeleTimeStamp = t;
            for (const auto& f : m_vecTeleInfo) {
                if (t >= f->dwStartTime && t <= f->dwEndTime)
                    break;
                if (t < f->dwStartTime) {
                    RVNPseLog(2, "Warning! : skip time is before tele session!");
                    m_dwTeleTimeStamp = f->dwStartTime;
                    break;
                }
            }
            break;
        }
        default:
            break;
        }
        return m_dwTeleTimeStamp;
    }
    uint32_t t = m_dwTeleTimeStamp + m_wTeleTimeStep;
    if (CRVNPauseMgr* pPause = pApp->GetPauseMgr()) {
        const uint32_t dwStart = pApp->GetPlayStartTime();
        // The pause manager works on times relative to the play start; the check above keeps the
        // unsigned subtraction from wrapping.
        if (t >= dwStart)
            t = pPause->ModifyTimeDuringPlay(t - dwStart) + dwStart;
    }
    for (size_t i = 0; i + 1 < m_vecTeleInfo.size(); ++i) {
        // With files 0 to 1000 and 5000 to 9000 and a step of 20, the frame after 1000 gets 5000,
        // not 1020.
        if (t > m_vecTeleInfo[i]->dwEndTime && t < m_vecTeleInfo[i + 1]->dwStartTime)
            t = m_vecTeleInfo[i + 1]->dwStartTime;
    }
    if (t > m_vecTeleInfo.back()->dwEndTime)
        t = m_vecTeleInfo.back()->dwEndTime;
    m_dwTeleTimeStamp = t;
    return t;
}

int CPSETeleMgr::HandleTelephonyData(const uint8_t* lpData, int32_t nLen, int32_t nFlag)
{
    if (!m_pParser || !lpData || nLen < 1)
        return -1;
    std::vector<uint8_t> joined;
    if (!m_frameFront.empty()) {
        // Swapping empties the member, so a new remainder can be stored there while lpData still
        // points into joined.
        joined.swap(m_frameFront);
        joined.insert(joined.end(), lpData, lpData + nLen);
        lpData = joined.data();
    }
    int nResult = -1;
    uint32_t dwLeft = joined.empty() ? uint32_t(nLen) : uint32_t(joined.size());
    while (dwLeft) {
        // The size is known only once the time is calculated, so the old state is saved in case
        // the frame turns out incomplete.
        const uint32_t nCount = m_nTelePacketCount, dwTime = m_dwTeleTimeStamp;
        const uint16_t wStep = m_wTeleTimeStep;
        ++m_nTelePacketCount;
        const uint32_t dwStamp = CalculateTeleTimeStamp();
        const uint16_t wSize = CalculateTeleFrameSize(dwStamp);
        if (!wSize || !m_wTeleTimeStep) {
            RVNPseLog(3, "Error! : CPSETeleMgr::HandleTelephonyData, calculate tele param error!");
            break;
        }
        if (dwLeft < wSize && !nFlag) {
            // Its frame is not sent yet: its time stays to be given.
            m_nTelePacketCount = nCount;
            m_dwTeleTimeStamp = dwTime;
            m_wTeleTimeStep = wStep;
            // With 160-byte frames, a 400-byte block sends two and keeps 80 bytes; another 400
            // bytes then make three whole frames.
            m_frameFront.assign(lpData, lpData + dwLeft);
            break;
        }
        const uint32_t dwPiece = wSize < dwLeft ? wSize : dwLeft;
        dwLeft -= dwPiece;
        nResult =
            m_pParser->PackRawDataPDU(lpData, APPSVR_PROTOCOLTYPE_TELEPHONY, dwPiece, dwStamp, 0, dwLeft ? 0 : nFlag);
        lpData += dwPiece;
    }
    return nResult;
}

uint32_t CPSETeleMgr::ModifyRequestTime(uint32_t dwTime, int bSub)
{
    CRVNPSEApp* pApp = m_pParser ? m_pParser->GetPSEApp() : nullptr;
    CRVNPauseMgr* pPause = pApp ? pApp->GetPauseMgr() : nullptr;
    if (!pPause)
        return dwTime;
    // The base is the start of the last file begun by then: with starts 1000 and 5000, time 6000
    // gives 5000, and time 500 gives 0.
    uint32_t dwBase = 0;
    for (const auto& f : m_vecTeleInfo) {
        if (f->dwStartTime <= dwTime)
            dwBase = f->dwStartTime;
    }
    return bSub == 1 ? pPause->SubPauseByTotal(dwTime, dwBase) : pPause->PlusPauseByTotal(dwTime, dwBase);
}
