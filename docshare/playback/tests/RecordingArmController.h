// A node controller that keeps what the remote view hands it: every message
// with its channel and priority, split into the PDUs sent to the conference
// and the recording payloads (a payload is the data that follows the
// recording configuration, code -200 with {application entity, 40}), the
// entity ids it gave out and the shared blocks it was asked to send.
#pragma once

#include "docshare/playback/ArmNodeController.h"

#include <cstdint>
#include <vector>

struct ArmMessage {
    uint32_t dwChannel = 0;
    int16_t nPriority = 0;
    std::vector<uint8_t> aBytes;
};

class RecordingArmController : public CArmIdleNodeController {
public:
    int32_t Config(int32_t nType, void* pData) override
    {
        m_bNextIsRecord = nType == -200 && pData && static_cast<const uint32_t*>(pData)[1] == 40;
        return 0;
    }
    int32_t ApeSendData(ArmHandle, uint32_t dwChannel, int16_t nPriority, const uint8_t* pData, uint32_t nSize,
                        int32_t, uint32_t) override
    {
        ArmMessage m;
        m.dwChannel = dwChannel;
        m.nPriority = nPriority;
        m.aBytes.assign(pData, pData + nSize);
        (m_bNextIsRecord ? m_recorded : m_sent).push_back(std::move(m));
        m_bNextIsRecord = false;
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
    }

    std::vector<ArmMessage> m_sent;
    std::vector<ArmMessage> m_recorded;
    ArmHandle m_nLastHandle = 500;

private:
    bool m_bNextIsRecord = false;
};
