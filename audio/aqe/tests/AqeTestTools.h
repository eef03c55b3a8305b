// Helpers of the quality engine's tests: 16-bit PCM made by sox and espeak-ng
// (read from their standard output), a private scratch file, sox's statistics
// of a PCM file, and signal-to-noise measures with delay alignment.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace aqetest {

// Runs a shell command; its standard output goes to *out when given.
inline int RunCommand(const std::string& command, std::string* out = nullptr)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) {
        if (out)
            out->append(buf, n);
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tests fail, not skip, when a tool is missing.
inline bool HaveTool(const std::string& name)
{
    return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}

// What a shell pipeline writes to its standard output as signed 16-bit
// little-endian mono, e.g. "sox -n -t raw -r 16000 -e signed -b 16 -c 1 - synth 1 sine 440".
inline std::vector<int16_t> Pcm(const std::string& command)
{
    std::string bytes;
    EXPECT_EQ(0, RunCommand(command, &bytes)) << command;
    std::vector<int16_t> pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = (int16_t)((uint8_t)bytes[2 * i] | ((uint8_t)bytes[2 * i + 1] << 8));
    return pcm;
}

// sox's arguments for raw signed 16-bit mono at a rate, as input or output.
inline std::string Raw(int rate)
{
    return "-t raw -r " + std::to_string(rate) + " -e signed -b 16 -c 1";
}

// sox generating at a rate: "Synth(16000) + \"synth 1 sine 440\"" writes raw
// 16-bit mono to standard output, undithered.
inline std::string Synth(int rate)
{
    return "sox -D -r " + std::to_string(rate) + " -n " + Raw(rate) + " - ";
}

// A private scratch file, removed on destruction.
class ScratchFile
{
public:
    explicit ScratchFile(const std::string& suffix = "")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "aqetestXXXXXX").string() + suffix;
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        const int fd = mkstemps(buf.data(), (int)suffix.size());
        if (fd >= 0) {
            close(fd);
            m_path = buf.data();
        }
    }
    ~ScratchFile()
    {
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Path() const { return m_path; }
    bool Write(const std::vector<int16_t>& pcm) const
    {
        std::ofstream out(m_path, std::ios::binary);
        for (int16_t s : pcm) {
            const char b[2] = {(char)(s & 0xFF), (char)((uint16_t)s >> 8)};
            out.write(b, 2);
        }
        return (bool)out;
    }

private:
    std::string m_path;
};

// One value of `sox ... -n stat` (for example "Length (seconds)" or
// "Rough   frequency") for 16-bit PCM at a rate; NaN when missing.
inline double SoxStat(const std::vector<int16_t>& pcm, int rate, const std::string& key)
{
    ScratchFile file(".raw");
    if (file.Path().empty() || !file.Write(pcm))
        return NAN;
    std::string text;
    if (RunCommand("sox " + Raw(rate) + " '" + file.Path() + "' -n stat 2>&1", &text) != 0)
        return NAN;
    const size_t at = text.find(key + ":");
    if (at == std::string::npos)
        return NAN;
    return std::strtod(text.c_str() + at + key.size() + 1, nullptr);
}

// SNR in dB of test against ref where test[i + shift] stands for ref[i],
// over count samples of ref from first.
template <typename A, typename B>
double SnrDb(const std::vector<A>& ref, const std::vector<B>& test, int shift, size_t first, size_t count)
{
    double sig = 0, err = 0;
    for (size_t i = first; i < first + count && i < ref.size(); i++) {
        const long j = (long)i + shift;
        if (j < 0 || j >= (long)test.size())
            return -1000.0;
        const double d = (double)ref[i] - (double)test[j];
        sig += (double)ref[i] * ref[i];
        err += d * d;
    }
    return err == 0 ? 1000.0 : 10.0 * std::log10(sig / err);
}

// The best SNR over shifts from 0 to maxShift, and the shift that gives it.
template <typename A, typename B>
double AlignedSnrDb(const std::vector<A>& ref, const std::vector<B>& test, int maxShift, size_t first,
                    size_t count, int* shiftOut = nullptr)
{
    double best = -1000.0;
    for (int s = -maxShift; s <= maxShift; s++) {
        const double snr = SnrDb(ref, test, s, first, count);
        if (snr > best) {
            best = snr;
            if (shiftOut)
                *shiftOut = s;
        }
    }
    return best;
}

inline double Rms(const float* x, size_t n)
{
    double s = 0;
    for (size_t i = 0; i < n; i++)
        s += (double)x[i] * x[i];
    return n ? std::sqrt(s / (double)n) : 0.0;
}

}  // namespace aqetest
