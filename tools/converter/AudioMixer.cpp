// Mode m: the track and split-point tables and the window-by-window mix
// through the converter library's stream mixer.
#include "tools/converter/AudioMixer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "audio/convert/AudioConvert.h"
#include "tools/converter/TextNumber.h"
#include "tools/converter/ToolLog.h"

namespace {

// 500 MiB of PCM, and the same in milliseconds.
constexpr DWORD kWindowBytes = 524288000;
constexpr DWORD kWindowMs = 16384000;
constexpr size_t kMaxOffsetDigits = 9;
// Milliseconds of PCM mixed and written at a time.
constexpr DWORD kBlockMs = 1024;
// A track of the whole 32-bit time line needs 2 + 2^32 / kWindowMs points.
constexpr int kMaxPointsPerTrack = 2 + static_cast<int>(0x100000000ull / kWindowMs) + 1;

std::unique_ptr<BYTE[]> Allocate(size_t n)
{
    return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[n]);
}

}  // namespace

bool ParsePcmNameOffset(const char* path, DWORD& offset, bool* pastLimit)
{
    if (pastLimit)
        *pastLimit = false;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* first = std::strchr(name, '_');
    if (!first)
        return false;
    const char* text = first + 1;
    const size_t len = std::strcspn(text, "_.");
    if (len == 0 || text[len] == '\0')
        return false;
    if (len > kMaxOffsetDigits) {
        if (pastLimit)
            *pastLimit = true;
        return false;
    }
    offset = rvntool::ReadDigits(text, len);
    return true;
}

RVNAudioMixer::RVNAudioMixer(const char* prefix)
    : m_nTracks(0), m_points(), m_nPoints(0), m_dwEarliest(0xFFFFFFFF), m_dwLatest(0), m_strPrefix(prefix ? prefix : "")
{
}

RVNAudioMixer::~RVNAudioMixer()
{
    std::printf("closing \n");
    for (int i = 0; i < m_nTracks; ++i) {
        m_tracks[i]->file.reset();
        std::printf("closing track %d\n", i);
        m_tracks[i].reset();
    }
    m_fpOut.reset();
}

int RVNAudioMixer::init()
{
    // Before anything is written: the mix must not go over one of its own
    // tracks (a prefix that names the folder of the tracks and the earliest
    // track's offset).
    std::string input;
    if (m_nTracks > 0 && rvntool::IsRunInput(outputName(), &input)) {
        rvntool::FailLine("the output " + outputName() + " would be written over the input " + input + "; refused.");
        return RVN_EXIT_FAILED;
    }
    return 0;
}

std::string RVNAudioMixer::outputName() const
{
    return m_strPrefix + "_" + std::to_string(static_cast<int>(m_dwEarliest)) + ".pcm";
}

int RVNAudioMixer::splitPointsOf(DWORD start, DWORD end, DWORD* points)
{
    int n = 0;
    points[n++] = start;
    // In 64 bits: a 32-bit product wraps for tracks of more than 37 hours,
    // which would leave their windows unbounded.
    for (DWORD p = start; static_cast<uint64_t>(end - p) * RVN_PCM_BYTES_PER_MS > kWindowBytes;) {
        p += kWindowMs;
        points[n++] = p;
    }
    points[n++] = end;
    return n;
}

bool RVNAudioMixer::hasPoint(DWORD point) const
{
    for (int i = 0; i < m_nPoints; ++i) {
        if (m_points[i] == point)
            return true;
    }
    return false;
}

void RVNAudioMixer::add_split_point(DWORD start, DWORD end)
{
    DWORD points[kMaxPointsPerTrack];
    const int n = splitPointsOf(start, end, points);
    for (int i = 0; i < n; ++i)
        add_split_point(points[i]);
}

void RVNAudioMixer::add_split_point(DWORD point)
{
    if (hasPoint(point) || m_nPoints >= RVN_MIXER_MAX_POINTS)
        return;
    int at = 0;
    while (at < m_nPoints && m_points[at] <= point)
        ++at;
    std::memmove(m_points + at + 1, m_points + at, static_cast<size_t>(m_nPoints - at) * sizeof(DWORD));
    m_points[at] = point;
    ++m_nPoints;
}

int RVNAudioMixer::refuse(const std::string& path, const std::string& why)
{
    rvntool::Warn(path + " is left out of the mix: " + why + ".");
    m_refusals.push_back(path + " (" + why + ")");
    return -1;
}

int RVNAudioMixer::addTracker(const char* path)
{
    DWORD offset = 0;
    bool pastLimit = false;
    if (!path || !ParsePcmNameOffset(path, offset, &pastLimit)) {
        std::printf("filename %s cannot be recognized.\n", path ? path : "(null)");
        if (pastLimit)
            return refuse(path, "the offset in its name has more than " + std::to_string(kMaxOffsetDigits) +
                                    " digits, past the limit of 999999999 ms that a track may start at");
        return refuse(path ? path : "(null)", "its name carries no offset (name_<offset>.pcm)");
    }
    std::string why;
    rvntool::CFilePtr file = rvntool::OpenInputFile(path, &why);
    if (!file) {
        std::printf("filename %s cannot be read.\n", path);
        return refuse(path, "it cannot be read: " + why);
    }
    struct stat st;
    if (fstat(fileno(file.get()), &st) != 0 || st.st_size == 0) {
        std::printf("%s is empty,skipped.\n", path);
        return refuse(path, "it is empty");
    }
    const uint64_t ms = static_cast<uint64_t>(st.st_size) / RVN_PCM_BYTES_PER_MS;
    if (ms > 0xFFFFFFFFull - offset) {
        std::printf("%s is too long for the time line,skipped.\n", path);
        return refuse(path, "it runs past the end of the time line");
    }
    const DWORD end = offset + static_cast<DWORD>(ms);
    // The tables have fixed sizes: a track that would not fit is refused
    // whole rather than mixed with part of its windows.
    if (m_nTracks >= RVN_MIXER_MAX_TRACKS) {
        std::printf("%s skipped: no more than %d tracks can be mixed.\n", path, RVN_MIXER_MAX_TRACKS);
        return refuse(path, "no more than " + std::to_string(RVN_MIXER_MAX_TRACKS) + " tracks can be mixed");
    }
    DWORD points[kMaxPointsPerTrack];
    const int n = splitPointsOf(offset, end, points);
    int fresh = 0;
    for (int i = 0; i < n; ++i)
        fresh += (hasPoint(points[i]) || (i > 0 && points[i] == points[i - 1])) ? 0 : 1;
    if (m_nPoints + fresh > RVN_MIXER_MAX_POINTS) {
        std::printf("%s skipped: no more than %d split points can be kept.\n", path, RVN_MIXER_MAX_POINTS);
        return refuse(path, "no more than " + std::to_string(RVN_MIXER_MAX_POINTS) + " split points can be kept");
    }
    std::unique_ptr<Track> track(new (std::nothrow) Track());
    if (!track) {
        std::printf("RVNAudioMixer::addTracker malloc failed!\n");
        return -1;
    }
    track->start = track->cursor = offset;
    track->end = end;
    track->file = std::move(file);
    add_split_point(offset, end);
    int at = 0;
    while (at < m_nTracks && m_tracks[at]->start <= offset)
        ++at;
    for (int i = m_nTracks; i > at; --i)
        m_tracks[i] = std::move(m_tracks[i - 1]);
    m_tracks[at] = std::move(track);
    ++m_nTracks;
    std::printf("Track from %d to %d in %s is added.\n", static_cast<int>(offset), static_cast<int>(end), path);
    // A track plays whole milliseconds: bytes past the last one are never
    // mixed.
    const uint64_t rest = static_cast<uint64_t>(st.st_size) % RVN_PCM_BYTES_PER_MS;
    if (rest != 0)
        rvntool::Warn(std::string(path) + ": its last " + std::to_string(rest) + " of " +
                      std::to_string(static_cast<uint64_t>(st.st_size)) +
                      " bytes are less than a millisecond of 16 kHz 16-bit PCM (32 bytes) and are left out of the "
                      "mix.");
    if (end > m_dwLatest)
        m_dwLatest = end;
    if (offset < m_dwEarliest)
        m_dwEarliest = offset;
    return 0;
}

int RVNAudioMixer::playingTracks(DWORD from, DWORD to, int* playing) const
{
    int count = 0;
    for (int i = 0; i < m_nTracks; ++i) {
        const Track& t = *m_tracks[i];
        if (t.cursor == t.end || t.cursor != from)
            continue;
        if (t.end < to) {
            std::printf("impossible tracker[%d] [%d-%d] curr[%d],[%d-%d]\n", i, static_cast<int>(t.start),
                        static_cast<int>(t.end), static_cast<int>(t.cursor), static_cast<int>(from),
                        static_cast<int>(to));
            continue;
        }
        playing[count++] = i;
    }
    return count;
}

bool RVNAudioMixer::readTrack(int index, BYTE* into, size_t n)
{
    Track& t = *m_tracks[index];
    const size_t got = std::fread(into, 1, n, t.file.get());
    if (got == n)
        return true;
    std::printf("read from file only %d, expect %d\n", static_cast<int>(got), static_cast<int>(n));
    std::printf("unpossible tracker[%d] %d - %d\n", index, static_cast<int>(t.start), static_cast<int>(t.end));
    return false;
}

bool RVNAudioMixer::mixBlock(const int* playing, int count, size_t n, BYTE* out, BYTE* a, BYTE* b)
{
    if (count == 0) {
        std::memset(out, 0, n);
        return true;
    }
    const int samples = static_cast<int>(n / 2);
    int mixed = 0;
    short* const sa = reinterpret_cast<short*>(a);
    short* const sb = reinterpret_cast<short*>(b);
    if (!readTrack(playing[0], a, n))
        return false;
    if (count > 1 && !readTrack(playing[1], b, n))
        return false;
    // Pairwise in table order: the first two, then that result with the
    // third, and so on; the running result stays in b (the mixer reads each
    // sample before it writes it, so it may mix in place).
    for (int k = 2; k < count; ++k) {
        MMMixerAudioStream(sb, mixed, sa, sb, samples);
        if (!readTrack(playing[k], a, n))
            return false;
    }
    MMMixerAudioStream(reinterpret_cast<short*>(out), mixed, sa, count > 1 ? sb : nullptr, samples);
    return true;
}

bool RVNAudioMixer::mixBetween(DWORD from, DWORD to, BYTE* out, size_t& size)
{
    const size_t n = static_cast<size_t>(to - from) * RVN_PCM_BYTES_PER_MS;
    int playing[RVN_MIXER_MAX_TRACKS];
    const int count = playingTracks(from, to, playing);
    std::unique_ptr<BYTE[]> a, b;
    if (count > 0 && !(a = Allocate(n))) {
        std::printf("RVNAudioMixer::mixBetween malloc src1 failed!\n");
        return false;
    }
    if (count > 1 && !(b = Allocate(n))) {
        std::printf("RVNAudioMixer::mixBetween malloc src2 failed!\n");
        return false;
    }
    if (!mixBlock(playing, count, n, out, a.get(), b.get()))
        return false;
    for (int k = 0; k < count; ++k)
        m_tracks[playing[k]]->cursor += to - from;
    size = n;
    return true;
}

int RVNAudioMixer::start()
{
    for (int i = 0; i < m_nPoints; ++i)
        std::printf("point:%d\n", static_cast<int>(m_points[i]));
    std::printf("will generate a PCM start from %d to %d\n", static_cast<int>(m_dwEarliest),
                static_cast<int>(m_dwLatest));
    // Every file was refused: an empty mix would pass for a mix of nothing.
    if (m_nTracks == 0) {
        // The reasons are in the one line: a run that fails says nothing
        // else on standard error.
        constexpr size_t kNamed = 10;
        std::string reasons;
        for (size_t i = 0; i < m_refusals.size() && i < kNamed; ++i)
            reasons += (i == 0 ? ": " : ", ") + m_refusals[i];
        if (m_refusals.size() > kNamed)
            reasons += " and " + std::to_string(m_refusals.size() - kNamed) + " more";
        rvntool::FailLine("no PCM file to mix: every file given was refused" + reasons + ".");
        return RVN_EXIT_FAILED;
    }
    const std::string name = outputName();
    m_fpOut = rvntool::OpenOutputFile(name);
    if (!m_fpOut) {
        rvntool::OutputFailed("creating", name, errno);
        return RVN_EXIT_OUTPUT;
    }
    // One block of output and two of sources serve every window: a window
    // (and a silent gap, however long) is mixed and written a block at a
    // time, so memory stays the same whatever the length of the recording.
    DWORD longest = 0;
    for (int i = 0; i + 1 < m_nPoints; ++i)
        longest = std::max(longest, m_points[i + 1] - m_points[i]);
    const size_t blockBytes = static_cast<size_t>(std::min(longest, kBlockMs)) * RVN_PCM_BYTES_PER_MS;
    std::unique_ptr<BYTE[]> out, a, b;
    if (blockBytes > 0 &&
        (!(out = Allocate(blockBytes)) || !(a = Allocate(blockBytes)) || !(b = Allocate(blockBytes)))) {
        rvntool::FailLine("mix error for malloc -1");
        return -1;
    }
    rvntool::CProgress progress;
    const double span = static_cast<double>(m_dwLatest - m_dwEarliest);
    for (int i = 0; i + 1 < m_nPoints; ++i) {
        const DWORD p = m_points[i];
        const DWORD q = m_points[i + 1];
        int playing[RVN_MIXER_MAX_TRACKS];
        const int count = playingTracks(p, q, playing);
        for (DWORD from = p; from < q;) {
            progress.Show(static_cast<double>(from - m_dwEarliest), span);
            const DWORD to = q - from > kBlockMs ? from + kBlockMs : q;
            const size_t size = static_cast<size_t>(to - from) * RVN_PCM_BYTES_PER_MS;
            // A track that cannot be read to its end is an input that
            // failed; the output that cannot be written an output failure.
            if (!mixBlock(playing, count, size, out.get(), a.get(), b.get())) {
                rvntool::FailLine("mix error from " + std::to_string(static_cast<int>(p)) + " to " +
                                  std::to_string(static_cast<int>(q)) + " at chanel " + std::to_string(i));
                return RVN_EXIT_FAILED;
            }
            if (!rvntool::WriteOutput(m_fpOut.get(), out.get(), size, name, [](size_t written, size_t wanted) {
                    std::printf("mix error when write output file since %d!=%d\n", static_cast<int>(written),
                                static_cast<int>(wanted));
                }))
                return RVN_EXIT_OUTPUT;
            from = to;
        }
        for (int k = 0; k < count; ++k)
            m_tracks[playing[k]]->cursor += q - p;
    }
    // A full disk may only show when the buffer is written out.
    return rvntool::CloseOutput(m_fpOut, name) ? 0 : RVN_EXIT_OUTPUT;
}
