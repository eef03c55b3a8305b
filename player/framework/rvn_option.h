// Playback options of a recording: shown panels, the play range and the
// information page; the option packet of the launch parameters and the
// serialised form (init-data blob 5006).
#pragma once

#include <cstdint>

#include "platform/trvbase/TRVStream.h"
#include "player/framework/rvn_pfw_interface.h"

struct tagRVNPanelPanel {
    RVNBOOL bChat, bQA, bPolling, bVideo, bNotes, bFS, bPlist, bTOC;
};
struct tagRVNDurationOption {
    RVNBOOL bFullPlay;
    uint32_t dwStarttime;
    uint32_t dwEndtime;
};
struct tagInterfaceOption {
    RVNBOOL bIncludeinf;
};

enum {
    RVN_OPTION_TAG_PACKET = 11,
    RVN_OPTION_TAG_PANEL = 21,
    RVN_OPTION_TAG_DURATION = 22,
    RVN_OPTION_TAG_INTERFACE = 23,
    RVN_OPTION_UNIT_CHAT = 1001,
    RVN_OPTION_UNIT_QA = 1002,
    RVN_OPTION_UNIT_VIDEO = 1003,
    RVN_OPTION_UNIT_POLLING = 1004,
    RVN_OPTION_UNIT_NOTES = 1005,
    RVN_OPTION_UNIT_FS = 1006,
    RVN_OPTION_UNIT_PLIST = 1007,
    RVN_OPTION_UNIT_TOC = 1008,
    RVN_OPTION_UNIT_FULLPLAY = 1021,
    RVN_OPTION_UNIT_START = 1022,
    RVN_OPTION_UNIT_END = 1023,
    RVN_OPTION_UNIT_INCLUDEINF = 1031,
};

class CRVNOptionInfo {
public:
    CRVNOptionInfo();
    virtual ~CRVNOptionInfo() {}

    void SetOptionData(RVNBOOL bChat, RVNBOOL bQA, RVNBOOL bPolling, RVNBOOL bVideo, RVNBOOL bNotes, RVNBOOL bFS,
                       RVNBOOL bPlist, RVNBOOL bTOC, RVNBOOL bFullPlay, uint32_t dwStart, uint32_t dwEnd,
                       RVNBOOL bIncludeInf);
    // Parses an option packet; false for a null or empty packet or a header
    // tag other than 11, with the defaults in place. A packet that stops
    // early keeps what was read before the stop.
    bool SetOptionData(uint32_t dwSize, const uint8_t* pPacket);
    void SetDefaultOption();
    uint32_t GetPanelNum() const;
    uint32_t GetOptionPacketSize() const;
    // Writes the packet (start and end in seconds); false for a null, empty
    // or too small buffer.
    bool GetOptionPacket(uint32_t dwSize, uint8_t* pBuffer) const;
    tagRVNPanelPanel GetPanelOption() const { return m_PanelOption; }
    tagRVNDurationOption GetDurationOption() const { return m_DurOption; }
    tagInterfaceOption GetInterfaceOption() const { return m_InfOption; }
    void UpdateDurOption(const tagRVNDurationOption& duration) { m_DurOption = duration; }
    bool SerializeTo(TRVDataStream& stream) const;
    bool SerializeFrom(TRVDataStream& stream);

private:
    RVNBOOL* PanelOfUnit(uint32_t dwTag);

    tagRVNPanelPanel m_PanelOption;
    tagRVNDurationOption m_DurOption;
    tagInterfaceOption m_InfOption;
};
