// Seconds-and-microseconds time values and the pausable stopwatch of the RTP library.
#include "video/rtp/MvxRtpTime.h"

#include <sys/time.h>

namespace {
const double kFracPerUsec = 4294.967296;
const uint32_t kUsecPerSec = 1000000;

// Truncates a non-negative double into 32 bits, keeping the low word, without
// undefined behaviour above the range.
uint32_t TruncateTo32(double value)
{
    if (value <= 0)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(value));
}
}  // namespace

uint32_t _time_t::frac2usec(uint32_t frac)
{
    return TruncateTo32(frac / kFracPerUsec);
}

uint32_t _time_t::usec2frac(uint32_t usec)
{
    return TruncateTo32(usec * kFracPerUsec);
}

void _time_t::set_by_sec_usec(uint32_t sec, uint32_t usec)
{
    m_dwSec = sec;
    m_dwUsec = usec;
}

void _time_t::set_by_sec_frac(uint32_t sec, uint32_t frac)
{
    m_dwSec = sec;
    m_dwUsec = frac2usec(frac);
}

_time_t& _time_t::operator+(double usec)
{
    uint32_t s = TruncateTo32(usec / kUsecPerSec);
    double r = usec - static_cast<double>(s) * kUsecPerSec;
    m_dwSec += s;
    m_dwUsec += TruncateTo32(r);
    if (m_dwUsec > kUsecPerSec - 1) {
        m_dwUsec -= kUsecPerSec;
        m_dwSec += 1;
    }
    return *this;
}

_time_t& _time_t::operator-(double usec)
{
    uint32_t s = TruncateTo32(usec / kUsecPerSec);
    double r = usec - static_cast<double>(s) * kUsecPerSec;
    if (r > m_dwUsec) {
        m_dwUsec += kUsecPerSec;
        m_dwSec -= 1;
    }
    m_dwSec -= s;
    m_dwUsec -= TruncateTo32(r);
    return *this;
}

double _time_t::operator-(const _time_t& other) const
{
    double sec = static_cast<double>(static_cast<int64_t>(m_dwSec) - static_cast<int64_t>(other.m_dwSec));
    double usec = static_cast<double>(static_cast<int64_t>(m_dwUsec) - static_cast<int64_t>(other.m_dwUsec));
    return sec * kUsecPerSec + usec;
}

uint64_t _time_t::total_usec() const
{
    uint64_t sec = static_cast<uint64_t>(m_dwSec) + m_dwUsec / kUsecPerSec;
    return sec * kUsecPerSec + m_dwUsec % kUsecPerSec;
}

bool _time_t::operator==(const _time_t& other) const
{
    return total_usec() == other.total_usec();
}

bool _time_t::operator<(const _time_t& other) const
{
    return total_usec() < other.total_usec();
}

_time_t _time_t::now()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return _time_t(static_cast<uint32_t>(tv.tv_sec), static_cast<uint32_t>(tv.tv_usec));
}

// ---------------------------------------------------------------------------

_timer_t::_timer_t() : m_tStart(_time_t::now()), m_dOffset(0), m_byState(STATE_STOPPED) {}

void _timer_t::start()
{
    if (m_byState == STATE_RUNNING)
        return;
    if (m_byState == STATE_STOPPED)
        m_tStart = _time_t::now();
    else
        m_dOffset += _time_t::now() - m_tPause;
    m_byState = STATE_RUNNING;
}

void _timer_t::pause()
{
    if (m_byState == STATE_PAUSED)
        return;
    m_tPause = _time_t::now();
    m_byState = STATE_PAUSED;
}

void _timer_t::stop()
{
    if (m_byState == STATE_STOPPED)
        return;
    m_dOffset = 0;
    m_byState = STATE_STOPPED;
}

double _timer_t::get_elapsed_time()
{
    if (m_byState == STATE_STOPPED)
        return 0;
    _time_t now = _time_t::now();
    double elapsed = (now - m_tStart) - m_dOffset;
    if (m_byState == STATE_PAUSED)
        elapsed -= now - m_tPause;
    return elapsed;
}

void _timer_t::seek(double usec)
{
    m_dOffset -= usec - get_elapsed_time();
}
