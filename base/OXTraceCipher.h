// AES-256-CBC of the trace files' string areas, with the key and the
// initialisation vector taken from settings rather than built in.
#pragma once

#include "base/OXDef.h"

// Names of the settings: environment variables first, then keys of the
// "Trace" section of the configuration file. Values are hexadecimal: 64
// digits for the key, 32 for the vector. There is no default; without them
// no trace record is written.
#define OX_TRACE_KEY_ENV "TORVA_TRACE_KEY"
#define OX_TRACE_IV_ENV "TORVA_TRACE_IV"
#define OX_TRACE_KEY_PARAM "CipherKey"
#define OX_TRACE_IV_PARAM "CipherIV"

// Enciphers length bytes (a multiple of 16) in place, the chaining starting
// afresh from the vector; the buffer is left untouched when the length is
// wrong or no key is configured.
OX_C_EXPORT void Unixtrvtra_encrypt(unsigned char* pBuf, int nLength);
// The same, saying which: 1 when enciphered, 0 when left untouched.
int OXTraceEncipher(unsigned char* pBuf, int nLength);

// Reads the settings unless a key is already in use; 1 when one is.
int OXTraceCipherReady();
// Wipes the key in use, so that the settings are read again at the next use.
void OXTraceCipherForget();
