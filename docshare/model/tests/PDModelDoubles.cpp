// Recording doubles of the later subsystems' services (see PDModelDoubles.h).
#include "docshare/model/tests/PDModelDoubles.h"

#include "base/tests/OXTestSupport.h"
#include "docshare/gdi/x11/PDLegacyDraw.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDResource.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/playback/OXMemory.h"
#include "docshare/viewer/DvCallback.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

std::map<CPDWbPage*, std::vector<CPDIDObject*>>& Pages()
{
    static std::map<CPDWbPage*, std::vector<CPDIDObject*>> s_pages;
    return s_pages;
}

int g_nLookups = 0;

struct MemoryBlock {
    std::vector<uint8_t> bytes;
    int nRefs = 0;
};

std::map<OXMemHandle, MemoryBlock>& Memory()
{
    static std::map<OXMemHandle, MemoryBlock> s_memory;
    return s_memory;
}

OXMemHandle g_nNextHandle = 1;

PDDrawCall& Record(const char* name, PDGraphicContext* pGC, CPDBrush* pBrush)
{
    PDTestDrawCalls().emplace_back();
    PDDrawCall& c = PDTestDrawCalls().back();
    c.name = name;
    c.pGC = pGC;
    c.pBrush = pBrush;
    if (pBrush)
        c.brushColor = pBrush->GetPDBrushStru().BrushColor;
    return c;
}

}  // namespace

std::vector<PDDrawCall>& PDTestDrawCalls()
{
    static std::vector<PDDrawCall> s_calls;
    return s_calls;
}

void PDTestPageAdd(CPDWbPage* pPage, CPDIDObject* pObject)
{
    Pages()[pPage].push_back(pObject);
}

void PDTestPageClear(CPDWbPage* pPage)
{
    Pages().erase(pPage);
}

int PDTestPageLookups()
{
    return g_nLookups;
}

CPDIDObject* CPDWbPage::GetObjectByIDandType(DWORD dwObjectID, DWORD dwObjectType)
{
    ++g_nLookups;
    for (CPDIDObject* p : Pages()[this]) {
        if (p->GetObjectID() == dwObjectID && p->GetObjectType() == dwObjectType)
            return p;
    }
    return nullptr;
}

void DetachMode(uint8_t PathModeAndFillAndMixMode, uint8_t* pPathMode, uint8_t* pFillMode, uint8_t* pMixMode)
{
    *pPathMode = PathModeAndFillAndMixMode >> 4;
    *pMixMode = (PathModeAndFillAndMixMode >> 2) & 3;
    *pFillMode = PathModeAndFillAndMixMode & 3;
}

int DrawPath(PDGraphicContext* pGC, uint8_t OriginalShape, uint16_t PointNumber, const uint8_t* pControlType,
             const tagPDPoint* pControlPoint, uint8_t PathMode, uint8_t FillMode, uint8_t MixMode, tagPDColor BkColor,
             tagPDColor FrColor, uint8_t Rop2, CPDPen* pPen, CPDBrush* pBrush)
{
    PDDrawCall& c = Record("DrawPath", pGC, pBrush);
    c.mode = static_cast<uint8_t>(PathMode << 4 | MixMode << 2 | FillMode);
    c.width = OriginalShape;
    c.nPoints = PointNumber;
    c.types.assign(pControlType, pControlType + PointNumber);
    c.points.assign(pControlPoint, pControlPoint + PointNumber);
    c.back = BkColor;
    c.fore = FrColor;
    c.rop = Rop2;
    c.pPen = pPen;
    return 1;
}

int DrawBitmap(PDGraphicContext* pGC, tagPDPoint pdPosition, tagPDPoint pdOrgPoint, tagPDSize pdSize,
               tagPDSize pdOrgSize, tagPDColor pdBkColor, tagPDColor pdFrColor, uint8_t pdRop3, CPDBrush* pCPDBrush,
               CPDBitmap* pCPDBitmap)
{
    PDDrawCall& c = Record("DrawBitmap", pGC, pCPDBrush);
    c.position = pdPosition;
    c.origin = pdOrgPoint;
    c.size = pdSize;
    c.originalSize = pdOrgSize;
    c.back = pdBkColor;
    c.fore = pdFrColor;
    c.rop = pdRop3;
    c.pBitmap = pCPDBitmap;
    return 1;
}

int DrawPattern(PDGraphicContext* pGC, tagPDPoint& PatternPosition, tagPDSize& PatternSize, tagPDColor BkColor,
                tagPDColor ForeColor, uint8_t pdRop3, CPDBrush* pCPDBrush)
{
    PDDrawCall& c = Record("DrawPattern", pGC, pCPDBrush);
    c.position = PatternPosition;
    c.size = PatternSize;
    c.back = BkColor;
    c.fore = ForeColor;
    c.rop = pdRop3;
    return 1;
}

int DrawRegion(PDGraphicContext* pGC, uint8_t DrawMode, int32_t Width, int32_t Height, tagPDColor BkColor,
               tagPDColor FrColor, uint8_t Rop2, CPDBrush* pBrush, CPDRegion* pRegion)
{
    PDDrawCall& c = Record("DrawRegion", pGC, pBrush);
    c.mode = DrawMode;
    c.width = Width;
    c.height = Height;
    c.back = BkColor;
    c.fore = FrColor;
    c.rop = Rop2;
    c.pRegion = pRegion;
    return 1;
}

int DrawClip(PDGraphicContext* pGC, uint8_t Action, CPDRegion* pRegion)
{
    PDDrawCall& c = Record("DrawClip", pGC, nullptr);
    c.mode = Action;
    c.pRegion = pRegion;
    return 1;
}

int OXMemoryAlloc(DWORD dwSize, OXMemHandle* mem_handle)
{
    if (!mem_handle || dwSize == 0 || dwSize > 10000000)
        return OXMEM_INVALID_ARGUMENT;
    MemoryBlock& b = Memory()[g_nNextHandle];
    b.bytes.assign(dwSize, 0);
    b.nRefs = 1;
    *mem_handle = g_nNextHandle++;
    return OXMEM_OK;
}

int OXMemoryAddRef(OXMemHandle mem_handle)
{
    auto it = Memory().find(mem_handle);
    if (it == Memory().end())
        return OXMEM_UNKNOWN_HANDLE;
    ++it->second.nRefs;
    return OXMEM_OK;
}

int OXMemoryRelease(OXMemHandle mem_handle)
{
    auto it = Memory().find(mem_handle);
    if (it == Memory().end())
        return OXMEM_UNKNOWN_HANDLE;
    if (--it->second.nRefs == 0)
        Memory().erase(it);
    return OXMEM_OK;
}

int OXMemoryGetSize(OXMemHandle mem_handle, DWORD* dwSize)
{
    auto it = Memory().find(mem_handle);
    if (it == Memory().end() || !dwSize)
        return OXMEM_UNKNOWN_HANDLE;
    *dwSize = static_cast<DWORD>(it->second.bytes.size());
    return OXMEM_OK;
}

namespace {

int Transfer(OXMemHandle mem_handle, DWORD dwOffset, void* lpHeader, DWORD* dwLength, bool bRead)
{
    auto it = Memory().find(mem_handle);
    if (it == Memory().end() || !dwLength)
        return OXMEM_UNKNOWN_HANDLE;
    std::vector<uint8_t>& bytes = it->second.bytes;
    if (uint64_t(dwOffset) + *dwLength > bytes.size())
        return OXMEM_OUT_OF_RANGE;
    if (bRead)
        std::memcpy(lpHeader, bytes.data() + dwOffset, *dwLength);
    else
        std::memcpy(bytes.data() + dwOffset, lpHeader, *dwLength);
    return OXMEM_OK;
}

}  // namespace

int OXMemoryRead(OXMemHandle mem_handle, DWORD dwOffset, void* lpHeader, DWORD* dwLength)
{
    return Transfer(mem_handle, dwOffset, lpHeader, dwLength, true);
}

int OXMemoryWrite(OXMemHandle mem_handle, DWORD dwOffset, void* lpHeader, DWORD* dwLength)
{
    return Transfer(mem_handle, dwOffset, lpHeader, dwLength, false);
}

size_t PDTestLiveMemoryHandles()
{
    return Memory().size();
}

std::vector<PDCallbackRecord>& PDTestCallbacks()
{
    static std::vector<PDCallbackRecord> s_calls;
    return s_calls;
}

int SendGlobalCallbackMessage(PDCallbackType nType, PDCallbackCommand nCmd, void* pParam1, void* pParam2)
{
    PDTestCallbacks().push_back({nType, nCmd, reinterpret_cast<uintptr_t>(pParam1), reinterpret_cast<uintptr_t>(pParam2)});
    return 0;
}

std::string PDTestModuleTrace()
{
    std::string out;
    OXTestRun("python3 " + OXTestScript("trace_reader.py") + " " + OXTestHome() + "/logs/oxclient.log --key " +
                  kOXTestKeyHex + " --iv " + kOXTestIvHex,
              &out);
    return out;
}

std::string PDTestUseHome()
{
    const std::string home = OXTestHome() + "/user";
    mkdir(home.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    return home;
}

std::vector<uint8_t> PDTestBytes(CPDMemArchive& ar)
{
    const uint8_t* p = ar.GetBuffer();
    return std::vector<uint8_t>(p, p + ar.GetArchiveSize());
}

CPDDocument* PDTestNewDocument(uint8_t nVersion, uint8_t nSourceVersion)
{
    auto* pDoc = new CPDDocument;
    pDoc->GetPDDocumentHeader()->SetVersion(nVersion);
    pDoc->SetOriginalDocVersion(nSourceVersion);
    return pDoc;
}

CPDIDObject* PDTestReadObject(CPDDocument& oDoc, const std::vector<uint8_t>& bytes, uint8_t nPolicy)
{
    std::vector<uint8_t> copy(bytes);
    CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
    CPDIDObject* pObject = CPDIDObject::CreateObject(ar, oDoc, nPolicy, nullptr);
    if (!pObject)
        return nullptr;
    if (ar.Tell() != 0 || !pObject->SerializeFromArchive(ar, nPolicy, nullptr)) {
        delete pObject;
        return nullptr;
    }
    return pObject;
}

std::vector<uint8_t> PDTestWriteObject(CPDIDObject& oObject, uint8_t nPolicy)
{
    CPDMemArchive ar;
    if (!oObject.SerializeToArchive(ar, nPolicy))
        return {};
    return PDTestBytes(ar);
}
