// The version-1 meeting ticket that libmedialink makes for a user on behalf
// of outside callers.
#pragma once

#include "toolkit/CmDef.h"

// The ticket key string: the environment variable, else the key of section
// "Session" of the toolkit's configuration file, else the default.
#define MM_TICKET_KEY_ENV "RVN_MEETING_TICKET_KEY"
#define MM_TICKET_KEY_SECTION "Session"
#define MM_TICKET_KEY_KEY "TicketKeyString"
#define MM_TICKET_KEY_DEFAULT "7095"

extern "C" {
// Seals a ticket for the user from 5 random bytes (which serve as meeting
// password and random number), the ids and the server address (fewer than
// 256 bytes, or null), and hands out its Base64 text of dwKeyLen bytes:
// - lpKey null: a new array of dwKeyLen + 1 bytes ending in 0, which the
//   caller frees with delete[];
// - lpKey given: the text is copied into it without a terminator; the buffer
//   must hold the whole text (dwKeyLen is out only, its value on entry is
//   not read).
// When no ticket can be made (no version-1 ticket keys configured in the
// crypto settings, an over-long address, a sealing failure), lpKey and
// dwKeyLen are left as they were and a trace line says why.
CM_OS_EXPORT void GetTicket(BYTE* pRandomNum, DWORD dwSiteID, DWORD dwConfID, DWORD dwUserID,
                            BYTE* pSessionServerAddress, BYTE*& lpKey, DWORD& dwKeyLen);
}
