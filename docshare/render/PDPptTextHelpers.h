// Text helpers of the renderer's interface: the font character set of a
// slide text's language, the slide-number field of a footer, and the
// entries that would convert an office importer's text records into the
// model's objects, which this renderer has no importer for: they do nothing.
#pragma once

#include <cstdint>

class CPDDocument;
class CPDParagraph;
class CPDRuler;
class CPDTextBox;
// The office importer's text records; this renderer reads none of them.
struct tagPptTextBox;
struct tagPptParagraph;
struct tagPptRuler;
struct tagPptFont;
struct tagPptTextRun;
struct tagPptBullet;

// The number of the slide shown, which footers print.
extern int32_t g_nCurrentSlide;

// The Windows font character set of a Windows language identifier; 1
// (default) for languages without their own.
uint8_t OfficeLanguageIDToCharset(int32_t nLanguageID);

// Replaces the first complete field of a footer (a UTF-16 text of nLength
// units and a terminating zero, from PDAllocMem) by its text: the slide-
// number field by the slide's number in ten digits, any other by nothing.
// The text is replaced by a new block when it changes. Returns the new
// length; nLength unchanged when there is no field, the remaining length
// (the text unchanged) when the field is all there is, and 0 for no text.
int32_t ParserFooter(uint16_t** ppText, int32_t nLength);

// They do nothing: the ids and conversions are 0, the objects null.
uint32_t GenPDTextBoxID(CPDDocument* pDoc, const tagPptTextBox* pTextBox);
uint32_t GenPDParagraphID(CPDDocument* pDoc, const tagPptParagraph* pParagraph);
uint32_t GenPDRulerID(CPDDocument* pDoc, const tagPptRuler* pRuler);
uint32_t GenPDStringObjectID(CPDDocument* pDoc, const tagPptTextRun* pTextRun);
uint32_t GenPDFontID(CPDDocument* pDoc, const tagPptFont* pFont);
uint32_t GenPDBulletFontID(CPDDocument* pDoc, const tagPptBullet* pBullet);
uint32_t ConvertPptLogFont(CPDDocument* pDoc, const tagPptFont* pFont);
uint32_t ConvertPptTextRun(CPDDocument* pDoc, const tagPptTextRun* pTextRun);
uint32_t ConvertPptBulletChar(CPDDocument* pDoc, const tagPptBullet* pBullet);
uint32_t ConvertPDTextRunData(CPDDocument* pDoc, const tagPptTextRun* pTextRun);
CPDTextBox* ConvertPptTextBox(CPDDocument* pDoc, const tagPptTextBox* pTextBox);
CPDRuler* ConvertPptRuler(CPDDocument* pDoc, const tagPptRuler* pRuler);
CPDParagraph* ConvertPptParagraph(CPDDocument* pDoc, const tagPptParagraph* pParagraph);
uint8_t TestPptLogFont(CPDDocument* pDoc, const tagPptTextRun* pTextRun, const tagPptFont* pFont, uint32_t nFlags,
                       uint32_t nCount);
