// The builders of the render records: a shape's format objects flattened
// into the records every drawer takes (lengths in device pixels of the
// given context). A missing format object gives the record's none form.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/model/PDPptRecords.h"

class CPDDocument;
class CPDWbPage;
class CPDFillFormat;
class CPDStrokeLineFormat;
class CPDShadowFormat;
class CPDThreeDFormat;

// Bitmaps of texture and picture fills are resolved on pPage (else the
// document's current page); the caller frees the record's block
// (PDPptFillOwnedBlock) with PDFreeMem.
tagPDPptFillFormat RenderPDFillFormat(CPDFillFormat* pCPDFillFormat, CPDDocument* pDoc, CPDWbPage* pPage);
tagPDPptLineFormat RenderPDLineFormat(HDC hDC, CPDStrokeLineFormat* pCPDLineFormat, CPDDocument* pDoc);
// The weight left in twips.
tagPDPptLineFormat RenderPDLineFormat(CPDStrokeLineFormat* pCPDLineFormat, CPDDocument* pDoc);
tagPDPptLineFormatEx RenderPDLineFormatEx(HDC hDC, CPDStrokeLineFormat* pCPDLineFormat, CPDDocument* pDoc);
tagPDPptShadowFormat RenderPDShadowFormat(HDC hDC, CPDShadowFormat* pCPDShadowFormat, CPDDocument* pDoc);
tagPDPptThreeDFormat RenderPDThreeDFormat(HDC hDC, CPDThreeDFormat* pCPDThreeDFormat, CPDDocument* pDoc);
