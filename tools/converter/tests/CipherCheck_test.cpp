// The converters' check of a deciphered payload against its recorded bytes:
// what the cipher modes let it see, and that the deciphered bytes the caller
// holds stay as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/converter/CipherCheck.h"

namespace rvn_test {
namespace {

typedef std::vector<BYTE> Bytes;

Bytes Pattern(size_t size, int seed)
{
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<BYTE>(seed * 31 + i * 7);
    return out;
}

void Init(CNewMultMediaEncrypt& cipher, int keySeed, BOOL stream)
{
    Bytes key = Pattern(16, keySeed);
    Bytes iv = Pattern(16, 90);
    ASSERT_EQ(cipher.InitialForE2E(key.data(), 16, stream, 64, iv.data(), 16), CM_OK);
}

Bytes Seal(CNewMultMediaEncrypt& cipher, Bytes plain, DWORD clear)
{
    LPBYTE out = nullptr;
    DWORD len = 0;
    EXPECT_EQ(cipher.MultiMediaDataEncrypt(plain.data(), static_cast<DWORD>(plain.size()), out, len, clear), CM_OK);
    return out ? Bytes(out, out + len) : Bytes();
}

// Block mode pads with a count byte and zeros, so a change that reaches the
// padding shows; the stream mode and the clear bytes cipher back whatever
// they hold.
TEST(CipherCheckTest, WhatCiphersBackInEachMode)
{
    enum Change { kNone, kOtherKey, kLastByte, kClearByte };
    struct Case
    {
        const char* name;
        Change change;
        bool blockAnswer;
        bool streamAnswer;
    } const kCases[] = {
        {"as recorded", kNone, true, true},
        {"another key's", kOtherKey, false, true},
        {"last byte flipped", kLastByte, false, true},
        {"clear byte flipped", kClearByte, true, true},
    };
    int checked = 0;
    for (const BOOL stream : {FALSE, TRUE}) {
        CNewMultMediaEncrypt cipher;
        CNewMultMediaEncrypt other;
        Init(cipher, 61, stream);
        Init(other, 62, stream);
        // Each size leaves padding in the last block.
        for (const size_t size : {1u, 14u, 17u, 40u}) {
            for (const DWORD clear : {0u, 12u}) {
                const Bytes payload = Pattern(size + clear, 63);
                for (const Case& c : kCases) {
                    SCOPED_TRACE(testing::Message() << c.name << ", stream " << stream << ", size " << size
                                                    << ", clear " << clear);
                    if (c.change == kClearByte && clear == 0)
                        continue;
                    Bytes recorded = Seal(c.change == kOtherKey ? other : cipher, payload, clear);
                    ASSERT_FALSE(recorded.empty());
                    if (c.change == kLastByte)
                        recorded.back() ^= 0x5A;
                    if (c.change == kClearByte)
                        recorded[3] ^= 0x5A;
                    Bytes input = recorded;
                    LPBYTE plain = nullptr;
                    DWORD plainLength = 0;
                    if (cipher.MultiMediaDataDecrypt(input.data(), static_cast<DWORD>(input.size()), plain,
                                                     plainLength, clear) != CM_OK)
                        continue;
                    const Bytes held(plain, plain + plainLength);
                    EXPECT_EQ(rvntool::CiphersBack(cipher, recorded.data(), static_cast<DWORD>(recorded.size()),
                                                   plain, plainLength, clear),
                              stream ? c.streamAnswer : c.blockAnswer);
                    EXPECT_EQ(Bytes(plain, plain + plainLength), held) << "the check moved the caller's bytes";
                    if (c.change == kNone) {
                        EXPECT_EQ(held, payload);
                    }
                    ++checked;
                }
            }
        }
    }
    // The rows the block mode refuses to decipher must not be all of them.
    EXPECT_GT(checked, 40);
}

}  // namespace
}  // namespace rvn_test
