// A private home directory for the whole test program, set up before any
// test touches the trace, and readers of what the trace wrote.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rltest {

// The program's home: "logs" and "conf/torva.cfg" (lines flushed one by one).
const std::string& Home();
// The text of this process's info trace file.
std::string InfoLog();
// The lines the info trace file gained while f ran.
std::string NewInfoLines(const std::function<void()>& f);
// Files in dir whose names start with prefix, sorted.
std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& prefix);
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
// Runs the test program through a link named link_name with the environment
// settings given, running only the disabled test named; its exit status.
int RunChild(const std::string& link_name, const std::string& env, const std::string& test);
// Today's date as the trace names files: MMDDYYYY.
std::string Today();

}  // namespace rltest
