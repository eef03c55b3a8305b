// Playback options of a recording.
#include "player/framework/rvn_option.h"

#include <cstring>

// Holds the playback options and converts them between two binary forms. The option packet is a
// tree of tag and length groups with times in seconds, read by the two-argument SetOptionData and
// written by GetOptionPacket; the serialised form is twelve plain 32-bit values with times in
// milliseconds. Both readers change the same three structs, but a packet is applied unit by unit
// over the defaults, while SerializeFrom takes a whole record or nothing. GetOptionPacketSize must
// agree with what GetOptionPacket writes.
CRVNOptionInfo::CRVNOptionInfo()
{
    std::memset(&m_PanelOption, 0, sizeof m_PanelOption);
    std::memset(&m_DurOption, 0, sizeof m_DurOption);
    std::memset(&m_InfOption, 0, sizeof m_InfOption);
}

void CRVNOptionInfo::SetOptionData(RVNBOOL bChat, RVNBOOL bQA, RVNBOOL bPolling, RVNBOOL bVideo, RVNBOOL bNotes,
                                   RVNBOOL bFS, RVNBOOL bPlist, RVNBOOL bTOC, RVNBOOL bFullPlay, uint32_t dwStart,
                                   uint32_t dwEnd, RVNBOOL bIncludeInf)
{
    // The braces fill the members by position, so the order must follow tagRVNPanelPanel, where
    // polling comes before video, unlike in the unit tags.
    m_PanelOption = {bChat, bQA, bPolling, bVideo, bNotes, bFS, bPlist, bTOC};
    m_DurOption = {bFullPlay, dwStart, dwEnd};
    m_InfOption.bIncludeinf = bIncludeInf;
}

// The start and end times are left as they were; GetOptionPacket does not write them during full
// play.
void CRVNOptionInfo::SetDefaultOption()
{
    m_PanelOption = {1, 1, 1, 1, 1, 1, 1, 1};
    m_DurOption.bFullPlay = 1;
    m_InfOption.bIncludeinf = 1;
}

// Gives the parser a pointer to the flag it should clear. Null marks an unknown tag, which ends
// the parse.
RVNBOOL* CRVNOptionInfo::PanelOfUnit(uint32_t dwTag)
{
    switch (dwTag) {
    case RVN_OPTION_UNIT_CHAT: return &m_PanelOption.bChat;
    case RVN_OPTION_UNIT_QA: return &m_PanelOption.bQA;
    case RVN_OPTION_UNIT_VIDEO: return &m_PanelOption.bVideo;
    case RVN_OPTION_UNIT_POLLING: return &m_PanelOption.bPolling;
    case RVN_OPTION_UNIT_NOTES: return &m_PanelOption.bNotes;
    case RVN_OPTION_UNIT_FS: return &m_PanelOption.bFS;
    case RVN_OPTION_UNIT_PLIST: return &m_PanelOption.bPlist;
    case RVN_OPTION_UNIT_TOC: return &m_PanelOption.bTOC;
    default: return nullptr;
    }
}

bool CRVNOptionInfo::SetOptionData(uint32_t dwSize, const uint8_t* pPacket)
{
    // Defaults come first because the packet only overrides them, and they are what remains after
    // a failed return.
    SetDefaultOption();
    if (!pPacket || dwSize == 0)
        return false;
    TRVMemoryInputStream in(pPacket, dwSize);
    TRVDataStream ds(in);
    uint32_t tag = 0, length = 0;
    ds >> tag >> length;
    if (!ds.IsOk() || tag != RVN_OPTION_TAG_PACKET)
        return false;
    uint32_t consumed = 0;
    bool stop = false;
    // Every read past the packet's bytes latches the stream; the loop ends
    // there whatever the lengths promise.
    while (!stop && consumed < length && ds.IsOk()) {
        uint32_t group = 0, groupLen = 0;
        ds >> group >> groupLen;
        if (!ds.IsOk())
            break;
        // The 8 bytes are the group's own tag and length, which groupLen leaves out.
        consumed += groupLen + 8;
        uint32_t unit = 0, unitLen = 0, content = 0;
        switch (group) {
        case RVN_OPTION_TAG_DURATION:
            ds >> unit >> unitLen >> content;
            if (!ds.IsOk() || unit != RVN_OPTION_UNIT_FULLPLAY) {
                // A break here leaves only the switch, so the flag is what ends the outer loop.
                stop = true;
                break;
            }
            m_DurOption.bFullPlay = content ? 1 : 0;
            // One unit takes 12 bytes: tag, length and a 4-byte content. A duration group longer
            // than that also carries the start and end units.
            if (groupLen >= 13) {
                ds >> unit >> unitLen >> content;
                if (!ds.IsOk() || unit != RVN_OPTION_UNIT_START) {
                    stop = true;
                    break;
                }
                // Seconds become milliseconds, so a content of 90 is stored as 90000. A start
                // already stored stays even if the end unit then fails.
                m_DurOption.dwStarttime = content * 1000u;
                ds >> unit >> unitLen >> content;
                if (!ds.IsOk() || unit != RVN_OPTION_UNIT_END) {
                    stop = true;
                    break;
                }
                m_DurOption.dwEndtime = content * 1000u;
            }
            break;
        case RVN_OPTION_TAG_INTERFACE:
            ds >> unit >> unitLen >> content;
            if (!ds.IsOk() || unit != RVN_OPTION_UNIT_INCLUDEINF)
                stop = true;
            else
                m_InfOption.bIncludeinf = content ? 1 : 0;
            break;
        case RVN_OPTION_TAG_PANEL:
            // Each panel unit takes 12 bytes, so a groupLen of 36 means three units. Only a
            // content of 0 has an effect; a unit with other content is passed over without a look
            // at its tag.
            for (uint32_t n = groupLen / 12; n > 0 && !stop; --n) {
                ds >> unit >> unitLen >> content;
                if (!ds.IsOk()) {
                    stop = true;
                    break;
                }
                if (content == 0) {
                    RVNBOOL* panel = PanelOfUnit(unit);
                    if (panel)
                        *panel = 0;
                    else
                        stop = true;
                }
            }
            break;
        default:
            stop = true;
            break;
        }
    }
    // Once the header was accepted the result is true, even if a group stopped the loop.
    return true;
}

uint32_t CRVNOptionInfo::GetPanelNum() const
{
    const tagRVNPanelPanel& p = m_PanelOption;
    // Comparing with 0 counts a flag once whatever nonzero value it holds, as SerializeFrom stores
    // flags unnormalised.
    return uint32_t((p.bChat != 0) + (p.bQA != 0) + (p.bPolling != 0) + (p.bVideo != 0) + (p.bNotes != 0) +
                    (p.bFS != 0) + (p.bPlist != 0) + (p.bTOC != 0));
}

uint32_t CRVNOptionInfo::GetOptionPacketSize() const
{
    // The 20 covers the packet header, the panel group header and 4 bytes of the other groups' 40
    // in full play. With eight panels that gives 20 + 96 + 36 = 152 bytes; start and end units add
    // 24, making 176.
    return 20 + 12 * GetPanelNum() + (m_DurOption.bFullPlay ? 36 : 60);
}

bool CRVNOptionInfo::GetOptionPacket(uint32_t dwSize, uint8_t* pBuffer) const
{
    uint32_t size = GetOptionPacketSize();
    if (!pBuffer || dwSize == 0 || dwSize < size)
        return false;
    TRVMemoryOutputStream out(pBuffer, dwSize);
    TRVDataStream ds(out);
    // The packet length leaves out its own 8-byte header: a packet of 152 bytes states 144.
    ds << uint32_t(RVN_OPTION_TAG_PACKET) << uint32_t(size - 8);
    ds << uint32_t(RVN_OPTION_TAG_PANEL) << uint32_t(12 * GetPanelNum());
    const struct {
        uint32_t tag;
        RVNBOOL shown;
    } units[] = {
        {RVN_OPTION_UNIT_CHAT, m_PanelOption.bChat},   {RVN_OPTION_UNIT_QA, m_PanelOption.bQA},
        {RVN_OPTION_UNIT_VIDEO, m_PanelOption.bVideo}, {RVN_OPTION_UNIT_POLLING, m_PanelOption.bPolling},
        {RVN_OPTION_UNIT_NOTES, m_PanelOption.bNotes}, {RVN_OPTION_UNIT_FS, m_PanelOption.bFS},
        {RVN_OPTION_UNIT_PLIST, m_PanelOption.bPlist}, {RVN_OPTION_UNIT_TOC, m_PanelOption.bTOC},
    };
    // The test must match GetPanelNum, which gave the group length already written.
    for (const auto& u : units) {
        if (u.shown)
            ds << u.tag << uint32_t(4) << uint32_t(1);
    }
    bool full = m_DurOption.bFullPlay != 0;
    ds << uint32_t(RVN_OPTION_TAG_DURATION) << uint32_t(full ? 12 : 36);
    ds << uint32_t(RVN_OPTION_UNIT_FULLPLAY) << uint32_t(4) << uint32_t(full ? 1 : 0);
    // Division drops the fraction, so 90500 ms is written as 90 and reads back as 90000.
    if (!full) {
        // The packet counts in seconds, the options in milliseconds.
        ds << uint32_t(RVN_OPTION_UNIT_START) << uint32_t(4) << uint32_t(m_DurOption.dwStarttime / 1000);
        ds << uint32_t(RVN_OPTION_UNIT_END) << uint32_t(4) << uint32_t(m_DurOption.dwEndtime / 1000);
    }
    ds << uint32_t(RVN_OPTION_TAG_INTERFACE) << uint32_t(12);
    ds << uint32_t(RVN_OPTION_UNIT_INCLUDEINF) << uint32_t(4) << uint32_t(m_InfOption.bIncludeinf ? 1 : 0);
    return ds.IsOk();
}

bool CRVNOptionInfo::SerializeTo(TRVDataStream& stream) const
{
    const tagRVNPanelPanel& p = m_PanelOption;
    // Flags go out as they are and times in milliseconds, in the order SerializeFrom hands them to
    // SetOptionData.
    stream << uint32_t(p.bChat) << uint32_t(p.bQA) << uint32_t(p.bPolling) << uint32_t(p.bVideo)
           << uint32_t(p.bNotes) << uint32_t(p.bFS) << uint32_t(p.bPlist) << uint32_t(p.bTOC)
           << uint32_t(m_DurOption.bFullPlay) << m_DurOption.dwStarttime << m_DurOption.dwEndtime
           << uint32_t(m_InfOption.bIncludeinf);
    return stream.IsOk();
}

bool CRVNOptionInfo::SerializeFrom(TRVDataStream& stream)
{
    uint32_t w[12];
    for (uint32_t& v : w)
        stream >> v;
    // One check after all twelve reads is enough, since a failed read latches the stream; the
    // options are untouched until it passes.
    if (!stream.IsOk())
        return false;
    SetOptionData(RVNBOOL(w[0]), RVNBOOL(w[1]), RVNBOOL(w[2]), RVNBOOL(w[3]), RVNBOOL(w[4]), RVNBOOL(w[5]),
                  RVNBOOL(w[6]), RVNBOOL(w[7]), RVNBOOL(w[8]), w[9], w[10], RVNBOOL(w[11]));
    return true;
}
