// The sharing sessions' payload cipher: the outside crypto module
// "librivirova_jni.so", loaded from the sharing module's folder, ciphers
// packages with the session's 32-byte key and, once one was given, its
// 16-byte initialisation vector. The viewing and the presenting session
// each keep one; their traces differ in two texts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace appshare {

constexpr int kAsCipherKeySize = 32;
constexpr int kAsCipherIvSize = 16;
// The crypto module's data mode (AES).
constexpr int kAsCipherDataMode = 512;
constexpr const char* kAsCipherModule = "librivirova_jni.so";

class CXAsCipher {
public:
    // The traces of a missing module and a missing "CryptoDataEx" (the
    // presenter words them its own way).
    struct Texts {
        const char* noModule;
        const char* noCryptoDataEx;
    };
    static const Texts kViewerTexts;
    static const Texts kPresenterTexts;

    // An empty path loads the module from the sharing module's folder.
    explicit CXAsCipher(const Texts& texts, std::string modulePath = std::string());
    CXAsCipher(const CXAsCipher&) = delete;
    CXAsCipher& operator=(const CXAsCipher&) = delete;
    ~CXAsCipher();

    // Where the crypto module is found; empty: beside the sharing module.
    void SetModulePath(std::string path) { m_modulePath = std::move(path); }
    // A null key or vector is ignored; once a vector was given the module's
    // entry with vector serves for good.
    void SetKey(const unsigned char* key);
    void SetIv(const unsigned char* iv);
    // Below 1 the cipher goes off; otherwise it goes on and the module is
    // opened (the cipher goes off again when it cannot be).
    void SetFlag(int flag);
    int GetFlag() const { return m_bAesEncrypt; }
    // Whether the cipher was asked for and is off for want of its module:
    // the session then sends nothing it should have ciphered.
    bool IsMissing() const { return m_bAsked && !m_bAesEncrypt; }
    // Whether a session's main buffer goes enciphered: the cipher is on, or
    // was asked for and its module is missing (then nothing that should
    // have been enciphered goes out in clear).
    bool SendsCiphered() const { return m_bAesEncrypt || IsMissing(); }
    void Open();
    // Unloads the crypto module (when loaded); the cipher's state stays.
    void Close();

    // All but the first 4 bytes enciphered, behind those 4 in clear; the
    // whole input deciphered. The output comes from malloc (release it with
    // free). The module's result (0 success); non-zero without output when
    // no key was set or the module's entry is not loaded.
    int Encrypt(const unsigned char* in, unsigned long inLen, unsigned char*& out, unsigned long& outLen);
    int Decrypt(const unsigned char* in, unsigned long inLen, unsigned char*& out, unsigned long& outLen);

private:
    typedef int (*PFN_CryptoDataEx)(unsigned char*, int, unsigned char*, int, int, unsigned char**, int*, int, int);
    typedef int (*PFN_CryptoDataEx2)(unsigned char*, int, unsigned char*, int, unsigned char*, int, int,
                                     unsigned char**, int*, int, int);
    typedef void (*PFN_Free)(void*);

    // One call of the module's entry for the key (and vector); the module's
    // buffer copied to the C heap and given back to the module.
    int Run(const unsigned char* in, unsigned long inLen, int bEncrypt, unsigned char*& out, unsigned long& outLen);

    const Texts& m_texts;
    std::string m_modulePath;
    unsigned char AesKey[kAsCipherKeySize] = {};
    unsigned char IVKey[kAsCipherIvSize] = {};
    bool m_bHasKey = false;
    int m_bAesEncrypt = 0;
    int m_bAesIVEncrypt = 0;
    bool m_bAsked = false;
    void* lpEncryptLibHandle = nullptr;
    PFN_CryptoDataEx pfnCryptoDataEx = nullptr;
    PFN_CryptoDataEx2 pfnCryptoDataEx2 = nullptr;
    PFN_Free m_pfnFree = nullptr;
};

}  // namespace appshare
