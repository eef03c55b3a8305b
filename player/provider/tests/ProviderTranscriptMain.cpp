// provider_transcript: serves play requests from a saved-recording container
// through a local request manager and prints one line per response (type,
// number, session, file id, end flag, length) and per status code.
//
//   provider_transcript <container> <request in hex>...
//   provider_transcript --save <container> <output>
//
// The second form writes every file of the container into an online cache,
// as the provider does with what the server sends, and saves the cache as a
// new container; it prints "save=<result>" and the statuses, and exits with 1
// when the save failed.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "player/provider/PlayDataFile.h"
#include "player/provider/RequestManager.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "player/provider/tests/RequestTestUtil.h"
#include "toolkit/CmString.h"
#include "common/HelperCommandLine.h"

using namespace provider_test;

namespace {

bool ParseHex(const std::string& text, std::vector<BYTE>& out)
{
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = CmHexDigitValue(text[i]);
        const int lo = CmHexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<BYTE>(hi * 16 + lo));
    }
    return true;
}

int Save(const std::string& container, const std::string& output)
{
    StartThreads();
    CCmComAutoPtr<RecordingReceiver> parent(new RecordingReceiver());
    CDownloadFileHandler reader(0);
    reader.Initialize(parent.Get());
    std::vector<tagFileDescriber> files;
    const CmResult rvOpen = reader.OpenDownloadedFile(container, files);
    if (rvOpen != CM_OK) {
        std::printf("open=%d\n", rvOpen);
        return 1;
    }
    // The online cache lives under the working folder.
    std::string tmpl = (std::filesystem::temp_directory_path() / "rvncache.XXXXXX").string();
    if (!mkdtemp(&tmpl[0]) || chdir(tmpl.c_str()) != 0)
        return 1;

    RecordingReqSink sink;
    int rv = 0;
    {
        CRequestManager cache(CRequestManager::Mode_Online, 1, &sink, 1, nullptr);
        for (size_t i = 0; i < files.size() && rv == 0; ++i) {
            const tagFileDescriber& d = files[i];
            if (d.m_dwDataSize == 0)
                continue;
            tagDataInfo info = Address(d.m_wDataType, d.m_dwFileID, d.m_bFileType);
            parent->sink.notices.clear();
            if (reader.ReadData(info, NewBuffer(d.m_dwDataSize), 0, d.m_dwDataSize) != CM_OK ||
                parent->sink.Data().size() != 1) {
                std::printf("read failed, file %u\n", static_cast<unsigned>(d.m_dwFileID));
                return 1;
            }
            const std::string bytes = parent->sink.Data()[0].bytes;
            const size_t head = std::min<size_t>(72, bytes.size());
            const BYTE* p = reinterpret_cast<const BYTE*>(bytes.data());
            rv = cache.WriteFileHead("f" + std::to_string(i), d, p, static_cast<DWORD>(head));
            if (rv == 0 && bytes.size() > head)
                rv = cache.WriteFileData(static_cast<BYTE>(d.m_wDataType), d.m_dwFileID, d.m_bFileType, p + head,
                                         static_cast<DWORD>(bytes.size() - head), static_cast<DWORD>(head));
        }
        if (rv == 0)
            rv = cache.BuildSvkFile(output);
    }
    reader.Destroy();
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    std::printf("save=%d\n", rv);
    for (DWORD s : sink.statuses)
        std::printf("status=%u\n", static_cast<unsigned>(s));
    return rv == 0 ? 0 : 1;
}

}  // namespace

static const char kUsage[] =
    "usage: provider_transcript <container> <request in hex>...\n"
    "       provider_transcript --save <container> <output>\n";

static const char* const kOptions[] = {"--save", nullptr};

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, kOptions);
    if (command >= 0)
        return command;
    if (argc == 4 && std::string(argv[1]) == "--save")
        return Save(argv[2], argv[3]);
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<std::vector<BYTE>> requests;
    for (int i = 2; i < argc; ++i) {
        std::vector<BYTE> pdu;
        if (!ParseHex(argv[i], pdu)) {
            std::fprintf(stderr, "not a hex request: %s\n", argv[i]);
            return 2;
        }
        requests.push_back(pdu);
    }
    for (const std::string& line : ServeTranscript(argv[1], requests))
        std::printf("%s\n", line.c_str());
    return 0;
}
