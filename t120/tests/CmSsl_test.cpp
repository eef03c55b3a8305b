// The SSL facade driven against the openssl command line: a TLS session with
// "openssl s_server" on 127.0.0.1, certificates it made, and its digests.
#include "t120/CmSsl.h"

#include <openssl/aes.h>
#include <openssl/md5.h>
#include <openssl/rsa.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/OXTestSupport.h"
#include "testing/TestChild.h"

namespace {

// A private key and a self-signed certificate made by the openssl tool.
struct TestCert {
    // Path of the PEM file that holds the private key; the struct carries file names, not
    // contents.
    std::string key;
    // Path of the certificate file, which the tests use both as what the server presents and as
    // the trust anchor of the client.
    std::string cert;
};

// The static local makes the openssl tool run once per process, on the first call; later calls
// return the same paths. A failed run is recorded by EXPECT_EQ and does not stop the caller, so
// the paths come back even when the files do not exist.
const TestCert& MakeCert()
{
    static TestCert c = [] {
        TestCert t{OXTestHome() + "/ssl_key.pem", OXTestHome() + "/ssl_cert.pem"};
        // -nodes leaves the key unencrypted, so that s_server can load it without asking for a
        // passphrase. The subject given here is the one CertificateFromOpensslTool expects to read
        // back.
        const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=rvn-test -keyout " +
                                t.key + " -out " + t.cert + " 2>/dev/null";
        EXPECT_EQ(0, OXTestRun(cmd, nullptr));
        return t;
    }();
    return c;
}

// Returns a connected socket that the caller has to close, or -1 when no attempt succeeded.
int ConnectLoopback(uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fd = -1;
    OXTestEventually([&] {
        // Each attempt takes a new socket, because POSIX leaves the state of a socket unspecified
        // after a failed connect.
        fd = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0)
            return true;
        close(fd);
        // Without this reset the function could return the number of a descriptor it has already
        // closed.
        fd = -1;
        return false;
    });
    return fd;
}

// Moves what the TLS engine wrote to the socket, and, when asked, what the
// socket holds into the engine: the facade works over memory BIOs.
bool Pump(int fd, BIO* to_net, BIO* from_net, bool want_read)
{
    char buf[4096];
    int n;
    // Output goes first even when the caller waits for input: the server answers only what it has
    // received, so a recv before this loop could block for ever. An empty memory BIO returns a
    // value of 0 or less, which ends the loop.
    while ((n = CCMSSL::BIO_read(to_net, buf, sizeof buf)) > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the whole test process.
        if (send(fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n)
            return false;
    }
    if (!want_read)
        return true;
    // Blocks until at least one byte is there and takes at most 4096. A TLS record can be longer
    // or arrive in parts, so one call may not satisfy the engine; the callers then get
    // SSL_ERROR_WANT_READ again and pump once more.
    const ssize_t got = recv(fd, buf, sizeof buf, 0);
    // 0 means that the server closed the connection, a negative value that recv failed; either
    // ends the session for the caller.
    if (got <= 0)
        return false;
    return CCMSSL::BIO_write(from_net, buf, static_cast<int>(got)) == got;
}

// openssl s_server on a port of 127.0.0.1 that the kernel picks: it prints
// the port it bound, so no other program can have taken it in between.
class SServer {
public:
    // Returns once the server has printed its port or its output has ended. Every early return
    // leaves port_ at 0, which the test checks, since a constructor cannot use ASSERT macros.
    SServer()
    {
        // Called before the fork, so that the files exist when the server starts and the static in
        // MakeCert is initialised in the parent, not only in the child's copy.
        const TestCert& c = MakeCert();
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // The server's standard output becomes the pipe, through which the parent learns the
            // port.
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            // The copy on standard output is enough. A second write end left open in the server
            // would be one more descriptor to close before the reader sees the end of the output.
            close(fds[1]);
            freopen("/dev/null", "w", stderr);
            // Port 0 asks the kernel for a free port. With -rev the server sends each line back
            // reversed, and -naccept 1 makes it finish after one connection, so one SServer serves
            // one session.
            execlp("openssl", "openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", c.cert.c_str(), "-key",
                   c.key.c_str(), "-rev", "-naccept", "1", static_cast<char*>(nullptr));
            // Reached only when execlp fails. _exit skips the exit handlers and the stdio buffers
            // copied from the parent, which exit would run and flush a second time.
            _exit(127);
        }
        // The parent has to give up its own write end: while it is open, fgets would never see the
        // end of the output if the server died before printing its port.
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        // "ACCEPT 127.0.0.1:PORT" once it listens; the end of its output
        // without that line means it did not start.
        FILE* out = fdopen(fds[0], "r");
        char line[256];
        // Lines before the ACCEPT line are skipped. The loop blocks in fgets, so it ends either
        // with the port or when the server's side of the pipe is closed.
        while (out && fgets(line, sizeof line, out)) {
            if (std::strncmp(line, "ACCEPT ", 7) == 0) {
                const char* colon = std::strrchr(line, ':');
                port_ = colon ? static_cast<uint16_t>(std::atoi(colon + 1)) : 0;
                break;
            }
        }
        // The few lines it writes later stay in the pipe until the end.
        out_ = out;
    }
    ~SServer()
    {
        // The child is stopped before the read end is closed, so the pipe keeps its reader for as
        // long as the server may write to it.
        TestStopChild(pid_);
        if (out_)
            fclose(out_);
    }

    // 0 means that no server is listening; callers have to check it before they connect.
    uint16_t port() const { return port_; }

private:
    // Stays -1 when the pipe could not be made, as the constructor then returns before the fork.
    pid_t pid_ = -1;
    // Kept open for the life of the object, since closing it early would make a later write of the
    // server raise SIGPIPE in it.
    FILE* out_ = nullptr;
    uint16_t port_ = 0;
};

// The client never gives OpenSSL the socket. The engine reads from and writes to two memory BIOs,
// and Pump carries the bytes between them and the socket whenever a call reports that it wants
// more.
TEST(CCMSSL, TlsSessionWithOpensslServer)
{
    SServer server;
    const uint16_t port = server.port();
    ASSERT_NE(0, port);
    const int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);

    // Despite its name, SSLv23_method negotiates the highest protocol version both sides support.
    SSL_CTX* ctx = CCMSSL::SSL_CTX_new(CCMSSL::SSLv23_method());
    ASSERT_NE(nullptr, ctx);
    // The certificate is self-signed, so loading it as a trusted CA is all that the verification
    // below needs.
    ASSERT_EQ(1, CCMSSL::SSL_CTX_load_verify_locations(ctx, MakeCert().cert.c_str(), nullptr));
    // With SSL_VERIFY_PEER a client's handshake fails if the server's chain does not verify, so
    // reaching a return of 1 from SSL_connect also proves the trust set-up. The null callback
    // leaves OpenSSL's own verdict in force.
    CCMSSL::SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL* ssl = CCMSSL::SSL_new(ctx);
    BIO* from_net = CCMSSL::BIO_new(CCMSSL::BIO_s_mem());
    BIO* to_net = CCMSSL::BIO_new(CCMSSL::BIO_s_mem());
    // The order is read BIO, then write BIO. The session takes ownership of both, which is why
    // neither is freed by itself in this test.
    CCMSSL::SSL_set_bio(ssl, from_net, to_net);
    CCMSSL::SSL_set_connect_state(ssl);

    int ret;
    // Each SSL_connect goes as far as the bytes in from_net allow. The first one writes the
    // ClientHello to to_net and asks for input; Pump sends it and brings the reply, and so on
    // until the handshake is done.
    while ((ret = CCMSSL::SSL_connect(ssl)) != 1) {
        // Has to follow the failed call directly, because SSL_get_error also looks at the thread's
        // error queue, which another OpenSSL call could change.
        const int err = CCMSSL::SSL_get_error(ssl, ret);
        ASSERT_TRUE(err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE)
            << CCMSSL::ERR_error_string(CCMSSL::ERR_get_error(), nullptr);
        ASSERT_TRUE(Pump(fd, to_net, from_net, err == SSL_ERROR_WANT_READ));
    }
    const char* cipher = CCMSSL::SSL_CIPHER_get_name(CCMSSL::SSL_get_current_cipher(ssl));
    ASSERT_NE(nullptr, cipher);
    // OpenSSL names the TLS 1.3 suites with this prefix, as in TLS_AES_256_GCM_SHA384, while its
    // names for older suites, such as ECDHE-RSA-AES256-GCM-SHA384, lack it. The check therefore
    // also demands that TLS 1.3 was agreed.
    EXPECT_NE(std::string::npos, std::string(cipher).find("TLS_")) << cipher;

    // The server answers each line with the line reversed.
    ASSERT_EQ(6, CCMSSL::SSL_write(ssl, "hello\n", 6));
    std::string answer;
    char buf[256];
    // SSL_write has only placed the encrypted line in to_net. The first SSL_read finds no answer
    // and reports WANT_READ, and the Pump that follows sends the line before it waits. The answer
    // may come in several pieces, hence the loop up to the line end.
    while (answer.find('\n') == std::string::npos) {
        ret = CCMSSL::SSL_read(ssl, buf, sizeof buf);
        if (ret > 0) {
            answer.append(buf, static_cast<size_t>(ret));
            continue;
        }
        const int err = CCMSSL::SSL_get_error(ssl, ret);
        ASSERT_TRUE(err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE);
        ASSERT_TRUE(Pump(fd, to_net, from_net, err == SSL_ERROR_WANT_READ));
    }
    EXPECT_EQ("olleh\n", answer);

    CCMSSL::SSL_shutdown(ssl);
    // SSL_shutdown put the close notice in to_net, and this call sends it. It does not wait for
    // the server's own notice, and its result is ignored because the test is over either way.
    Pump(fd, to_net, from_net, false);
    // Frees the two BIOs as well, so the last Pump has to come before it.
    CCMSSL::SSL_free(ssl);
    ::SSL_CTX_free(ctx);  // not among the facade's members
    close(fd);
}

TEST(CCMSSL, CertificateFromOpensslTool)
{
    // Goes through parse, verify and write with one X509, so that the last step compares what the
    // facade holds with the file it came from.
    BIO* in = CCMSSL::CM_BIO_new_file(MakeCert().cert.c_str(), "r");
    ASSERT_NE(nullptr, in);
    X509* cert = CCMSSL::PEM_read_bio_X509_AUX(in, nullptr, nullptr, nullptr);
    // Freed before the check on cert, so that a failed parse does not leak it; the parsed
    // certificate does not refer to the BIO.
    CCMSSL::BIO_free(in);
    ASSERT_NE(nullptr, cert);
    char name[256];
    CCMSSL::X509_NAME_oneline(CCMSSL::X509_get_subject_name(cert), name, sizeof name);
    // The one-line form puts a slash before each part of the name, which is also the syntax of the
    // -subj option that MakeCert used.
    EXPECT_STREQ("/CN=rvn-test", name);

    // A store that trusts the certificate verifies it.
    X509_STORE* store = CCMSSL::X509_STORE_new();
    // The store takes its own reference, so cert remains this test's to free at the end.
    ASSERT_EQ(1, CCMSSL::X509_STORE_add_cert(store, cert));
    X509_STORE_CTX* vctx = CCMSSL::X509_STORE_CTX_new();
    ASSERT_EQ(1, CCMSSL::X509_STORE_CTX_init(vctx, store, cert, nullptr));
    EXPECT_EQ(1, CCMSSL::X509_verify_cert(vctx)) << CCMSSL::X509_verify_cert_error_string(
        CCMSSL::X509_STORE_CTX_get_error(vctx));
    // The context refers to the store without owning it, so it goes first.
    CCMSSL::X509_STORE_CTX_free(vctx);
    CCMSSL::X509_STORE_free(store);

    // Written back as PEM it is the file the tool wrote.
    BIO* mem = CCMSSL::BIO_new(CCMSSL::BIO_s_mem());
    ASSERT_EQ(1, CCMSSL::CM_PEM_write_bio_X509(mem, cert));
    char* pem = nullptr;
    // pem points into the BIO's own buffer, which has no terminating zero. The length has to be
    // used with it, and the comparison has to come before BIO_free.
    const long len = BIO_get_mem_data(mem, &pem);
    const std::vector<uint8_t> file = OXTestReadFile(MakeCert().cert);
    EXPECT_EQ(std::string(file.begin(), file.end()), std::string(pem, static_cast<size_t>(len)));
    CCMSSL::BIO_free(mem);
    CCMSSL::X509_free(cert);
}

TEST(CCMSSL, DigestsMatchOpensslDgst)
{
    const std::string data = "recorded conference";
    const std::string path = OXTestHome() + "/ssl_digest.txt";
    ASSERT_TRUE(OXTestWriteFile(path, data.data(), data.size()));
    // EVP_MAX_MD_SIZE covers the longest digest OpenSSL makes, so one buffer serves all the
    // digests below; each check takes only the bytes its own digest wrote.
    unsigned char md[EVP_MAX_MD_SIZE];
    // With -r the tool prints the hex digest, a space and then the file name, so cutting at the
    // first space leaves the digest alone.
    auto dgst = [&path](const std::string& args) {
        std::string out;
        EXPECT_EQ(0, OXTestRun("openssl dgst " + args + " -r " + path, &out));
        return out.substr(0, out.find(' '));
    };

    CCMSSL::SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
    EXPECT_EQ(dgst("-sha256"), OXTestHex(md, 32));

    CCMSSL::SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
    EXPECT_EQ(dgst("-sha1"), OXTestHex(md, 20));

    unsigned int md_len = 0;
    ASSERT_EQ(1, CCMSSL::EVP_Digest(data.data(), data.size(), md, &md_len, CCMSSL::EVP_md5(), nullptr));
    EXPECT_EQ(dgst("-md5"), OXTestHex(md, md_len));

    // The key length of 3 leaves out the terminating zero of "key"; counting it would give another
    // MAC than the tool's.
    CCMSSL::HMAC(CCMSSL::EVP_sha256(), "key", 3, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                 md, &md_len);
    EXPECT_EQ(dgst("-sha256 -hmac key"), OXTestHex(md, md_len));
}

TEST(CCMSSL, MacroCallsAndPrintf)
{
    BIO* mem = CCMSSL::BIO_new(CCMSSL::BIO_s_mem());
    // BIO_printf returns the number of bytes written: 5 for "abcde", 1 for the dash and 3 for
    // "123" make 9.
    EXPECT_EQ(9, CCMSSL::BIO_printf(mem, "%s-%d", "abcde", 123));
    EXPECT_EQ(1, CCMSSL::CM_BIO_flush(mem));
    char buf[16] = {0};
    // At most 15 bytes are read into the zeroed 16, so the text stays terminated for the string
    // comparison.
    EXPECT_EQ(9, CCMSSL::BIO_read(mem, buf, sizeof buf - 1));
    EXPECT_STREQ("abcde-123", buf);
    CCMSSL::BIO_free(mem);

    STACK_OF(X509)* certs = CCMSSL::CM_sk_X509_new_null();
    EXPECT_EQ(0, CCMSSL::CM_sk_X509_num(certs));
    // A push returns the new number of elements, here 1, and 0 on failure. The stack stores the
    // pointer itself.
    EXPECT_EQ(1, CCMSSL::CM_sk_X509_push(certs, CCMSSL::X509_new()));
    EXPECT_EQ(1, CCMSSL::CM_sk_X509_num(certs));
    EXPECT_NE(nullptr, CCMSSL::CM_sk_X509_value(certs, 0));
    // Calls X509_free on each element and then frees the stack, so the pushed certificate needs no
    // call of its own.
    CCMSSL::CM_sk_X509_pop_free(certs, CCMSSL::X509_free);

    PKCS7* p7 = CCMSSL::PKCS7_new();
    ASSERT_EQ(1, CCMSSL::PKCS7_set_type(p7, NID_pkcs7_signed));
    EXPECT_TRUE(CCMSSL::CM_PKCS7_type_is_signed(p7));
    EXPECT_FALSE(CCMSSL::CM_PKCS7_type_is_signedAndEnveloped(p7));
    CCMSSL::PKCS7_free(p7);
    CCMSSL::RAND_screen();
}

// A low-level digest of its context type, fed the data in two pieces.
template <class Ctx, int (*Init)(Ctx*), int (*Update)(Ctx*, const void*, size_t),
          int (*Final)(unsigned char*, Ctx*)>
void InTwoPieces(const unsigned char* d, size_t n, size_t half, unsigned char* md)
{
    // The three functions are template arguments, so each instantiation is a plain function with
    // the signature of Case::digest, whatever its context type.
    Ctx c;
    EXPECT_EQ(1, Init(&c));
    EXPECT_EQ(1, Update(&c, d, half));
    EXPECT_EQ(1, Update(&c, d + half, n - half));
    EXPECT_EQ(1, Final(md, &c));
}

// The low-level digests OpenSSL 3 deprecated, fed in two pieces, against
// "openssl dgst".
TEST(CCMSSL, DeprecatedDigestsMatchOpensslDgst)
{
    const std::string data = "recorded conference, in two pieces";
    const std::string path = OXTestHome() + "/ssl_digest_ll.txt";
    ASSERT_TRUE(OXTestWriteFile(path, data.data(), data.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // The text has 34 bytes, so each piece has 17. These digests work on blocks of 64 bytes, so
    // the context has to keep the first piece until Final pads and processes the block.
    const size_t half = data.size() / 2;
    struct Case {
        const char* name;
        const char* dgst;
        size_t size;
        void (*digest)(const unsigned char* d, size_t n, size_t half, unsigned char* md);
    } const kCases[] = {
        {"MD5_Init", "-md5", 16, InTwoPieces<MD5_CTX, CCMSSL::MD5_Init, CCMSSL::MD5_Update, CCMSSL::MD5_Final>},
        {"MD5", "-md5", 16,
         [](const unsigned char* d, size_t n, size_t, unsigned char* md) { EXPECT_EQ(md, CCMSSL::MD5(d, n, md)); }},
        {"SHA1_Init", "-sha1", 20, InTwoPieces<SHA_CTX, CCMSSL::SHA1_Init, CCMSSL::SHA1_Update, CCMSSL::SHA1_Final>},
        {"SHA256_Init", "-sha256", 32,
         InTwoPieces<SHA256_CTX, CCMSSL::SHA256_Init, CCMSSL::SHA256_Update, CCMSSL::SHA256_Final>},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // 32 bytes fit the longest digest in the table, SHA-256.
        unsigned char md[32] = {};
        c.digest(bytes, data.size(), half, md);
        std::string out;
        ASSERT_EQ(0, OXTestRun(std::string("openssl dgst ") + c.dgst + " -r " + path, &out));
        EXPECT_EQ(out.substr(0, out.find(' ')), OXTestHex(md, c.size));
    }
}

// The low-level AES calls against "openssl enc": CBC both ways with a
// 128-bit key, OFB over a length that is no whole block with a 256-bit key.
TEST(CCMSSL, LowLevelAesMatchesOpensslEnc)
{
    // 64 hex digits make 32 bytes. The 256-bit case uses them all; the 128-bit case uses the first
    // 16 bytes, which are the first 32 digits given to the tool.
    const std::string key = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    const std::string iv = "f0e0d0c0b0a090807060504030201000";
    const std::vector<uint8_t> keyBytes = OXTestUnhex(key);
    const std::vector<uint8_t> ivBytes = OXTestUnhex(iv);
    // 45 bytes in all: the first 32 are two whole AES blocks for CBC, and the full text ends 13
    // bytes into a third block for OFB.
    const std::string plain = "thirty-two bytes of meeting data, then 5 more";
    const std::string in = OXTestHome() + "/ssl_aes_in";
    const std::string out = OXTestHome() + "/ssl_aes_out";
    // Enciphers the first n bytes of plain with the tool. -nopad matches the low-level calls,
    // which add no padding: without it 32 bytes of CBC input would give 48. For CBC, n therefore
    // has to be a multiple of 16.
    auto enc = [&](const std::string& cipher, const std::string& hexKey, size_t n) {
        EXPECT_TRUE(OXTestWriteFile(in, plain.data(), n));
        EXPECT_EQ(0, OXTestRun("openssl enc -" + cipher + " -K " + hexKey + " -iv " + iv + " -nopad -in " + in +
                                   " -out " + out,
                               nullptr));
        return OXTestReadFile(out);
    };
    const auto* p = reinterpret_cast<const unsigned char*>(plain.data());

    AES_KEY ek;
    ASSERT_EQ(0, CCMSSL::AES_set_encrypt_key(keyBytes.data(), 128, &ek));
    std::vector<uint8_t> cbc(32);
    // The cipher calls overwrite the vector they are given as they go on, so each run starts with
    // a new copy of ivBytes.
    std::vector<uint8_t> ivec = ivBytes;
    CCMSSL::AES_cbc_encrypt(p, cbc.data(), 32, &ek, ivec.data(), AES_ENCRYPT);
    EXPECT_EQ(OXTestHex(cbc.data(), cbc.size()), OXTestHex(enc("aes-128-cbc", key.substr(0, 32), 32).data(), 32));
    // CBC decryption needs a key schedule of its own; the one made for encryption would not give
    // the text back.
    AES_KEY dk;
    ASSERT_EQ(0, CCMSSL::AES_set_decrypt_key(keyBytes.data(), 128, &dk));
    std::vector<uint8_t> back(32);
    ivec = ivBytes;
    CCMSSL::AES_cbc_encrypt(cbc.data(), back.data(), 32, &dk, ivec.data(), AES_DECRYPT);
    EXPECT_EQ(std::string(back.begin(), back.end()), plain.substr(0, 32));

    // OFB uses the cipher only to make a key stream, so it takes an encryption schedule. The
    // 128-bit schedule in ek is replaced here and is not needed any more.
    ASSERT_EQ(0, CCMSSL::AES_set_encrypt_key(keyBytes.data(), 256, &ek));
    std::vector<uint8_t> ofb(plain.size());
    ivec = ivBytes;
    // Position within the current 16-byte block of key stream; it has to be 0 at the start of a
    // message. After 45 bytes it is 45 % 16 = 13, which the last check expects, and a further call
    // would go on from there.
    int num = 0;
    CCMSSL::AES_ofb128_encrypt(p, ofb.data(), plain.size(), &ek, ivec.data(), &num);
    const std::vector<uint8_t> ref = enc("aes-256-ofb", key, plain.size());
    EXPECT_EQ(OXTestHex(ofb.data(), ofb.size()), OXTestHex(ref.data(), ref.size()));
    EXPECT_EQ(num, static_cast<int>(plain.size() % 16));
}

// A key made by the facade enciphers for "openssl pkeyutl" and deciphers
// what it enciphered, both with PKCS #1 v1.5 padding.
TEST(CCMSSL, RsaKeysWorkWithOpensslPkeyutl)
{
    // A modulus of 1024 bits is 128 bytes, the size that all the buffers and checks below rely on.
    RSA* rsa = CCMSSL::RSA_generate_key(1024, RSA_F4, nullptr, nullptr);
    ASSERT_NE(nullptr, rsa);
    EXPECT_EQ(128, CCMSSL::RSA_size(rsa));
    EVP_PKEY* pkey = CCMSSL::EVP_PKEY_new();
    ASSERT_EQ(1, CCMSSL::CM_EVP_PKEY_assign_RSA(pkey, rsa));  // the key now owns rsa
    // get1 adds a reference, so this pointer is freed on its own while pkey keeps the key alive
    // for the uses of rsa that follow.
    RSA* again = CCMSSL::EVP_PKEY_get1_RSA(pkey);
    EXPECT_EQ(128, CCMSSL::RSA_size(again));
    CCMSSL::RSA_free(again);

    const std::string keyPath = OXTestHome() + "/ssl_rsa_key.pem";
    BIO* file = CCMSSL::CM_BIO_new_file(keyPath.c_str(), "w");
    ASSERT_NE(nullptr, file);
    // The null cipher writes the key unencrypted, so that pkeyutl can read it without a
    // passphrase.
    ASSERT_EQ(1, CCMSSL::CM_PEM_write_bio_PrivateKey(file, pkey, nullptr, nullptr, 0, nullptr, nullptr));
    // Freeing the BIO closes the file and writes out what is still buffered; the tool reads the
    // file next.
    CCMSSL::BIO_free(file);

    const std::string secret = "session key 0123456789";
    const auto* bytes = reinterpret_cast<const unsigned char*>(secret.data());
    const std::string cipherPath = OXTestHome() + "/ssl_rsa_cipher";
    const std::string plainPath = OXTestHome() + "/ssl_rsa_plain";
    std::vector<uint8_t> cipher(128);
    // The padding is random, so two encryptions of one text differ and cannot be compared; the
    // test deciphers on the other side instead. The 22 bytes of the text are under the limit of
    // 128 - 11 = 117, and the result always has the size of the modulus.
    ASSERT_EQ(128, CCMSSL::RSA_public_encrypt(static_cast<int>(secret.size()), bytes, cipher.data(), rsa,
                                              RSA_PKCS1_PADDING));
    ASSERT_TRUE(OXTestWriteFile(cipherPath, cipher.data(), cipher.size()));
    ASSERT_EQ(0, OXTestRun("openssl pkeyutl -decrypt -inkey " + keyPath + " -in " + cipherPath + " -out " + plainPath,
                           nullptr));
    const std::vector<uint8_t> plain = OXTestReadFile(plainPath);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), secret);

    // The file is written anew from secret, so this direction does not depend on what the tool
    // deciphered above.
    ASSERT_TRUE(OXTestWriteFile(plainPath, secret.data(), secret.size()));
    ASSERT_EQ(0, OXTestRun("openssl pkeyutl -encrypt -inkey " + keyPath + " -in " + plainPath + " -out " + cipherPath,
                           nullptr));
    const std::vector<uint8_t> theirs = OXTestReadFile(cipherPath);
    std::vector<uint8_t> out(128);
    const int n = CCMSSL::RSA_private_decrypt(static_cast<int>(theirs.size()), theirs.data(), out.data(), rsa,
                                              RSA_PKCS1_PADDING);
    ASSERT_EQ(static_cast<int>(secret.size()), n);
    EXPECT_EQ(std::string(out.begin(), out.begin() + n), secret);
    // Frees rsa too, as the assign call handed it over; a separate RSA_free would free it twice.
    CCMSSL::EVP_PKEY_free(pkey);

    RSA* empty = CCMSSL::CM_RSA_new();
    EXPECT_NE(nullptr, empty);
    CCMSSL::RSA_free(empty);
}

// The old set-up and clean-up calls are there and harmless; the names that
// OpenSSL keeps as macros are called in parentheses.
TEST(CCMSSL, OldSetUpAndCleanUpCallsRun)
{
    EXPECT_EQ(1, (CCMSSL::SSL_library_init)());
    (CCMSSL::SSL_load_error_strings)();
    (CCMSSL::ERR_load_crypto_strings)();
    CCMSSL::CM_OpenSSL_add_all_algorithms();
    // The lookup by name shows that the cipher table is filled after the call above.
    EXPECT_NE(nullptr, CCMSSL::EVP_get_cipherbyname("aes-128-cbc"));
    const SSL_METHOD* method = CCMSSL::TLSv1_method();
    ASSERT_NE(nullptr, method);
    SSL_CTX* ctx = CCMSSL::SSL_CTX_new(method);
    EXPECT_NE(nullptr, ctx);
    ::SSL_CTX_free(ctx);
    CCMSSL::ERR_remove_state(0);
    (CCMSSL::ERR_free_strings)();
    (CCMSSL::EVP_cleanup)();
    (CCMSSL::CRYPTO_cleanup_all_ex_data)();
    (CCMSSL::ENGINE_cleanup)();
    // OpenSSL goes on working after them.
    unsigned char md[32];
    // SHA256 returns the buffer it was given, or null on failure. Only that is checked here;
    // DigestsMatchOpensslDgst compares the digest itself.
    EXPECT_EQ(md, CCMSSL::SHA256(reinterpret_cast<const unsigned char*>("x"), 1, md));
}

// The memory calls OpenSSL no longer has: no memory debugging, and blocks
// that keep their bytes as they grow.
TEST(CCMSSL, MemoryCallsGoneFromOpensslStandIn)
{
    EXPECT_EQ(0, CCMSSL::CRYPTO_mem_ctrl(1));
    auto* block = static_cast<unsigned char*>(CCMSSL::CRYPTO_malloc(4, __FILE__, __LINE__));
    ASSERT_NE(nullptr, block);
    std::memcpy(block, "abcd", 4);
    // The old length of 4 is passed along with the new one of 64, and the first 4 bytes have to
    // survive the move.
    block = static_cast<unsigned char*>(CCMSSL::CRYPTO_realloc_clean(block, 4, 64, __FILE__, __LINE__));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0, std::memcmp(block, "abcd", 4));
    // Marks the last byte of the grown block. CRYPTO_remalloc is not told the old size, so finding
    // this mark afterwards shows that it kept all 64 bytes and not just the first few.
    block[63] = 'z';
    block = static_cast<unsigned char*>(CCMSSL::CRYPTO_remalloc(block, 128, __FILE__, __LINE__));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0, std::memcmp(block, "abcd", 4));
    EXPECT_EQ('z', block[63]);
    // Writes to the last byte asked for, so that a memory checker can notice a block that is too
    // short.
    block[127] = 'y';
    CCMSSL::CRYPTO_free(block, __FILE__, __LINE__);
    // A null block is a new one.
    void* fresh = CCMSSL::CRYPTO_realloc_clean(nullptr, 0, 8, __FILE__, __LINE__);
    EXPECT_NE(nullptr, fresh);
    CCMSSL::CRYPTO_free(fresh, __FILE__, __LINE__);
}

}  // namespace
