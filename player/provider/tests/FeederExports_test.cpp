// libfeeder.so as a host loads it: the older cipher interface under the
// names the session reader binds, and the provider's C entry points, from a
// list kept here and not read from the version script.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/TestLibraryExports.h"

namespace {

void ExpectExported(const std::vector<const char*>& names)
{
    const CTestExports found = TestFindExports(FEEDER_LIBRARY, names);
    ASSERT_EQ(found.strLoadError, "");
    EXPECT_EQ(found.missing, std::vector<std::string>{});
}

TEST(FeederExports, ProviderEntryPoints)
{
    ExpectExported({"CreateRVNProvider", "DestroyRVNProvider", "RVNGetAVSyncController",
                    "RVNRegisterHttpProxyNotifaction", "RVNRegisterProxyRequirement", "RVNUnregisterProxyRequirement",
                    "RVNSetProxy", "RVNSetHttpProxyServerAddress", "RVNSetHttpProxyUsernameAndPassword",
                    "RVNTpHeartBeat", "RVNTpCleanup"});
}

// The library's clean-up is the session layer's, which says so in the trace,
// also when no thread of the library was ever started; with nothing to stop
// it stops nothing, however often it is called.
TEST(FeederExports, CleanupWithoutThreadsRunsTheSessionLayersCleanup)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/feeder-cleanup.XXXXXX";
    ASSERT_NE(mkdtemp(&dir[0]), nullptr);
    const std::string file = dir + "/trace.txt";
    ASSERT_EQ(setenv("TRVTRACE_FILE", file.c_str(), 1), 0);
    void* lib = dlopen(FEEDER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using CleanupFn = uint32_t (*)();
    const auto cleanup = reinterpret_cast<CleanupFn>(dlsym(lib, "RVNTpCleanup"));
    ASSERT_NE(cleanup, nullptr);
    EXPECT_EQ(cleanup(), 0u);
    EXPECT_EQ(cleanup(), 0u);
    dlclose(lib);
    unsetenv("TRVTRACE_FILE");
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t count = 0;
    for (size_t at = text.find("Global::MmTpCleanup()"); at != std::string::npos;
         at = text.find("Global::MmTpCleanup()", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << text;
    std::remove(file.c_str());
    rmdir(dir.c_str());
}

TEST(FeederExports, OlderCipherClassesByTheirNames)
{
    ExpectExported({
        // CNewMultMediaEncrypt: constructor, destructors, vtable and type
        "_ZN20CNewMultMediaEncryptC1Ev", "_ZN20CNewMultMediaEncryptD1Ev", "_ZN20CNewMultMediaEncryptD0Ev",
        "_ZTV20CNewMultMediaEncrypt", "_ZTI20CNewMultMediaEncrypt",
        // Initialize(unsigned char, char const*, char const*, unsigned int, unsigned int, unsigned int, int,
        // unsigned int): the eight arguments, no IV
        "_ZN20CNewMultMediaEncrypt10InitializeEhPKcS1_jjjij",
        // InitialEx(unsigned char*, unsigned int, unsigned int, unsigned int, unsigned int, int, unsigned int)
        "_ZN20CNewMultMediaEncrypt9InitialExEPhjjjjij",
        // InitialForE2E(unsigned char*, unsigned int, int, unsigned int)
        "_ZN20CNewMultMediaEncrypt13InitialForE2EEPhjij",
        // Encrypt and Decrypt(unsigned char*, unsigned int, unsigned char*, unsigned int&)
        "_ZN20CNewMultMediaEncrypt7EncryptEPhjS0_Rj", "_ZN20CNewMultMediaEncrypt7DecryptEPhjS0_Rj",
        // MultiMediaDataEncrypt and MultiMediaDataDecrypt(unsigned char*, unsigned int, unsigned char*&,
        // unsigned int&, unsigned int)
        "_ZN20CNewMultMediaEncrypt21MultiMediaDataEncryptEPhjRS0_Rjj",
        "_ZN20CNewMultMediaEncrypt21MultiMediaDataDecryptEPhjRS0_Rjj",
        // CheckMemSize(unsigned int, unsigned char*&, unsigned int&)
        "_ZN20CNewMultMediaEncrypt12CheckMemSizeEjRPhRj",
        // IExtAesCrypto::CryptoDataEx(unsigned char*, int, unsigned char*, int, int, unsigned char*&, int&, int),
        // CryptoDataBlock and CryptoDataStream without the stream flag
        "_ZN13IExtAesCrypto12CryptoDataExEPhiS0_iiRS0_Rii",
        "_ZN13IExtAesCrypto15CryptoDataBlockEPhiS0_iiRS0_Ri",
        "_ZN13IExtAesCrypto16CryptoDataStreamEPhiS0_iiRS0_Ri",
        // CCmDataCryptoHandler::CryptoData(unsigned short, unsigned char*, int, unsigned char*, int, int,
        // unsigned char*&, int&, int)
        "_ZN20CCmDataCryptoHandler10CryptoDataEtPhiS0_iiRS0_Rii",
        // CCmDataCrypto_AES: CryptoData as CryptoDataEx, CryptoDataBlock and CryptoDataStream as their
        // IExtAesCrypto namesakes
        "_ZN17CCmDataCrypto_AES10CryptoDataEPhiS0_iiRS0_Rii",
        "_ZN17CCmDataCrypto_AES15CryptoDataBlockEPhiS0_iiRS0_Ri",
        "_ZN17CCmDataCrypto_AES16CryptoDataStreamEPhiS0_iiRS0_Ri",
        // CMediaConfEncrypt: constructor, destructor, vtable,
        // Initialize(unsigned char, char const*, char const*, unsigned int, unsigned int, unsigned int, int),
        // Base64(unsigned char*, unsigned int, int, unsigned char*&, unsigned int&)
        "_ZN17CMediaConfEncryptC1Ev", "_ZN17CMediaConfEncryptD1Ev", "_ZTV17CMediaConfEncrypt",
        "_ZN17CMediaConfEncrypt10InitializeEhPKcS1_jjji",
        "_ZN17CMediaConfEncrypt6Base64EPhjiRS0_Rj",
    });
}

// The current forms, with their IV arguments, stay inside the library.
TEST(FeederExports, NoCurrentCipherForms)
{
    const std::vector<const char*> current = {
        // CNewMultMediaEncrypt::SetIV(unsigned char*, int)
        "_ZN20CNewMultMediaEncrypt5SetIVEPhi",
        // IExtAesCrypto::CryptoDataEx(..., int, unsigned char*, int)
        "_ZN13IExtAesCrypto12CryptoDataExEPhiS0_iiRS0_RiiS0_i",
    };
    const CTestExports found = TestFindExports(FEEDER_LIBRARY, current);
    ASSERT_EQ(found.strLoadError, "");
    EXPECT_EQ(found.missing.size(), current.size());
}

}  // namespace
