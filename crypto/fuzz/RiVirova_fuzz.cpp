// Fuzzes the PEM readers of the crypto object: certificates and private keys
// from text, the private-key check and the client-mode initialisation.
#include <cstdint>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "crypto/RiVirovaImp.h"
#include "crypto/tests/RiVirovaTestPeer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    X509_free(CRiVirovaTestPeer::LoadCert(text.c_str()));
    EVP_PKEY_free(CRiVirovaTestPeer::LoadKey(text.c_str(), "fuzz-pass"));

    CRiVirova* crypto = new CRiVirova();
    crypto->AddReference();
    crypto->VefityPrivateKey(text.c_str(), "fuzz-pass");
    if (crypto->Init(text.c_str(), text.c_str(), text.c_str(), "fuzz-pass") == CM_OK)
        crypto->Destroy();
    crypto->ReleaseReference();
    return 0;
}
