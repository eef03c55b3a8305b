// File objects: local, network-target, buffered and asynchronous.
#include "player/provider/FileFactory.h"

#include <new>

#include "player/provider/FileThreadManager.h"
#include "player/provider/FileThreadProxy.h"
#include "toolkit/CmTrace.h"

// Builds file objects that share the IFileOperation interface, so they can be stacked on one
// another. The single-object creators return null when memory runs out and add no reference
// themselves. CreateHandlerFile combines them into the stack a handler uses and holds the result
// in a counted pointer.
CFileFactory* CFileFactory::Instance()
{
    static CFileFactory* s_pInstance = nullptr;
    if (!s_pInstance) {
        s_pInstance = new (std::nothrow) CFileFactory();
        CM_ASSERTE(s_pInstance || !"Low memory to create a CFileFactory instance");
    }
    return s_pInstance;
}

IFileOperation* CFileFactory::CreateLocalFile(int bIsDownloadFile)
{
    return new (std::nothrow) CLocalFile(bIsDownloadFile);
}

IFileOperation* CFileFactory::CreateNFSFile()
{
    return new (std::nothrow) CNFSFile();
}

IFileOperation* CFileFactory::CreateBufferFile(IFileOperation* pFile, DWORD dwBufferSize)
{
    return new (std::nothrow) CBufferDecorate(pFile, dwBufferSize);
}

IFileOperation* CFileFactory::CreateAsyncFile(ACmThread* pRWThread, ACmThread* pCallerThread,
                                              IFileOperation* pActualFile, IFileOpStatus* pReceive,
                                              CCacheFileManager::LinkType aLinkType)
{
    return new (std::nothrow) CFileThreadProxy(pRWThread, pCallerThread, pActualFile, pReceive, aLinkType);
}

// Builds from the inside out: a local file, then the thread proxy if bAsync is set, then the
// buffer. Asynchronous files are buffered whatever bBuffered says. The receiver is used only in
// the asynchronous case. A failure at any layer gives a null pointer, not a stack with fewer
// layers.
CCmComAutoPtr<IFileOperation> CFileFactory::CreateHandlerFile(int bAsync, int bBuffered, IFileOpStatus* pReceive)
{
    CCmComAutoPtr<IFileOperation> pFile(CreateLocalFile(0));
    if (!pFile.Get())
        return pFile;
    if (bAsync) {
        CFileThreadManager* pThreads = CFileThreadManager::Instance();
        if (!pThreads)
            return CCmComAutoPtr<IFileOperation>();
        pFile = CreateAsyncFile(pThreads->GetLocalRWThread(), pThreads->GetCallerThread(), pFile.Get(), pReceive,
                                CCacheFileManager::Link_Local);
        if (!pFile.Get())
            return pFile;
    }
    // The buffer goes on last, so calls reach it before they reach the proxy.
    if (bAsync || bBuffered)
        pFile = CreateBufferFile(pFile.Get(), kHandlerBufferSize);
    return pFile;
}
