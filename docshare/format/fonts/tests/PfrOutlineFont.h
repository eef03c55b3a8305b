// A PFR resource made from an outline font that FreeType opens (TrueType,
// OpenType, Type 1): the characters asked for, each a simple glyph string
// of its outline in font units (quadratic pieces raised to cubic ones),
// laid out and written by the resource's own writer (CPfr::WriteContent).
// For the scene tools and the font tests, which need text that reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Characters the font does not hold are left out and named in pMissing.
// False with the reason in strError when the font cannot be opened, holds
// none of the characters, or the resource cannot be written.
bool PfrFontFromOutlines(const std::string& strFontPath, const std::vector<uint32_t>& aCodes, const std::string& strName,
                         std::vector<uint8_t>& aPfr, std::string& strError, std::vector<uint32_t>* pMissing = nullptr);
