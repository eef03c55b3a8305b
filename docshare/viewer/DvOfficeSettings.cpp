// Office settings exchanged with the live client's user interface.
#include "docshare/viewer/DvOfficeSettings.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/viewer/DvPayloadReader.h"
#include "docshare/viewer/OfficeChecks.h"
#include "docshare/viewer/OfficeLoader.h"

#include <sys/stat.h>
#include <algorithm>
#include <unistd.h>

namespace {

// Both readers of the query keep at most this many bytes of the Java path. A longer path is
// shortened, not refused.
constexpr size_t kQueryPathMax = 255;

void WriteString(CPDMemArchive& ar, const std::string& s)
{
    ar << uint32_t(s.size());
    if (!s.empty())
        ar.Write(reinterpret_cast<const unsigned char*>(s.data()), DWORD(s.size()));
}

bool Exists(const std::string& path)
{
    // stat succeeds for a file and a directory alike and follows links, so this tells only that
    // something is there, not that it can be run.
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

struct Message {
    int code;
    const char* text;
};

const char* Lookup(const Message* table, size_t n, int code)
{
    // The codes have gaps (the JVM table goes from 2 to 10), so the row is searched for instead of
    // indexed. A code without a row gives null, which callers must expect.
    for (size_t i = 0; i < n; ++i)
        if (table[i].code == code)
            return table[i].text;
    return nullptr;
}

} // namespace

int DvReadOfficeSettings(const uint8_t* pData, size_t nSize, DvOfficeSettings& settings)
{
    if (pData == nullptr && nSize > 0)
        return -1;
    CDvPayloadReader in(pData, nSize);
    // Fields are read into a local copy, so a request that fails halfway leaves the caller's
    // settings as they were.
    DvOfficeSettings s;
    for (std::string* field : {&s.strOffice, &s.strClasses, &s.strJava}) {
        // The reader itself fails on a negative length. The test in the second argument only keeps
        // such a value from turning into a huge size_t.
        int32_t n = in.I32();
        *field = in.Text(n, size_t(n < 0 ? 0 : n));
    }
    s.nQuality = in.I32();
    // One check at the end is enough, because after the first shortfall the reader fails every
    // later read as well.
    if (!in.Ok())
        return -1;
    settings = s;
    return 0;
}

int DvReadOfficeQuery(const uint8_t* pData, size_t nSize, int32_t& nFlag, std::string& strJava)
{
    // A null pointer with size 0 gets past this test but still ends in -1, since the first 4-byte
    // read finds nothing left.
    if (pData == nullptr && nSize > 0)
        return -1;
    CDvPayloadReader in(pData, nSize);
    int32_t flag = in.I32();
    int32_t n = in.I32();
    // The whole stated length must be present even though only part is kept: a length of 300
    // consumes 300 bytes and returns the first 255, while 300 stated with 200 left fails the
    // query.
    std::string path = in.Text(n, kQueryPathMax);
    if (!in.Ok())
        return -1;
    nFlag = flag;
    strJava = path;
    return 0;
}

void DvWriteOfficeSettings(CPDMemArchive& ar, const DvOfficeSettings& settings)
{
    // The archive may still hold the request, as it does in DvQueryOfficeParam, so the answer is
    // written over it from the start. Whatever is needed from the request must have been read by
    // now.
    ar.Seek(PDSEEK_BEGIN, 0);
    WriteString(ar, settings.strOffice);
    WriteString(ar, settings.strClasses);
    WriteString(ar, settings.strJava);
    ar << settings.nQuality;
}

int DvCheckOfficeSettings(const DvOfficeSettings& s)
{
    // The first failing check decides the code: with both the Java and the office folder wrong the
    // result is 1, and the office error appears only once Java is put right.
    if (!s.strJava.empty() && !Exists(s.strJava + "/java"))
        return 1;
    if (!s.strOffice.empty() && !Exists(s.strOffice + "/soffice"))
        return 2;
    if (!s.strClasses.empty() && !Exists(s.strClasses))
        return 3;
    return 0;
}

bool DvOfficeSettingsMessage(int nCode, const char** ppTitle, const char** ppText)
{
    static const char* const kTitles[] = {"Java Location Error", "StarOffice/OpenOffice Location Error",
                                          "StarOffice/OpenOffice Location Error"};
    static const char* const kTexts[] = {"Java location error, please check it.",
                                         "StarOffice/OpenOffice location error, please check it.",
                                         "StarOffice/OpenOffice classes location error, please check it."};
    // Codes count from 1 and the tables from 0, so code 2 takes entry 1. For any other code the
    // two output pointers are left untouched.
    if (nCode < 1 || nCode > 3)
        return false;
    *ppTitle = kTitles[nCode - 1];
    *ppText = kTexts[nCode - 1];
    return true;
}

int DvSaveOfficeSettings(const DvOfficeSettings& s, COfficeLoaderConfig& config)
{
    int code = DvCheckOfficeSettings(s);
    // Nothing is written when a check fails, so the stored configuration never receives half of a
    // rejected set.
    if (code == 0)
        config.WriteClientCfg(s.strOffice.c_str(), s.strClasses.c_str(), s.strJava.c_str());
    return code;
}

void DvReadConfig(CPDMemArchive& ar, int32_t nQuality)
{
    COfficeLoaderConfig config;
    config.ReadClientConfig();
    // The values are matched to the members by position: office, classes, Java, quality. The first
    // three are all strings, so a swapped order would still compile.
    DvOfficeSettings s{config.GetStarOfficeLocation(), config.GetClassesLocation(), config.GetJVMLocation(), nQuality};
    DvWriteOfficeSettings(ar, s);
    PDTraceInfo("CDvApp::ReadConfig, strOfficePath = " + s.strOffice + ", strClassesPath = " + s.strClasses +
          ", strJavaPath = " + s.strJava + ", nQuality = " + std::to_string(nQuality));
}

int DvQueryOfficeParam(CPDMemArchive& ar, int32_t nQuality, const std::string& helperDir,
                       void (*pfnShowError)(void*, int), void* pShowCtx, int (*pfnRunConfig)(void*, char*))
{
    // Reading starts at the archive's current position. A position outside the archive counts as
    // an empty request: flag 0, no path, and the answer is still written.
    const int32_t pos = ar.Tell();
    const bool bInside = pos >= 0 && DWORD(pos) <= ar.GetArchiveSize();
    const uint8_t* pAt = bInside ? ar.GetBuffer() + pos : nullptr;
    size_t nLeft = bInside ? ar.GetArchiveSize() - DWORD(pos) : 0;
    // What the request holds of n more bytes, never past its end.
    auto take = [&](size_t nWant) {
        // Clamping to what is left is what lets a short request through: asking for 4 bytes with 2
        // left yields 2, and every later call yields 0.
        const size_t n = std::min(nWant, nLeft);
        const uint8_t* p = pAt;
        pAt += n;
        nLeft -= n;
        return std::make_pair(p, n);
    };
    auto i32 = [&]() {
        uint32_t v = 0;
        const auto got = take(4);
        // Missing high bytes stay 0, so a field cut to the bytes 01 02 reads as 0x0201, or 513.
        for (size_t i = 0; i < got.second; ++i)
            v |= uint32_t(got.first[i]) << (8 * i);
        return int32_t(v);
    };
    const int32_t flag = i32();
    const int32_t nLength = i32();
    std::string path;
    if (nLength > 0) {
        const auto got = take(size_t(nLength));
        // The bytes come from the archive's own buffer, so the path is copied out before the
        // answer overwrites them.
        path.assign(reinterpret_cast<const char*>(got.first), std::min<size_t>(got.second, kQueryPathMax));
    }
    int result = 0;
    // The callback gets a writable pointer into path and must stay within its length. Whatever it
    // leaves there is what the trace below shows.
    if (flag != 0 && pfnRunConfig != nullptr)
        result = pfnRunConfig(pShowCtx, &path[0]);
    else if (flag != 0)
        result = OfficeRunConfig(helperDir, path.c_str());
    // The configuration is read after the helper has run, so changes the helper made to it are
    // part of the answer. The helper's result is not in the archive; it goes to pfnShowError and
    // the return value.
    DvReadConfig(ar, nQuality);
    if (result != 0 && pfnShowError)
        pfnShowError(pShowCtx, result);
    PDTraceInfo("CDvApp::QueryOfficeParam bQuery = " + std::to_string(flag) + " PathOfJavaVM = " + path +
          " nRet = " + std::to_string(result));
    return result;
}

const char* DvRunConfigErrorText(int nCode)
{
    // Code 3 stands for codes 1 and 2 together, with a text of its own.
    static const Message kTable[] = {
        {1, "Java 1.3 not detected.\nThis feature requires Java 1.3 or higher installed on your system\nto work. "
            "Please install the required software and try again."},
        {2, "StarOffice/OpenOffice not detected.\nThis feature requires StarOffice/OpenOffice installed on your "
            "system\nto work. Please install the required software and try again."},
        {3, "StarOffice/OpenOffice and Java 1.3 not detected.\nThis feature requires StarOffice/OpenOffice and Java "
            "1.3 installed on\nyour system to work. Please install the required softwares and try again."},
    };
    return Lookup(kTable, sizeof kTable / sizeof kTable[0], nCode);
}

const char* DvLaunchOfficeErrorText(int nCode)
{
    // Codes 1 and 2 also occur in the other two tables with different meanings, so a code has to
    // be looked up with the function for the step that produced it.
    static const Message kTable[] = {
        {1, "No StarOffice/OpenOffice application entry in file client.cfg."},
        {2, "StarOffice/OpenOffice application is not executable."},
    };
    return Lookup(kTable, sizeof kTable / sizeof kTable[0], nCode);
}

const char* DvLaunchJVMErrorText(int nCode)
{
    static const Message kTable[] = {
        {1, "JVM location error, please check JVM location."},
        {2, "The JVM application is not executable."},
        {10, "No ODK Java class path entry in file client.cfg."},
        {11, "ODK Java class path doesn't exist."},
        {12, "ODK Java class file jurt.jar doesn't exist."},
        {13, "ODK Java class file unoil.jar doesn't exist."},
        {14, "ODK Java class file ridl.jar doesn't exist."},
        {15, "ODK Java class file sandbox.jar doesn't exist."},
        {16, "ODK Java class file juh.jar doesn't exist."},
    };
    // The row count is computed from the table, so a new message needs only a new row.
    return Lookup(kTable, sizeof kTable / sizeof kTable[0], nCode);
}
