// The key description that a recording's index file carries, in the forms
// the audio converter and the converter tool hold it, and its big-endian
// decoders.
#pragma once

#include "toolkit/CmDef.h"

#define ENCRYPT_RANDOM_NUM_LEN 512
#define ENCRYPT_KEY_IV_LEN 32
#define ENCRYPT_INFO_IV_LEN 16

// The index table's key description. dwRandomNumLen and dwIVLen are the
// capacities offered to a decode before it, the decoded lengths after it.
struct tagEncrypt_key
{
    BYTE bEncryption;
    DWORD dwMeetingKey;
    DWORD dwSiteID;
    DWORD dwConfID;
    WORD dwRandomNumLen;
    BYTE pRandomNum[ENCRYPT_RANDOM_NUM_LEN];
    BYTE byVersion;
    DWORD dwIVLen;
    BYTE pIV[ENCRYPT_KEY_IV_LEN];
};
typedef tagEncrypt_key Encrypt_Key;

// The key description as it crosses the converter's interface; iv holds at
// most 16 bytes.
struct tagEncrypt_key_info
{
    BYTE bEncryption;
    DWORD dwMeetingKey;
    DWORD dwSiteID;
    DWORD dwConfID;
    WORD dwRandomNumLen;
    BYTE pRandomNum[ENCRYPT_RANDOM_NUM_LEN];
    BYTE byVersion;
    BYTE iv[ENCRYPT_INFO_IV_LEN];
    DWORD dwIVLen;
};

// Decoders of the two forms of the key description: 15 + R bytes (the
// random number R long), and the same followed by a 32-bit IV length V and
// V bytes. Fields are stored as they are read, so after a failed check the
// ones before it keep their new values; only the result tells whether the
// description is complete. srcLen is the number of bytes the caller vouches
// for at src; nothing beyond it is read.
class CEncrypt_info
{
public:
    static BOOL decode_encrypt_info(const BYTE* src, int& srcLen, BYTE& bEncryption, DWORD& dwMeetingKey,
                                    DWORD& dwSiteID, DWORD& dwConfID, WORD& wRandomNumLen, BYTE* pRandomNum);
    static BOOL decode_encrypt_IV_info(const BYTE* src, int& srcLen, BYTE& bEncryption, DWORD& dwMeetingKey,
                                       DWORD& dwSiteID, DWORD& dwConfID, WORD& wRandomNumLen, BYTE* pRandomNum,
                                       DWORD& dwIVLen, BYTE* iv);

    // Reverses size bytes in place on a little-endian host.
    static void swap(void* pData, int size);
};
