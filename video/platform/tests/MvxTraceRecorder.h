// A recording trace sink for the tests: installed for one scope, it keeps
// every line the engine hands it, from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "video/platform/MvxTrace.h"

class RecordingTraceSink : public IMvxTraceSink
{
public:
    struct Line
    {
        uint32_t level;
        std::string text;
        int32_t length;
    };

    RecordingTraceSink() { CMvxTrace::instance()->SetTraceSink(this); }
    ~RecordingTraceSink()
    {
        CMvxTrace::instance()->SetTraceSink(nullptr);
        // Orders every finished Trace call before the lines are destroyed.
        std::lock_guard<std::mutex> lock(m_mutex);
    }

    RecordingTraceSink(const RecordingTraceSink&) = delete;
    RecordingTraceSink& operator=(const RecordingTraceSink&) = delete;

    int32_t Trace(uint32_t level, const char* text, int32_t length) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back({level, text ? text : "", length});
        return 0;
    }

    std::vector<Line> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

    // Lines that contain the given text.
    std::vector<Line> Matching(const std::string& text)
    {
        std::vector<Line> found;
        for (const Line& line : Lines()) {
            if (line.text.find(text) != std::string::npos)
                found.push_back(line);
        }
        return found;
    }

    bool Contains(const std::string& text) { return !Matching(text).empty(); }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<Line> m_lines;
};
