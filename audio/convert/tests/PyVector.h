// Runs a few lines of python3 and returns the bytes its script printed as
// hex; lets the tests build their byte vectors with the struct module,
// independently of the code under test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/TestTempFolder.h"

namespace rvn_test {

// Helpers every script may use: index records and the big-endian blocks.
inline const char* PyPrelude()
{
    return "import struct, sys\n"
           "def rec(typ, ts, off, info=None, flag=0):\n"
           "    body = struct.pack('<IHIIB', off, flag, ts, 0, typ)\n"
           "    if info is not None:\n"
           "        body += struct.pack('<I', len(info)) + info\n"
           "    return struct.pack('<I', len(body) + 4) + body\n"
           "def key1(enc, mk, site, conf, rnd):\n"
           "    return struct.pack('>BIIIH', enc, mk, site, conf, len(rnd)) + rnd\n"
           "def key2(enc, mk, site, conf, rnd, iv):\n"
           "    return key1(enc, mk, site, conf, rnd) + struct.pack('>I', len(iv)) + iv\n"
           "def user(node, uid, name):\n"
           "    return struct.pack('>IIH', node, uid, len(name)) + name\n";
}

// Runs the prelude and then body, which must leave the bytes in `out`.
inline std::vector<uint8_t> PyBytes(const std::string& body)
{
    const CTestTempFolder folder("rvn_pyvec");
    std::string path = folder.Path() + "/scriptXXXXXX";
    const int fd = mkstemp(&path[0]);
    EXPECT_GE(fd, 0);
    if (fd < 0)
        return {};
    const std::string script = std::string(PyPrelude()) + body + "\nsys.stdout.write(out.hex())\n";
    EXPECT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(fd);
    // Debian's interpreter starts in a fraction of the time a version
    // manager's shim takes.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    const std::string cmd = std::string(python) + " " + path;
    FILE* p = popen(cmd.c_str(), "r");
    std::string hex;
    if (p) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
            hex.append(buf, n);
        EXPECT_EQ(pclose(p), 0) << "python3 failed or is missing";
    } else {
        ADD_FAILURE() << "cannot run python3";
    }
    unlink(path.c_str());
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    EXPECT_FALSE(out.empty()) << "python3 produced nothing";
    return out;
}

}  // namespace rvn_test
