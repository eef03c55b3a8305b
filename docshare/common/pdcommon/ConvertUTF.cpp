// UTF conversion routines; the UTF-8 decoder accepts only the well-formed
// sequences (no overlong forms, no surrogates, nothing above U+10FFFF).
#include "docshare/common/pdcommon/ConvertUTF.h"

#include <cstddef>

namespace {

constexpr uint32_t kReplacementChar = 0xFFFD;
constexpr uint32_t kMaxBmp = 0xFFFF;
constexpr uint32_t kMaxLegalUtf32 = 0x10FFFF;
constexpr uint32_t kSurHighStart = 0xD800;
constexpr uint32_t kSurHighEnd = 0xDBFF;
constexpr uint32_t kSurLowStart = 0xDC00;
constexpr uint32_t kSurLowEnd = 0xDFFF;
constexpr int kHalfShift = 10;
constexpr uint32_t kHalfBase = 0x10000;
constexpr uint32_t kHalfMask = 0x3FF;

// Bytes that follow a lead byte (5 for the old 6-byte forms, which the
// legality check refuses).
unsigned TrailingBytes(UTF8 lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// The lead-byte marks that a decoded sum of n + 1 bytes still carries.
constexpr uint32_t kOffsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                          0x03C82080UL, 0xFA082080UL, 0x82082080UL};
constexpr UTF8 kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

bool IsLegalUTF8(const UTF8* source, unsigned length)
{
    if (length < 1 || length > 4)
        return false;
    UTF8 lead = source[0];
    if (length >= 2) {
        for (unsigned i = length - 1; i >= 2; --i) {
            if (source[i] < 0x80 || source[i] > 0xBF)
                return false;
        }
        // Every second byte is a continuation byte; the leads E0, ED, F0 and
        // F4 narrow its range further (no overlong forms, no surrogates,
        // nothing above U+10FFFF).
        UTF8 second = source[1];
        if (second < 0x80 || second > 0xBF)
            return false;
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second > 0x8F))
            return false;
    }
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    return lead <= 0xF4;
}

unsigned Utf8Length(uint32_t ch)
{
    if (ch < 0x80)
        return 1;
    if (ch < 0x800)
        return 2;
    if (ch < 0x10000)
        return 3;
    return 4;
}

// Writes ch as bytesToWrite bytes (which the caller has room for).
void PutUtf8(uint32_t ch, unsigned bytesToWrite, UTF8* target)
{
    for (unsigned i = bytesToWrite - 1; i > 0; --i) {
        target[i] = static_cast<UTF8>((ch | 0x80) & 0xBF);
        ch >>= 6;
    }
    target[0] = static_cast<UTF8>(ch | kFirstByteMark[bytesToWrite]);
}

// One code point from UTF-16 at *pSource (already known to be before end):
// a pair is joined; an unpaired high surrogate at the end is exhausted, one
// followed by another unit or a lone low surrogate is illegal in strict mode
// and passes through unchanged in lenient mode.
ConversionResult ReadUtf16(const UTF16*& source, const UTF16* sourceEnd, ConversionFlags flags, uint32_t& ch)
{
    const UTF16* start = source;
    ch = *source++;
    if (ch >= kSurHighStart && ch <= kSurHighEnd) {
        if (source >= sourceEnd) {
            source = start;
            return sourceExhausted;
        }
        uint32_t ch2 = *source;
        if (ch2 >= kSurLowStart && ch2 <= kSurLowEnd) {
            ch = ((ch - kSurHighStart) << kHalfShift) + (ch2 - kSurLowStart) + kHalfBase;
            ++source;
        } else if (flags == strictConversion) {
            source = start;
            return sourceIllegal;
        }
    } else if (flags == strictConversion && ch >= kSurLowStart && ch <= kSurLowEnd) {
        source = start;
        return sourceIllegal;
    }
    return conversionOK;
}

// One well-formed UTF-8 sequence decoded, or why not; source moves past it
// only on success.
ConversionResult ReadUtf8(const UTF8*& source, const UTF8* sourceEnd, uint32_t& ch, unsigned& length)
{
    unsigned extra = TrailingBytes(*source);
    if (static_cast<ptrdiff_t>(extra) >= sourceEnd - source)
        return sourceExhausted;
    if (!IsLegalUTF8(source, extra + 1))
        return sourceIllegal;
    ch = 0;
    for (unsigned i = 0; i <= extra; ++i) {
        ch += *source++;
        if (i < extra)
            ch <<= 6;
    }
    ch -= kOffsetsFromUTF8[extra];
    length = extra + 1;
    return conversionOK;
}

// Writes one code point up to U+10FFFF as UTF-16. A surrogate code point is
// illegal in strict mode and becomes U+FFFD in lenient mode; nothing is
// written when the result is not conversionOK.
ConversionResult PutUtf16(uint32_t ch, UTF16*& target, UTF16* targetEnd, ConversionFlags flags)
{
    if (ch <= kMaxBmp) {
        if (target >= targetEnd)
            return targetExhausted;
        if (ch >= kSurHighStart && ch <= kSurLowEnd) {
            if (flags == strictConversion)
                return sourceIllegal;
            ch = kReplacementChar;
        }
        *target++ = static_cast<UTF16>(ch);
        return conversionOK;
    }
    if (targetEnd - target < 2)
        return targetExhausted;
    ch -= kHalfBase;
    *target++ = static_cast<UTF16>((ch >> kHalfShift) + kSurHighStart);
    *target++ = static_cast<UTF16>((ch & kHalfMask) + kSurLowStart);
    return conversionOK;
}

}  // namespace

ConversionResult ConvertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                     UTF16* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF32* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd) {
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        uint32_t ch = static_cast<uint32_t>(*source++);
        if (ch > kMaxLegalUtf32) {
            // Strict mode reports the value and goes on with the next one.
            if (flags == strictConversion)
                result = sourceIllegal;
            else
                *target++ = static_cast<UTF16>(kReplacementChar);
            continue;
        }
        ConversionResult put = PutUtf16(ch, target, targetEnd, flags);
        if (put != conversionOK) {
            --source;
            result = put;
            break;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                     UTF32* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd) {
        const UTF16* oldSource = source;
        uint32_t ch = 0;
        result = ReadUtf16(source, sourceEnd, flags, ch);
        if (result != conversionOK)
            break;
        if (target >= targetEnd) {
            source = oldSource;
            result = targetExhausted;
            break;
        }
        *target++ = static_cast<UTF32>(ch);
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd) {
        const UTF16* oldSource = source;
        uint32_t ch = 0;
        result = ReadUtf16(source, sourceEnd, flags, ch);
        if (result != conversionOK)
            break;
        unsigned bytesToWrite = Utf8Length(ch);
        if (targetEnd - target < static_cast<ptrdiff_t>(bytesToWrite)) {
            source = oldSource;
            result = targetExhausted;
            break;
        }
        PutUtf8(ch, bytesToWrite, target);
        target += bytesToWrite;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// The UTF-8 decoder yields nothing above U+10FFFF, so every code point read
// has a UTF-16 form.
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd) {
        uint32_t ch = 0;
        unsigned length = 0;
        result = ReadUtf8(source, sourceEnd, ch, length);
        if (result != conversionOK)
            break;
        result = PutUtf16(ch, target, targetEnd, flags);
        if (result != conversionOK) {
            source -= length;
            break;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF32* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd) {
        uint32_t ch = static_cast<uint32_t>(*source++);
        if (flags == strictConversion && ch >= kSurHighStart && ch <= kSurLowEnd) {
            --source;
            result = sourceIllegal;
            break;
        }
        unsigned bytesToWrite;
        if (ch <= kMaxLegalUtf32) {
            bytesToWrite = Utf8Length(ch);
        } else {
            // Too large a value becomes the replacement character and is
            // reported; the conversion goes on.
            bytesToWrite = 3;
            ch = kReplacementChar;
            result = sourceIllegal;
        }
        if (targetEnd - target < static_cast<ptrdiff_t>(bytesToWrite)) {
            --source;
            result = targetExhausted;
            break;
        }
        PutUtf8(ch, bytesToWrite, target);
        target += bytesToWrite;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd) {
        uint32_t ch = 0;
        unsigned length = 0;
        result = ReadUtf8(source, sourceEnd, ch, length);
        if (result != conversionOK)
            break;
        if (target >= targetEnd) {
            source -= length;
            result = targetExhausted;
            break;
        }
        if (ch >= kSurHighStart && ch <= kSurLowEnd) {
            if (flags == strictConversion) {
                source -= length;
                result = sourceIllegal;
                break;
            }
            *target++ = static_cast<UTF32>(kReplacementChar);
        } else {
            *target++ = static_cast<UTF32>(ch);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd)
{
    if (!source || source >= sourceEnd)
        return false;
    unsigned length = TrailingBytes(*source) + 1;
    if (static_cast<ptrdiff_t>(length) > sourceEnd - source)
        return false;
    return IsLegalUTF8(source, length);
}
