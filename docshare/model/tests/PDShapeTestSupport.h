// Fixtures of the shape, group, tag and text-run tests: the golden records
// built in Python, a page made current for a document, and recording doubles
// of the renderer's entry points, the group's page services and the text
// output.
#pragma once

#include "docshare/model/PDDocument.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDTestPresentation.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The records of tests/shape_golden.py by name.
const std::map<std::string, std::vector<uint8_t>>& PDShapeGolden();

// One renderer call as the recorder saw it.
struct PDPPTCall {
    std::string name;
    int type = -1;
    int n = 0;
    int rot = 0;
    PDPoint cent = {};
    PDPoint pos = {};
    PDSize size = {};
    int hflip = 0;
    int vflip = 0;
    void* pFill = nullptr;
    void* pLine = nullptr;
    void* pShadow = nullptr;
    void* p3D = nullptr;
    void* pTextBox = nullptr;
    bool bOrgSize = false;
    bool bMatrix = false;
    int drawFlag = -1;
    float transp = -1.0f;
    std::vector<int32_t> values;
};

class PDRenderRecorder : public IPDPPTRenderer {
public:
    PDRenderRecorder() { PDTestRenderer().pRenderer = this; }
    ~PDRenderRecorder() override { PDTestRenderer().pRenderer = nullptr; }
    int RenderPDShapeAutoShape(void* pGC, unsigned char type, unsigned char n, long* data, uint16_t rot,
                               PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip, unsigned char vflip,
                               CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                               CPDThreeDFormat* p3D, CPDDocument* pDoc, CPDWbPage* pPage, CPDTextBox* pTextBox,
                               PDSize* oSize) override;
    int RenderPDShapeAutoPolyline(void* pGC, uint16_t n, PDPoint16* data, uint16_t rot, PDPoint cent, PDPoint pos,
                                  PDSize size, unsigned char hflip, unsigned char vflip, CPDStrokeLineFormat* pLine,
                                  CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                  void* matrix) override;
    int RenderPDShapeAutoFreeform(void* pGC, uint16_t n, PDPoint16* data, unsigned char* seg, uint16_t rot,
                                  PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip, unsigned char vflip,
                                  CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                  CPDThreeDFormat* p3D, CPDDocument* pDoc, CPDWbPage* pPage, void* matrix,
                                  unsigned char drawFlag) override;
    int RenderPDShapePicture(void* pGC, CPDShapePicture* pPicture, PDPoint pos, PDSize size, CPDFillFormat* pFill,
                             CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow, CPDDocument* pDoc,
                             CPDWbPage* pPage, float transp, int32_t rot, PDPoint* cent, unsigned char hflip,
                             unsigned char vflip) override;
    int RenderPDShapeMedia(void* pGC, CPDShapeMedia* pMedia, PDPoint pos, PDSize size, CPDFillFormat* pFill,
                           CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow, CPDDocument* pDoc,
                           CPDWbPage* pPage) override;
    int RenderPDFillFormat(CPDFillFormat*, CPDDocument*, CPDWbPage*, tagPDPptFillFormat*) override { return 0; }
    int AnimateShapeGroup(CPDShapeGroup*, uint16_t, PDGraphicContext*, CPDWbPage*, void*) override { return 0; }

    std::vector<PDPPTCall> calls;
};

// An XML outer shadow at the distance, unscaled.
CPDShadowFormat* PDTestOuterShadowXML(int16_t nDist);

// A document (version 14, the given source version) whose current page the
// test fills with objects it keeps itself (PDTestPageAdd).
class PDShapePage {
public:
    explicit PDShapePage(uint8_t nSourceVersion = 0);
    ~PDShapePage();
    // Puts the object on the page under the id (table index in bits 18 up).
    template <typename T>
    T* Add(T* p, uint32_t nID)
    {
        p->SetPDDocument(m_pDoc.get());
        p->SetObjectID(nID);
        Keep(p);
        return p;
    }
    CPDDocument& Doc() { return *m_pDoc; }
    CPDWbPage* Page() { return m_pPage; }

private:
    void Keep(CPDIDObject* p);
    std::unique_ptr<CPDDocument> m_pDoc;
    CPDWbPage* m_pPage;
    std::vector<std::unique_ptr<CPDIDObject>> m_objects;
};

// The text output double: each call's position, colour, transparency and
// character count.
struct PDTextCall {
    PDPoint pos;
    PDPoint centre;
    PDColor colour;
    uint8_t nTransparency;
    uint32_t nChars;
    uint8_t bCustom;
    int16_t nOrientation;
};
std::vector<PDTextCall>& PDTestTextCalls();
// Installs the double as the text output (and removes it again).
void PDTestUseTextRecorder(bool bOn);
