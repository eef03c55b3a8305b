// The converter's encode thread and its H.264 output over the video
// engine's transcoder.
#include "player/framework/h264encodeproxy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <vector>

#include "common/NameLine.h"
#include "player/framework/rgbbuffer.h"
#include "player/framework/rvnpfwlog.h"
#include "video/engine/MvxClient.h"
#include "video/rtp/MvxAnnexB.h"

namespace {

constexpr int kMaxSide = 16384;

// Whether another conversion holds the file at path (its lock).
bool HeldByAnother(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

// An output file of the converter, made for writing, not through a link and
// only a regular file. A file already at the name is emptied only when this
// run made it (mine): anything else there (a killed run's pair is gone by
// now) is someone else's and left as it is, and so is a file another
// conversion holds (its lock): two runs never write one file. Null with
// errno on failure.
FILE* OpenOutput(const char* path, const char* mode, bool mine)
{
    const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (mine ? 0 : O_EXCL), 0644);
    if (fd < 0) {
        if (errno == EEXIST && HeldByAnother(path))
            errno = EBUSY;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0) {
        const int e = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        errno = e;
        return nullptr;
    }
    FILE* fp = fdopen(fd, mode);
    if (!fp) {
        const int e = errno;
        close(fd);
        errno = e;
    }
    return fp;
}

std::string OpenFailure(const char* path, int e)
{
    if (e == EBUSY)
        return std::string("cannot write ") + path + ": another conversion is writing it";
    return std::string("cannot create ") + path + ": " + strerror(e);
}

// "<folder>/" of a path ("" for none), and its last part.
std::string FolderPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string LastPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr char kMarkStart[] = ".rvnplay-";
constexpr char kMarkEnd[] = ".lock";

// ".rvnplay-<pid>-<16 lower-case hexadecimal digits>.lock": a run's mark.
bool IsMarkName(const std::string& name)
{
    const size_t start = sizeof(kMarkStart) - 1;
    const size_t end = sizeof(kMarkEnd) - 1;
    if (name.size() <= start + end || name.compare(0, start, kMarkStart) != 0 ||
        name.compare(name.size() - end, end, kMarkEnd) != 0)
        return false;
    const std::string middle = name.substr(start, name.size() - start - end);
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || middle.size() - dash - 1 != 16)
        return false;
    for (size_t i = 0; i < middle.size(); ++i) {
        const char c = middle[i];
        const bool ok = i < dash ? (c >= '0' && c <= '9') : i == dash || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!ok)
            return false;
    }
    return true;
}

// The working files a mark names: "+ <name>" lines less "- <name>" ones (a
// line cut by a kill names nothing; a name's line feed is written as
// NameLineEncode writes it).
std::vector<std::string> MarkedFiles(const std::string& text)
{
    std::vector<std::string> names;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        if (end < at + 3 || text[at + 1] != ' ')
            continue;
        const std::string name = NameLineDecode(text.substr(at + 2, end - at - 2));
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
        if (text[at] == '+')
            names.push_back(name);
    }
    return names;
}

} // namespace

// CConvOutputs

CConvOutputs::~CConvOutputs()
{
    // The run is over: its files are whole or gone.
    if (m_nMarkFd >= 0) {
        unlink(m_strMark.c_str());
        close(m_nMarkFd);
    }
}

bool CConvOutputs::NoteLocked(char sign, const std::string& path)
{
    // A run cleaning the folder may take a mark just made for a dead run's
    // and remove it in the moment before it is locked: the lock holds only
    // on the file that has the name.
    for (int attempt = 0; m_nMarkFd < 0 && attempt < 100; ++attempt) {
        uint64_t value = 0;
        if (getrandom(&value, sizeof(value), 0) != static_cast<ssize_t>(sizeof(value)))
            value = (uint64_t(getpid()) << 32) ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        char token[17];
        snprintf(token, sizeof(token), "%016llx", static_cast<unsigned long long>(value));
        const std::string mark = FolderPart(path) + kMarkStart + std::to_string(getpid()) + "-" + token + kMarkEnd;
        const int fd = open(mark.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        struct stat held;
        struct stat named;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && stat(mark.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_nMarkFd = fd;
            m_strMark = mark;
        } else {
            close(fd);
        }
    }
    if (m_nMarkFd < 0)
        return false;
    const std::string line = std::string(1, sign) + " " + NameLineEncode(LastPart(path)) + "\n";
    const ssize_t written = write(m_nMarkFd, line.data(), line.size());
    if (written == static_cast<ssize_t>(line.size()))
        return true;
    if (written >= 0)
        errno = ENOSPC;
    return false;
}

bool CConvOutputs::Creating(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return NoteLocked('+', path);
}

std::vector<std::string> CConvOutputs::RemoveKilledRuns(const std::string& stem)
{
    std::vector<std::string> removed;
    const std::string folder = FolderPart(stem);
    const std::string start = LastPart(stem) + "_";
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return removed;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsMarkName(name))
            continue;
        const std::string mark = folder + name;
        const int fd = open(mark.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // Held: a live run's (its own too).
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;
        }
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) > 0;)
            text.append(buffer, size_t(n));
        const std::vector<std::string> files = MarkedFiles(text);
        bool ours = true;
        for (const std::string& file : files)
            ours = ours && file.compare(0, start.size(), start) == 0 && file.find('/') == std::string::npos;
        if (!ours) {
            close(fd);
            continue;
        }
        for (const std::string& file : files) {
            const std::string path = folder + file;
            // Only a regular file that no live conversion writes (its lock).
            const int working = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (working < 0)
                continue;
            if (fstat(working, &st) == 0 && S_ISREG(st.st_mode) && flock(working, LOCK_EX | LOCK_NB) == 0 &&
                unlink(path.c_str()) == 0)
                removed.push_back(path);
            close(working);
        }
        if (unlink(mark.c_str()) == 0)
            removed.push_back(mark);
        close(fd);
    }
    closedir(dir);
    return removed;
}

void CConvOutputs::Created(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const std::string& f : m_files)
        if (f == path)
            return;
    m_files.push_back(path);
}

void CConvOutputs::Renamed(const std::string& from, const std::string& to)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // No longer a working file: a mark left by a kill after this names it
    // no more (another run may write that name then).
    if (m_nMarkFd >= 0)
        NoteLocked('-', from);
    std::vector<std::string> kept;
    for (const std::string& f : m_files)
        if (f != to)
            kept.push_back(f == from ? to : f);
    m_files.swap(kept);
}

void CConvOutputs::Fail(const std::string& cause)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_error.empty())
        m_error = cause;
}

void CConvOutputs::AddFrame()
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_nFrames;
}

void CConvOutputs::AddPicture()
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_nPictures;
}

size_t CConvOutputs::RemoveAll()
{
    std::lock_guard<std::mutex> lock(m_lock);
    size_t removed = 0;
    for (const std::string& f : m_files)
        if (unlink(f.c_str()) == 0)
            ++removed;
    m_files.clear();
    return removed;
}

std::string CConvOutputs::GetError() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_error;
}

std::vector<std::string> CConvOutputs::GetFiles() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_files;
}

uint32_t CConvOutputs::GetFrames() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nFrames;
}

uint32_t CConvOutputs::GetPictures() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nPictures;
}

namespace rvnplay {

VideoConverter::~VideoConverter()
{
    // The engine delivers only inside InputData, on the caller's thread, and
    // the proxy has joined its encode thread by now: nothing can arrive
    // between the close and the transcoder's stop.
    CloseFile(false);
    if (m_pTranscoder)
        m_pTranscoder->Uninit();
    Release();
}

void VideoConverter::Release()
{
    if (m_pTranscoder)
        m_pTranscoder->Release();
    m_pTranscoder = nullptr;
    if (m_pTransEngine)
        m_pTransEngine->Release();
    m_pTransEngine = nullptr;
    if (m_bMvxInited) {
        MvxSetExternalTraceSink(nullptr);
        MvxUninit();
    }
    m_bMvxInited = false;
}

int32_t VideoConverter::OnOutputStatInfo(MvxTransStat*)
{
    return 0;
}

int32_t VideoConverter::Trace(uint32_t, const char*, int32_t)
{
    return 0;
}

int VideoConverter::SetOutputSize(int w, int h)
{
    m_iVideoWidth = w;
    m_iVideoHeight = h;
    return 0;
}

int VideoConverter::SetBitrate(int bitrate)
{
    m_iBitrate = bitrate;
    return 0;
}

int VideoConverter::SetFramerate(int fps)
{
    m_iFramerate = fps;
    return 0;
}

int VideoConverter::SetFilename(const char* name)
{
    if (!name || !*name)
        return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    snprintf(m_chFilename, sizeof(m_chFilename), "%s", name);
    return 0;
}

void VideoConverter::SetOutputs(CConvOutputs* outputs)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pOutputs = outputs;
}

std::string VideoConverter::GetError() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strError;
}

void VideoConverter::CountFrame()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_pOutputs)
        m_pOutputs->AddFrame();
}

void VideoConverter::FailLocked(const std::string& cause)
{
    RVNPFWLOG("VideoConverter, %s", cause.c_str());
    if (m_strError.empty())
        m_strError = cause;
    if (m_pOutputs)
        m_pOutputs->Fail(cause);
}

int VideoConverter::Init()
{
    if (m_bInited)
        return 0;
    // A failed step gives back what the earlier ones took, so that a later
    // try starts clean and the library's start count stays paired.
    auto fail = [this](const char* what) {
        RVNEndProgressText();
        printf("%s\n", what);
        fflush(stdout);
        std::lock_guard<std::mutex> lock(m_lock);
        FailLocked(std::string("the H.264 encoder cannot be set up: ") + what);
        Release();
        return -1;
    };
    if (MvxInit(0) != 0)
        return fail("mvx::MvxInit() failed");
    m_bMvxInited = true;
    if (MvxCreateTrancoderEngine(&m_pTransEngine) != 0 || !m_pTransEngine)
        return fail("mvx::MvxCreateTrancoderEngine() failed");
    if (MvxSetExternalTraceSink(static_cast<IMvxTraceSink*>(this)) != 0)
        return fail("mvx::MvxSetExternalTraceSink() failed");
    memset(&m_Params, 0, sizeof(m_Params));
    if (m_pTransEngine->CreateTranscoder(&m_pTranscoder) != 0 || !m_pTranscoder)
        return fail("m_pTransEngine->CreateTranscoder() failed");
    if (m_pTranscoder->GetDefaultTransParams(&m_Params) != 0)
        return fail("m_pTranscoder->GetDefaultTransParams() failed");
    m_Params.in_format.video_type = MvxBGR24;
    m_Params.in_format.width = uint32_t(m_iPicWidth);
    m_Params.in_format.height = uint32_t(m_iPicHeight);
    m_Params.in_format.frame_rate = float(m_iFramerate);
    m_Params.in_format.time_stamp = 0;
    m_Params.output_num = 1;
    MvxOutputParam& out = m_Params.output_settings[0];
    out.type = MvxAVCStream;
    out.codec_type = videoCodecH264AVC;
    out.width = uint32_t(m_iVideoWidth);
    out.height = uint32_t(m_iVideoHeight);
    out.frame_rate = float(m_iFramerate);
    out.idr_interval = 60;
    out.rc_mode = MVX_RC_MODE_CBR;
    out.bitrate = uint32_t(m_iBitrate);
    m_Params.resize_mode = STRETCH_METHORD;
    int mode = MVX_TRANSCODER_MODE_TRANSCODE;
    if (m_pTranscoder->SetOption(TRASCODER_OPTION_MODE, &mode) != 0)
        return fail("m_pTranscoder->SetOption() failed");
    if (m_pTranscoder->Init(&m_Params, static_cast<IMvxTranscoderSink*>(this)) != 0) {
        m_pTranscoder->Uninit();
        return fail("m_pTranscoder->Init() failed");
    }
    m_bInited = true;
    return 0;
}

int VideoConverter::InputData(uint32_t ts, int w, int h, unsigned char* data)
{
    // The side bound keeps w x h x 3 within the engine's picture limit and
    // the length's 32 bits.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || !data || !m_bInited)
        return -1;
    MvxFrameFlag flag;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (w != m_iPicWidth || h != m_iPicHeight) {
            m_iPicWidth = w;
            m_iPicHeight = h;
            m_Params.in_format.width = uint32_t(w);
            m_Params.in_format.height = uint32_t(h);
        }
        m_lTimeStamp = ts;
        // A key frame to begin every pair.
        flag = !m_fp && !m_ofp ? MVX_FRAME_FLAG_IDR : MVX_FRAME_FLAG_NOSETTING;
    }
    MvxVideoFormat format = {MvxBGR24, uint32_t(w), uint32_t(h), float(m_iFramerate), ts};
    // Encoded frames come back through OnOutputData, possibly during this
    // call: the lock is not held here.
    return m_pTranscoder->InputData(format, data, uint32_t(w) * uint32_t(h) * 3, flag, false);
}

int32_t VideoConverter::OnOutputData(uint32_t, unsigned char* data, uint32_t size, uint32_t time_stamp,
                                     MvxFrameFlag)
{
    if (!data)
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    if ((!m_fp || !m_ofp) && OpenFileLocked() != 0)
        return 0;
    WriteDeliveryLocked(data, size, time_stamp);
    return 0;
}

void VideoConverter::WriteDeliveryLocked(const unsigned char* data, uint32_t size, uint32_t time_stamp)
{
    if (fwrite(data, 1, size, m_fp) != size) {
        FailLocked("cannot write the H.264 stream " + WrittenName("avc") + ": " + strerror(errno));
        m_bPairFailed = true;
    }
    // Every delivery has its line, a key frame's parameter sets handed over
    // on their own included: the sizes walk the stream.
    if (fprintf(m_ofp, "%lu\t\t%lu\t%lu\n", static_cast<unsigned long>(m_lTimeStamp),
                static_cast<unsigned long>(time_stamp), static_cast<unsigned long>(size)) < 0) {
        FailLocked("cannot write the frame index " + WrittenName("off") + ": " + strerror(errno));
        m_bPairFailed = true;
    } else if (m_pOutputs && MvxAnnexBHoldsPicture(data, size))
        m_pOutputs->AddPicture();
}

std::string VideoConverter::WrittenName(const char* ext) const
{
    return std::string(m_chFilename) + "_" + std::to_string(m_lBeginTs) + "." + ext;
}

int VideoConverter::OpenFile()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return OpenFileLocked();
}

int VideoConverter::OpenFileLocked()
{
    if (!m_chFilename[0])
        return -1;
    if (m_fp)
        fclose(m_fp);
    if (m_ofp)
        fclose(m_ofp);
    m_fp = m_ofp = nullptr;
    m_bPairFailed = false;
    m_lBeginTs = m_lTimeStamp;
    char avc[sizeof(m_chFilename) + 32];
    char off[sizeof(m_chFilename) + 32];
    snprintf(avc, sizeof(avc), "%s_%lu.avc", m_chFilename, static_cast<unsigned long>(m_lBeginTs));
    snprintf(off, sizeof(off), "%s_%lu.off", m_chFilename, static_cast<unsigned long>(m_lBeginTs));
    // Named in the run's mark before they exist: a kill leaves nothing the
    // next run of the stem cannot tell for this run's.
    const char* unmarked = nullptr;
    if (m_pOutputs)
        unmarked = !m_pOutputs->Creating(avc) ? avc : !m_pOutputs->Creating(off) ? off : nullptr;
    if (unmarked) {
        const int e = errno;
        RVNEndProgressText();
        printf("open file failed:[%s]\n", unmarked);
        fflush(stdout);
        FailLocked(std::string("cannot write the conversion's mark in the folder of ") + avc + ": " + strerror(e));
        return -1;
    }
    m_fp = OpenOutput(avc, "w+b", MadeByThisRun(avc));
    if (!m_fp) {
        const int e = errno;
        RVNEndProgressText();
        printf("open file failed:[%s]\n", avc);
        fflush(stdout);
        FailLocked(OpenFailure(avc, e));
        return -1;
    }
    if (m_pOutputs)
        m_pOutputs->Created(avc);
    m_ofp = OpenOutput(off, "w+", MadeByThisRun(off));
    if (!m_ofp) {
        const int e = errno;
        RVNEndProgressText();
        printf("open file failed:[%s]\n", off);
        fflush(stdout);
        FailLocked(OpenFailure(off, e));
        fclose(m_fp);
        m_fp = nullptr;
        unlink(avc);
        return -1;
    }
    if (m_pOutputs)
        m_pOutputs->Created(off);
    return 0;
}

bool VideoConverter::MadeByThisRun(const char* path) const
{
    if (!m_pOutputs)
        return false;
    const std::vector<std::string> files = m_pOutputs->GetFiles();
    return std::find(files.begin(), files.end(), path) != files.end();
}

int VideoConverter::CloseFile(bool bCut)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return CloseFileLocked(bCut);
}

int VideoConverter::CloseFileLocked(bool bCut)
{
    const uint32_t b0 = m_lBeginTs;
    m_lEndTs = m_lTimeStamp;
    if (m_lEndTs - m_lBeginTs > 4999)
        m_lBeginTs += 5000;
    if (m_lEndTs - m_lBeginTs > 1999)
        m_lEndTs -= 2000;
    const unsigned long first = m_lBeginTs;
    const unsigned long last = bCut ? m_lBeginTs : m_lEndTs;
    auto finish = [&](FILE*& fp, const char* ext) {
        if (!fp)
            return;
        char from[sizeof(m_chFilename) + 32];
        char to[sizeof(m_chFilename) + 48];
        snprintf(from, sizeof(from), "%s_%lu.%s", m_chFilename, static_cast<unsigned long>(b0), ext);
        snprintf(to, sizeof(to), "%s_%lu_%lu.%s", m_chFilename, first, last, ext);
        // The buffered rest reaches the file here: a full disk shows now.
        const bool written = fflush(fp) == 0 && !ferror(fp);
        const int e = errno;
        if (fclose(fp) != 0 || !written) {
            FailLocked(std::string("cannot write ") + from + ": " + strerror(written ? errno : e));
            m_bPairFailed = true;
        }
        fp = nullptr;
        // A pair whose writing failed keeps its working name, which the
        // failure's line gives and under which the run removes it.
        if (m_bPairFailed)
            return;
        // An earlier run's index at the pair's closed name goes before the
        // stream takes its own: the new stream never stands beside it.
        if (strcmp(ext, "avc") == 0) {
            char earlier[sizeof(m_chFilename) + 48];
            snprintf(earlier, sizeof(earlier), "%s_%lu_%lu.off", m_chFilename, first, last);
            struct stat st;
            if (m_ofp && lstat(earlier, &st) == 0 && S_ISREG(st.st_mode) && unlink(earlier) != 0) {
                FailLocked(std::string("cannot remove the earlier index ") + earlier + ": " + strerror(errno));
                return;
            }
        }
        if (rename(from, to) != 0) {
            FailLocked(std::string("cannot rename ") + from + " to " + to + ": " + strerror(errno));
            return;
        }
        if (m_pOutputs)
            m_pOutputs->Renamed(from, to);
    };
    finish(m_fp, "avc");
    finish(m_ofp, "off");
    return 0;
}

}  // namespace rvnplay

// CH264EncodeProxy

namespace {

CH264EncodeProxy::ThreadStarter g_encodeThreadStarter = nullptr;

} // namespace

void CH264EncodeProxy::SetThreadStarter(ThreadStarter starter)
{
    g_encodeThreadStarter = starter;
}

CH264EncodeProxy::CH264EncodeProxy(CRgbBuffer* pRgbBuffer, H264Param& param) : m_pRgbBuffer(pRgbBuffer)
{
    RVNPFWLOG("CH264EncodeProxy::CH264EncodeProxy, pRgbBuffer=0x%x", unsigned(uintptr_t(pRgbBuffer)));
    m_pVideoEncoder = new (std::nothrow) VideoConverter();
    Initialize(param);
}

CH264EncodeProxy::~CH264EncodeProxy()
{
    Cleanup();
}

int CH264EncodeProxy::OnSlicesCoded(const unsigned char* data, int length)
{
    if (m_pRawFile && data && length > 0)
        fwrite(data, 1, size_t(length), m_pRawFile);
    return 0;
}

int CH264EncodeProxy::Initialize(H264Param& param)
{
    if (m_bInitialized)
        return 1;
    RVNPFWLOG("CH264EncodeProxy::Initialize, out_file=%s, fps=%d, bitrate=%d, width=%d, height=%d",
              param.filename ? param.filename : "", int(param.fps), int(param.bitrate), int(param.width),
              int(param.height));
    m_bEncoding = false;
    m_nFrames = 0;
    if (!m_pVideoEncoder)
        return 0;
    m_pVideoEncoder->SetFilename(param.filename);
    m_pVideoEncoder->SetOutputSize(int(param.width), int(param.height));
    m_pVideoEncoder->SetBitrate(int(param.bitrate));
    m_pVideoEncoder->SetFramerate(int(param.fps));
    if (m_pVideoEncoder->Init() != 0)
        return 0;
    m_bWorking = true;
    m_bEncoding = true;
    try {
        std::function<void()> body = [this] { EncodeThreadFunc(this); };
        m_hEncodeThread =
            g_encodeThreadStarter ? g_encodeThreadStarter(std::move(body)) : std::thread(std::move(body));
    } catch (...) {
        RVNPFWLOG("CH264EncodeProxy::Initialize, the encode thread does not start");
        m_bEncoding = false;
        return 0;
    }
    // Running from here on: a pass of the thread before this finds nothing
    // to do and leaves the queue to the next.
    m_nRealElapsed = 0;
    m_bInitialized = true;
    RVNPFWLOG("CH264EncodeProxy::Initialize, Leave");
    return 1;
}

void* CH264EncodeProxy::EncodeThreadFunc(void* self)
{
    static_cast<CH264EncodeProxy*>(self)->EncodeThread();
    return nullptr;
}

void CH264EncodeProxy::EncodeThread()
{
    RVNPFWLOG("CH264EncodeProxy::EncodeThread, Enter");
    while (m_bEncoding) {
        Encode();
        if (!m_bEncoding)
            break;
        if (!m_bWorking) {
            // Stopped by the owner while the frame buffer still runs: what
            // was queued so far is encoded, then the thread ends.
            Encode();
            break;
        }
        std::unique_lock<std::mutex> lock(m_workLock);
        m_cvWork.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_bWake || !m_bWorking; });
        m_bWake = false;
    }
    {
        std::lock_guard<std::mutex> lock(m_workLock);
        m_bEncoding = false;
        m_nInHand = 0;
    }
    m_cvBacklog.notify_all();
    RVNPFWLOG("CH264EncodeProxy::EncodeThread, Leave");
}

int CH264EncodeProxy::Encode()
{
    if (!m_bInitialized || !m_pVideoEncoder || !m_pRgbBuffer)
        return -1;
    int stop = 0;
    std::vector<CaptureData*> frames;
    {
        // Taken and counted in hand in one step: a wait for the backlog
        // never finds the frames neither queued nor in hand.
        std::lock_guard<std::mutex> lock(m_workLock);
        m_pRgbBuffer->GetData(stop, frames);
        m_nInHand = frames.size();
    }
    for (CaptureData* frame : frames) {
        uint32_t ts = frame->stamp ? frame->stamp : g_dwCurrTime.load(std::memory_order_relaxed);
        if (m_nLastTimeStamp >= ts)
            ts = m_nLastTimeStamp + 150;
        if (m_pVideoEncoder->InputData(ts, int(frame->getWidth()), int(frame->getHeight()), frame->getData()) == 0)
            m_pVideoEncoder->CountFrame();
        m_nLastTimeStamp = ts;
        ++m_nFrames;
        delete frame;
        {
            std::lock_guard<std::mutex> lock(m_workLock);
            --m_nInHand;
        }
        m_cvBacklog.notify_all();
    }
    if (stop == 1)
        m_bEncoding = false;
    return 0;
}

void CH264EncodeProxy::FrameQueued()
{
    {
        std::lock_guard<std::mutex> lock(m_workLock);
        m_bWake = true;
    }
    m_cvWork.notify_one();
}

void CH264EncodeProxy::WaitForBacklog(uint32_t dwFrames)
{
    if (!m_pRgbBuffer)
        return;
    std::unique_lock<std::mutex> lock(m_workLock);
    m_cvBacklog.wait(lock, [&] { return !m_bEncoding || m_pRgbBuffer->QueuedCount() + m_nInHand <= dwFrames; });
}

void CH264EncodeProxy::Cleanup()
{
    RVNPFWLOG("CH264EncodeProxy::Cleanup Enter");
    {
        std::lock_guard<std::mutex> lock(m_workLock);
        m_bWorking = false;
    }
    m_cvWork.notify_one();
    if (m_hEncodeThread.joinable())
        m_hEncodeThread.join();
    m_bEncoding = false;
    if (m_pRawFile)
        fclose(m_pRawFile);
    m_pRawFile = nullptr;
    m_pEncoder = nullptr;
    delete[] m_pDataBuf;
    m_pDataBuf = nullptr;
    delete m_pVideoEncoder;
    m_pVideoEncoder = nullptr;
    m_bInitialized = false;
    RVNPFWLOG("CH264EncodeProxy::Cleanup Leave");
}
