// Fixtures of the shape, group, tag and text-run tests.
#include <gtest/gtest.h>  // ahead of X11, whose None macro would break it

#include "docshare/model/tests/PDShapeTestSupport.h"

#include "base/tests/OXTestSupport.h"
#include "docshare/model/PDTextDraw.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <sstream>

// Supplies the tests with golden byte records, a ready document page, and doubles that note
// drawing calls instead of drawing. Each renderer method fills a PDPPTCall, appends it to the
// recorder's list and returns 1, so tests read the calls back in drawing order. Text calls go to
// one list shared by the whole process, which is emptied whenever the text recorder is switched on
// or off.
const std::map<std::string, std::vector<uint8_t>>& PDShapeGolden()
{
    // Built on first use and kept for the process, so the script runs once. A failed run is
    // reported only in the test that asks first; later ones get the same map, however little it
    // holds.
    static const std::map<std::string, std::vector<uint8_t>> s_golden = [] {
        std::map<std::string, std::vector<uint8_t>> m;
        std::string out;
        EXPECT_EQ(OXTestRun("python3 " + std::string(DOCSHARE_MODEL_TEST_DIR) + "/shape_golden.py", &out), 0);
        std::istringstream in(out);
        std::string name, hex;
        while (in >> name >> hex) {
            std::vector<uint8_t> bytes;
            // Two digits make a byte, so "0aff" gives 0x0A and 0xFF. Testing i + 1 drops an odd
            // last digit and copes with short strings without unsigned wrap-around.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
            m[name] = bytes;
        }
        return m;
    }();
    return s_golden;
}

// Format and text box pointers are stored for identity checks only, never followed here, so they
// are valid only while the test's objects live. Fields this kind lacks, such as transp and
// drawFlag, keep their -1 defaults.
int PDRenderRecorder::RenderPDShapeAutoShape(void*, unsigned char type, unsigned char n, long* data, uint16_t rot,
                                             PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                             unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                             CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument*,
                                             CPDWbPage*, CPDTextBox* pTextBox, PDSize* oSize)
{
    PDPPTCall c;
    c.name = "autoshape";
    c.type = type;
    c.n = n;
    // The angle arrives unsigned; the cast brings its sign back, so 64636 is recorded as -900.
    c.rot = static_cast<int16_t>(rot);
    c.cent = cent;
    c.pos = pos;
    c.size = size;
    c.hflip = hflip;
    c.vflip = vflip;
    c.pFill = pFill;
    c.pLine = pLine;
    c.pShadow = pShadow;
    c.p3D = p3D;
    c.pTextBox = pTextBox;
    c.bOrgSize = oSize != nullptr;
    // The values are copied because the buffer belongs to the caller. Null data leaves the list
    // empty while c.n still shows the count passed.
    for (int i = 0; data && i < n; ++i)
        c.values.push_back(data[i]);
    calls.push_back(c);
    return 1;
}

int PDRenderRecorder::RenderPDShapeAutoPolyline(void*, uint16_t n, PDPoint16* data, uint16_t rot, PDPoint cent,
                                                PDPoint pos, PDSize size, unsigned char hflip, unsigned char vflip,
                                                CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                                CPDThreeDFormat* p3D, CPDDocument*, void* matrix)
{
    PDPPTCall c;
    c.name = "polyline";
    c.n = n;
    c.rot = static_cast<int16_t>(rot);
    c.cent = cent;
    c.pos = pos;
    c.size = size;
    c.hflip = hflip;
    c.vflip = vflip;
    c.pLine = pLine;
    c.pShadow = pShadow;
    c.p3D = p3D;
    c.bMatrix = matrix != nullptr;
    // Each point adds x and then y, so three points give six values and values[0] is the first x.
    for (int i = 0; data && i < n; ++i) {
        c.values.push_back(data[i].x);
        c.values.push_back(data[i].y);
    }
    calls.push_back(c);
    return 1;
}

int PDRenderRecorder::RenderPDShapeAutoFreeform(void*, uint16_t n, PDPoint16* data, unsigned char*, uint16_t rot,
                                                PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                                unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                                CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument*,
                                                CPDWbPage*, void* matrix, unsigned char drawFlag)
{
    PDPPTCall c;
    c.name = "freeform";
    c.n = n;
    c.rot = static_cast<int16_t>(rot);
    c.cent = cent;
    c.pos = pos;
    c.size = size;
    c.hflip = hflip;
    c.vflip = vflip;
    c.pFill = pFill;
    c.pLine = pLine;
    c.pShadow = pShadow;
    c.p3D = p3D;
    // Only the presence of a matrix is kept, which is enough to tell live placement from the
    // original state.
    c.bMatrix = matrix != nullptr;
    c.drawFlag = drawFlag;
    for (int i = 0; data && i < n; ++i) {
        c.values.push_back(data[i].x);
        c.values.push_back(data[i].y);
    }
    calls.push_back(c);
    return 1;
}

int PDRenderRecorder::RenderPDShapePicture(void*, CPDShapePicture*, PDPoint pos, PDSize size, CPDFillFormat* pFill,
                                           CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow, CPDDocument*,
                                           CPDWbPage*, float transp, int32_t rot, PDPoint* cent, unsigned char hflip,
                                           unsigned char vflip)
{
    PDPPTCall c;
    c.name = "picture";
    c.transp = transp;
    // This angle is already signed and 32 bits wide, so it needs no cast.
    c.rot = rot;
    // A null centre is recorded as the origin and looks the same as a real centre at 0, 0.
    c.cent = cent ? *cent : PDPoint{};
    c.pos = pos;
    c.size = size;
    c.hflip = hflip;
    c.vflip = vflip;
    c.pFill = pFill;
    c.pLine = pLine;
    c.pShadow = pShadow;
    calls.push_back(c);
    return 1;
}

int PDRenderRecorder::RenderPDShapeMedia(void*, CPDShapeMedia*, PDPoint pos, PDSize size, CPDFillFormat* pFill,
                                         CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow, CPDDocument*,
                                         CPDWbPage*)
{
    PDPPTCall c;
    c.name = "media";
    c.pos = pos;
    c.size = size;
    c.pFill = pFill;
    c.pLine = pLine;
    c.pShadow = pShadow;
    calls.push_back(c);
    return 1;
}

PDShapePage::PDShapePage(uint8_t nSourceVersion) : m_pDoc(PDTestNewDocument(14, nSourceVersion))
{
    // What its shapes and texts draw through comes from the application.
    m_pDoc->SetApp(&PDTestApp());
    m_pPage = new CPDWbPage(m_pDoc.get());
    m_pDoc->SetCurrentPage(m_pPage, 0);
}

PDShapePage::~PDShapePage()
{
    // The page is cleared while its objects still exist, and they are freed next. The document
    // outlives both steps, as members are destroyed only after this body.
    PDTestPageClear(m_pPage);
    m_objects.clear();
}

void PDShapePage::Keep(CPDIDObject* p)
{
    // Ownership is taken here, so tests must not delete what they add.
    m_objects.emplace_back(p);
    PDTestPageAdd(m_pPage, p);
}

std::vector<PDTextCall>& PDTestTextCalls()
{
    static std::vector<PDTextCall> s_calls;
    return s_calls;
}

namespace {

int RecordText(HDC*, const tagPDPoint& pos, const tagPDPoint& centre, tagPDColor, tagPDColor fore,
               const tagPDTextParameter& p, uint8_t bIsCustom, CPDWbPage*)
{
    // Text without a font descriptor is recorded with orientation 0.
    const int16_t nOrientation =
        p.pFontDescriptor ? p.pFontDescriptor->GetPDFontDescriptorStru().Orientation : int16_t(0);
    // The values are matched by position, so their order must follow the fields of PDTextCall.
    PDTestTextCalls().push_back({pos, centre, fore, p.nTransparency, p.CharCount, bIsCustom, nOrientation});
    return 1;
}

}  // namespace

// Switching off clears the list too, so read the calls before that. The drawer sits in the shared
// presentation and stays installed until this is called with false.
void PDTestUseTextRecorder(bool bOn)
{
    PDTestTextCalls().clear();
    PDTestPresentation().pfTextDrawer = bOn ? &RecordText : nullptr;
}

CPDShadowFormat* PDTestOuterShadowXML(int16_t nDist)
{
    auto* p = new CPDShadowFormat;
    tagPDShadowFormat s = {};
    s.XMLShadow.valid = 1;
    // The bounds test relies on this type to extend the rectangle; with 0x31 the box stays as it
    // is.
    s.XMLShadow.shadowType = 0x30;
    // With the remaining fields zero the shadow falls to the right: distance 100 takes a box 1000
    // wide to 1100 and leaves its bottom at 1000.
    s.XMLShadow.dist = nDist;
    s.XMLShadow.sx = 100;
    s.XMLShadow.sy = 100;
    p->SetShadowFormatStru(s);
    return p;
}
