// Settings of the office import and its free port.
#include "docshare/viewer/OfficeLoader.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/viewer/ClientCfgFile.h"
#include "docshare/viewer/OfficeChecks.h"
#include "docshare/common/net/P2PSocketConnection.h"
#include "imaging/DvModulePath.h"

#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {


const char kSection[] = "StarOffice";
const char kOfficeKey[] = "StarOfficeApplication";
const char kClassesKey[] = "StarOfficeJavaClasses";
const char kJvmKey[] = "JVMLocation";

} // namespace

int GetSocketPortID()
{
    CP2PSocketConnection probe;
    for (int port = 7000; port < 8000; ++port) {
        if (probe.Listen(P2PNetAddr(INADDR_LOOPBACK), P2PNetPort(uint16_t(port))) == P2P_OK) {
            probe.Disconnect();
            return port;
        }
    }
    return 8000;
}

int OfficeExportQuality(int nImageQuality)
{
    switch (nImageQuality) {
    case 1:
        return 50;
    case 2:
        return 100;
    case 4:
        return 125;
    default:
        return nImageQuality;
    }
}

COfficeLoaderConfig::COfficeLoaderConfig()
{
    char dir[kDvPathSize] = {};
    XAsGetOXModuleDownloadDirectory(dir);
    m_strDestFilePath = dir;
}

void COfficeLoaderConfig::CleanUpItems()
{
    m_strJVMLocation.clear();
    m_strStarOfficeLocation.clear();
    m_strStarOfficeClassesLocation.clear();
}

void COfficeLoaderConfig::ReadConfigFile(const char* path)
{
    std::string name = path != nullptr ? path : "";
    PDTraceInfo("ReadConfigFile, chFilename=" + name.substr(0, 485));
    CClientCfgFile file(name.c_str());
    struct {
        const char* key;
        std::string* field;
    } const kItems[] = {
        {kOfficeKey, &m_strStarOfficeLocation},
        {kClassesKey, &m_strStarOfficeClassesLocation},
        {kJvmKey, &m_strJVMLocation},
    };
    for (const auto& item : kItems) {
        item.field->clear();
        char* value = nullptr;
        if (file.ReadItem(kSection, item.key, &value) == 0)
            *item.field = value;
        delete[] value;
    }
    PDTraceInfo("COfficeLoader::ReadConfigFile, " + name + ", [StarOffice], " + m_strStarOfficeLocation + ", " +
                m_strStarOfficeClassesLocation + ", " + m_strJVMLocation);
}

void COfficeLoaderConfig::ReadCustomerConfig()
{
    CleanUpItems();
    const std::string path = m_strDestFilePath + "torvaimport.cfg";
    if (access(path.c_str(), F_OK) == 0)
        ReadConfigFile(path.c_str());
    // Both checks run, and trace, in every case: also without the file and
    // when the first one fails.
    const int nOffice = CheckOffice(m_strStarOfficeLocation.c_str());
    const int nJvm = CheckJVM(m_strJVMLocation.c_str(), m_strStarOfficeClassesLocation.c_str());
    if (nOffice != 0 || nJvm != 0)
        CleanUpItems();
}

void COfficeLoaderConfig::ReadTorvaConfig()
{
    std::string path = m_strDestFilePath + "client.cfg";
    if (!m_strDestFilePath.empty() && access(path.c_str(), F_OK) == 0)
        ReadConfigFile(path.c_str());
    PDTraceInfo("COfficeLoader::ReadTorvaConfig, Finished");
}

void COfficeLoaderConfig::ReadClientConfig()
{
    ReadCustomerConfig();
    if (!m_strStarOfficeLocation.empty() && !m_strStarOfficeClassesLocation.empty() && !m_strJVMLocation.empty())
        return;
    CleanUpItems();
    ReadTorvaConfig();
}

void COfficeLoaderConfig::WriteClientCfg(const char* office, const char* classes, const char* jvm, const char*,
                                         const char*)
{
    mkdir(m_strDestFilePath.c_str(), 0700);
    CClientCfgFile file((m_strDestFilePath + "client.cfg").c_str());
    if (office != nullptr && classes != nullptr && jvm != nullptr)
        PDTraceInfo(std::string("COfficeLoader::WriteClientCfg OfficePath=") + office + ", ClassPath=" + classes +
                    ", JavaPath=" + jvm);
    if (office != nullptr)
        file.WriteItem(kSection, kOfficeKey, office);
    if (classes != nullptr)
        file.WriteItem(kSection, kClassesKey, classes);
    if (jvm != nullptr)
        file.WriteItem(kSection, kJvmKey, jvm);
    PDTraceInfo("COfficeLoader::WriteClientCfg, Finished");
}

bool COfficeLoaderConfig::CheckClientConfig()
{
    PDTraceInfo("COfficeLoader::CheckClientConfig, " + m_strStarOfficeLocation + ", " + m_strStarOfficeClassesLocation +
                ", " + m_strJVMLocation);
    const bool ok =
        !m_strStarOfficeLocation.empty() && !m_strStarOfficeClassesLocation.empty() && !m_strJVMLocation.empty();
    if (ok)
        WriteClientCfg(m_strStarOfficeLocation.c_str(), m_strStarOfficeClassesLocation.c_str(),
                       m_strJVMLocation.c_str());
    PDTraceInfo(std::string("COfficeLoader::CheckClientConfig, bReturn=") + (ok ? "1" : "0"));
    return ok;
}
