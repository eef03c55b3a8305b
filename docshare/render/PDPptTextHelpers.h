// Text helpers of the renderer's interface: the font character set of a
// slide text's language, and the slide-number field of a footer.
#pragma once

#include <cstdint>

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
