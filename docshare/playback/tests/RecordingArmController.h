// A node controller that keeps what the remote view hands it: every message
// with its channel and priority, split into the PDUs sent to the conference
// and the recording payloads (a payload is the data that follows the
// recording configuration, code -200 with {application entity, 40}), the
// entity ids it gave out and the shared blocks it was asked to send (with
// their bytes).
#pragma once

#include "docshare/playback/ArmNodeController.h"
#include "docshare/common/pdcommon/OXMemory.h"

#include <cstdint>
#include <vector>

struct ArmMessage {
    uint32_t dwChannel = 0;
    int16_t nPriority = 0;
    std::vector<uint8_t> aBytes;
    // The length asked (0xFFFFFFFF without bytes: drop what is queued).
    uint32_t nSize = 0;
    // The order the controller was handed the message in, sent and recorded alike.
    uint32_t nSeq = 0;
};

// A shared block handed to the controller, and whether the recording was
// configured for it just before (code -200 with {application entity, 128}).
struct ArmSharedBlock {
    uint32_t dwEntityID = 0;
    uint32_t dwGroupID = 0;
    bool bRecorded = false;
    std::vector<uint8_t> aBytes;
};

class RecordingArmController : public CArmIdleNodeController {
public:
    int32_t Config(int32_t nType, void* pData) override
    {
        m_bNextIsRecord = nType == -200 && pData && static_cast<const uint32_t*>(pData)[1] == 40;
        m_bNextIsBlock = nType == -200 && pData && static_cast<const uint32_t*>(pData)[1] == 128;
        return m_nConfigAnswer;
    }
    int32_t ApeSendData(ArmHandle, uint32_t dwChannel, int16_t nPriority, const uint8_t* pData, uint32_t nSize,
                        int32_t, uint32_t) override
    {
        ArmMessage m;
        m.dwChannel = dwChannel;
        m.nPriority = nPriority;
        m.nSize = nSize;
        m.nSeq = ++m_nSeq;
        if (pData)
            m.aBytes.assign(pData, pData + nSize);
        (m_bNextIsRecord ? m_recorded : m_sent).push_back(std::move(m));
        m_bNextIsRecord = false;
        return m_nSendAnswer;
    }
    int32_t ApeSendSharedData(ArmHandle, uint32_t dwEntityID, OXMemHandle hMem, uint32_t dwGroupID) override
    {
        ArmSharedBlock b;
        b.dwEntityID = dwEntityID;
        b.dwGroupID = dwGroupID;
        b.bRecorded = m_bNextIsBlock;
        m_bNextIsBlock = false;
        DWORD nSize = 0;
        if (OXMemoryGetSize(hMem, &nSize) == OXMEM_OK && nSize > 0) {
            b.aBytes.resize(nSize);
            DWORD nRead = nSize;
            if (OXMemoryRead(hMem, 0, b.aBytes.data(), &nRead) != OXMEM_OK)
                b.aBytes.clear();
        }
        m_shared.push_back(std::move(b));
        return 0;
    }
    int32_t AllocHandle(ArmHandle* pHandle) override
    {
        *pHandle = ++m_nLastHandle;
        return 0;
    }
    using CArmIdleNodeController::AllocHandle;

    void Clear()
    {
        m_sent.clear();
        m_recorded.clear();
        m_shared.clear();
    }

    std::vector<ArmMessage> m_sent;
    std::vector<ArmMessage> m_recorded;
    std::vector<ArmSharedBlock> m_shared;
    ArmHandle m_nLastHandle = 500;
    // What Config and ApeSendData answer (a message is kept whatever the answer).
    int32_t m_nConfigAnswer = 0;
    int32_t m_nSendAnswer = 0;

private:
    bool m_bNextIsRecord = false;
    bool m_bNextIsBlock = false;
    uint32_t m_nSeq = 0;
};
