// The steps of a text box's build-up: which paragraphs animate in each step
// when the text comes by outline level, forward or in reverse, after an
// optional frame step, and how a running word or letter index falls on a
// paragraph. Paragraphs are given by their outline levels in bound order.
#pragma once

#include "docshare/format/PDFormatObjects.h"

#include <cstdint>
#include <vector>

// No step has begun, or the step has no paragraphs.
constexpr long kPDNoTextStep = -2;

// Whether the text builds by outline level (1 to 5); any other level
// effect builds every paragraph in one step.
bool PDBuildsByLevel(const tagPDTextAnimation& anim);
// The text step of the group's step: one less when the frame animates first.
DWORD PDTextStep(DWORD nGroupStep, const tagPDTextAnimation& anim, bool bFrameVisible);
// The number of steps: 1 unless by level; by level the forward heads, at
// least 1, or 0 without paragraphs.
DWORD PDTextAnimatingSteps(const std::vector<uint8_t>& levels, const tagPDTextAnimation& anim);
// The first and last paragraph of text step s; kPDNoTextStep when s is 0 or
// there are no paragraphs to step through.
long PDTextStepStart(const std::vector<uint8_t>& levels, const tagPDTextAnimation& anim, DWORD s);
long PDTextStepEnd(const std::vector<uint8_t>& levels, const tagPDTextAnimation& anim, DWORD s);
// The ascending paragraph indices of text step s; false when s is 0, past
// the paragraphs, or names no step.
bool PDTextStepParagraphs(const std::vector<uint8_t>& levels, const tagPDTextAnimation& anim, DWORD s,
                          std::vector<DWORD>& out);
// The word or letter index of the child step over all paragraphs (one less
// when the frame step came first in an all-at-once build).
long PDCurrentUnitIndex(DWORD nChildStep, const tagPDTextAnimation& anim, bool bFrameVisible);
// The word or letter index of the child step within the current step's
// paragraphs; kPDNoTextStep while the frame step animates.
long PDCurAnimUnitIndex(DWORD nChildStep, DWORD nGroupStep, const tagPDTextAnimation& anim, bool bFrameVisible);
// Where running unit index k falls, given the unit count of each paragraph:
// the paragraph's position in counts and the unit within it; false when k
// is negative or not below the total.
bool PDFindRunningUnit(const std::vector<DWORD>& counts, long k, size_t* pParagraph, DWORD* pUnit);
