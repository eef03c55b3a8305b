// A private home directory for the device tests: its .asoundrc routes ALSA's
// "default" PCM to the file plugin over "null", so playback lands in
// play.raw and capture reads capture.raw, and no test touches a sound card.
// The folder is made, and HOME pointed at it, before any test runs.
#pragma once

#include <string>

#include "audio/device/TRVDeviceEnumerator.h"
#include "audio/device/TrvAeSoundBackend.h"

namespace trvae_test {

// The private home, with a trailing "/".
const std::string& TestHome();
// What the "default" PCM writes when played, and reads when captured.
std::string PlayFile();
std::string CaptureFile();
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// The process's enumerator as the library hands it out.
inline CTRVDeviceEnumerator* TheDeviceEnumerator()
{
    ITRVDeviceEnumerator* p = nullptr;
    CreateDeviceEnumerator(p);
    return static_cast<CTRVDeviceEnumerator*>(p);
}

// Installs a copy of the real backend table that the test changes; the real
// table comes back when it goes.
class ScopedBackend
{
public:
    ScopedBackend() : m_table(TrvAeRealSoundBackend()) {}
    ~ScopedBackend() { TrvAeSetSoundBackend(nullptr); }
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;

    TrvAeSoundBackend* operator->() { return &m_table; }
    void Install() { TrvAeSetSoundBackend(&m_table); }

private:
    TrvAeSoundBackend m_table;
};

}  // namespace trvae_test
