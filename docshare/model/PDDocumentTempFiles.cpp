// The document's temporary files: the page file and the shared-object file
// it works in, named, opened without following links, tested and deleted.
#include "docshare/model/PDDocument.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDArchive.h"
#include "docshare/object/PDTempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

bool StatRegular(const std::string& strPath, struct stat& st)
{
    return !strPath.empty() && lstat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether the file of the name is missing or empty.
bool IsEmptyFile(const std::string& strPath)
{
    struct stat st;
    if (!StatRegular(strPath, st))
        return true;
    return st.st_size == 0;
}

}  // namespace

std::string PDTempFileNameStem(const std::string& strDir, DWORD dwDocID, int nPid, const char* lpszStamp)
{
    // The id and the process apart: document 1 of process 234 is not
    // document 12 of process 34.
    char achIds[32];
    std::snprintf(achIds, sizeof(achIds), "/%u-%d", static_cast<unsigned>(dwDocID), nPid);
    return strDir + achIds + (lpszStamp ? lpszStamp : "");
}

void CPDDocument::InitTempFileNames()
{
    const std::string strDir = PDRunTempDir();
    if (strDir.empty())
        return;
    // The time stamp: UTC year, month, day of week, day, hour, minute,
    // second and milliseconds (always 0), unpadded.
    const time_t now = time(nullptr);
    struct tm t = {};
    gmtime_r(&now, &t);
    char achStamp[96];
    std::snprintf(achStamp, sizeof(achStamp), ".%d%d%d%d%d%d%d%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_wday,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0);
    const std::string strStem = PDTempFileNameStem(strDir, GetDocID(), static_cast<int>(getpid()), achStamp);
    m_strTempFilename = strStem + "tmp.dkx";
    m_strTempPgxFilename = strStem + "tmpw.dkx";
    // Files of these names left from before are removed.
    DeleteTempFile();
    DeleteTempPgxFile();
}

int CPDDocument::OpenTempFile(const std::string& strPath) const
{
    if (strPath.empty())
        return -1;
    // O_NONBLOCK: a pipe of the name must not stall the open.
    int hFile = open(strPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (hFile < 0)
        // Missing, or a link of the name: the name is this document's, so a
        // stale entry is replaced by a new private file, never followed.
        return errno == ENOENT || errno == ELOOP ? PDCreatePrivateFile(strPath) : -1;
    struct stat st;
    if (fstat(hFile, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(hFile);
        return PDCreatePrivateFile(strPath);
    }
    fcntl(hFile, F_SETFL, fcntl(hFile, F_GETFL) & ~O_NONBLOCK);
    return hFile;
}

bool CPDDocument::IsTempFileExist() const
{
    struct stat st;
    return StatRegular(m_strTempFilename, st);
}

bool CPDDocument::IsTempPgxFileExist() const
{
    struct stat st;
    return StatRegular(m_strTempPgxFilename, st);
}

bool CPDDocument::IsTempFileEmpty() const
{
    return IsEmptyFile(m_strTempFilename);
}

bool CPDDocument::IsTempPgxFileEmpty() const
{
    return IsEmptyFile(m_strTempPgxFilename);
}

void CPDDocument::DeleteTempFile()
{
    if (IsTempFileExist())
        unlink(m_strTempFilename.c_str());
}

void CPDDocument::DeleteTempPgxFile()
{
    if (IsTempPgxFileExist())
        unlink(m_strTempPgxFilename.c_str());
}
