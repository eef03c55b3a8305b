// The office settings the live client's user interface reads and writes:
// office program folder, office class path, Java folder and image quality,
// exchanged through memory archives.
#pragma once

#include "docshare/object/PDArchive.h"

#include <cstdint>
#include <string>

class COfficeLoaderConfig;

struct DvOfficeSettings {
    std::string strOffice;
    std::string strClasses;
    std::string strJava;
    int32_t nQuality = 0;
};

// The request: i32 length and bytes of each folder, then i32 quality.
// 0 read, -1 cut short or a negative length (nothing taken).
int DvReadOfficeSettings(const uint8_t* pData, size_t nSize, DvOfficeSettings& settings);
// The query: i32 flag, i32 length and bytes of the Java path (kept to its
// first 255 bytes). 0 read, -1 not.
int DvReadOfficeQuery(const uint8_t* pData, size_t nSize, int32_t& nFlag, std::string& strJava);
// The answer over the archive from its start: each folder as u32 length and
// bytes, then i32 quality.
void DvWriteOfficeSettings(CPDMemArchive& ar, const DvOfficeSettings& settings);

// Checks in order: a Java folder without "java" (1), an office folder
// without "soffice" (2), a class path that does not exist (3); 0 usable
// (empty folders are not checked).
int DvCheckOfficeSettings(const DvOfficeSettings& settings);
// The message box of a check code: title and text, false for 0.
bool DvOfficeSettingsMessage(int nCode, const char** ppTitle, const char** ppText);
// Checks the settings and, when usable, writes the folders into the client
// configuration. The check code.
int DvSaveOfficeSettings(const DvOfficeSettings& settings, COfficeLoaderConfig& config);
// The answer with the configured folders (customer file first, as the
// loader reads them) and the quality.
void DvReadConfig(CPDMemArchive& ar, int32_t nQuality);
// With the flag set the configuration helper runs first with the Java path;
// then the answer is written and a nonzero result shown (pfnShowError), then
// traced. A request cut short is read as far as it goes (the rest 0 or
// empty) and answered all the same. The helper's result, 0 when it did not
// run. pfnRunConfig, when given, runs the helper (with pShowCtx and the
// path); else it runs from helperDir.
int DvQueryOfficeParam(CPDMemArchive& ar, int32_t nQuality, const std::string& helperDir,
                       void (*pfnShowError)(void*, int) = nullptr, void* pShowCtx = nullptr,
                       int (*pfnRunConfig)(void*, char*) = nullptr);

// Message texts of the helpers' codes, null for codes without one.
const char* DvRunConfigErrorText(int nCode);
const char* DvLaunchOfficeErrorText(int nCode);
const char* DvLaunchJVMErrorText(int nCode);
