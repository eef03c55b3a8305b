// Whether the office suite and the exporter can run: the configured paths,
// the office helpers' own checks with their result files in the home
// directory, whether the suite already runs for this user, and the office
// configuration helper.
#pragma once

#include <sys/types.h>

#include <string>

// Path checks, 0 when usable; the negative codes name what is wrong.
int CheckOffice(const char* path);
int CheckJVM(const char* jvm, const char* office);

// "<home>/<name>" with the home of XAsGetHomeDirectory (its private
// fallback when HOME is unset; never the working directory); empty when
// there is none.
std::string OfficeResultFilePath(const char* name);
// The decimal integer at the start of a result file; 0 when the file does
// not open or does not start with a number. Deleted after reading on request.
int OfficeReadResultFile(const std::string& path, bool remove);

// The helpers' own checks, run from the helper folder (the module's
// directory for the plain forms): 0 means usable.
int CheckOffice(int nPortID);
int CheckJVM(int nPortID);
int OfficeCheckSuite(const std::string& helperDir, int nPortID);
int OfficeCheckExporter(const std::string& helperDir, int nPortID);
// The configuration helper with the host's text as its one argument (none
// for null); its result file's number.
int OfficeRunConfig(const std::string& helperDir, const char* args);

// 1 when a process of the user named by LOGNAME has "soffice.bin" in its
// command line and its command is neither "sh" nor "grep".
int IsStarOfficeRunning();
// Whether one process counts as the office suite: owned by uid, "soffice.bin"
// in its command line, its command (the line's first word as it stands)
// neither "sh" nor "grep".
bool OfficeIsSuiteProcess(pid_t pid, uid_t uid);
// The user id of LOGNAME's user; false without one.
bool OfficeUserId(uid_t& uid);

// The module's directory with its final "/", where the helpers live.
std::string OfficeHelperDir();
