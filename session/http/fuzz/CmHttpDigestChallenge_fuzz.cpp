// Fuzzes the Digest challenge parser and the credentials built from what it
// read: a value never carries a line break into the header it makes.
#include <cstddef>
#include <cstdint>

#include "session/http/CmHttpAuth.h"
#include "session/http/tests/CmFakeHttpChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CCmString challenge(reinterpret_cast<const char*>(data), size);
    CCmString realm, nonce, opaque;
    WORD algorithm = 0, qop = 0;
    CCmHttpDigestAuth().ParseChallenge(challenge.c_str(), realm, nonce, opaque, algorithm, qop);

    static CFakeHttpChannel channel("http://fuzz.test/dir/index.html", "GET");
    CCmComAutoPtr<ACmHttpAuthenticator> auth(ACmHttpAuthenticator::GetAuthenticatorFromScheme(challenge));
    if (!auth.Get())
        return 0;
    const CCmString header = auth->GenerateCredentials(&channel, challenge.c_str(), "user", "pass");
    if (header.find_first_of("\r\n") != CCmString::npos)
        __builtin_trap();
    return 0;
}
