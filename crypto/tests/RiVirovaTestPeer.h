// What the crypto object's tests and fuzz target reach of its own helpers.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "crypto/RiVirovaImp.h"

struct CRiVirovaTestPeer
{
    static void PrintError(const char* aText) { CRiVirova::PrintError("%s", aText); }
    static void PrintErrorList() { CRiVirova::PrintErrorList(); }
    static X509* LoadCert(const char* aPem) { return CRiVirova::load_cert_mem(aPem); }
    static EVP_PKEY* LoadKey(const char* aPem, const char* aPasswd) { return CRiVirova::load_key_mem(aPem, aPasswd); }
};
