// Recording doubles of the services the document model reaches in later
// subsystems: the document primitives of the drawing layer, the page's
// object lookup, the shared-data memory and the viewer's global callback.
#pragma once

#include "docshare/common/tests/PDTraceTestSupport.h"
#include "docshare/object/PDObject.h"

#include <cstdint>
#include <string>
#include <vector>

class CPDBrush;
class CPDBitmap;
class CPDWbPage;
class CPDPen;
class CPDRegion;

// One call of a document primitive as the double saw it.
struct PDDrawCall {
    std::string name;
    PDGraphicContext* pGC = nullptr;
    tagPDPoint position = {};
    tagPDPoint origin = {};
    tagPDSize size = {};
    tagPDSize originalSize = {};
    tagPDColor back = {};
    tagPDColor fore = {};
    uint8_t rop = 0;
    uint8_t mode = 0;
    int32_t width = 0;
    int32_t height = 0;
    CPDPen* pPen = nullptr;
    CPDBrush* pBrush = nullptr;
    // The brush's colour as it was during the call (temporary brushes die after it).
    tagPDColor brushColor = {};
    CPDBitmap* pBitmap = nullptr;
    CPDRegion* pRegion = nullptr;
    uint16_t nPoints = 0;
    std::vector<uint8_t> types;
    std::vector<tagPDPoint> points;
};

std::vector<PDDrawCall>& PDTestDrawCalls();

// Puts an object the caller keeps on a page under its own id (in a table of
// its id's table index); PDTestPageClear lets go of every object again.
void PDTestPageAdd(CPDWbPage* pPage, CPDIDObject* pObject);
void PDTestPageClear(CPDWbPage* pPage);

// Live handles of the shared-data memory double.
size_t PDTestLiveMemoryHandles();


// Test helpers shared by the model's tests.
class CPDDocument;
class CPDMemArchive;

// Points HOME at a folder of the test program's home, made when missing.
std::string PDTestUseHome();
// The valid bytes of a memory archive.
std::vector<uint8_t> PDTestBytes(CPDMemArchive& ar);
// A new document whose header has the version (and source version).
CPDDocument* PDTestNewDocument(uint8_t nVersion, uint8_t nSourceVersion = 0);
// While it lives, no file of the process grows past nBytes (writes past it
// fail, SIGXFSZ ignored); the limits before come back at its end.
class PDTestFileSizeLimit {
public:
    explicit PDTestFileSizeLimit(uint64_t nBytes);
    ~PDTestFileSizeLimit();
    PDTestFileSizeLimit(const PDTestFileSizeLimit&) = delete;
    PDTestFileSizeLimit& operator=(const PDTestFileSizeLimit&) = delete;

private:
    uint64_t m_nOldCur = 0;
    uint64_t m_nOldMax = 0;
    void (*m_pfOldHandler)(int) = nullptr;
};
// The object the factory makes for the record at the start of the bytes,
// read with the policy; null when there is none or it fails to read.
CPDIDObject* PDTestReadObject(CPDDocument& oDoc, const std::vector<uint8_t>& bytes, uint8_t nPolicy);
// Reads into the object (its document set) an early record whose one-byte
// size field says three bytes more than it holds, those three bytes added
// and one more byte after them: true when it reads, with *pEnd the archive
// position afterwards and *pRecordEnd the record's end.
bool PDTestReadLongEarlyRecord(CPDIDObject& oObject, std::vector<uint8_t> record, int32_t* pEnd, int32_t* pRecordEnd);
// A table of the set and id holding one font description whose subset is
// the code, its id the bits with the table's index and number 1.
class CPDObjectTable;
CPDObjectTable* PDTestFontDescTable(CPDDocument& oDoc, uint32_t nSet, uint16_t nID, DWORD dwIDBits, uint16_t nCode);
// Expects the font space to have selected a font of the height (weight 400)
// under the first 32 characters of face, and none under its first 31.
class CFFSpace;
void PDTestExpectSelectedBy32Characters(CFFSpace* pSpace, const std::wstring& face, int16_t nHeight);
// The object written with the policy into a fresh archive.
std::vector<uint8_t> PDTestWriteObject(CPDIDObject& oObject, uint8_t nPolicy);
// The object read back through the factory from its own record written with
// the policy (the record through pRecord); writing the copy must give the
// record again. Null when it does not read.
CPDIDObject* PDTestReadBack(CPDDocument& oDoc, CPDIDObject& oObject, uint8_t nPolicy,
                            std::vector<uint8_t>* pRecord = nullptr);
