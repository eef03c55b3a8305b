// Secrets of the crypto layer that come from the host's settings rather than
// from the code: the default AES IV, the version-1 ticket text and the seed
// text of the session-key generator.
#pragma once

#include "toolkit/CmDef.h"
#include "toolkit/CmString.h"

// Where each value is looked for, first match wins:
//   1. the environment variable,
//   2. the key of section "Crypto" in the toolkit's configuration file
//      (<home>/conf/torva.cfg).
// None has a built-in value: a missing one makes the operation that needs it
// fail with CM_ERROR_NOT_AVAILABLE. Values are never traced.
#define CM_CRYPTO_SETTINGS_SECTION "Crypto"

#define CM_CRYPTO_DEFAULT_IV_ENV "RVN_CRYPTO_DEFAULT_IV"
#define CM_CRYPTO_DEFAULT_IV_KEY "DefaultAesIV"
#define CM_CRYPTO_TICKET_RN_ENV "RVN_CRYPTO_TICKET_RN"
#define CM_CRYPTO_TICKET_RN_KEY "TicketHardCodeRN"
#define CM_CRYPTO_RANDOM_SEED_ENV "RVN_CRYPTO_RANDOM_SEED"
#define CM_CRYPTO_RANDOM_SEED_KEY "RandomSeed"

#define CM_CRYPTO_AES_IV_LEN 16

class CM_OS_EXPORT CCmCryptoSettings
{
public:
    // The 16-byte IV used when a caller gives none; configured as 32
    // hexadecimal digits. CM_ERROR_INVALID_ARG when the configured text is
    // not that.
    static CmResult GetDefaultAesIV(BYTE aIV[CM_CRYPTO_AES_IV_LEN]);
    // The random-number text that version-1 meeting tickets are keyed with.
    static CmResult GetTicketHardCodeRN(CCmString& aText);
    // The text mixed into the random generator before a session key is drawn.
    static CmResult GetRandomSeed(CCmString& aText);

    // Forgets the values found so far, so that the next use looks again.
    // A value that was missing is looked for on every use anyway, but its
    // absence is traced only at the first use after start or Reload.
    static void Reload();
};
