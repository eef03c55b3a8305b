// Bodies of the document-share PDU classes, in wire order.
#include "docshare/playback/PDPdus.h"

#include "docshare/common/pdcommon/PDTrace.h"

#include <cstring>
#include <new>

namespace {

// Numbered from bit 0, so kBit1 is 0x02 and kBit4 is 0x10. The SetEncryption bodies choose among
// these by action, and the matching IsEncrypted tests the same set, so the two must change
// together.
constexpr uint32_t kBit1 = 0x02, kBit2 = 0x04, kBit3 = 0x08, kBit4 = 0x10;

// Allocates without throwing, so a failed allocation comes back as null through PDCreatePdu.
template <typename T>
T* Make()
{
    return new (std::nothrow) T;
}

// A counted part held in a buffer: on the way out its count field is made
// the count of what is held, so that a PDU never announces bytes it lacks.
template <typename Count>
void HeldCount(IPDFieldIO& io, Count& nCount, const CPDPduBuffer& buf, uint8_t nUnit)
{
    // On loading the count is left alone, because the value about to be read decides how many
    // units follow. On writing, 12 held bytes with nUnit 4 give 3, and the division drops an
    // incomplete last unit.
    if (!io.IsLoading())
        nCount = Count(buf.Size() / nUnit);
}

// A held wide string goes out as its code units (none for a missing one);
// one read in replaces it.
void WideField(IPDFieldIO& io, const char* pszName, char16_t*& p)
{
    std::u16string s = p ? p : u"";
    io.WideText(pszName, s);
    // An empty text is stored as a null pointer, so null and empty cannot be told apart after a
    // round trip. PDReplaceWide copies the units, as s lives only until this function returns.
    if (io.IsLoading())
        PDReplaceWide(p, s.empty() ? nullptr : s.c_str());
}

}  // namespace

// Replaces an owned wide string with a copy of p. pHeld must be null or come from new[], since the
// old text is freed here. A null p, or a failed allocation, leaves pHeld null.
void PDReplaceWide(char16_t*& pHeld, const char16_t* p)
{
    char16_t* pCopy = nullptr;
    if (p) {
        const size_t n = std::char_traits<char16_t>::length(p);
        // One unit more than the length, for the terminator: two characters allocate and copy
        // three units, 6 bytes.
        pCopy = new (std::nothrow) char16_t[n + 1];
        if (pCopy)
            std::memcpy(pCopy, p, (n + 1) * sizeof(char16_t));
    }
    // Freed only after the copy is made, so p may point into the text pHeld already holds.
    delete[] pHeld;
    pHeld = pCopy;
}

// Gives string literals that the caller must not free, and null for an unknown type, so a caller
// has to check before printing. It names more types than PDCreatePdu can make, among them the node
// and embedded data types.
const char* PDGetPduTypeName(uint8_t nType)
{
    switch (nType) {
    case PD_PDU_TYPE_APPLICATION: return "PD_PDU_TYPE_APPLICATION";
    case PD_PDU_TYPE_DOCUMENT: return "PD_PDU_TYPE_DOCUMENT";
    case PD_PDU_TYPE_PAGE: return "PD_PDU_TYPE_PAGE";
    case PD_PDU_TYPE_ANNOTATION: return "PD_PDU_TYPE_ANNOTATION";
    case PD_PDU_TYPE_VIEW: return "PD_PDU_TYPE_VIEW";
    case PD_PDU_TYPE_PRIVILEDGE: return "PD_PDU_TYPE_PRIVILEDGE";
    case PD_PDU_TYPE_POINTER: return "PD_PDU_TYPE_POINTER";
    case PD_PDU_TYPE_JAVAREQUIREMENT: return "PD_PDU_TYPE_JAVAREQUIREMENT";
    case PD_PDU_TYPE_OBJECTTABLE: return "PD_PDU_TYPE_OBJECTTABLE";
    case PD_PDU_TYPE_PAGETRANSITION: return "PD_PDU_TYPE_PAGETRANSITION";
    case PD_PDU_TYPE_ANIMATIONEVENT: return "PD_PDU_TYPE_ANIMATIONEVENT";
    case PD_PDU_REQUEST_UPDATE_SESSION_DATA: return "PD_PDU_REQUEST_UPDATE_SESSION_DATA";
    case PD_PDU_ACK_DOC_OBJECT: return "PD_PDU_ACK_DOC_OBJECT";
    case PD_PDU_USER_PAGE_UPDATE: return "PD_PDU_USER_PAGE_UPDATE";
    case PD_PDU_BEGIN_IMPORT_FILE: return "PD_PDU_BEGIN_IMPORT_FILE";
    case PD_PDU_END_IMPORT_FILE: return "PD_PDU_END_IMPORT_FILE";
    case PD_PDU_TYPE_EMBEDDED_OBJECT_DATA: return "PD_PDU_TYPE_EMBEDDED_OBJECT_DATA";
    case PD_PDU_TYPE_EBD_DATA_ID: return "PD_PDU_TYPE_EBD_DATA_ID";
    case PD_PDU_TYPE_EBD_DWONLODW_PROGRESS: return "PD_PDU_TYPE_EBD_DWONLODW_PROGRESS";
    case PD_PDU_TYPE_REORDERDOC: return "PD_PDU_TYPE_REORDERDOC";
    case PD_PDU_TYPE_ADVANCEPAGE: return "PD_PDU_TYPE_ADVANCEPAGE";
    case PD_PDU_TYPE_LASERPOINTER: return "PD_PDU_TYPE_LASERPOINTER";
    case PD_PDU_TYPE_DKX_PUBDATA: return "PD_PDU_TYPE_DKX_PUBDATA";
    case PD_PDU_TYPE_ANIMEVENT: return "PD_PDU_TYPE_ANIMEVENT";
    case PD_PDU_TYPE_SLIDESTATUS: return "PD_PDU_TYPE_SLIDESTATUS";
    case PD_PDU_TYPE_NODE_CREATE: return "PD_PDU_TYPE_NODE_CREATE";
    case PD_PDU_TYPE_NODE_COMMAND: return "PD_PDU_TYPE_NODE_COMMAND";
    case PD_PDU_TYPE_NODE_PUBDATA: return "PD_PDU_TYPE_NODE_PUBDATA";
    case PD_PDU_TYPE_NODE_PUBDATA_ROOM: return "PD_PDU_TYPE_NODE_PUBDATA_ROOM";
    case PD_PDU_TYPE_NODE_PRIVATE: return "PD_PDU_TYPE_NODE_PRIVATE";
    case PD_PDU_TYPE_PREDOWNLOADINFO: return "PD_PDU_TYPE_PREDOWNLOADINFO";
    case PD_PDU_TYPE_PREDOWNLOADDOC: return "PD_PDU_TYPE_PREDOWNLOADDOC";
    case PD_PDU_TYPE_DOCUMENTSETTINGS: return "PD_PDU_TYPE_DOCUMENTSETTINGS";
    case PD_PDU_TYPE_DKX_FOR_RVN: return "PD_PDU_TYPE_DKX_FOR_RVN";
    case PD_PDU_TYPE_RVNINFO: return "PD_PDU_TYPE_RVNINFO";
    case PD_PDU_TYPE_GENERAL: return "PD_PDU_TYPE_GENERAL";
    case PD_PDU_TYPE_GROUP: return "PD_PDU_TYPE_GROUP";
    default: return nullptr;
    }
}

// Rewrites a recorded page PDU with another Param: the bytes are parsed into a CPDPagePDU, one
// field is changed, and the whole is serialized to ar.
void PDWritePagePduWithParam(CPDMemArchive& ar, const uint8_t* pData, uint32_t dwSize, uint16_t nParam)
{
    // The archive takes a writable pointer, hence the cast; here it serves only as the source that
    // the PDU is read from.
    CPDMemArchive in(const_cast<uint8_t*>(pData), dwSize, 0);
    CPDPagePDU pdu;
    // A page PDU not read whole is not written back with made-up fields.
    if (pdu.ReadFromArchive(in) != PD_PDU_OK || pdu.GetPDUType() != PD_PDU_TYPE_PAGE) {
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "CDvApp::RVN_GenPDU, the bytes are no page PDU");
        // Nothing has been written to ar at this point, and with no return value the caller can
        // tell only from ar being unchanged.
        return;
    }
    pdu.SetParam(nParam);
    pdu.SerializeToArchive(ar, nullptr, 3);
}

// Makes an empty PDU of the class for a type byte, ready to be read into or filled; the caller
// owns it. Null means either a type without a case here or a failed allocation, and the two look
// the same to the caller.
CPDNetworkPDU* PDCreatePdu(uint8_t nType)
{
    switch (nType) {
    case PD_PDU_TYPE_APPLICATION: return Make<CPDApplicationPDU>();
    case PD_PDU_TYPE_DOCUMENT: return Make<CPDDocumentPDU>();
    case PD_PDU_TYPE_PAGE: return Make<CPDPagePDU>();
    case PD_PDU_TYPE_ANNOTATION: return Make<CPDAnnotationPDU>();
    case PD_PDU_TYPE_VIEW: return Make<CPDViewingPDU>();
    case PD_PDU_TYPE_PRIVILEDGE: return Make<CPDPriviledgePDU>();
    case PD_PDU_TYPE_POINTER: return Make<CPDPointerPDU>();
    case PD_PDU_TYPE_JAVAREQUIREMENT: return Make<CPDJavaRequirementPDU>();
    case PD_PDU_TYPE_OBJECTTABLE: return Make<CPDObjectTablePDU>();
    case PD_PDU_TYPE_PAGETRANSITION: return Make<CPDPageTransitionPDU>();
    case PD_PDU_TYPE_ANIMATIONEVENT: return Make<CPDAnimationEventPDU>();
    case PD_PDU_REQUEST_UPDATE_SESSION_DATA: return Make<CPDRequestUpdateSessionDataPdu>();
    case PD_PDU_ACK_DOC_OBJECT: return Make<CPDAckDocObjectPdu>();
    case PD_PDU_USER_PAGE_UPDATE: return Make<CPDUserPageUpdatedPdu>();
    case PD_PDU_BEGIN_IMPORT_FILE: return Make<CPDBeginImportFilePdu>();
    case PD_PDU_END_IMPORT_FILE: return Make<CPDEndImportFilePdu>();
    case PD_PDU_TYPE_REORDERDOC: return Make<CPDReorderDocPDU>();
    case PD_PDU_TYPE_ADVANCEPAGE: return Make<CPDAdvancePagePDU>();
    case PD_PDU_TYPE_LASERPOINTER: return Make<CPDLaserPointerPDU>();
    case PD_PDU_TYPE_ANIMEVENT: return Make<CPDAnimEventPDU>();
    case PD_PDU_TYPE_SLIDESTATUS: return Make<CPDSlideStatusPdu>();
    case PD_PDU_TYPE_PREDOWNLOADINFO: return Make<CPDPreDownloadInfoPDU>();
    case PD_PDU_TYPE_PREDOWNLOADDOC: return Make<CPDPreDownloadDocPDU>();
    case PD_PDU_TYPE_DOCUMENTSETTINGS: return Make<CPDDocumentSettingsPDU>();
    case PD_PDU_TYPE_RVNINFO: return Make<CPDRvnInfo>();
    case PD_PDU_TYPE_GENERAL: return Make<CPDGeneralPDU>();
    case PD_PDU_TYPE_GROUP: {
        // The group type is set explicitly on the new object, after the null check because Make
        // may return none.
        CPDGroupedPDU* p = Make<CPDGroupedPDU>();
        if (p)
            p->SetPDUType(PD_PDU_TYPE_GROUP);
        return p;
    }
    default: return nullptr;
    }
}

// As in the other Exchange bodies, one function serves both reading and writing, so the order and
// width of the io calls are the wire format. Moving or resizing a field changes both directions at
// once and breaks data already recorded.
void CPDApplicationPDU::Exchange(IPDFieldIO& io, bool)
{
    io.U8("Application", m_struPDApplicationPDU.Application);
    io.U32("Param", m_struPDApplicationPDU.Param);
}

// The early form ends after Param. The later form adds DocVersion and then the optional recording
// fields.
void CPDDocumentPDU::Exchange(IPDFieldIO& io, bool bEarly)
{
    tagPDDocumentPDU& r = m_struPDDocumentPDU;
    io.U8("Action", r.Action);
    io.U32("DocumentID", r.DocumentID);
    io.U32("Param", r.Param);
    // Leaves DocVersion and the RVN members as they were, since the early form has no place for
    // them.
    if (bEarly)
        return;
    io.U8("DocVersion", r.DocVersion);
    // When Group answers false, none of the four fields is exchanged and the members keep their
    // values.
    if (io.Group()) {
        io.U16("RVNRecordFlag", m_nRVNRecordFlag);
        io.U32("RVNCurPageID", m_nRVNCurPageID);
        io.U32("RVNParam0", m_nRVNParam0);
        io.U32("RVNParam1", m_nRVNParam1);
    }
}

// The action selects the bits, so it must be set before this is called. Passing false does not
// clear a flag set earlier; it does nothing.
void CPDDocumentPDU::SetEncryption(bool bEncrypted)
{
    if (!bEncrypted)
        return;
    if (GetAction() == PD_DOCPDU_ACTION_NEW)
        SetEncryptionFlag(kBit1 | kBit2 | kBit3 | kBit4);
    else if (GetAction() == PD_DOCPDU_ACTION_RENAME)
        SetEncryptionFlag(kBit1);
}

// A new document counts as encrypted only with all four bits: they make 0x1E, so a flag of 0x0E
// fails the test. A rename needs just kBit1, and with other actions the result is false whatever
// the flag holds.
bool CPDDocumentPDU::IsEncrypted() const
{
    const uint32_t f = GetEncryptionFlag();
    const uint32_t nAll = kBit1 | kBit2 | kBit3 | kBit4;
    return (GetAction() == PD_DOCPDU_ACTION_NEW && (f & nAll) == nAll) ||
           (GetAction() == PD_DOCPDU_ACTION_RENAME && (f & kBit1));
}

// PDCreatePdu has no case for this class. Both texts go through WideField, so one that is missing
// is written as empty and comes back as null.
void CPDCourseMaterialPdu::Exchange(IPDFieldIO& io, bool)
{
    io.U32("dwDocID", m_CourseMaterialPdu.dwDocID);
    io.U32("dwFileSize", m_CourseMaterialPdu.dwFileSize);
    WideField(io, "lpFileName", m_CourseMaterialPdu.lpFileName);
    WideField(io, "lpFileDate", m_CourseMaterialPdu.lpFileDate);
}

void CPDPagePDU::Exchange(IPDFieldIO& io, bool bEarly)
{
    tagPDPagePDU& r = m_struPDPagePDU;
    io.U8("Action", r.Action);
    io.U32("PageID", r.PageID);
    io.U32("DocumentID", r.DocumentID);
    io.I32("PageWidth", r.PageWidth);
    io.I32("PageHeight", r.PageHeight);
    io.U32("Param", r.Param);
    // bEarly is tested first, so Group is not even asked in the early form.
    if (!bEarly && io.Group()) {
        io.U16("RVNRecordFlag", m_nRVNRecordFlag);
        io.U32("RVNParam0", m_nRVNParam0);
        io.U32("RVNParam1", m_nRVNParam1);
    }
}

// Only the two append actions get bits. Like the document version, it reads the action already set
// and ignores a false argument.
void CPDPagePDU::SetEncryption(bool bEncrypted)
{
    if (bEncrypted && (GetAction() == PD_PAGEPDU_ACTION_APPEND || GetAction() == PD_PAGEPDU_ACTION_APPENDBLANK))
        SetEncryptionFlag(kBit1 | kBit2 | kBit3);
}

bool CPDPagePDU::IsEncrypted() const
{
    // The three bits make 0x0E, and all must be present; a partly flagged page counts as not
    // encrypted.
    const uint32_t nAll = kBit1 | kBit2 | kBit3;
    return (GetAction() == PD_PAGEPDU_ACTION_APPEND || GetAction() == PD_PAGEPDU_ACTION_APPENDBLANK) &&
           (GetEncryptionFlag() & nAll) == nAll;
}

void CPDAnnotationPDU::Exchange(IPDFieldIO& io, bool bEarly)
{
    tagPDAnnotationPDU& r = m_struPDAnnotationPDU;
    io.U8("Action", r.Action);
    io.U32("PageID", r.PageID);
    io.U32("DocumentID", r.DocumentID);
    io.U32("AnnotationID", r.AnnotationID);
    io.U32("NodeID", r.NodeID);
    io.U32("Param", r.Param);
    // The record flag is the only difference between the two forms; an early annotation ends at
    // Param.
    if (!bEarly && io.Group())
        io.U16("RVNRecordFlag", m_nRVNRecordFlag);
}

void CPDAnnotationPDU::SetEncryption(bool bEncrypted)
{
    if (bEncrypted && (GetAction() == PD_ANNOTPDU_ACTION_CREATE || GetAction() == PD_ANNOTPDU_ACTION_RELOADPAGE))
        SetEncryptionFlag(kBit1);
}

bool CPDAnnotationPDU::IsEncrypted() const
{
    // One bit is enough here, unlike appended pages, but the action must still be create or
    // reload.
    return (GetAction() == PD_ANNOTPDU_ACTION_CREATE || GetAction() == PD_ANNOTPDU_ACTION_RELOADPAGE) &&
           (GetEncryptionFlag() & kBit1);
}

void CPDViewingPDU::Exchange(IPDFieldIO& io, bool)
{
    io.U8("Action", m_struPDViewingPDU.Action);
    io.U32("PageID", m_struPDViewingPDU.PageID);
    io.U32("DocumentID", m_struPDViewingPDU.DocumentID);
    io.U32("Param", m_struPDViewingPDU.Param);
}

void CPDPriviledgePDU::Exchange(IPDFieldIO& io, bool)
{
    io.U8("Action", m_struPDPriviledgePDU.Action);
    io.U32("Priviledge", m_struPDPriviledgePDU.Priviledge);
    io.U32("Param", m_struPDPriviledgePDU.Param);
}

void CPDPointerPDU::Exchange(IPDFieldIO& io, bool)
{
    tagPDPointerPDU& r = m_struPDPointerPDU;
    io.U8("Action", r.Action);
    io.U32("PointerID", r.PointerID);
    io.U32("DocumentID", r.DocumentID);
    io.U32("NodeID", r.NodeID);
    io.U32("Param", r.Param);
    // Coordinates are on the wire for a move only. Action is exchanged first, so on loading this
    // test already sees the value just read.
    if (r.Action == PD_POINTERPDU_ACTION_MOVE) {
        io.I32("X", r.x);
        io.I32("Y", r.y);
    }
}

void CPDPointerPDU::SetEncryption(bool bEncrypted)
{
    if (bEncrypted && GetAction() == PD_POINTERPDU_ACTION_CREATE)
        SetEncryptionFlag(kBit1);
}

bool CPDPointerPDU::IsEncrypted() const
{
    return GetAction() == PD_POINTERPDU_ACTION_CREATE && (GetEncryptionFlag() & kBit1);
}

void CPDJavaRequirementPDU::Exchange(IPDFieldIO& io, bool)
{
    tagPDJavaRequirementPDU& r = m_struPDJavaRequirementPDU;
    io.U8("Requirement", r.Requirement);
    io.U32("Param", r.Param);
    // The requirement read above decides the tail: 1 brings a page size, 2 one byte for
    // KeepAnimation, and other values end at Param.
    if (r.Requirement == 1) {
        io.I32("PageWidth", r.PageWidth);
        io.I32("PageHeight", r.PageHeight);
    } else if (r.Requirement == 2) {
        io.U8("KeepAnimation", r.KeepAnimation);
    }
}

// Exchanges the fixed fields and the number of tables; the tables themselves are not handled here.
void CPDObjectTablePDU::Exchange(IPDFieldIO& io, bool bEarly)
{
    tagPDObjectTablePDU& r = m_struPDObjectTablePDU;
    io.U32("PageID", r.PageID);
    io.U32("DocumentID", r.DocumentID);
    io.U32("Param", r.Param);
    io.U16("ObjectTableNum", r.ObjectTableNum);
    if (!bEarly && io.Group())
        io.U16("RVNRecordFlag", m_nRVNRecordFlag);
}

void CPDPageTransitionPDU::Exchange(IPDFieldIO& io, bool)
{
    tagPDPageTransitionPDU& r = m_struPDPageTransitionPDU;
    io.U32("PageID", r.PageID);
    io.U32("DocumentID", r.DocumentID);
    io.U32("Param", r.Param);
    io.U8("AdvanceMode", r.Transition.AdvanceMode);
    io.U32("AdvanceTime", r.Transition.AdvanceTime);
    io.U8("TransitionSpeed", r.Transition.TransitionSpeed);
    io.U16("EntryEffect", r.Transition.EntryEffect);
    io.U8("LoopSoundUntilNext", r.Transition.LoopSoundUntilNext);
    io.U8("SoundEffectType", r.Transition.SoundEffect.SoundEffectType);
    io.U32("Sound", r.Transition.SoundEffect.Sound);
}

void CPDAnimationEventPDU::Exchange(IPDFieldIO& io, bool bEarly)
{
    tagPDAnimationEventPDU& r = m_struPDAnimationEventPDU;
    io.U8("Action", r.Action);
    io.U32("PageID", r.PageID);
    io.U32("DocumentID", r.DocumentID);
    io.U32("ShapeGroupID", r.ShapeGroupID);
    io.U32("Param", r.Param);
    // Param1 is left out only by an early PDU below protocol version 2. The version must therefore
    // be known before the fields are exchanged, or reading stops four bytes short or runs four too
    // far.
    if (!bEarly || GetProtocolVersion() >= 2)
        io.U32("Param1", r.Param1);
}

void CPDRequestUpdateSessionDataPdu::Exchange(IPDFieldIO& io, bool)
{
    io.U32("UserID", m_struPDRequestUpdateSessionDataPdu.UserID);
    io.U32("Param", m_struPDRequestUpdateSessionDataPdu.Param);
}

void CPDAckDocObjectPdu::Exchange(IPDFieldIO& io, bool)
{
    io.U32("dwUserID", m_struPDAckDocObjectPdu.dwUserID);
    io.U16("nPagePos", m_struPDAckDocObjectPdu.nPagePos);
    // Both ids are read although loading then drops them: that takes the archive past their eight
    // bytes, so what follows is read from the right place.
    io.U32("NodeId", m_oPageContext.m_dwNId);
    io.U32("PageId", m_oPageContext.m_dwPId);
    // A page context read from a peer names this system's page 0.
    if (io.IsLoading())
        m_oPageContext = CDvPageContext();
}

void CPDUserPageUpdatedPdu::Exchange(IPDFieldIO& io, bool)
{
    tagPDUserPageUpdatePdu& r = m_struPDUserPageUpdatePdu;
    io.U16("nUserCount", r.nUserCount);
    io.U16("nUpdatedUserCount", r.nUpdatedUserCount);
    io.U32("dwUserId", r.dwUserId);
    io.U16("nPagePos", r.nPagePos);
}

void CPDBeginImportFilePdu::Exchange(IPDFieldIO& io, bool)
{
    WideField(io, "lpFilename", m_strPDBeginImportFilePdu.lpFilename);
    io.U32("dwFileSize", m_strPDBeginImportFilePdu.dwFileSize);
    io.U32("dwDocID", m_strPDBeginImportFilePdu.dwDocID);
}

void CPDEndImportFilePdu::Exchange(IPDFieldIO& io, bool)
{
    io.I32("nPages", m_strPDEndImportFilePdu.nPages);
    io.U32("dwDocID", m_strPDEndImportFilePdu.dwDocID);
}

// The ids live in an array but travel as one run of bytes, so they pass through a local buffer:
// filled from the array before writing, unpacked into it after reading.
void CPDReorderDocPDU::Exchange(IPDFieldIO& io, bool)
{
    CPDPduBuffer ids;
    if (!io.IsLoading()) {
        const int n = m_aDocID.GetCount();
        // The copy treats the array as contiguous 32-bit ids, and is skipped when there are none.
        if (ids.Resize(uint32_t(n) * 4) && n > 0)
            std::memcpy(ids.Data(), m_aDocID.m_ppHead, size_t(n) * 4);
    }
    // On writing, the count follows the bytes gathered above and not the running number kept by
    // AddDocID.
    HeldCount(io, m_struPDReorderDocPDU.DocNumber, ids, 4);
    io.U16("DocNumber", m_struPDReorderDocPDU.DocNumber);
    io.U32("Param", m_struPDReorderDocPDU.Param);
    io.Units("DocIDs", m_struPDReorderDocPDU.DocNumber, 4, ids);
    if (!io.IsLoading())
        return;
    // Loading replaces the list; without this the ids read would be added to those already held.
    m_aDocID.RemoveAll();
    // Only whole ids are taken: 10 bytes would give two, at offsets 0 and 4. Copying with memcpy
    // needs no alignment of the buffer.
    for (uint32_t i = 0; i + 4 <= ids.Size(); i += 4) {
        uint32_t id = 0;
        std::memcpy(&id, ids.Data() + i, 4);
        m_aDocID.Add(id);
    }
}

void CPDReorderDocPDU::AddDocID(uint32_t dwDocID)
{
    m_aDocID.Add(dwDocID);
    ++m_struPDReorderDocPDU.DocNumber;
}

void CPDAdvancePagePDU::Exchange(IPDFieldIO& io, bool bEarly)
{
    tagPDAdvancePagePDU& r = m_struPDAdvancePagePDU;
    io.U8("Action", r.Action);
    io.U16("SpareTime", r.SpareTime);
    io.U32("Param", r.Param);
    io.U32("dwDocID", r.dwDocID);
    if (!bEarly && io.Group())
        io.U16("RVNRecordFlag", m_nRVNRecordFlag);
}

void CPDLaserPointerPDU::Exchange(IPDFieldIO& io, bool)
{
    tagPDLaserPointerPDU& r = m_struPDLaserPointerPDU;
    io.U8("Action", r.Action);
    io.U32("DocumentID", r.DocumentID);
    io.U32("PageID", r.PageID);
    io.I32("X", r.x);
    io.I32("Y", r.y);
    io.U32("Param", r.Param);
}

// Tells which actions are followed by an animation context on the wire. 132 is not among them, so
// the list cannot be shortened to a range from 129 to 135.
bool CPDAnimEventPDU::UseAnimContext(uint8_t nAction)
{
    switch (nAction) {
    case 129:
    case 130:
    case 131:
    case 133:
    case 134:
    case 135:
        return true;
    default:
        return false;
    }
}

// The held context goes in every case; a null context leaves none.
void CPDAnimEventPDU::SetAnimContext(const CPDAnimContext* p)
{
    // The clone is made before reset frees the old context, so even the context already held may
    // be passed in.
    m_pAnimContext.reset(p ? p->Clone() : nullptr);
}

void CPDAnimEventPDU::Exchange(IPDFieldIO& io, bool)
{
    tagPDAnimEventPDU& r = m_struPDAnimEventPDU;
    io.U8("Action", r.Action);
    io.U32("PageID", r.PageID);
    io.U32("DocumentID", r.DocumentID);
    io.U32("Param", r.Param);
    // The version alone decides here, whereas CPDAnimationEventPDU also looks at the early flag.
    if (GetProtocolVersion() >= 2)
        io.U32("Param1", r.Param1);
    // Depends on Action having been exchanged above. On writing, a context set together with an
    // action outside the list is left out.
    if (UseAnimContext(r.Action))
        io.AnimContext("AnimContext", m_pAnimContext);
}

// Copies nCount 16-bit units; a null pointer empties the list and counts as success. The record
// count is not touched here, since Exchange derives it when writing.
bool CPDSlideStatusPdu::SetSlideStatus(const uint16_t* pUnits, uint16_t nCount)
{
    return pUnits ? m_oUnits.Assign(reinterpret_cast<const uint8_t*>(pUnits), uint32_t(nCount) * 2)
                  : (m_oUnits.Clear(), true);
}

uint16_t CPDSlideStatusPdu::GetSlideStatus(int nIndex) const
{
    // The whole unit must lie inside the buffer: with 6 bytes held, index 2 ends at 6 and is read,
    // while index 3 would end at 8 and gives 0. A stored 0 looks the same as an index out of
    // range.
    if (nIndex < 0 || uint32_t(nIndex) * 2 + 2 > m_oUnits.Size())
        return 0;
    uint16_t n = 0;
    std::memcpy(&n, m_oUnits.Data() + nIndex * 2, 2);
    return n;
}

void CPDSlideStatusPdu::Exchange(IPDFieldIO& io, bool)
{
    tagPDSlideStatusPdu& r = m_strPDSlideStatusPdu;
    io.U32("nDocID", r.nDocID);
    io.U16("nSlideCount", r.nSlideCount);
    io.U8("nRecordProperty", r.nRecordProperty);
    HeldCount(io, r.nRecordCount, m_oUnits, 2);
    io.U16("nRecordCount", r.nRecordCount);
    io.Units("Units", r.nRecordCount, 2, m_oUnits);
}

// DocCount must be set first, as it says how many ids are read from pIDs: 3 means 12 bytes. A null
// pointer or a count of 0 or less empties the list and succeeds.
bool CPDPreDownloadInfoPDU::SetDocID(const uint32_t* pIDs)
{
    const int16_t n = m_struPDPreDownloadInfoPDU.DocCount;
    if (!pIDs || n <= 0) {
        m_pDocID.Clear();
        return true;
    }
    return m_pDocID.Assign(reinterpret_cast<const uint8_t*>(pIDs), uint32_t(n) * 4);
}

uint32_t CPDPreDownloadInfoPDU::GetDocID(int nIndex) const
{
    if (nIndex < 0 || uint32_t(nIndex) * 4 + 4 > m_pDocID.Size())
        return 0;
    uint32_t n = 0;
    std::memcpy(&n, m_pDocID.Data() + nIndex * 4, 4);
    return n;
}

void CPDPreDownloadInfoPDU::Exchange(IPDFieldIO& io, bool)
{
    tagPDPreDownloadInfoPDU& r = m_struPDPreDownloadInfoPDU;
    io.U16("Method", r.Method);
    HeldCount(io, r.DocCount, m_pDocID, 4);
    io.I16("DocCount", r.DocCount);
    io.U32("Param1", r.Param1);
    io.U32("Param2", r.Param2);
    io.U32("Param3", r.Param3);
    io.U32("Param4", r.Param4);
    // DocCount is signed, so a negative one read in is taken as no ids; converted directly, -1
    // would become 4294967295 units.
    io.Units("DocIDs", r.DocCount > 0 ? uint32_t(r.DocCount) : 0, 4, m_pDocID);
}

// Takes its length from DocTitleLen, which must be set beforehand. SetDocDate works the same way
// with DocDateLen.
bool CPDPreDownloadDocPDU::SetDocTitle(const uint8_t* p)
{
    const int16_t n = m_struPDPreDownloadDocPDU.DocTitleLen;
    return p && n > 0 ? m_pDocTitle.Assign(p, uint32_t(n)) : (m_pDocTitle.Clear(), true);
}

bool CPDPreDownloadDocPDU::SetDocDate(const uint8_t* p)
{
    const int16_t n = m_struPDPreDownloadDocPDU.DocDateLen;
    return p && n > 0 ? m_pDocDate.Assign(p, uint32_t(n)) : (m_pDocDate.Clear(), true);
}

void CPDPreDownloadDocPDU::Exchange(IPDFieldIO& io, bool)
{
    tagPDPreDownloadDocPDU& r = m_struPDPreDownloadDocPDU;
    io.U16("Method", r.Method);
    io.U32("DocID", r.DocID);
    io.U32("SenderID", r.SenderID);
    io.U32("DocSize", r.DocSize);
    // Both lengths are settled before either is written, because on the wire they stand ahead of
    // the four parameters and the bytes come last, title before date.
    HeldCount(io, r.DocTitleLen, m_pDocTitle, 1);
    HeldCount(io, r.DocDateLen, m_pDocDate, 1);
    io.I16("DocTitleLen", r.DocTitleLen);
    io.I16("DocDateLen", r.DocDateLen);
    io.U32("Param1", r.Param1);
    io.U32("Param2", r.Param2);
    io.U32("Param3", r.Param3);
    io.U32("Param4", r.Param4);
    io.Units("DocTitle", r.DocTitleLen > 0 ? uint32_t(r.DocTitleLen) : 0, 1, m_pDocTitle);
    io.Units("DocDate", r.DocDateLen > 0 ? uint32_t(r.DocDateLen) : 0, 1, m_pDocDate);
}

void CPDDocumentSettingsPDU::Exchange(IPDFieldIO& io, bool bEarly)
{
    // The early form of this PDU has no fields at all, so reading one leaves the members
    // unchanged.
    if (bEarly)
        return;
    io.U32("DocumentID", m_struPDDocumentSettingsPDU.DocumentID);
    io.U8("EnableAnimation", m_struPDDocumentSettingsPDU.EnableAnimation);
}

// Takes over flag, group, handle and id from the given block, after letting go of the one held
// before.
void CPDRvnInfo::SetDataBlock(const CPDDataBlock& block)
{
    m_oDataBlock.Release();
    m_oDataBlock.SetRVN2RecordFlag(block.GetRVN2RecordFlag());
    m_oDataBlock.SetGroupID(block.GetGroupID());
    if (block.GetHandle())
        m_oDataBlock.FromHandle(block.GetHandle());
    // Set after FromHandle, so the id ends up as the source's whatever FromHandle does to it.
    m_oDataBlock.SetID(block.GetID());
}

void CPDRvnInfo::Exchange(IPDFieldIO& io, bool bEarly)
{
    if (bEarly)
        return;
    tagPDRvnInfo& r = m_struRvnInfo;
    io.U32("nLength", r.nLength);
    io.U32("nType", r.nType);
    io.U32("nFlag", r.nFlag);
    io.U32("nDocID", r.nDocID);
    io.U32("nPageID", r.nPageID);
    io.U32("nObjectID", r.nObjectID);
    io.U32("nParam0", r.nParam0);
    io.U32("nParam1", r.nParam1);
    // The old block goes before Group is asked, so a record read without a block does not keep the
    // one from an earlier read.
    if (io.IsLoading())
        m_oDataBlock.Release();
    if (io.Group())
        io.DataBlock("DataBlock", m_oDataBlock);
}

bool CPDRvnInfo::Do_Write(CPDArchive& arFile)
{
    // nLength covers the record and the block as written.
    const int32_t nBegin = arFile.Tell();
    // Writes whatever nLength holds for now; the true value is known only once everything is out,
    // and is then patched in.
    WriteFields(arFile);
    const int32_t nEnd = arFile.Tell();
    m_struRvnInfo.nLength = uint32_t(nEnd - nBegin);
    // Relies on nLength being the first thing WriteFields puts out. With a start at 100 and an end
    // at 160, 60 is written at 100; if Exchange began with another field, that one would be
    // overwritten.
    arFile.Seek(PDSEEK_BEGIN, nBegin);
    arFile << m_struRvnInfo.nLength;
    // Back to the end, so that the next record follows this one and does not overwrite it.
    arFile.Seek(PDSEEK_BEGIN, nEnd);
    return true;
}

// BufferLen must be set before the call, since it gives the number of bytes to copy; null or a
// length of 0 or less empties the buffer.
bool CPDGeneralPDU::SetBuffer(const uint8_t* p)
{
    const int32_t n = m_struPDGeneralPDU.BufferLen;
    return p && n > 0 ? m_pBuffer.Assign(p, uint32_t(n)) : (m_pBuffer.Clear(), true);
}

void CPDGeneralPDU::Exchange(IPDFieldIO& io, bool)
{
    tagPDGeneralPDU& r = m_struPDGeneralPDU;
    io.U16("Method", r.Method);
    io.U16("Purpose", r.Purpose);
    io.U32("Param1", r.Param1);
    io.U32("Param2", r.Param2);
    io.U32("Param3", r.Param3);
    io.U32("Param4", r.Param4);
    HeldCount(io, r.BufferLen, m_pBuffer, 1);
    io.I32("BufferLen", r.BufferLen);
    // A negative length read from the wire counts as an empty buffer.
    io.Units("Buffer", r.BufferLen > 0 ? uint32_t(r.BufferLen) : 0, 1, m_pBuffer);
}
