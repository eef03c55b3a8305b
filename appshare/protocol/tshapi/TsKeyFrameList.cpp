// The key-frame list and the screen grid.
#include "appshare/protocol/tshapi/TsKeyFrameList.h"

#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsKeyFramePdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendPdu.h"

#include <algorithm>
#include <new>

namespace appshare {

int g_bKeyFrameUpdated = 1;

namespace {

CTShareArray& List()
{
    return g_GlobalCtrl.m_KeyFramePduList;
}

CTShareKeyFramePduList* At(int32_t i)
{
    return static_cast<CTShareKeyFramePduList*>(List()[i]);
}

void RemoveAt(int32_t i)
{
    CTShareKeyFramePduList* p = At(i);
    List().RemoveAt(i);
    delete p;
}

bool IsDrawing(const CTShareKeyFramePduList& e)
{
    return e.IsSameasPduType(kTSKindGridBlock) || e.IsSameasPduType(kTSKindPatternFill) ||
           e.IsSameasPduType(kTSKindBrushPatternFill);
}

bool IsEmpty(const TSRect16& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

TSRect16 Intersect(const TSRect16& a, const TSRect16& b)
{
    return TSRect16{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
}

// An entry's visible pieces are kept few: past this many they become their
// bounding box, which may keep an entry longer than needed, never shorter.
constexpr size_t kMaxVisiblePieces = 256;

void Hide(std::vector<TSRect16>& visible, const std::vector<TSRect16>& painted)
{
    for (const TSRect16& p : painted) {
        std::vector<TSRect16> left;
        for (const TSRect16& v : visible)
            TShSubtractRect(v, p, left);
        visible.swap(left);
    }
    if (visible.size() > kMaxVisiblePieces) {
        TSRect16 box = visible.front();
        for (const TSRect16& v : visible)
            box = TSRect16{std::min(box.left, v.left), std::min(box.top, v.top), std::max(box.right, v.right),
                           std::max(box.bottom, v.bottom)};
        visible.assign(1, box);
    }
}

}  // namespace

// a less b, as up to four rectangles appended to out.
void TShSubtractRect(const TSRect16& a, const TSRect16& b, std::vector<TSRect16>& out)
{
    const TSRect16 c = Intersect(a, b);
    if (IsEmpty(c)) {
        out.push_back(a);
        return;
    }
    const TSRect16 parts[] = {{a.left, a.top, a.right, c.top},
                              {a.left, c.bottom, a.right, a.bottom},
                              {a.left, c.top, c.left, c.bottom},
                              {c.right, c.top, a.right, c.bottom}};
    for (const TSRect16& p : parts)
        if (!IsEmpty(p))
            out.push_back(p);
}

void TShReleaseKeyFrameEntry(void* lpv)
{
    delete static_cast<CTShareKeyFramePduList*>(lpv);
}

CTShareKeyFramePduList* TShPSet2KeyFrame(LPTsAsce, uint32_t pduId, uint16_t pdutype, uint16_t screenpos,
                                         uint32_t dependcachepduid, uint16_t dependcacheindex)
{
    if (pdutype != kTSKindGroup) {
        for (int32_t i = 0; i < List().GetCount();) {
            CTShareKeyFramePduList* p = At(i);
            if (p && p->IsSameasPduType(pdutype) && p->IsSameasScreenPos(screenpos))
                RemoveAt(i);
            else
                ++i;
        }
    }
    auto* p = new (std::nothrow)
        CTShareKeyFramePduList(pduId, pdutype, screenpos, dependcachepduid, dependcacheindex);
    if (!p || !List().Add(p)) {
        delete p;
        return nullptr;
    }
    g_bKeyFrameUpdated = 1;
    return p;
}

CTShareKeyFramePduList* TShPSet2KeyFrameDrawing(LPTsAsce, uint32_t pduId, uint16_t pdutype, uint16_t screenpos,
                                                uint32_t dependcachepduid, uint16_t dependcacheindex,
                                                const TSRect16& area, int16_t numOfRect, const TSRect16* pRectList,
                                                bool bOpaque, uint32_t regionPduId, uint32_t colorTablePduId)
{
    std::vector<TSRect16> painted;
    if (pRectList && numOfRect > 0) {
        for (int16_t i = 0; i < numOfRect; ++i) {
            const TSRect16 r = Intersect(area, pRectList[i]);
            if (!IsEmpty(r))
                painted.push_back(r);
        }
    } else if (!IsEmpty(area)) {
        painted.push_back(area);
    }
    auto* p = new (std::nothrow)
        CTShareKeyFramePduList(pduId, pdutype, screenpos, dependcachepduid, dependcacheindex);
    if (!p)
        return nullptr;
    p->SetDepends(regionPduId, colorTablePduId);
    p->Visible() = painted;
    if (!List().Add(p)) {
        delete p;
        return nullptr;
    }
    if (bOpaque) {
        for (int32_t i = 0; i < List().GetCount() - 1;) {
            CTShareKeyFramePduList* e = At(i);
            if (e && IsDrawing(*e)) {
                Hide(e->Visible(), painted);
                if (e->Visible().empty()) {
                    RemoveAt(i);
                    continue;
                }
            }
            ++i;
        }
    }
    g_bKeyFrameUpdated = 1;
    return p;
}

uint32_t TShPLatestKeyFramePduId(uint16_t pdutype)
{
    for (int32_t i = List().GetCount() - 1; i >= 0; --i)
        if (const CTShareKeyFramePduList* p = At(i))
            if (p->IsSameasPduType(pdutype))
                return p->GetPduId();
    return 0;
}

bool TShRopIsOpaque(uint8_t rop3)
{
    // Bit (4 P + 2 S + D) is the result: it ignores D when each pair of
    // bits that differ only in D is equal.
    return (((rop3 >> 1) ^ rop3) & 0x55) == 0;
}

int32_t TShPIsEXISTinKEYFRAME(LPTsAsce, uint16_t screenpos, uint32_t dependcachepduid, uint16_t dependcacheindex)
{
    for (int32_t i = 0; i < List().GetCount(); ++i) {
        const CTShareKeyFramePduList* p = At(i);
        if (p && p->IsSameasScreenPos(screenpos))
            return p->IsSameasDependcache(dependcachepduid, dependcacheindex) ? 1 : 0;
    }
    return 0;
}

void TShPClearKeyframeAll(LPTsAsce)
{
    List().ReleaseAll();
}

void TShPResetKeyframeAll(LPTsAsce) {}

void TShReorganizeKeyFrameList(LPTsAsce pAsce, int16_t numOfRect, const TSRect16* pRectList, uint16_t blockwidth,
                               uint16_t blockheight)
{
    for (int32_t i = List().GetCount() - 1; i >= 0; --i) {
        CTShareKeyFramePduList* p = At(i);
        if (!p)
            continue;
        if (p->IsSameasPduType(kTSKindPatternFill) || p->IsSameasPduType(kTSKindBrushPatternFill)) {
            RemoveAt(i);
        } else if (p->IsScreenPos()) {
            TSRect16 block;
            GetBlockRectFromScreenGridPos(&block, p->GetScreenPos(), blockwidth, blockheight);
            if (!pRectList || !TSRectInRegion(numOfRect, pRectList, &block))
                RemoveAt(i);
            else
                p->Reset();
        }
    }
    TShDebugTrace(pAsce, " HandleNTFastBlt to do KeyFrame list because region changed, listcount=%d !",
                  int(List().GetCount()));
}

uint16_t TShPSnap2ScreenGridPos(int32_t nMonitorIdx, int32_t destleft, int32_t desttop, int32_t nGridCX,
                                int32_t nGridCY)
{
    if (nGridCX == 0 || nGridCY == 0)
        return 0;
    return uint16_t(nMonitorIdx * 10000 + (desttop / nGridCY + 1) * 100 + (destleft / nGridCX + 1));
}

TSRect16* GetBlockRectFromScreenGridPos(TSRect16* lpBlock, uint16_t nScreenPos, uint16_t nGridCX, uint16_t nGridCY)
{
    if (!lpBlock)
        return lpBlock;
    const int16_t pos = int16_t(nScreenPos);
    const int32_t q = pos / 100, r = pos % 100;
    lpBlock->left = int16_t((r - 1) * nGridCX);
    lpBlock->top = int16_t((q - 1) * nGridCY);
    lpBlock->right = int16_t(lpBlock->left + nGridCX);
    lpBlock->bottom = int16_t(lpBlock->top + nGridCY);
    return lpBlock;
}

int32_t TSRectInRegion(int16_t numOfRect, const TSRect16* pRectList, const TSRect16* pRect)
{
    if (!pRectList || !pRect)
        return 0;
    for (int16_t i = 0; i < numOfRect; ++i) {
        TSRect16 c = pRectList[i];
        c.left = std::max(c.left, pRect->left);
        c.top = std::max(c.top, pRect->top);
        c.right = std::min(c.right, pRect->right);
        c.bottom = std::min(c.bottom, pRect->bottom);
        if (c.right - c.left > 0 && c.bottom - c.top > 0)
            return 1;
    }
    return 0;
}

int32_t TShSendSpecialOption(LPTsAsce pAsce, uint32_t pduid, uint16_t pdutype, const uint8_t* lpTail,
                             uint32_t tailSize)
{
    TSNewSpecialOptionOrder opt{};
    opt.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
    opt.pduid = pduid;
    opt.pdutype = pdutype;
    return TShSendPdu(pAsce, TShBuf::Ex, kTSNewSpecialOptionOrder, opt, {{lpTail, tailSize}});
}

uint32_t TSAPI_NewUpdateScreenRect(LPTsAsce pAsce, uint32_t mypduid, uint32_t firepduid, uint8_t** ppfirepduidpos)
{
    if (g_GlobalCtrl.m_bAllowShowBlock)
        return 0;
    // The marker and its record go together or not at all.
    constexpr uint32_t kGroupBytes = kTSPacketHeadSize + TSUpdateScreenRectOrder::GetPDUSize() + kTSPacketHeadSize +
                                     TSNewSpecialOptionOrder::GetPDUSize() + 6;
    if (TShGetFreeSendBufferSizeEx(pAsce) < kGroupBytes)
        return 0;
    TSUpdateScreenRectOrder order{};
    order.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
    if (TShSendPdu(pAsce, TShBuf::Ex, kTSUpdateScreenRectOrder, order))
        return 0;
    // refcnt 0, then the fire id, which stands at the record's last 4 bytes.
    uint8_t tail[6];
    TSWriteDWORD(TSWriteWORD(tail, 0), firepduid);
    if (TShSendSpecialOption(pAsce, mypduid, kTSKindGroup, tail, sizeof(tail)))
        return 0;
    if (ppfirepduidpos)
        *ppfirepduidpos = pAsce->g_commBufferEx + pAsce->g_commDataSizeEx - 4;
    TShPSet2KeyFrame(pAsce, mypduid, kTSKindGroup, 0, 0, 0);
    return 0;
}

}  // namespace appshare
