// The host's key-frame list: for every kind of lasting key-frame-stream PDU
// the latest one, every block and pattern fill of which some pixels still
// show (with the cache PDU, region and colour table it is drawn from), and
// group markers, which accumulate until the key-frame check collapses them.
// The list is g_GlobalCtrl's and owns its entries.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"

#include <cstdint>
#include <vector>

namespace appshare {

// Kinds of the key-frame stream (the pdutype of the special option record).
enum TSKeyFrameKind : uint16_t {
    kTSKindGridBlock = 0,
    kTSKindCacheBitmap = 1,
    kTSKindKeyFrame = 2,
    kTSKindGroup = 5,
    kTSKindBlockRegion = 6,
    kTSKindFillRegion = 7,
    kTSKindBrushFillRegion = 8,
    kTSKindPatternFill = 9,
    kTSKindBrushPatternFill = 10,
    kTSKindColorTable = 11,
    kTSKindPointer = 12,
    kTSKindPointerMove = 13,
    kTSKindDesktop = 14,
    kTSKindMonitors = 15,
};

class CTShareKeyFramePduList {
public:
    CTShareKeyFramePduList(uint32_t pduid, uint16_t pdutype, uint16_t screenpos, uint32_t dependcachepduid,
                           uint16_t dependcacheindex)
        : m_dwPduId(pduid),
          m_wPduType(pdutype),
          m_wScreenPos(screenpos),
          m_dwDependcachepduId(dependcachepduid),
          m_wDependcacheIndex(dependcacheindex),
          m_rcBlock{}
    {
    }
    ~CTShareKeyFramePduList() { Reset(); }

    // Forgets the dependency.
    void Reset() { m_dwDependcachepduId = 0; }
    void SetPduId(uint32_t id) { m_dwPduId = id; }
    uint32_t GetPduId() const { return m_dwPduId; }
    uint16_t GetPduType() const { return m_wPduType; }
    uint16_t GetScreenPos() const { return m_wScreenPos; }
    uint32_t GetDependcachepduId() const { return m_dwDependcachepduId; }
    uint16_t GetDependcacheIndex() const { return m_wDependcacheIndex; }
    // Grid positions are above 100.
    bool IsScreenPos() const { return m_wScreenPos > 100; }
    bool IsSameasScreenPos(uint16_t pos) const { return m_wScreenPos == pos; }
    bool IsSameasPduType(uint16_t type) const { return m_wPduType == type; }
    bool IsSameasDependcache(uint32_t pduid, uint16_t index) const
    {
        return m_dwDependcachepduId == pduid && m_wDependcacheIndex == index;
    }
    // A drawing entry: what of the screen it still shows (empty for other
    // kinds), and the PDUs besides its cache bitmap that must be drawn
    // before it (its clip region, its colour table; 0 for none).
    std::vector<TSRect16>& Visible() { return m_aVisible; }
    const uint32_t* GetDepends() const { return m_adwDepends; }
    void SetDepends(uint32_t regionPduId, uint32_t colorTablePduId)
    {
        m_adwDepends[0] = regionPduId;
        m_adwDepends[1] = colorTablePduId;
    }
    static constexpr int kDependCount = 2;

private:
    uint32_t m_dwPduId;
    uint16_t m_wPduType;
    uint16_t m_wScreenPos;
    uint32_t m_dwDependcachepduId;
    uint16_t m_wDependcacheIndex;
    // The block's rectangle: zero, kept for the record's layout only.
    TSRect16 m_rcBlock;
    std::vector<TSRect16> m_aVisible;
    uint32_t m_adwDepends[kDependCount] = {0, 0};
};

// 1 from load until a key frame is written; afterwards 1 exactly when an
// entry was added since the last one.
extern int g_bKeyFrameUpdated;

// The release function of the list's entries.
void TShReleaseKeyFrameEntry(void* lpv);

// Removes entries of the kind at the position (not for group markers),
// appends the new one and marks the list updated. The entry, or null when
// it could not be stored.
CTShareKeyFramePduList* TShPSet2KeyFrame(LPTsAsce pAsce, uint32_t pduId, uint16_t pdutype, uint16_t screenpos,
                                         uint32_t dependcachepduid, uint16_t dependcacheindex);
// Enters a PDU that draws on the screen (a grid block, a pattern fill). No
// entry is replaced by kind: a key frame must redraw every pixel as it
// stands, and fills of other areas still show. It shows area within the
// clip rectangles (all of area without them); when it is opaque it hides
// what it covers of the drawing entries before it, and those of which
// nothing shows any more go. The entry, or null when it could not be
// stored.
CTShareKeyFramePduList* TShPSet2KeyFrameDrawing(LPTsAsce pAsce, uint32_t pduId, uint16_t pdutype, uint16_t screenpos,
                                                uint32_t dependcachepduid, uint16_t dependcacheindex,
                                                const TSRect16& area, int16_t numOfRect, const TSRect16* pRectList,
                                                bool bOpaque, uint32_t regionPduId, uint32_t colorTablePduId);
// The PDU id of the latest entry of the kind, 0 when there is none.
uint32_t TShPLatestKeyFramePduId(uint16_t pdutype);
// Whether a raster operation's result does not read the screen under it.
bool TShRopIsOpaque(uint8_t rop3);
// a less b, as up to four rectangles appended to out.
void TShSubtractRect(const TSRect16& a, const TSRect16& b, std::vector<TSRect16>& out);
// 1 when the first entry at the position depends on that cache PDU.
int32_t TShPIsEXISTinKEYFRAME(LPTsAsce pAsce, uint16_t screenpos, uint32_t dependcachepduid,
                              uint16_t dependcacheindex);
void TShPClearKeyframeAll(LPTsAsce pAsce);
void TShPResetKeyframeAll(LPTsAsce pAsce);
// After a region change: pattern fills go, grid blocks outside every
// rectangle go (all of them for a null list), overlapping ones forget their
// dependency.
void TShReorganizeKeyFrameList(LPTsAsce pAsce, int16_t numOfRect, const TSRect16* pRectList, uint16_t blockwidth,
                               uint16_t blockheight);

// Grid numbering: monitor x 10000 + (row + 1) x 100 + (column + 1), 16 bits.
uint16_t TShPSnap2ScreenGridPos(int32_t nMonitorIdx, int32_t destleft, int32_t desttop, int32_t nGridCX,
                                int32_t nGridCY);
TSRect16* GetBlockRectFromScreenGridPos(TSRect16* lpBlock, uint16_t nScreenPos, uint16_t nGridCX, uint16_t nGridCY);
// 1 when pRect overlaps one of the rectangles with a positive area.
int32_t TSRectInRegion(int16_t numOfRect, const TSRect16* pRectList, const TSRect16* pRect);

// Opens a screen-update group (type 183 and a kind-5 record ending in
// firepduid) unless m_bAllowShowBlock is set; *ppfirepduidpos receives where
// the fire id stands in the extended buffer (null when it was not written).
// 0.
uint32_t TSAPI_NewUpdateScreenRect(LPTsAsce pAsce, uint32_t mypduid, uint32_t firepduid,
                                   uint8_t** ppfirepduidpos);

// Writes a special option record naming the PDU just written: the header,
// pduid, kind, refcnt and the tail bytes. 0, or 1 when it did not fit.
int32_t TShSendSpecialOption(LPTsAsce pAsce, uint32_t pduid, uint16_t pdutype, const uint8_t* lpTail,
                             uint32_t tailSize);

}  // namespace appshare
