// Fuzzes the data reader's record stream, in the normal and the split mode,
// with a handler that asks for splits and checks what it is given.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/converter/RawDataReader.h"
#include "tools/converter/fuzz/FuzzFiles.h"

namespace {

class CheckingHandler : public ISessionHandler
{
public:
    CheckingHandler(RawDataReader& reader, bool split) : m_reader(reader), m_bSplit(split) {}

    DWORD consume(WORD, DWORD timestamp, BYTE* data, DWORD length) override
    {
        const int64_t pos = m_reader.getCurrPos();
        if (!data || length == 0 || pos < m_lastPos + 10 + static_cast<int64_t>(length) ||
            pos > m_reader.getDataSize())
            std::abort();
        m_lastPos = pos;
        // Touch every byte so that the sanitizers see a short buffer.
        volatile BYTE sum = 0;
        for (DWORD i = 0; i < length; ++i)
            sum = static_cast<BYTE>(sum + data[i]);
        return m_bSplit && (timestamp & 3) == 0 ? kSessionSplitHere : length;
    }

private:
    RawDataReader& m_reader;
    bool m_bSplit;
    int64_t m_lastPos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    rvn_fuzz::QuietStdout();
    const bool split = (data[0] & 1) != 0;
    const std::string path = rvn_fuzz::InputFile(data + 1, size - 1);
    RawDataReader reader(path.c_str());
    if (reader.init() != 0)
        return 0;
    if (split) {
        rvn_fuzz::EmptyDir(rvn_fuzz::WorkDir());
        reader.setMode(RVN_READER_SPLIT, (rvn_fuzz::WorkDir() + "/split").c_str());
    }
    CheckingHandler handler(reader, split);
    if (reader.readAll(&handler) != 1)
        std::abort();
    return 0;
}
