// The one place where the provider's file objects are made.
#pragma once

#include "player/provider/CacheFileManager.h"
#include "player/provider/FileOperation.h"

class ACmThread;

// Every create returns a new object with a reference count of 0, or null.
class CFileFactory
{
public:
    // Made on the first call; never destroyed.
    static CFileFactory* Instance();

    IFileOperation* CreateLocalFile(int bIsDownloadFile);
    IFileOperation* CreateNFSFile();
    IFileOperation* CreateBufferFile(IFileOperation* pFile, DWORD dwBufferSize);
    IFileOperation* CreateAsyncFile(ACmThread* pRWThread, ACmThread* pCallerThread, IFileOperation* pActualFile,
                                    IFileOpStatus* pReceive, CCacheFileManager::LinkType aLinkType);
    // A handler's file: with bAsync a local file behind the asynchronous
    // proxy on the local read/write thread, reporting to pReceive on the
    // calling thread, behind a write buffer; without it the bare local file,
    // behind a write buffer when bBuffered. Empty when an object could not be made.
    CCmComAutoPtr<IFileOperation> CreateHandlerFile(int bAsync, int bBuffered, IFileOpStatus* pReceive);

    // Saved recordings are read through the container reader; there is no
    // file object of that kind.
    IFileOperation* CreatePlayDataFile() { return nullptr; }

    // Size of the write buffer in front of the handlers' files.
    static constexpr DWORD kHandlerBufferSize = 32768;

private:
    CFileFactory() = default;
};
