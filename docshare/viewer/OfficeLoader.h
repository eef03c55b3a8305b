// The office loader's settings: where the office suite, its class files
// and the Java runtime are (the customer's "torvaimport.cfg", accepted only
// when its paths pass the checks, else the user's "client.cfg"), and the
// free local port. The loader itself and its starters: OfficeImport.h.
#pragma once

#include <string>

// The first port from 7000 to 7999 on which 127.0.0.1 can be listened on
// (the socket is closed again at once); 8000 when none.
int GetSocketPortID();
// The exporter's JPEG quality for the application's image quality setting:
// 1 → 50, 2 → 100, 4 → 125, others unchanged.
int OfficeExportQuality(int nImageQuality);

// The configuration side of the office loader.
class COfficeLoaderConfig {
public:
    // The download directory ("<home>/.torva/") and its files.
    COfficeLoaderConfig();

    void ReadClientConfig();
    void ReadCustomerConfig();
    void ReadTorvaConfig();
    void ReadConfigFile(const char* path);
    void CleanUpItems();
    // Whether a conversion can start: all three locations known; they are
    // then written back into "client.cfg".
    bool CheckClientConfig();
    // Writes the non-null locations into "client.cfg"; the last two are not
    // used.
    void WriteClientCfg(const char* office, const char* classes, const char* jvm, const char* = nullptr,
                        const char* = nullptr);

    const char* GetJVMLocation() const { return m_strJVMLocation.c_str(); }
    const char* GetStarOfficeLocation() const { return m_strStarOfficeLocation.c_str(); }
    const char* GetClassesLocation() const { return m_strStarOfficeClassesLocation.c_str(); }
    const std::string& GetDownloadDir() const { return m_strDestFilePath; }

protected:
    std::string m_strJVMLocation;
    std::string m_strStarOfficeLocation;
    std::string m_strStarOfficeClassesLocation;
    std::string m_strDestFilePath;
};
