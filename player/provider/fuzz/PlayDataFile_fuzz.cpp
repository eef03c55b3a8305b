// Saved-recording container parsing: the record decoders over the raw input,
// then the synchronous reader's index reading and a read of every file it
// lists, over the input as an in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/provider/PlayDataFile.h"

namespace {

// Stands in as the reader's parent and ignores status reports. Its one duty is to free the buffers
// that successful ReadData calls in the fuzz entry point pass on.
class FreeingParent : public IFileOpStatus
{
public:
    void OnFileOpStatus(CCacheFileManager::LinkType, CCacheFileManager::OpType, int32_t) override {}
    void OnDataReady(unsigned char* pData, DWORD, const tagDataInfo&) override { delete[] pData; }
    int32_t GetFileStatus(CCacheFileManager::LinkType) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DWORD len = static_cast<DWORD>(size);
    tagSVKFileHeader header;
    tagSVKMRFD entry;
    tagRVNFileHeader fileHeader;
    // Each decoder gets the input from its first byte, so entry and file header parsing run even
    // when the container header is malformed.
    CSVKFileBuilder::BuildSVKFileHeader(data, len, header);
    CSVKFileBuilder::BuildSVKEntry(data, len, entry);
    CSVKFileBuilder::BuildEntryFileHeader(data, len, fileHeader);

    // The reader opens a path, so the input goes into a memory file reached through /proc/self/fd.
    // That path works only while fd is open, hence the close after reader.Destroy.
    const int fd = memfd_create("svk", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    CCmComAutoPtr<FreeingParent> parent(new FreeingParent());
    {
        CDownloadFileHandler reader(0);
        reader.Initialize(parent.Get());
        std::vector<tagFileDescriber> files;
        if (reader.OpenDownloadedFile(("/proc/self/fd/" + std::to_string(fd)).c_str(), files) == CM_OK) {
            for (const tagFileDescriber& d : files) {
                tagDataInfo info;
                info.m_wDataType = d.m_wDataType;
                info.m_dwFileID = d.m_dwFileID;
                info.m_bFileType = d.m_bFileType;
                // Reads the tail of each file, at most 4096 bytes: a size of 10000 gives offset
                // 5904, a size of 100 gives offset 0 and a piece of 100.
                const DWORD piece = d.m_dwDataSize < 4096 ? d.m_dwDataSize : 4096;
                if (piece == 0)
                    continue;
                unsigned char* buf = new unsigned char[piece];
                // On success the buffer belongs to the receiver, and FreeingParent deletes it; on
                // failure it is still owned here.
                if (reader.ReadData(info, buf, d.m_dwDataSize - piece, piece) != CM_OK)
                    delete[] buf;
            }
            reader.GetFileVersion();
            reader.GetCBTimeStamp();
        }
        reader.Destroy();
    }
    close(fd);
    return 0;
}
