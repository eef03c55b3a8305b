// Standard output or error of a test caught into a string, as GoogleTest's
// own capture does, but into a file of the test's TMPDIR (else /tmp) that is
// unlinked as soon as it is open: a test that dies while it captures leaves
// nothing behind, wherever its temporary folder is.
//
//     TestCaptureStderr();
//     ... code that writes to standard error ...
//     const std::string err = TestGetCapturedStderr();
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

class CTestCapturedStream
{
public:
    // Everything written to fd from now on goes into the file.
    explicit CTestCapturedStream(int fd) : m_fd(fd)
    {
        fflush(nullptr);
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        std::string name = ((ec ? std::filesystem::path("/tmp") : base) / "captured_stream.XXXXXX").string();
        m_file = mkstemp(&name[0]);
        if (m_file < 0)
            abort();
        unlink(name.c_str());
        m_saved = dup(fd);
        if (m_saved < 0 || dup2(m_file, fd) < 0)
            abort();
    }

    ~CTestCapturedStream()
    {
        if (m_saved >= 0)
            Take();
    }

    CTestCapturedStream(const CTestCapturedStream&) = delete;
    CTestCapturedStream& operator=(const CTestCapturedStream&) = delete;

    // fd back as it was; what was written meanwhile.
    std::string Take()
    {
        fflush(nullptr);
        dup2(m_saved, m_fd);
        close(m_saved);
        m_saved = -1;
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        lseek(m_file, 0, SEEK_SET);
        while ((n = read(m_file, buffer, sizeof(buffer))) > 0)
            text.append(buffer, static_cast<size_t>(n));
        close(m_file);
        m_file = -1;
        return text;
    }

private:
    int m_fd;
    int m_saved = -1;
    int m_file = -1;
};

// The capture of standard output (1) or error (2) under way, if any.
inline std::unique_ptr<CTestCapturedStream>& TestCaptureOf(int fd)
{
    static std::unique_ptr<CTestCapturedStream> s_streams[3];
    return s_streams[fd];
}

inline void TestCaptureStdout()
{
    TestCaptureOf(STDOUT_FILENO).reset(new CTestCapturedStream(STDOUT_FILENO));
}

inline void TestCaptureStderr()
{
    TestCaptureOf(STDERR_FILENO).reset(new CTestCapturedStream(STDERR_FILENO));
}

// What the capture caught, ending it; empty when none was under way.
inline std::string TestGetCapturedStdout()
{
    std::unique_ptr<CTestCapturedStream> stream = std::move(TestCaptureOf(STDOUT_FILENO));
    return stream ? stream->Take() : std::string();
}

inline std::string TestGetCapturedStderr()
{
    std::unique_ptr<CTestCapturedStream> stream = std::move(TestCaptureOf(STDERR_FILENO));
    return stream ? stream->Take() : std::string();
}
