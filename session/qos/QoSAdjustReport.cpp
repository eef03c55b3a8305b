// The adjust report file and the setting that switches it on.
#include "session/qos/QoSAdjustReport.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>

#include "session/qos/QoSTrace.h"
#include "toolkit/CmConfig.h"

namespace {

// Builds a report line in memory from values passed to operator<<, each appended to one buffer,
// and hands that buffer to the file when flush is called. Separate helpers decide whether reports
// are wanted at all and compose the file's name, so a caller asks IsExportReport first, then
// builds the name, then constructs the report. Opening happens once, in the constructor; if it
// fails, the operators still collect text and flush discards it with an error.
const char* const kReportEnv = "RVN_QOS_ADJUST_REPORT";
const char* const kReportSection = "QoS";
const char* const kReportKey = "AdjustReport";
const size_t kMaxNamePart = 64;

bool IsOnText(const char* psz)
{
    return strcasecmp(psz, "1") == 0 || strcasecmp(psz, "true") == 0 || strcasecmp(psz, "yes") == 0 ||
           strcasecmp(psz, "on") == 0;
}

// Opens a regular file for writing, never through a symbolic link and never
// blocking on a planted FIFO; -1 on any refusal.
int OpenPrivateReport(const char* pszPath)
{
    const int fd = ::open(pszPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    // The mode given to open counts only when the file is created, so fchmod tightens a file that
    // was already there. O_NONBLOCK was wanted for the open alone and is cleared before the
    // descriptor is used.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fchmod(fd, 0600) != 0 ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

CCmString SafeNamePart(const CCmString& str)
{
    CCmString out;
    for (char c : str) {
        // Each input byte gives one output character, so the cap counts bytes: a three-byte UTF-8
        // character becomes "___" and uses three of the 64.
        if (out.length() >= kMaxNamePart)
            break;
        const bool bKeep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-';
        out += bKeep ? c : '_';
    }
    return out;
}

}  // namespace

BOOL CQoSControlManangerDefs::IsExportReport()
{
    const char* pszEnv = std::getenv(kReportEnv);
    // A non-empty variable decides alone: "0" or unknown text means off even if the configuration
    // says on. Unset or empty falls through to the configuration.
    if (pszEnv && *pszEnv)
        return IsOnText(pszEnv) ? TRUE : FALSE;
    char szValue[16];
    if (get_string_param(kReportSection, kReportKey, szValue, sizeof(szValue)))
        return IsOnText(szValue) ? TRUE : FALSE;
    return FALSE;
}

CCmString QoSAdjustReportFileName(const void* pEvaluator, const CCmString& strEvaID)
{
    CCmString strDir = get_torva_home_dir();
    if (strDir.empty() || strDir[strDir.length() - 1] != '/')
        strDir += "/";
    strDir += "logs";
    // The result is ignored because the folder usually exists already. If it really is missing,
    // the later open fails and the report has no file.
    mkdir(strDir.c_str(), 0700);

    CCmString strProcess = get_process_name();
    const size_t nDot = strProcess.find('.');
    if (nDot != CCmString::npos)
        strProcess.erase(nDot);

    char szAddress[32];
    std::snprintf(szAddress, sizeof(szAddress), "0x%p", pEvaluator);
    return strDir + "/" + SafeNamePart(strProcess) + "_" + szAddress + "_" + SafeNamePart(strEvaID) + ".txt";
}

CQoSAdjustReport::CQoSAdjustReport(const char* pFileName) : m_fp(nullptr)
{
    if (!pFileName) {
        QOS_ASSERT_TEXT("pFileName");
        return;
    }
    m_strFileName = pFileName;
    const int fd = OpenPrivateReport(pFileName);
    if (fd >= 0) {
        // On success the stream owns the descriptor and fclose closes it; on failure it is still
        // ours to close.
        m_fp = fdopen(fd, "w");
        if (!m_fp)
            ::close(fd);
    }
    if (!m_fp)
        QOS_ASSERT_TEXT("m_fp");
}

CQoSAdjustReport::~CQoSAdjustReport()
{
    if (m_fp)
        std::fclose(m_fp);
}

void CQoSAdjustReport::AppendFormatted(const char* pszFormat, ...)
{
    // A formatted number is cut to 255 characters.
    char szText[256];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szText, sizeof(szText), pszFormat, args);
    va_end(args);
    m_LineBuff += szText;
}

CQoSAdjustReport& CQoSAdjustReport::operator<<(const char* psz)
{
    if (psz)
        m_LineBuff += psz;
    return *this;
}

CQoSAdjustReport& CQoSAdjustReport::operator<<(const CCmString& str)
{
    m_LineBuff += str;
    return *this;
}

CQoSAdjustReport& CQoSAdjustReport::operator<<(int n)
{
    // Five is a minimum width, not a limit: 42 becomes "   42", while 123456 is written in full.
    AppendFormatted("%5d", n);
    return *this;
}

CQoSAdjustReport& CQoSAdjustReport::operator<<(unsigned int u)
{
    AppendFormatted("%5u", u);
    return *this;
}

CQoSAdjustReport& CQoSAdjustReport::operator<<(long l)
{
    AppendFormatted("%5ld", l);
    return *this;
}

CQoSAdjustReport& CQoSAdjustReport::operator<<(unsigned long ul)
{
    AppendFormatted("%5lu", ul);
    return *this;
}

CQoSAdjustReport& CQoSAdjustReport::operator<<(long long ll)
{
    AppendFormatted("%lld", ll);
    return *this;
}

CQoSAdjustReport& CQoSAdjustReport::operator<<(double d)
{
    AppendFormatted("%.3f", d);
    return *this;
}

CQoSAdjustReport& CQoSAdjustReport::operator<<(const void* p)
{
    AppendFormatted("0x%p", p);
    return *this;
}

CmResult CQoSAdjustReport::flush(bool bNewLine)
{
    if (!m_fp) {
        QOS_ASSERT_TEXT("m_fp");
        // Dropping the text keeps the buffer from growing with every cycle when there is no file.
        m_LineBuff.clear();
        return CM_ERROR_FAILURE;
    }
    if (m_LineBuff.empty()) {
        QOS_ASSERT_TEXT("m_LineBuff.length()");
        return CM_ERROR_FAILURE;
    }
    if (bNewLine)
        m_LineBuff += "\n";
    // The line is written as one item, so the result is 1 or 0. The buffer is emptied before that
    // check, so a failed line is not repeated in front of the next.
    const size_t nWritten = std::fwrite(m_LineBuff.data(), m_LineBuff.length(), 1, m_fp);
    m_LineBuff.clear();
    if (nWritten != 1)
        return CM_ERROR_FAILURE;
    std::fflush(m_fp);
    return CM_OK;
}
