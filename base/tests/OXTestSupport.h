// Helpers of the base runtime tests: a private home directory for the whole
// test program, the configuration file in it, and running outside tools.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Trace cipher settings every test program starts with.
constexpr char kOXTestKeyHex[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
constexpr char kOXTestIvHex[] = "000102030405060708090a0b0c0d0e0f";

// The home directory (TORVA_MS_HOME) of this test program, with "conf" and
// "logs" in it; set before the library's own trace object is created.
const std::string& OXTestHome();
// Replaces conf/torva.cfg of the test home.
void OXTestWriteConfig(const std::string& text);
// Path of a script that stands beside the tests.
std::string OXTestScript(const char* name);
// Runs a shell command, collecting its standard output; returns its exit
// status (127 when the program is missing).
int OXTestRun(const std::string& command, std::string* output);
// Writes bytes to a file; returns false on failure.
bool OXTestWriteFile(const std::string& path, const void* data, size_t size);
std::vector<uint8_t> OXTestReadFile(const std::string& path);
std::string OXTestHex(const void* data, size_t size);
std::vector<uint8_t> OXTestUnhex(const std::string& hex);
// Checks pred every millisecond for up to two seconds; the tests' "soon".
bool OXTestEventually(const std::function<bool()>& pred);
