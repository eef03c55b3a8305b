// Loading the filler sample and writing filler pairs.
#include "tools/converter/SVSGenerator.h"

#include <sys/types.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "tools/converter/TextNumber.h"
#include "tools/converter/ToolLog.h"

namespace {

// One "%lu" of the index file: white space, then a number; false at the end
// of the file or when no digit follows.
bool ReadIndexNumber(FILE* fp, DWORD& value)
{
    int c = std::fgetc(fp);
    while (c != EOF && std::isspace(c))
        c = std::fgetc(fp);
    char text[32];
    size_t n = 0;
    if (c == '+' || c == '-') {
        text[n++] = static_cast<char>(c);
        c = std::fgetc(fp);
    }
    while (c != EOF && std::isdigit(c)) {
        // Digits beyond the buffer only make the number larger; it saturates anyway.
        if (n < sizeof(text) - 1)
            text[n++] = static_cast<char>(c);
        c = std::fgetc(fp);
    }
    if (c != EOF)
        std::ungetc(c, fp);
    text[n] = '\0';
    bool any = false;
    value = rvntool::ReadUint32(text, nullptr, &any);
    return any;
}

std::string PairName(const std::string& prefix, DWORD begin, DWORD end, const char* suffix)
{
    return prefix + "_" + std::to_string(begin) + "_" + std::to_string(end) + suffix;
}

}  // namespace

SVSGenerator::SVSGenerator(const char* sampleName) : m_bLoaded(false), m_dwStreamSize(0), m_dwMaxTime(0)
{
    LoadData(sampleName);
}

int SVSGenerator::SetOutputPrefix(const char* prefix)
{
    if (prefix)
        m_strPrefix = prefix;
    return 1;
}

int SVSGenerator::LoadData(const char* sampleName)
{
    m_bLoaded = false;
    m_pStream.reset();
    m_dwStreamSize = 0;
    m_vecOff.clear();
    m_dwMaxTime = 0;
    if (!sampleName)
        return 0;

    const std::string name(sampleName);
    const auto refuse = [this](const std::string& why) {
        m_strLoadFailure = why;
        return 0;
    };
    std::string why;
    m_fpOff = rvntool::OpenInputFile(name + ".off", &why);
    if (!m_fpOff)
        return refuse("filler sample index " + name + ".off cannot be opened: " + why);
    ParseOffset();
    // Without a frame the span's end could never be written.
    if (m_vecOff.empty())
        return refuse("filler sample index " + name + ".off holds no frame");

    m_fpAvc = rvntool::OpenInputFile(name + ".avc", &why);
    if (!m_fpAvc)
        return refuse("filler sample stream " + name + ".avc cannot be opened: " + why);
    long long size = -1;
    if (fseeko(m_fpAvc.get(), 0, SEEK_END) == 0)
        size = ftello(m_fpAvc.get());
    // The stream's size is kept in 32 bits: a larger one would wrap and cut
    // every filler pair written from it.
    if (size < 1 || size > static_cast<long long>(UINT32_MAX))
        return refuse("filler sample stream " + name + ".avc is empty or too large");
    std::unique_ptr<BYTE[]> stream(new (std::nothrow) BYTE[static_cast<size_t>(size)]);
    if (!stream || fseeko(m_fpAvc.get(), 0, SEEK_SET) != 0 ||
        std::fread(stream.get(), 1, static_cast<size_t>(size), m_fpAvc.get()) != static_cast<size_t>(size))
        return refuse("filler sample stream " + name + ".avc cannot be read");
    m_pStream = std::move(stream);
    m_dwStreamSize = static_cast<DWORD>(size);
    m_bLoaded = true;
    m_strLoadFailure.clear();
    return 1;
}

int SVSGenerator::ParseOffset()
{
    if (!m_fpOff)
        return 0;
    _off_info entry;
    while (ReadIndexNumber(m_fpOff.get(), entry.dwTime) && ReadIndexNumber(m_fpOff.get(), entry.dwTimeStamp) &&
           ReadIndexNumber(m_fpOff.get(), entry.dwSize)) {
        m_vecOff.push_back(entry);
        if (entry.dwTime > m_dwMaxTime)
            m_dwMaxTime = entry.dwTime;
    }
    return 1;
}

int SVSGenerator::Generate(DWORD begin, DWORD end)
{
    if (begin > end || !m_bLoaded || rvntool::OutputsFailed())
        return 0;
    const std::string offName = PairName(m_strPrefix, begin, end, ".off");
    const std::string avcName = PairName(m_strPrefix, begin, end, ".avc");
    rvntool::CFilePtr off = rvntool::OpenOutputFile(offName);
    rvntool::CFilePtr avc = off ? rvntool::OpenOutputFile(avcName) : nullptr;
    if (!avc) {
        rvntool::OutputFailed("creating the filler pair file", off ? avcName : offName, errno);
        if (off) {
            off.reset();
            rvntool::RemoveOutput(offName);
        }
        return 0;
    }
    bool ok = true;
    for (const _off_info& entry : m_vecOff) {
        const DWORD time = entry.dwTime == m_dwMaxTime ? end : begin + entry.dwTime;
        if (!rvntool::PrintOutput(off.get(), offName, "%u\t\t%u\t%u\n", time, entry.dwTimeStamp, entry.dwSize)) {
            ok = false;
            break;
        }
    }
    ok = ok && rvntool::WriteOutput(avc.get(), m_pStream.get(), m_dwStreamSize, avcName);
    // A full disk may only show when the buffers are written out.
    ok = rvntool::CloseOutput(off, offName) && ok;
    ok = rvntool::CloseOutput(avc, avcName) && ok;
    if (!ok) {
        std::printf("fwrite failed\n");
        rvntool::RemoveOutput(offName);
        rvntool::RemoveOutput(avcName);
        return 0;
    }
    return 1;
}
