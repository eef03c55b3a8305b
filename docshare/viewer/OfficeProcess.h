// Child programs of the office import: started directly from an argument
// vector (no shell), each in its own process group, and signalled or waited
// for only while it is still our unreaped child.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Runs the program and waits for it: its exit status, 127 when it could not
// be started, 128 + n when signal n ended it. Standard error goes nowhere
// when asked. home, when not empty, is the child's HOME.
int OfficeRunAndWait(const std::vector<std::string>& argv, const std::string& home, bool quietErrors);
// Starts the program in the background: its pid, or -1.
pid_t OfficeStartChild(const std::vector<std::string>& argv, const std::string& home);
// True while pid is a child that this module started and nobody reaped;
// reaps it when it has ended.
bool OfficeChildRunning(pid_t pid);
// Terminates a child of ours and everything in its process group (SIGTERM,
// SIGKILL after two seconds) and reaps it. Anything else is left alone.
void OfficeStopChild(pid_t pid);
// One SIGTERM to a child of ours that nobody reaped; nothing more (its
// group is not signalled and nothing waits for it). Anything else is left
// alone.
void OfficeTerminateChild(pid_t pid);
// Whether a descendant of pid (pid itself not counted), found by the parent
// ids of the system's processes, runs with the word in its command line.
bool OfficeDescendantRunning(pid_t pid, const std::string& word);
// The ids of every process the system lists, in the listing's order.
std::vector<pid_t> OfficeProcessIds();
// A process's command line with its words parted by spaces; empty for one
// that has ended (or is not there).
std::string OfficeCommandLine(pid_t pid);
// Terminates every descendant of pid (SIGTERM), children before their own
// children, over one listing of the system's processes taken first, so that
// a child that ends at once does not hide its children. pid itself is not
// signalled.
void OfficeCleanChildProcess(pid_t pid);
