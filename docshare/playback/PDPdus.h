// The document-share PDU family: type codes, the body of every class and the
// factory that makes the class of a type.
#pragma once

#include "docshare/model/PDAnimContext.h"
#include "docshare/object/PDArray.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/playback/PDNetworkPDU.h"
#include "docshare/model/DvPageContext.h"

#include <memory>
#include <string>

// Each code has an explicit number, so a new name can be put anywhere without shifting the others.
// PDGetPduTypeName and PDCreatePdu take the code as uint8_t, so a new one must stay at 255 or
// below: 256 would arrive there as 0. The highest now is 242, and the numbering has gaps, such as
// 26 to 31 and 41 to 79.
enum {
    PD_PDU_TYPE_APPLICATION = 1,
    // Two classes below carry this code, CPDDocumentPDU and CPDCourseMaterialPdu. The code alone
    // does not tell them apart, and PDCreatePdu settles on the document PDU.
    PD_PDU_TYPE_DOCUMENT = 2,
    PD_PDU_TYPE_PAGE = 3,
    PD_PDU_TYPE_ANNOTATION = 4,
    PD_PDU_TYPE_VIEW = 5,
    PD_PDU_TYPE_PRIVILEDGE = 6,
    PD_PDU_TYPE_POINTER = 7,
    PD_PDU_TYPE_JAVAREQUIREMENT = 8,
    PD_PDU_TYPE_OBJECTTABLE = 9,
    PD_PDU_TYPE_PAGETRANSITION = 10,
    PD_PDU_TYPE_ANIMATIONEVENT = 11,
    PD_PDU_REQUEST_UPDATE_SESSION_DATA = 12,
    PD_PDU_ACK_DOC_OBJECT = 13,
    PD_PDU_USER_PAGE_UPDATE = 14,
    PD_PDU_BEGIN_IMPORT_FILE = 15,
    PD_PDU_END_IMPORT_FILE = 16,
    PD_PDU_TYPE_EMBEDDED_OBJECT_DATA = 17,
    PD_PDU_TYPE_EBD_DATA_ID = 18,
    PD_PDU_TYPE_EBD_DWONLODW_PROGRESS = 19,
    PD_PDU_TYPE_REORDERDOC = 20,
    PD_PDU_TYPE_ADVANCEPAGE = 21,
    PD_PDU_TYPE_LASERPOINTER = 22,
    PD_PDU_TYPE_DKX_PUBDATA = 23,
    // Not the same as PD_PDU_TYPE_ANIMATIONEVENT (11). Code 11 belongs to CPDAnimationEventPDU
    // with its shape group id, code 24 to CPDAnimEventPDU with its optional animation context.
    PD_PDU_TYPE_ANIMEVENT = 24,
    PD_PDU_TYPE_SLIDESTATUS = 25,
    PD_PDU_TYPE_NODE_CREATE = 32,
    PD_PDU_TYPE_NODE_COMMAND = 34,
    PD_PDU_TYPE_NODE_PUBDATA = 35,
    PD_PDU_TYPE_NODE_PUBDATA_ROOM = 36,
    PD_PDU_TYPE_NODE_PRIVATE = 37,
    PD_PDU_TYPE_PREDOWNLOADINFO = 38,
    PD_PDU_TYPE_PREDOWNLOADDOC = 39,
    PD_PDU_TYPE_DOCUMENTSETTINGS = 40,
    PD_PDU_TYPE_DKX_FOR_RVN = 80,
    PD_PDU_TYPE_RVNINFO = 81,
    PD_PDU_TYPE_GENERAL = 241,
    PD_PDU_TYPE_GROUP = 242,
};

// What a document PDU asks (its Action).
enum E_PD_DOCPDU_ACTION : uint8_t {
    // This action and RENAME are the two that bring text along, so they are the ones for which
    // CPDDocumentPDU::SetEncryption sets bits.
    PD_DOCPDU_ACTION_NEW = 1,
    PD_DOCPDU_ACTION_CLOSE = 2,
    PD_DOCPDU_ACTION_SWITCH = 3,
    PD_DOCPDU_ACTION_RENAME = 4,
};

// What a page PDU asks (its Action).
enum E_PD_PAGEPDU_ACTION : uint8_t {
    // A page with a content block of its own, then the block asked for.
    PD_PAGEPDU_ACTION_APPEND = 1,
    // A page without content: its header is the whole page.
    PD_PAGEPDU_ACTION_APPENDBLANK = 2,
    // The document's current page; bit 31 of the page id brings the
    // document along.
    PD_PAGEPDU_ACTION_CHANGEPAGE = 8,
    // A page's content asked of the server node.
    PD_PAGEPDU_ACTION_REQUESTDATA = 9,
    // A page's number in the document changed.
    PD_PAGEPDU_ACTION_UPDATEPAGENO = 10,
    // The page turned to the degree of the parameter.
    PD_PAGEPDU_ACTION_ROTATE = 11,
};

// What a viewing PDU asks (its Action).
enum E_PD_VIEWPDU_ACTION : uint8_t {
    PD_VIEWPDU_ACTION_FULLSCREEN = 1,
    PD_VIEWPDU_ACTION_EXITFULLSCREEN = 2,
    PD_VIEWPDU_ACTION_FITPAGE = 4,
    PD_VIEWPDU_ACTION_FITWIDTH = 5,
    // Origin and zoom of the presenter's viewport.
    PD_VIEWPDU_ACTION_VIEWPORT = 7,
    // The presenter's zoom, told and not applied.
    PD_VIEWPDU_ACTION_ZOOM = 8,
    // An attendee asks the presenter for the viewport.
    PD_VIEWPDU_ACTION_NEEDSYNC = 9,
    // The answer that a node shows the presenter's viewport.
    PD_VIEWPDU_ACTION_SYNCEND = 10,
};

// What an annotation PDU asks (its Action).
enum E_PD_ANNOTPDU_ACTION : uint8_t {
    // CREATE and RELOADPAGE are the actions for which CPDAnnotationPDU::SetEncryption marks the
    // annotation as enciphered.
    PD_ANNOTPDU_ACTION_CREATE = 1,
    PD_ANNOTPDU_ACTION_DELETE = 2,
    // Every annotation of the page removed.
    PD_ANNOTPDU_ACTION_CLEARPAGE = 3,
    // The page's annotations and pointers read again whole.
    PD_ANNOTPDU_ACTION_RELOADPAGE = 6,
};

// What a pointer PDU asks (its Action).
enum E_PD_POINTERPDU_ACTION : uint8_t {
    PD_POINTERPDU_ACTION_CREATE = 1,
    // Only this action carries the new position.
    PD_POINTERPDU_ACTION_MOVE = 2,
    PD_POINTERPDU_ACTION_DELETE = 3,
    // Every pointer of the document removed.
    PD_POINTERPDU_ACTION_CLEARALL = 4,
};

// What a laser-pointer PDU asks (its Action).
enum E_PD_LASERPDU_ACTION : uint8_t {
    // The numbers match create (1) and delete (3) of the pointer actions. The value 2, a move
    // there, has no name here, so code shared between the two kinds of pointer cannot assume it.
    PD_LASERPDU_ACTION_SHOW = 1,
    PD_LASERPDU_ACTION_HIDE = 3,
};

// What an advance-page PDU asks (its Action).
enum E_PD_ADVANCEPDU_ACTION : uint8_t {
    PD_ADVANCEPDU_ACTION_START = 1,
    PD_ADVANCEPDU_ACTION_STOP = 2,
};

// The trace name of a type code ("PD_PDU_TYPE_DOCUMENT"); null for a code
// without a name.
const char* PDGetPduTypeName(uint8_t nType);
// A new PDU object of the type's class (the document PDU for 2); null for a
// type without a class or when memory runs out.
CPDNetworkPDU* PDCreatePdu(uint8_t nType);
// The page PDU of the dwSize bytes at pData written to ar with nParam as its
// parameter; nothing written (and a trace line) when the bytes do not read
// whole as a page PDU. The application's page-PDU writer
// (CDvApp::SetPagePduWriter).
void PDWritePagePduWithParam(CPDMemArchive& ar, const uint8_t* pData, uint32_t dwSize, uint16_t nParam);

// Getter and setter of one record field under its own name.
#define PD_PDU_FIELD(type, Name, member) \
    type Get##Name() const { return member; } \
    void Set##Name(type v) { member = v; }

// The recording fields of the document, page, annotation, object-table and
// advance-page PDUs.
#define PD_PDU_RVN_FLAG PD_PDU_FIELD(uint16_t, RVNFlag, m_nRVNRecordFlag)

// The current-form body read of a class whose Exchange lists its fields: the
// fields, the optional groups the body has room for, then a skip over what
// the class does not know.
#define PD_PDU_READS_FIELDS \
    bool Do_Read(CPDArchive& arFile, int32_t nCanRead) override { return ReadFields(arFile, nCanRead); }
// Its writes in both forms: the fields Exchange lists.
#define PD_PDU_WRITES_FIELDS \
    bool Do_Write(CPDArchive& arFile) override { return WriteFields(arFile); } \
    bool Do_Write_Early(CPDArchive& arFile) override { return WriteEarlyFields(arFile); }
// All four body operations of such a class.
#define PD_PDU_BODY_FIELDS \
    PD_PDU_READS_FIELDS \
    PD_PDU_WRITES_FIELDS \
    bool Do_Read_Early(CPDArchive& arFile) override { return ReadEarlyFields(arFile); }

// The in-memory form, not the layout of the body. With the usual alignment the compiler puts three
// bytes of padding after Application, so the record takes 8 bytes while its fields take 5. The
// body is made field by field through Exchange, so the record must not be copied to an archive as
// raw bytes.
struct tagPDApplicationPDU {
    uint8_t Application;
    uint32_t Param;
};

// The pattern for the field-listing classes below: the constructor fixes the type code, the record
// starts zeroed, and one Exchange names the fields for reading and writing, with bEarly telling
// the early form from the current one. A field added to the record does not travel until Exchange
// names it, and its place in that list is its place in the body.
class CPDApplicationPDU : public CPDNetworkPDU {
public:
    // The type is set in the constructor, so an object made directly and one made by PDCreatePdu
    // carry the same code without help from the caller.
    CPDApplicationPDU() { SetPDUType(PD_PDU_TYPE_APPLICATION); }
    // Expands to the four body overrides, each a one-line call to a field routine. The
    // current-form read passes on nCanRead, the number that decides which optional groups fit and
    // how much is skipped at the end. The early read gets no such number, so it cannot judge from
    // it what is left of the body.
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // The body's code; hides the header's Application accessors of the base.
    PD_PDU_FIELD(uint8_t, Application, m_struPDApplicationPDU.Application)
    PD_PDU_FIELD(uint32_t, Param, m_struPDApplicationPDU.Param)
    tagPDApplicationPDU m_struPDApplicationPDU = {};
};

// The base record of a document PDU. The recording values are kept outside it, as members of the
// class, so copying this struct does not carry them along.
struct tagPDDocumentPDU {
    uint8_t Action;
    uint32_t DocumentID;
    uint32_t Param;
    uint8_t DocVersion;
};

class CPDDocumentPDU : public CPDNetworkPDU {
public:
    // PDCreatePdu returns this class for type 2, so a received PDU of that type is read as a
    // document PDU even when a CPDCourseMaterialPdu wrote it.
    CPDDocumentPDU() { SetPDUType(PD_PDU_TYPE_DOCUMENT); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // Action 1 enciphers the header texts (bits 1 to 4), action 4 the title
    // (bit 1); other actions nothing.
    void SetEncryption(bool bEncrypted);
    bool IsEncrypted() const;
    // Set the action before calling SetEncryption, which picks its bits by action. On a new object
    // Action is still 0, which is neither 1 nor 4, so a call made too early marks nothing.
    PD_PDU_FIELD(uint8_t, Action, m_struPDDocumentPDU.Action)
    PD_PDU_FIELD(uint32_t, DocumentID, m_struPDDocumentPDU.DocumentID)
    PD_PDU_FIELD(uint32_t, Param, m_struPDDocumentPDU.Param)
    PD_PDU_FIELD(uint8_t, DocVersion, m_struPDDocumentPDU.DocVersion)
    PD_PDU_RVN_FLAG
    PD_PDU_FIELD(uint32_t, RVNCurPageID, m_nRVNCurPageID)
    PD_PDU_FIELD(uint32_t, RVNParam0, m_nRVNParam0)
    PD_PDU_FIELD(uint32_t, RVNParam1, m_nRVNParam1)
    tagPDDocumentPDU m_struPDDocumentPDU = {};
    // The recording fields have defaults of their own: the flag starts at 0, the page id and both
    // parameters at 0xFFFFFFFF.
    uint16_t m_nRVNRecordFlag = 0;
    // Starts with all bits set, not at 0, so a value nobody has set or read can be told from page
    // id 0. Code that looks for an unset id must compare with 0xFFFFFFFF.
    uint32_t m_nRVNCurPageID = 0xFFFFFFFF;
    uint32_t m_nRVNParam0 = 0xFFFFFFFF;
    uint32_t m_nRVNParam1 = 0xFFFFFFFF;
};

// The two strings are raw pointers owned by the CPDCourseMaterialPdu around the record. A copy of
// the struct copies only the pointers, so it must not free them or be used after the PDU is gone.
struct tagPDCourseMaterialPdu {
    uint32_t dwDocID;
    uint32_t dwFileSize;
    char16_t* lpFileName;
    char16_t* lpFileDate;
};

// A PDU's own copy of a wide string (null for none) in place of the one it
// held, which is freed.
void PDReplaceWide(char16_t*& pHeld, const char16_t* p);

// Shares type 2 with the document PDU; its readers read nothing.
class CPDCourseMaterialPdu : public CPDNetworkPDU {
public:
    // Has the type code of the document PDU and serves for writing: nothing from an archive ever
    // reaches its fields.
    CPDCourseMaterialPdu() { SetPDUType(PD_PDU_TYPE_DOCUMENT); }
    // Reports success without taking a byte from the archive. The fields keep what they held
    // before, which on a new object means id 0, size 0 and null strings.
    bool Do_Read(CPDArchive&, int32_t) override { return true; }
    bool Do_Read_Early(CPDArchive&) override { return true; }
    // Only the writing half of the body macros is used, because both reads are defined just above.
    // PD_PDU_BODY_FIELDS would define them a second time and not compile.
    PD_PDU_WRITES_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    PD_PDU_FIELD(uint32_t, DocID, m_CourseMaterialPdu.dwDocID)
    PD_PDU_FIELD(uint32_t, FileSize, m_CourseMaterialPdu.dwFileSize)
    CPDCourseMaterialPdu(const CPDCourseMaterialPdu&) = delete;
    // Copying is forbidden because a member-wise copy would leave two objects holding the same
    // string pointers, and both destructors would free them.
    CPDCourseMaterialPdu& operator=(const CPDCourseMaterialPdu&) = delete;
    ~CPDCourseMaterialPdu() override
    {
        // Passing null frees the held string and leaves a null pointer behind. Each owned string
        // needs such a line, so a third one added to the record must be released here too.
        PDReplaceWide(m_CourseMaterialPdu.lpFileName, nullptr);
        PDReplaceWide(m_CourseMaterialPdu.lpFileDate, nullptr);
    }
    // The PDU keeps its own copy, so the caller may free or change its string after the call. The
    // string set earlier is freed, which makes any pointer taken from GetFileName before this call
    // invalid.
    void SetFileName(const char16_t* p) { PDReplaceWide(m_CourseMaterialPdu.lpFileName, p); }
    void SetFileDate(const char16_t* p) { PDReplaceWide(m_CourseMaterialPdu.lpFileDate, p); }
    // Null until a name has been set. The pointer still belongs to the PDU and is good until the
    // next SetFileName or the end of the object.
    const char16_t* GetFileName() const { return m_CourseMaterialPdu.lpFileName; }
    const char16_t* GetFileDate() const { return m_CourseMaterialPdu.lpFileDate; }
    tagPDCourseMaterialPdu m_CourseMaterialPdu = {};
};

struct tagPDPagePDU {
    uint8_t Action;
    // With action 8 the top bit is a flag and not part of the id. 0x80000005 means page 5 with the
    // document brought along, 0x00000005 means page 5 alone. GetPageID returns the value as
    // stored, so mask it with 0x7FFFFFFF before comparing it with other page ids.
    uint32_t PageID;
    uint32_t DocumentID;
    int32_t PageWidth;
    int32_t PageHeight;
    // Its meaning follows Action; for action 11 it is the degree of rotation. The field has 32
    // bits, but PDWritePagePduWithParam takes a 16-bit value, so through that function nothing
    // above 65535 can be given.
    uint32_t Param;
};

class CPDPagePDU : public CPDNetworkPDU {
public:
    CPDPagePDU() { SetPDUType(PD_PDU_TYPE_PAGE); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // Actions 1 and 2 encipher the page name and texts (bits 1 to 3).
    void SetEncryption(bool bEncrypted);
    bool IsEncrypted() const;
    // Set this before SetEncryption, which marks the name and texts for actions 1 and 2. While
    // Action is still 0 the call marks nothing.
    PD_PDU_FIELD(uint8_t, Action, m_struPDPagePDU.Action)
    PD_PDU_FIELD(uint32_t, PageID, m_struPDPagePDU.PageID)
    PD_PDU_FIELD(uint32_t, DocumentID, m_struPDPagePDU.DocumentID)
    PD_PDU_FIELD(int32_t, PageWidth, m_struPDPagePDU.PageWidth)
    PD_PDU_FIELD(int32_t, PageHeight, m_struPDPagePDU.PageHeight)
    PD_PDU_FIELD(uint32_t, Param, m_struPDPagePDU.Param)
    PD_PDU_RVN_FLAG
    PD_PDU_FIELD(uint32_t, RVNParam0, m_nRVNParam0)
    PD_PDU_FIELD(uint32_t, RVNParam1, m_nRVNParam1)
    tagPDPagePDU m_struPDPagePDU = {};
    // The same recording fields as in the document PDU, except that there is no current page id:
    // the page is already named by PageID in the record.
    uint16_t m_nRVNRecordFlag = 0;
    uint32_t m_nRVNParam0 = 0xFFFFFFFF;
    uint32_t m_nRVNParam1 = 0xFFFFFFFF;
};

// An annotation is addressed by document, page and annotation id together, with the node id beside
// them. For the actions that concern a whole page, 3 and 6, the page and document ids name the
// target.
struct tagPDAnnotationPDU {
    uint8_t Action;
    uint32_t PageID;
    uint32_t DocumentID;
    uint32_t AnnotationID;
    uint32_t NodeID;
    uint32_t Param;
};

class CPDAnnotationPDU : public CPDNetworkPDU {
public:
    CPDAnnotationPDU() { SetPDUType(PD_PDU_TYPE_ANNOTATION); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // Actions 1 and 6 encipher the annotation (bit 1).
    void SetEncryption(bool bEncrypted);
    bool IsEncrypted() const;
    // Decides whether SetEncryption marks anything: with 1 or 6 the annotation is marked, with 2,
    // 3 or an unset 0 it is not. Set it first.
    PD_PDU_FIELD(uint8_t, Action, m_struPDAnnotationPDU.Action)
    PD_PDU_FIELD(uint32_t, PageID, m_struPDAnnotationPDU.PageID)
    PD_PDU_FIELD(uint32_t, DocumentID, m_struPDAnnotationPDU.DocumentID)
    PD_PDU_FIELD(uint32_t, AnnotationID, m_struPDAnnotationPDU.AnnotationID)
    PD_PDU_FIELD(uint32_t, NodeID, m_struPDAnnotationPDU.NodeID)
    PD_PDU_FIELD(uint32_t, Param, m_struPDAnnotationPDU.Param)
    PD_PDU_RVN_FLAG
    tagPDAnnotationPDU m_struPDAnnotationPDU = {};
    uint16_t m_nRVNRecordFlag = 0;
};

// One record serves all viewing actions, so what Param holds has to be read together with Action.
struct tagPDViewingPDU {
    uint8_t Action;
    uint32_t PageID;
    uint32_t DocumentID;
    uint32_t Param;
};

class CPDViewingPDU : public CPDNetworkPDU {
public:
    CPDViewingPDU() { SetPDUType(PD_PDU_TYPE_VIEW); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    PD_PDU_FIELD(uint8_t, Action, m_struPDViewingPDU.Action)
    PD_PDU_FIELD(uint32_t, PageID, m_struPDViewingPDU.PageID)
    PD_PDU_FIELD(uint32_t, DocumentID, m_struPDViewingPDU.DocumentID)
    PD_PDU_FIELD(uint32_t, Param, m_struPDViewingPDU.Param)
    tagPDViewingPDU m_struPDViewingPDU = {};
};

struct tagPDPriviledgePDU {
    uint8_t Action;
    uint32_t Priviledge;
    uint32_t Param;
};

class CPDPriviledgePDU : public CPDNetworkPDU {
public:
    CPDPriviledgePDU() { SetPDUType(PD_PDU_TYPE_PRIVILEDGE); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    PD_PDU_FIELD(uint8_t, Action, m_struPDPriviledgePDU.Action)
    PD_PDU_FIELD(uint32_t, Priviledge, m_struPDPriviledgePDU.Priviledge)
    PD_PDU_FIELD(uint32_t, Param, m_struPDPriviledgePDU.Param)
    tagPDPriviledgePDU m_struPDPriviledgePDU = {};
};

// The new position of a moved pointer (the record's union also names a new
// pointer's colour and shape, which never travel).
struct tagPDPointerPDU {
    uint8_t Action;
    uint32_t PointerID;
    uint32_t DocumentID;
    uint32_t NodeID;
    uint32_t Param;
    // Meaningful only together with action 2. For the other actions both coordinates stay at the
    // record's initial 0, so check Action before using them, or a pointer would seem to jump to
    // the origin. They are signed, so positions left of or above the origin can be held.
    int32_t x;
    int32_t y;
};

class CPDPointerPDU : public CPDNetworkPDU {
public:
    CPDPointerPDU() { SetPDUType(PD_PDU_TYPE_POINTER); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // Action 1 enciphers the pointer object (bit 1).
    void SetEncryption(bool bEncrypted);
    bool IsEncrypted() const;
    // Must be set before SetEncryption, which marks the pointer object for action 1 alone.
    PD_PDU_FIELD(uint8_t, Action, m_struPDPointerPDU.Action)
    PD_PDU_FIELD(uint32_t, PointerID, m_struPDPointerPDU.PointerID)
    PD_PDU_FIELD(uint32_t, DocumentID, m_struPDPointerPDU.DocumentID)
    PD_PDU_FIELD(uint32_t, NodeID, m_struPDPointerPDU.NodeID)
    PD_PDU_FIELD(uint32_t, Param, m_struPDPointerPDU.Param)
    PD_PDU_FIELD(int32_t, X, m_struPDPointerPDU.x)
    PD_PDU_FIELD(int32_t, Y, m_struPDPointerPDU.y)
    tagPDPointerPDU m_struPDPointerPDU = {};
};

// The information for both requirements lies side by side and not in a union, so writing one does
// not disturb the other. Requirement tells which is valid: 1 the page size, 2 the keep-animation
// byte. The rest stays at 0 unless somebody sets it.
struct tagPDJavaRequirementPDU {
    uint8_t Requirement;
    uint32_t Param;
    int32_t PageWidth;
    int32_t PageHeight;
    uint8_t KeepAnimation;
};

// The body-enciphering classes set and test bit 0 only.
class CPDBodyCipherPDU : public CPDNetworkPDU {
public:
    // Works without regard to any action, unlike the document, page, annotation and pointer
    // classes, so it may be called before or after the fields are filled. A call with false leaves
    // the flags as they are.
    void SetEncryption(bool bEncrypted)
    {
        if (bEncrypted)
            SetEncryptionFlag(PD_PDU_BODY_ENCIPHERED);
    }
    // Tests the one bit and ignores the others: flags of 0x06 give false, 0x07 gives true.
    // Comparing the whole flag byte with the constant would fail as soon as another bit is set.
    bool IsEncrypted() const { return (GetEncryptionFlag() & PD_PDU_BODY_ENCIPHERED) != 0; }
};

class CPDJavaRequirementPDU : public CPDBodyCipherPDU {
public:
    CPDJavaRequirementPDU() { SetPDUType(PD_PDU_TYPE_JAVAREQUIREMENT); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    PD_PDU_FIELD(uint8_t, Requirement, m_struPDJavaRequirementPDU.Requirement)
    PD_PDU_FIELD(uint32_t, Param, m_struPDJavaRequirementPDU.Param)
    // The requirement's information: the page size (requirement 1) or the
    // keep-animation byte (2).
    PD_PDU_FIELD(int32_t, PageWidth, m_struPDJavaRequirementPDU.PageWidth)
    PD_PDU_FIELD(int32_t, PageHeight, m_struPDJavaRequirementPDU.PageHeight)
    PD_PDU_FIELD(uint8_t, KeepAnimation, m_struPDJavaRequirementPDU.KeepAnimation)
    tagPDJavaRequirementPDU m_struPDJavaRequirementPDU = {};
};

struct tagPDObjectTablePDU {
    uint32_t PageID;
    uint32_t DocumentID;
    uint32_t Param;
    // A 16-bit number and nothing more: the class holds no list of tables beside it.
    uint16_t ObjectTableNum;
};

class CPDObjectTablePDU : public CPDNetworkPDU {
public:
    CPDObjectTablePDU() { SetPDUType(PD_PDU_TYPE_OBJECTTABLE); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    PD_PDU_FIELD(uint32_t, PageID, m_struPDObjectTablePDU.PageID)
    PD_PDU_FIELD(uint32_t, DocumentID, m_struPDObjectTablePDU.DocumentID)
    PD_PDU_FIELD(uint32_t, Param, m_struPDObjectTablePDU.Param)
    PD_PDU_FIELD(uint16_t, ObjectTableNum, m_struPDObjectTablePDU.ObjectTableNum)
    PD_PDU_RVN_FLAG
    tagPDObjectTablePDU m_struPDObjectTablePDU = {};
    uint16_t m_nRVNRecordFlag = 0;
};

// The transition record is the page header's (tagPDTransition).
struct tagPDPageTransitionPDU {
    uint32_t PageID;
    uint32_t DocumentID;
    uint32_t Param;
    // A whole record inside the record. GetTransition returns it by value, so changing a field of
    // the result does not change the PDU: get it, change it and hand it back through
    // SetTransition.
    tagPDTransition Transition;
};

class CPDPageTransitionPDU : public CPDBodyCipherPDU {
public:
    CPDPageTransitionPDU() { SetPDUType(PD_PDU_TYPE_PAGETRANSITION); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    PD_PDU_FIELD(uint32_t, PageID, m_struPDPageTransitionPDU.PageID)
    PD_PDU_FIELD(uint32_t, DocumentID, m_struPDPageTransitionPDU.DocumentID)
    PD_PDU_FIELD(uint32_t, Param, m_struPDPageTransitionPDU.Param)
    PD_PDU_FIELD(tagPDTransition, Transition, m_struPDPageTransitionPDU.Transition)
    tagPDPageTransitionPDU m_struPDPageTransitionPDU = {};
};

// The record is the document's (tagPDAnimationEventPDU), which its notices carry.
class CPDAnimationEventPDU : public CPDNetworkPDU {
public:
    CPDAnimationEventPDU() { SetPDUType(PD_PDU_TYPE_ANIMATIONEVENT); }
    // Delegates to the default constructor, so the type code is set before the record is filled.
    // Without that the object would keep the type the base gives it. Being explicit, it does not
    // let a bare record turn into a PDU unnoticed in a function call.
    explicit CPDAnimationEventPDU(const tagPDAnimationEventPDU& rec) : CPDAnimationEventPDU()
    {
        m_struPDAnimationEventPDU = rec;
    }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    PD_PDU_FIELD(uint8_t, Action, m_struPDAnimationEventPDU.Action)
    PD_PDU_FIELD(uint32_t, PageID, m_struPDAnimationEventPDU.PageID)
    PD_PDU_FIELD(uint32_t, DocumentID, m_struPDAnimationEventPDU.DocumentID)
    PD_PDU_FIELD(uint32_t, ShapeGroupID, m_struPDAnimationEventPDU.ShapeGroupID)
    PD_PDU_FIELD(uint32_t, Param, m_struPDAnimationEventPDU.Param)
    PD_PDU_FIELD(uint32_t, Param1, m_struPDAnimationEventPDU.Param1)
    tagPDAnimationEventPDU m_struPDAnimationEventPDU = {};
};

struct tagPDRequestUpdateSessionDataPdu {
    uint32_t UserID;
    uint32_t Param;
};

class CPDRequestUpdateSessionDataPdu : public CPDNetworkPDU {
public:
    // The default of 0 also makes this the default constructor, so the PDU can be created before
    // its user id is known, as when it is about to be read. Because it is explicit, a plain number
    // is not taken for a PDU by accident.
    explicit CPDRequestUpdateSessionDataPdu(uint32_t dwUserID = 0)
    {
        SetPDUType(PD_PDU_REQUEST_UPDATE_SESSION_DATA);
        m_struPDRequestUpdateSessionDataPdu.UserID = dwUserID;
    }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    PD_PDU_FIELD(uint32_t, UserID, m_struPDRequestUpdateSessionDataPdu.UserID)
    PD_PDU_FIELD(uint32_t, Param, m_struPDRequestUpdateSessionDataPdu.Param)
    tagPDRequestUpdateSessionDataPdu m_struPDRequestUpdateSessionDataPdu = {};
};

struct tagPDAckDocObjectPdu {
    uint32_t dwUserID;
    uint16_t nPagePos;
};

class CPDAckDocObjectPdu : public CPDNetworkPDU {
public:
    CPDAckDocObjectPdu() { SetPDUType(PD_PDU_ACK_DOC_OBJECT); }
    CPDAckDocObjectPdu(uint16_t nPagePos, const CDvPageContext& oPage, uint32_t dwUserID) : CPDAckDocObjectPdu()
    {
        // The braces follow the order of the record, user id first, while the constructor takes
        // the page position first. The compiler helps here: with the two swapped, the 32-bit id
        // would have to narrow to 16 bits, which brace initialisation rejects.
        m_struPDAckDocObjectPdu = {dwUserID, nPagePos};
        // Assigned to a member, so the PDU holds a page context object of its own and no reference
        // to the caller's.
        m_oPageContext = oPage;
    }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    PD_PDU_FIELD(uint32_t, UserID, m_struPDAckDocObjectPdu.dwUserID)
    PD_PDU_FIELD(uint16_t, PagePos, m_struPDAckDocObjectPdu.nPagePos)
    const CDvPageContext& GetPageContext() const { return m_oPageContext; }
    tagPDAckDocObjectPdu m_struPDAckDocObjectPdu = {};
    CDvPageContext m_oPageContext;
};

struct tagPDUserPageUpdatePdu {
    uint16_t nUserCount;
    uint16_t nUpdatedUserCount;
    uint32_t dwUserId;
    uint16_t nPagePos;
};

class CPDUserPageUpdatedPdu : public CPDNetworkPDU {
public:
    // With a default for each argument this serves as the default constructor as well, leaving all
    // four values at 0 for a PDU that is to be read.
    CPDUserPageUpdatedPdu(uint16_t nUserCount = 0, uint16_t nUpdatedUserCount = 0, uint32_t dwUserId = 0,
                          uint16_t nPagePos = 0)
    {
        SetPDUType(PD_PDU_USER_PAGE_UPDATE);
        // Filled by position. The first two values are both uint16_t, so swapping them, here or in
        // the record, would compile without a warning and exchange the total with the updated
        // count.
        m_struPDUserPageUpdatePdu = {nUserCount, nUpdatedUserCount, dwUserId, nPagePos};
    }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    PD_PDU_FIELD(uint16_t, UserCount, m_struPDUserPageUpdatePdu.nUserCount)
    PD_PDU_FIELD(uint16_t, UpdatedUserCount, m_struPDUserPageUpdatePdu.nUpdatedUserCount)
    PD_PDU_FIELD(uint32_t, UserId, m_struPDUserPageUpdatePdu.dwUserId)
    PD_PDU_FIELD(uint16_t, PagePos, m_struPDUserPageUpdatePdu.nPagePos)
    tagPDUserPageUpdatePdu m_struPDUserPageUpdatePdu = {};
};

struct tagPDBeginImportFilePdu {
    // Owned by the CPDBeginImportFilePdu that holds the record. The struct frees nothing itself,
    // so a copy of it only borrows the string.
    char16_t* lpFilename;
    uint32_t dwFileSize;
    uint32_t dwDocID;
};

// Its readers read nothing: a received one keeps document id 0.
class CPDBeginImportFilePdu : public CPDBodyCipherPDU {
public:
    CPDBeginImportFilePdu() { SetPDUType(PD_PDU_BEGIN_IMPORT_FILE); }
    // Takes nothing from the archive and still reports success, so a received object also keeps a
    // null file name and size 0.
    bool Do_Read(CPDArchive&, int32_t) override { return true; }
    bool Do_Read_Early(CPDArchive&) override { return true; }
    PD_PDU_WRITES_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // The file name is a raw owned pointer, so a copied object would free the same string a second
    // time.
    CPDBeginImportFilePdu(const CPDBeginImportFilePdu&) = delete;
    CPDBeginImportFilePdu& operator=(const CPDBeginImportFilePdu&) = delete;
    ~CPDBeginImportFilePdu() override { PDReplaceWide(m_strPDBeginImportFilePdu.lpFilename, nullptr); }
    // Copies the string and frees the earlier one. Pointers obtained from GetFilename before the
    // call are then no longer valid.
    void SetFilename(const char16_t* p) { PDReplaceWide(m_strPDBeginImportFilePdu.lpFilename, p); }
    const char16_t* GetFilename() const { return m_strPDBeginImportFilePdu.lpFilename; }
    PD_PDU_FIELD(uint32_t, FileSize, m_strPDBeginImportFilePdu.dwFileSize)
    PD_PDU_FIELD(uint32_t, DocID, m_strPDBeginImportFilePdu.dwDocID)
    tagPDBeginImportFilePdu m_strPDBeginImportFilePdu = {};
};

struct tagPDEndImportFilePdu {
    int32_t nPages;
    uint32_t dwDocID;
};

class CPDEndImportFilePdu : public CPDBodyCipherPDU {
public:
    CPDEndImportFilePdu() { SetPDUType(PD_PDU_END_IMPORT_FILE); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    PD_PDU_FIELD(int32_t, Pages, m_strPDEndImportFilePdu.nPages)
    PD_PDU_FIELD(uint32_t, DocID, m_strPDEndImportFilePdu.dwDocID)
    tagPDEndImportFilePdu m_strPDEndImportFilePdu = {};
};

// DocNumber is kept apart from the list of ids. AddDocID updates both, while SetDocNumber changes
// the number and leaves the list alone.
struct tagPDReorderDocPDU {
    uint16_t DocNumber;
    uint32_t Param;
};

class CPDReorderDocPDU : public CPDNetworkPDU {
public:
    CPDReorderDocPDU() { SetPDUType(PD_PDU_TYPE_REORDERDOC); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // Appends an id and counts it; an id that cannot be kept is still
    // counted.
    void AddDocID(uint32_t dwDocID);
    PD_PDU_FIELD(uint16_t, DocNumber, m_struPDReorderDocPDU.DocNumber)
    PD_PDU_FIELD(uint32_t, Param, m_struPDReorderDocPDU.Param)
    uint32_t GetDocID(int nIndex) const { return m_aDocID[nIndex]; }
    // Use this count as the limit for GetDocID, which indexes the array directly, and not
    // GetDocNumber. If three ids are added and one of them cannot be kept, DocNumber is 3 but this
    // returns 2, and index 2 is already past the end.
    int GetDocIDCount() const { return m_aDocID.GetCount(); }
    tagPDReorderDocPDU m_struPDReorderDocPDU = {};
    CPDArrayBase<uint32_t, 16> m_aDocID;
};

struct tagPDAdvancePagePDU {
    uint8_t Action;
    uint32_t dwDocID;
    // Holds 0 to 65535; a larger value passed to SetSpareTime is cut to its low 16 bits, so 65536
    // becomes 0.
    uint16_t SpareTime;
    uint32_t Param;
};

class CPDAdvancePagePDU : public CPDBodyCipherPDU {
public:
    CPDAdvancePagePDU() { SetPDUType(PD_PDU_TYPE_ADVANCEPAGE); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    PD_PDU_FIELD(uint8_t, Action, m_struPDAdvancePagePDU.Action)
    PD_PDU_FIELD(uint32_t, DocID, m_struPDAdvancePagePDU.dwDocID)
    PD_PDU_FIELD(uint16_t, SpareTime, m_struPDAdvancePagePDU.SpareTime)
    PD_PDU_FIELD(uint32_t, Param, m_struPDAdvancePagePDU.Param)
    PD_PDU_RVN_FLAG
    tagPDAdvancePagePDU m_struPDAdvancePagePDU = {};
    uint16_t m_nRVNRecordFlag = 0;
};

struct tagPDLaserPointerPDU {
    uint8_t Action;
    // The document id comes before the page id here, the reverse of the page, annotation and
    // viewing records. Both are uint32_t, so filling the record by position in the wrong order
    // compiles and swaps them.
    uint32_t DocumentID;
    uint32_t PageID;
    int32_t x;
    int32_t y;
    uint32_t Param;
};

class CPDLaserPointerPDU : public CPDBodyCipherPDU {
public:
    CPDLaserPointerPDU() { SetPDUType(PD_PDU_TYPE_LASERPOINTER); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    PD_PDU_FIELD(uint8_t, Action, m_struPDLaserPointerPDU.Action)
    PD_PDU_FIELD(uint32_t, DocumentID, m_struPDLaserPointerPDU.DocumentID)
    PD_PDU_FIELD(uint32_t, PageID, m_struPDLaserPointerPDU.PageID)
    PD_PDU_FIELD(int32_t, X, m_struPDLaserPointerPDU.x)
    PD_PDU_FIELD(int32_t, Y, m_struPDLaserPointerPDU.y)
    PD_PDU_FIELD(uint32_t, Param, m_struPDLaserPointerPDU.Param)
    tagPDLaserPointerPDU m_struPDLaserPointerPDU = {};
};

struct tagPDAnimEventPDU {
    // Must stay unsigned: the actions that matter to UseAnimContext lie between 129 and 135, and a
    // signed byte would turn 129 into -127 and match none of them.
    uint8_t Action;
    uint32_t PageID;
    uint32_t DocumentID;
    uint32_t Param;
    uint32_t Param1;
};

// The record and the context are separate parts. UseAnimContext says from the action alone whether
// a context belongs to the PDU, so ask it before relying on GetAnimContext.
class CPDAnimEventPDU : public CPDNetworkPDU {
public:
    CPDAnimEventPDU() { SetPDUType(PD_PDU_TYPE_ANIMEVENT); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // Actions 129, 130, 131, 133, 134 and 135 carry a context; 132 none.
    static bool UseAnimContext(uint8_t nAction);
    // Keeps a copy of a non-null context.
    void SetAnimContext(const CPDAnimContext* p);
    // Lends the context without giving it away: the PDU deletes it, so the caller must not. Null
    // as long as none has been set or read, whatever the action is.
    CPDAnimContext* GetAnimContext() const { return m_pAnimContext.get(); }
    // Replaces the record as a whole but does not touch the context. After a change from action
    // 129 to 132 an earlier context is still held, although that action carries none.
    void SetPDAnimEventPDUStru(const tagPDAnimEventPDU& s) { m_struPDAnimEventPDU = s; }
    const tagPDAnimEventPDU& GetPDAnimEventPDUStru() const { return m_struPDAnimEventPDU; }
    PD_PDU_FIELD(uint8_t, Action, m_struPDAnimEventPDU.Action)
    PD_PDU_FIELD(uint32_t, PageID, m_struPDAnimEventPDU.PageID)
    PD_PDU_FIELD(uint32_t, DocumentID, m_struPDAnimEventPDU.DocumentID)
    PD_PDU_FIELD(uint32_t, Param, m_struPDAnimEventPDU.Param)
    PD_PDU_FIELD(uint32_t, Param1, m_struPDAnimEventPDU.Param1)
    tagPDAnimEventPDU m_struPDAnimEventPDU = {};
    // Sole owner of the context. The unique_ptr also makes the class impossible to copy, so pass
    // the PDU by reference or pointer.
    std::unique_ptr<CPDAnimContext> m_pAnimContext;
};

struct tagPDSlideStatusPdu {
    uint32_t nDocID;
    uint16_t nSlideCount;
    // A set of independent bits, read by the Is functions below. 0x11 means hide a slide (0x01)
    // with simple encoding (0x10); 0x0A has both active bits set. Nothing here keeps a hide bit
    // and an active bit from being set together.
    uint8_t nRecordProperty;
    uint16_t nRecordCount;
};

class CPDSlideStatusPdu : public CPDBodyCipherPDU {
public:
    CPDSlideStatusPdu() { SetPDUType(PD_PDU_TYPE_SLIDESTATUS); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // Copies nCount units; the count field is SetRecordCount's.
    bool SetSlideStatus(const uint16_t* pUnits, uint16_t nCount);
    uint16_t GetSlideStatus(int nIndex) const;
    PD_PDU_FIELD(uint32_t, DocID, m_strPDSlideStatusPdu.nDocID)
    PD_PDU_FIELD(uint16_t, SlideCount, m_strPDSlideStatusPdu.nSlideCount)
    PD_PDU_FIELD(uint8_t, RecordProperty, m_strPDSlideStatusPdu.nRecordProperty)
    PD_PDU_FIELD(uint16_t, RecordCount, m_strPDSlideStatusPdu.nRecordCount)
    bool IsHideSlide() const { return m_strPDSlideStatusPdu.nRecordProperty & 0x01; }
    bool IsActiveSlide() const { return m_strPDSlideStatusPdu.nRecordProperty & 0x02; }
    bool IsHideAllSlides() const { return m_strPDSlideStatusPdu.nRecordProperty & 0x04; }
    bool IsActiveAllSlides() const { return m_strPDSlideStatusPdu.nRecordProperty & 0x08; }
    bool IsSimpleEncode() const { return m_strPDSlideStatusPdu.nRecordProperty & 0x10; }
    tagPDSlideStatusPdu m_strPDSlideStatusPdu = {};
    // Holds the copied units. Its content and nRecordCount are set by separate calls, so a sender
    // has to give SetRecordCount the same number it passed to SetSlideStatus.
    CPDPduBuffer m_oUnits;
};

struct tagPDPreDownloadInfoPDU {
    uint16_t Method;
    // Signed, so the usable range ends at 32767. A count of 40000 would be stored as -25536.
    // SetDocID takes the number of ids to copy from here.
    int16_t DocCount;
    uint32_t Param1;
    uint32_t Param2;
    uint32_t Param3;
    uint32_t Param4;
};

class CPDPreDownloadInfoPDU : public CPDNetworkPDU {
public:
    CPDPreDownloadInfoPDU() { SetPDUType(PD_PDU_TYPE_PREDOWNLOADINFO); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // Copies DocCount ids: set the count first.
    bool SetDocID(const uint32_t* pIDs);
    uint32_t GetDocID(int nIndex) const;
    // Overwrites DocCount along with the rest but leaves the ids already held. Call it before
    // SetDocID, or the count and the ids may no longer agree.
    void SetPDPreDownloadInfoPDUStru(const tagPDPreDownloadInfoPDU& s) { m_struPDPreDownloadInfoPDU = s; }
    const tagPDPreDownloadInfoPDU& GetPDPreDownloadInfoPDUStru() const { return m_struPDPreDownloadInfoPDU; }
    PD_PDU_FIELD(uint16_t, Method, m_struPDPreDownloadInfoPDU.Method)
    PD_PDU_FIELD(int16_t, DocCount, m_struPDPreDownloadInfoPDU.DocCount)
    PD_PDU_FIELD(uint32_t, Param1, m_struPDPreDownloadInfoPDU.Param1)
    PD_PDU_FIELD(uint32_t, Param2, m_struPDPreDownloadInfoPDU.Param2)
    PD_PDU_FIELD(uint32_t, Param3, m_struPDPreDownloadInfoPDU.Param3)
    PD_PDU_FIELD(uint32_t, Param4, m_struPDPreDownloadInfoPDU.Param4)
    tagPDPreDownloadInfoPDU m_struPDPreDownloadInfoPDU = {};
    CPDPduBuffer m_pDocID;
};

struct tagPDPreDownloadDocPDU {
    uint16_t Method;
    uint32_t DocID;
    uint32_t SenderID;
    uint32_t DocSize;
    // A length in bytes, not in characters, as is the date length after it. Both are signed 16-bit
    // values, so neither part can be longer than 32767 bytes.
    int16_t DocTitleLen;
    int16_t DocDateLen;
    uint32_t Param1;
    uint32_t Param2;
    uint32_t Param3;
    uint32_t Param4;
};

class CPDPreDownloadDocPDU : public CPDNetworkPDU {
public:
    CPDPreDownloadDocPDU() { SetPDUType(PD_PDU_TYPE_PREDOWNLOADDOC); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // Copy as many bytes as the length fields say: set them first.
    bool SetDocTitle(const uint8_t* p);
    // Takes its size from DocDateLen alone, since the pointer carries no length. For a date of 20
    // bytes set DocDateLen to 20 first; while it is still 0 there is nothing to copy, and a number
    // that is too large would read past the caller's data.
    bool SetDocDate(const uint8_t* p);
    // Replaces both length fields too, while the title and date buffers stay. The order for
    // filling the PDU is therefore the record first, then SetDocTitle and SetDocDate.
    void SetPDPreDownloadDocPDUStru(const tagPDPreDownloadDocPDU& s) { m_struPDPreDownloadDocPDU = s; }
    const tagPDPreDownloadDocPDU& GetPDPreDownloadDocPDUStru() const { return m_struPDPreDownloadDocPDU; }
    PD_PDU_FIELD(uint16_t, Method, m_struPDPreDownloadDocPDU.Method)
    PD_PDU_FIELD(uint32_t, DocID, m_struPDPreDownloadDocPDU.DocID)
    PD_PDU_FIELD(uint32_t, SenderID, m_struPDPreDownloadDocPDU.SenderID)
    PD_PDU_FIELD(uint32_t, DocSize, m_struPDPreDownloadDocPDU.DocSize)
    PD_PDU_FIELD(int16_t, DocTitleLen, m_struPDPreDownloadDocPDU.DocTitleLen)
    PD_PDU_FIELD(int16_t, DocDateLen, m_struPDPreDownloadDocPDU.DocDateLen)
    PD_PDU_FIELD(uint32_t, Param1, m_struPDPreDownloadDocPDU.Param1)
    PD_PDU_FIELD(uint32_t, Param2, m_struPDPreDownloadDocPDU.Param2)
    PD_PDU_FIELD(uint32_t, Param3, m_struPDPreDownloadDocPDU.Param3)
    PD_PDU_FIELD(uint32_t, Param4, m_struPDPreDownloadDocPDU.Param4)
    tagPDPreDownloadDocPDU m_struPDPreDownloadDocPDU = {};
    CPDPduBuffer m_pDocTitle;
    CPDPduBuffer m_pDocDate;
};

struct tagPDDocumentSettingsPDU {
    uint32_t DocumentID;
    uint8_t EnableAnimation;
};

class CPDDocumentSettingsPDU : public CPDNetworkPDU {
public:
    CPDDocumentSettingsPDU() { SetPDUType(PD_PDU_TYPE_DOCUMENTSETTINGS); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // Sets the document id and the animation byte in one step; the type code is not part of the
    // record and stays as it was.
    void SetPDDocumentSettingsPDUStru(const tagPDDocumentSettingsPDU& s) { m_struPDDocumentSettingsPDU = s; }
    const tagPDDocumentSettingsPDU& GetPDDocumentSettingsPDUStru() const { return m_struPDDocumentSettingsPDU; }
    PD_PDU_FIELD(uint32_t, DocumentID, m_struPDDocumentSettingsPDU.DocumentID)
    PD_PDU_FIELD(uint8_t, EnableAnimation, m_struPDDocumentSettingsPDU.EnableAnimation)
    tagPDDocumentSettingsPDU m_struPDDocumentSettingsPDU = {};
};

enum E_RVN_INFO_TYPE {
    E_RVN_INFO_TYPE_RECORD = 1,
    E_RVN_INFO_TYPE_START = 16,
    E_RVN_INFO_TYPE_RECORD_PAFE = 256,
};

// The low values give a state and the values from 256 up are single bits, so the two groups do not
// overlap and one number can hold both: 2 | 512 is 514. E_RVN_NO_MODIFY is 0 and cannot be tested
// with a bit mask; compare the low part with 0.
enum E_RVN_INFO_RECORD_FLAG {
    E_RVN_NO_MODIFY = 0,
    E_RVN_DISCARDED = 1,
    E_RVN_RECORDED = 2,
    E_RVN_FOR_DOC_HEADER = 256,
    E_RVN_FOR_PAGE = 512,
    E_RVN_FOR_OBJECT = 1024,
    E_RVN_FOR_PAGES = 4096,
    E_RVN_FOR_WHOLE_DOC = 8192,
};

// CPDRvnInfo initialises this record by position: three zeros, then five times 0xFFFFFFFF. A
// change of the field order must be matched there. A field inserted after nLength would shift the
// values by one, so nFlag would start at 0xFFFFFFFF and nParam1 at 0.
struct tagPDRvnInfo {
    uint32_t nLength;
    uint32_t nType;
    uint32_t nFlag;
    uint32_t nDocID;
    uint32_t nPageID;
    uint32_t nObjectID;
    uint32_t nParam0;
    uint32_t nParam1;
};

// The recording state of a document, page or object, with a data block.
class CPDRvnInfo : public CPDNetworkPDU {
public:
    CPDRvnInfo() { SetPDUType(PD_PDU_TYPE_RVNINFO); }
    // The write is a function of its own, while the read goes through ReadFields. When the body
    // changes, both sides have to be changed so that they keep the same order.
    bool Do_Write(CPDArchive& arFile) override;
    bool Do_Read_Early(CPDArchive&) override { return true; }
    // The early form is not supported for this type: the write reports failure, while the early
    // read above accepts the PDU and leaves its fields unchanged.
    bool Do_Write_Early(CPDArchive&) override { return false; }
    PD_PDU_READS_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // Takes the other block's memory with a reference of its own.
    void SetDataBlock(const CPDDataBlock& block);
    const CPDDataBlock& GetDataBlock() const { return m_oDataBlock; }
    // Replaces the starting values as well. A record made with {} has ids of 0, not the 0xFFFFFFFF
    // of a new object, so begin with GetPDRvnInfoStru when only some fields are to change. The
    // data block is not affected.
    void SetPDRvnInfoStru(const tagPDRvnInfo& s) { m_struRvnInfo = s; }
    const tagPDRvnInfo& GetPDRvnInfoStru() const { return m_struRvnInfo; }
    PD_PDU_FIELD(uint32_t, Length, m_struRvnInfo.nLength)
    PD_PDU_FIELD(uint32_t, Type, m_struRvnInfo.nType)
    PD_PDU_FIELD(uint32_t, Flag, m_struRvnInfo.nFlag)
    PD_PDU_FIELD(uint32_t, DocID, m_struRvnInfo.nDocID)
    PD_PDU_FIELD(uint32_t, PageID, m_struRvnInfo.nPageID)
    PD_PDU_FIELD(uint32_t, ObjectID, m_struRvnInfo.nObjectID)
    PD_PDU_FIELD(uint32_t, Param0, m_struRvnInfo.nParam0)
    PD_PDU_FIELD(uint32_t, Param1, m_struRvnInfo.nParam1)
    tagPDRvnInfo m_struRvnInfo = {0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    CPDDataBlock m_oDataBlock;
};

struct tagPDGeneralPDU {
    uint16_t Method;
    uint16_t Purpose;
    uint32_t Param1;
    uint32_t Param2;
    uint32_t Param3;
    uint32_t Param4;
    // The number of bytes SetBuffer copies, since its pointer carries no length. Signed, so a
    // length must not exceed 2147483647.
    int32_t BufferLen;
};

class CPDGeneralPDU : public CPDNetworkPDU {
public:
    CPDGeneralPDU() { SetPDUType(PD_PDU_TYPE_GENERAL); }
    PD_PDU_BODY_FIELDS
    void Exchange(IPDFieldIO& io, bool bEarly) override;
    // Copies BufferLen bytes: set the length first.
    bool SetBuffer(const uint8_t* p);
    // A reference to the PDU's own buffer, which lives no longer than the PDU and shows new
    // content after the next SetBuffer.
    const CPDPduBuffer& GetBuffer() const { return m_pBuffer; }
    // Brings a new BufferLen without touching the bytes already held. Set the record first and
    // call SetBuffer after it, so that the length and the content match.
    void SetPDGeneralPDUStru(const tagPDGeneralPDU& s) { m_struPDGeneralPDU = s; }
    const tagPDGeneralPDU& GetPDGeneralPDUStru() const { return m_struPDGeneralPDU; }
    PD_PDU_FIELD(uint16_t, Method, m_struPDGeneralPDU.Method)
    PD_PDU_FIELD(uint16_t, Purpose, m_struPDGeneralPDU.Purpose)
    PD_PDU_FIELD(uint32_t, Param1, m_struPDGeneralPDU.Param1)
    PD_PDU_FIELD(uint32_t, Param2, m_struPDGeneralPDU.Param2)
    PD_PDU_FIELD(uint32_t, Param3, m_struPDGeneralPDU.Param3)
    PD_PDU_FIELD(uint32_t, Param4, m_struPDGeneralPDU.Param4)
    PD_PDU_FIELD(int32_t, BufferLen, m_struPDGeneralPDU.BufferLen)
    tagPDGeneralPDU m_struPDGeneralPDU = {};
    // From the module's heap.
    CPDPduBuffer m_pBuffer{true};
};

struct tagPDGroupedPDU {
    uint32_t Reserved;
};

// Nothing is written; a reader passes over the whole body.
class CPDGroupedPDU : public CPDNetworkPDU {
public:
    // Sets no type code, unlike the other constructors here, so the type is whatever the base
    // class starts with until SetPDUType is called.
    CPDGroupedPDU() = default;
    // The class has the four body operations but declares no Exchange, so no field of its own is
    // listed for them. Reserved therefore stays in memory and is reached only through the two
    // record functions below.
    PD_PDU_BODY_FIELDS
    void SetPDGroupedPDUStru(const tagPDGroupedPDU& s) { m_struPDGroupedPDU = s; }
    const tagPDGroupedPDU& GetPDGroupedPDUStru() const { return m_struPDGroupedPDU; }
    tagPDGroupedPDU m_struPDGroupedPDU = {};
};
