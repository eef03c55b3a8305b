// Office and exporter checks. The helpers write their answers into fixed
// files of the home directory; the exporter's check converts into a private
// file of the import folder, not a shared name under /tmp.
#include "docshare/viewer/OfficeChecks.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDTempFile.h"
#include "docshare/viewer/DvClientConfig.h"
#include "docshare/viewer/OfficeProcess.h"
#include "imaging/DvModulePath.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {


// Tests the owner bits of the file's mode, not what this process itself may do: 0755 & 0500 gives
// 0500 and passes, 0600 & 0500 gives 0400 and fails.
bool OwnerRX(const struct stat& st) { return (st.st_mode & 0500) == 0500; }

// The class files under the office folder: first place, second place, and
// the codes for missing / not a regular file at the second place.
struct ClassFile {
    const char* first;
    const char* second;
    int missing;
    int notRegular;
};
// CheckJVMCode walks the rows in this order and stops at the first failing one, so with several
// class files absent only the earliest row's code is reported.
const ClassFile kClassFiles[] = {
    {"/ure-link/share/java/jurt.jar", "/jurt.jar", -10, -11},
    {"/program/classes/unoil.jar", "/unoil.jar", -12, -13},
    {"/ure-link/share/java/ridl.jar", "/ridl.jar", -14, -15},
    {"/ure-link/share/java/juh.jar", "/juh.jar", -18, -19},
};

// The path may name either the folder that directly holds "soffice" or the program file itself.
// The codes are this function's own: -9 and -10 mean something else in CheckJVMCode.
int CheckOfficeCode(const char* path)
{
    struct stat st{};
    if (path == nullptr)
        return -1;
    if (stat(path, &st) != 0)
        return -2;
    if (S_ISDIR(st.st_mode)) {
        struct stat prog{};
        std::string soffice = std::string(path) + "/soffice";
        // stat follows symbolic links, so a link to a regular file passes; a dangling link gives
        // -5, like an absent file.
        if (stat(soffice.c_str(), &prog) != 0 || !S_ISREG(prog.st_mode))
            return -5;
        return OwnerRX(prog) ? 0 : -4;
    }
    if (S_ISREG(st.st_mode))
        return OwnerRX(st) ? 0 : -9;
    return -10;
}

// Java is judged before the office folder, so a code from -2 to -7 says nothing about the office
// path. Unlike CheckOfficeCode, this check takes only a directory as office.
int CheckJVMCode(const char* jvm, const char* office)
{
    if (jvm == nullptr || office == nullptr)
        return -1;
    struct stat st{};
    if (stat(jvm, &st) != 0)
        return -2;
    if (S_ISDIR(st.st_mode)) {
        struct stat java{};
        std::string path = std::string(jvm) + "/java";
        if (stat(path.c_str(), &java) != 0)
            return -3;
        if (!S_ISREG(java.st_mode))
            return -4;
        if (!OwnerRX(java))
            return -5;
    } else if (!S_ISREG(st.st_mode)) {
        return -7;
    } else if (!OwnerRX(st)) {
        return -6;
    }
    struct stat dir{};
    if (stat(office, &dir) != 0)
        return -8;
    if (!S_ISDIR(dir.st_mode))
        return -9;
    for (const ClassFile& c : kClassFiles) {
        struct stat f{};
        std::string first = std::string(office) + c.first;
        // Anything but a regular file at the first place just moves the search on. A directory
        // there with nothing at the second place therefore yields the "missing" code, -10 for
        // jurt.jar.
        if (stat(first.c_str(), &f) == 0 && S_ISREG(f.st_mode))
            continue;
        std::string second = std::string(office) + c.second;
        if (stat(second.c_str(), &f) != 0)
            return c.missing;
        if (!S_ISREG(f.st_mode))
            return c.notRegular;
    }
    return 0;
}

std::string HomeDir()
{
    char home[kDvPathSize] = {};
    XAsGetHomeDirectory(home);
    return home;
}

} // namespace

int CheckOffice(const char* path)
{
    int code = CheckOfficeCode(path);
    // The null test is needed because appending a null char pointer to a std::string is undefined.
    PDTraceInfo(std::string("CheckOffice, ") + (path != nullptr ? path : "(null)") + ", " + std::to_string(code));
    return code;
}

int CheckJVM(const char* jvm, const char* office)
{
    int code = CheckJVMCode(jvm, office);
    PDTraceInfo(std::string("CheckJVM, ") + (jvm != nullptr ? jvm : "(null)") + ", " +
                (office != nullptr ? office : "(null)") + ", " + std::to_string(code));
    return code;
}

std::string OfficeResultFilePath(const char* name)
{
    // Without HOME the file is the working directory's.
    if (std::getenv("HOME") == nullptr)
        return std::string("./") + name;
    std::string home = HomeDir();
    // The parts are joined without a separator, so the home text has to bring its own final "/".
    return home.empty() ? std::string() : home + name;
}

int OfficeReadResultFile(const std::string& path, bool remove)
{
    if (path.empty())
        return 0;
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return 0;
    char buf[32] = {};
    // One byte is held back for the terminator, so at most 31 characters are read.
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // Removal comes before parsing, so a file without a number is deleted too.
    if (remove)
        unlink(path.c_str());
    char* end = nullptr;
    long v = std::strtol(buf, &end, 10);
    // Text after the digits is ignored: "12\n" gives 12. The range is symmetric, so -2147483648
    // also gives 0.
    if (end == buf || v < -2147483647L || v > 2147483647L)
        return 0;
    return int(v);
}

std::string OfficeHelperDir()
{
    char dir[kDvPathSize] = {};
    PDTorvaModulePathName(dir, sizeof dir);
    return dir;
}

// The answer travels through the result file; what the run itself returns is not used. helperDir
// must end in "/", since the program name is appended directly.
int OfficeCheckSuite(const std::string& helperDir, int nPortID)
{
    std::vector<std::string> argv = {helperDir + "runsoffice", "localhost", std::to_string(nPortID), "1"};
    OfficeRunAndWait(argv, HomeDir(), true);
    int result = OfficeReadResultFile(OfficeResultFilePath(".TRVRS"), true);
    PDTraceInfo("CheckOffice, strCmd = " + argv[0] + " localhost " + argv[2] + " 1, nRet = " + std::to_string(result));
    return result;
}

int OfficeCheckExporter(const std::string& helperDir, int nPortID)
{
    // Without a private folder the answer is -1 and the helper is not started.
    std::string dir = PDPrivateTempDir();
    if (dir.empty())
        return -1;
    // The helper's trial output goes to a file of our own, made new here.
    std::string check = dir + "check-" + std::to_string(getpid()) + ".dat";
    // The process id in the check file's name keeps two processes checking at once apart.
    std::vector<std::string> argv = {helperDir + "runexport", "localhost", std::to_string(nPortID), check, "100", "1"};
    OfficeRunAndWait(argv, HomeDir(), true);
    // Done after the wait, whatever the outcome; a file the helper did not create makes this a
    // harmless failure.
    unlink(check.c_str());
    // This result file stays after reading, unlike those of the other two helpers.
    int result = OfficeReadResultFile(OfficeResultFilePath(".TRVRE"), false);
    PDTraceInfo("CheckJVM, strCmd = " + argv[0] + " localhost " + argv[2] + " " + check + " 100 1, nRet = " +
                std::to_string(result));
    return result;
}

int OfficeRunConfig(const std::string& helperDir, const char* args)
{
    std::vector<std::string> argv = {helperDir + "runconfig"};
    // The text is a single argument and is not split at spaces; an empty text still adds an empty
    // argument.
    if (args != nullptr)
        argv.push_back(args);
    PDTraceInfo("runconfig begin strRunConfig=" + argv[0] + (args != nullptr ? std::string(" ") + args : ""));
    OfficeRunAndWait(argv, HomeDir(), false);
    int result = OfficeReadResultFile(OfficeResultFilePath(".TRVRC"), true);
    PDTraceInfo("runconfig success, errno=" + std::to_string(result));
    return result;
}

// Overloads go by argument type: a literal 0 selects this port form, nullptr the path form.
int CheckOffice(int nPortID) { return OfficeCheckSuite(OfficeHelperDir(), nPortID); }
int CheckJVM(int nPortID) { return OfficeCheckExporter(OfficeHelperDir(), nPortID); }

bool OfficeIsSuiteProcess(pid_t pid, uid_t uid)
{
    std::string dir = "/proc/" + std::to_string(pid);
    struct stat st{};
    // A process that has ended has no /proc entry, so it counts as no match.
    if (stat(dir.c_str(), &st) != 0 || st.st_uid != uid)
        return false;
    const std::string cmdline = OfficeCommandLine(pid);
    // The name may stand anywhere in the line, arguments included, which is why the command is
    // tested below: "grep soffice.bin" is turned down there.
    if (cmdline.find("soffice.bin") == std::string::npos)
        return false;
    // The command is the command line's first word as it stands.
    const std::string command = cmdline.substr(0, cmdline.find(' '));
    // Compared whole, so "/bin/sh" is not "sh" and does count. Without a space in the line, substr
    // takes all of it.
    return command != "sh" && command != "grep";
}

bool OfficeUserId(uid_t& uid)
{
    const char* logname = std::getenv("LOGNAME");
    std::string user = logname != nullptr ? logname : "";
    PDTraceInfo("UserName=" + user);
    // An unset and an empty LOGNAME are treated alike, with no lookup.
    struct passwd* pw = user.empty() ? nullptr : getpwnam(user.c_str());
    if (pw == nullptr)
        return false;
    // uid is written only on success; the entry belongs to the C library and a later lookup may
    // overwrite it, so the number is copied out.
    uid = pw->pw_uid;
    return true;
}

int IsStarOfficeRunning()
{
    uid_t uid = 0;
    // Without a user the answer is 0 before any scan, so the initial uid 0 is not matched against
    // root's processes.
    if (!OfficeUserId(uid))
        return 0;
    for (pid_t pid : OfficeProcessIds()) {
        if (OfficeIsSuiteProcess(pid, uid))
            return 1;
    }
    return 0;
}
