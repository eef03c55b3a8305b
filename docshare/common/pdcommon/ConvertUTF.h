// Conversions between UTF-32, UTF-16 and UTF-8 with the interface and the
// results of Unicode's published conversion routines: both start pointers
// advance past what was consumed and produced, and the result tells why a
// conversion stopped.
#pragma once

#include <cstdint>

// Wide characters are the UTF-32 code units of the module.
typedef wchar_t UTF32;
typedef uint16_t UTF16;
typedef uint8_t UTF8;

static_assert(sizeof(UTF32) == 4, "wide characters hold one code point");

enum ConversionResult {
    conversionOK = 0,
    // The source ends inside a sequence.
    sourceExhausted = 1,
    // No room for the next character; both pointers stay at that character.
    targetExhausted = 2,
    // An unpaired surrogate (strict mode), an ill-formed UTF-8 sequence, or a
    // value above U+10FFFF.
    sourceIllegal = 3,
};

enum ConversionFlags {
    strictConversion = 0,
    lenientConversion = 1,
};

ConversionResult ConvertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                     UTF16* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                     UTF32* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags);

// Whether the sequence that starts at source is well-formed UTF-8 and lies
// wholly before sourceEnd.
bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd);
