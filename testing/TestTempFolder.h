// A private folder for a test or a fuzz target: made under TMPDIR (else
// /tmp) and removed with all it holds when the object goes, so that a run
// leaves nothing in the temporary folder. As a function's static object (a
// fuzz target that keeps files between its calls) it goes when the process
// ends through exit or a return from main, as libFuzzer and the corpus
// replays end; a crash keeps it, with the input that made it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class CTestTempFolder
{
public:
    // "<TMPDIR>/<prefix>XXXXXX"; a folder that cannot be made ends the
    // program, which could only go on to test nothing.
    explicit CTestTempFolder(const char* prefix)
    {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        std::string tmpl = (base / (std::string(prefix) + "XXXXXX")).string();
        if (ec || !mkdtemp(&tmpl[0]))
            abort();
        m_path = tmpl;
    }

    ~CTestTempFolder()
    {
        std::error_code ec;
        if (!m_keep)
            std::filesystem::remove_all(m_path, ec);
    }

    // Leaves the folder in place when the object goes (to look at what a
    // test wrote).
    void Keep() { m_keep = true; }

    CTestTempFolder(const CTestTempFolder&) = delete;
    CTestTempFolder& operator=(const CTestTempFolder&) = delete;

    const std::string& Path() const { return m_path; }

    // A new file in the folder holding the bytes; its name. The caller
    // removes it when done (the folder goes with whatever is left).
    std::string NewFile(const void* data, size_t size) const
    {
        std::string name = m_path + "/inputXXXXXX";
        const int fd = mkstemp(&name[0]);
        if (fd < 0)
            abort();
        const char* bytes = static_cast<const char*>(data);
        for (size_t done = 0; done < size;) {
            const ssize_t n = write(fd, bytes + done, size - done);
            if (n <= 0)
                abort();
            done += static_cast<size_t>(n);
        }
        close(fd);
        return name;
    }

private:
    std::string m_path;
    bool m_keep = false;
};
