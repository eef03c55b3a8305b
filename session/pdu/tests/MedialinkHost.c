/* A C host of libmedialink: loads the library with dlopen, finds its C
 * functions with dlsym and calls them as a C caller does, reaching the PDU
 * objects and the cipher interface through their documented layout and slot
 * order (virtual table entries in declaration order, a reference parameter
 * as a pointer). Exits 0 when every check holds. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include "common/HelperCommandLine.h"

/* Uses the library without any of its C++ headers: function types are written out by hand, and
   objects are raw memory read through small helpers. main goes through mic PDUs that are built,
   decoded and deleted, then two ticket calls into stack buffers, then one cipher round trip. Check
   notes failures in g_failed, which main looks at before steps that depend on earlier results and
   returns as the exit status. */
typedef void* (*DecodeAudioPduFn)(uint32_t, uint8_t*, uint32_t, uint32_t);
typedef void* (*NewMicPduFn)(uint32_t);
typedef void (*GetTicketFn)(uint8_t*, uint32_t, uint32_t, uint32_t, uint8_t*, uint8_t**, uint32_t*);
typedef int32_t (*GetEncryptFn)(void**);
/* The leading void* is the object itself, which a C++ member function receives as a hidden first
   argument. */
typedef int32_t (*InitialExFn)(void*, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, int32_t, uint32_t, uint8_t*,
                               uint32_t, uint16_t);
/* Encrypt and decrypt share this type; the callee sets the output pointer, so the caller passes no
   buffer. */
typedef int32_t (*CryptFn)(void*, uint8_t*, uint32_t, uint8_t**, uint32_t*, uint32_t);
typedef void (*DeleteFn)(void*);

/* The cipher object lives until the process ends. */
static void* g_cipher;
/* Goes from 0 to 1 and never back, so one failed check decides the exit status. */
static int g_failed;

static void Check(int ok, const char* what)
{
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        g_failed = 1;
}

/* An application PDU: virtual table, type byte, declared length, block;
 * the fields of its class follow. */
static void** VirtualTable(void* object)
{
    return *(void***)object;
}

static uint8_t PduType(void* pdu)
{
    return *((uint8_t*)pdu + sizeof(void*));
}

static uint32_t PduLength(void* pdu)
{
    uint32_t v;
    /* With 8-byte pointers the type is at 8 and the length at 12, after three bytes of padding. */
    memcpy(&v, (uint8_t*)pdu + sizeof(void*) + 4, 4);
    return v;
}

static uint32_t MicPduUser(void* pdu)
{
    uint32_t v;
    /* With 8-byte pointers this is 2 * 8 + 8 = 24, just past the block pointer at 16. */
    memcpy(&v, (uint8_t*)pdu + 2 * sizeof(void*) + 8, 4);
    return v;
}

/* The deleting destructor is the second entry. */
static void DeletePdu(void* pdu)
{
    ((DeleteFn)VirtualTable(pdu)[1])(pdu);
}

static const char kUsage[] =
    "usage: medialink_host libmedialink.so\n"
    "Calls the library's C functions as a C host does; status 0 when every check holds.\n";

int main(int argc, char** argv)
{
    /* A result of 0 or more is the exit status to end with; a negative one means carry on. argc
       goes by address, so it is tested only afterwards. */
    const int command = rvn_helper_command_line(&argc, argv, kUsage, NULL);
    if (command >= 0)
        return command;
    /* Without buffering, the lines printed before a crash are not lost. */
    setvbuf(stdout, NULL, _IONBF, 0);
    if (argc != 2) {
        fputs(kUsage, stderr);
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    DecodeAudioPduFn decodeAudio = (DecodeAudioPduFn)dlsym(lib, "DecodeAudioPdu");
    NewMicPduFn newGrab = (NewMicPduFn)dlsym(lib, "NewGrabMicPdu");
    GetTicketFn getTicket = (GetTicketFn)dlsym(lib, "GetTicket");
    GetEncryptFn getEncrypt = (GetEncryptFn)dlsym(lib, "MMGetMultMediaEncrypt");
    Check(decodeAudio && newGrab && getTicket && getEncrypt, "the four functions are found");
    if (g_failed)
        return 1;

    void* grab = newGrab(7);
    /* A PDU made by a builder shows type 0 in the object, while the decoded one below shows 152. */
    Check(grab && PduType(grab) == 0 && PduLength(grab) == 5, "NewGrabMicPdu(7) declares 5 bytes");
    DeletePdu(grab);

    /* 0x98 is 152, followed by user 7 as four big-endian bytes. The last argument, 5, leaves the
       0xEE out, and 3 cuts the user number short. */
    uint8_t giveUp[] = {0x98, 0, 0, 0, 7, 0xEE};
    void* decoded = decodeAudio(sizeof(giveUp), giveUp, 0, 5);
    Check(decoded && PduType(decoded) == 152 && MicPduUser(decoded) == 7, "DecodeAudioPdu gives up user 7");
    DeletePdu(decoded);
    decoded = decodeAudio(sizeof(giveUp), giveUp, 0, 3);
    /* A failed decode still returns an object, which has to be deleted like any other. */
    Check(decoded && PduType(decoded) == 150, "a cut PDU has the failure type");
    DeletePdu(decoded);

    uint8_t random[5] = {1, 2, 3, 4, 5};
    uint8_t ticket[1024];
    uint8_t* key = ticket;
    uint32_t keyLen = sizeof(ticket);
    getTicket(random, 1, 2, 3, (uint8_t*)"server.example", &key, &keyLen);
    /* An unchanged key pointer shows that the text went into the caller's buffer; base64 text
       comes in groups of four characters. */
    Check(key == ticket && keyLen > 13 && keyLen < sizeof(ticket) && keyLen % 4 == 0, "GetTicket fills the buffer");
    uint8_t again[1024];
    key = again;
    uint32_t unset = 0;
    getTicket(random, 1, 2, 3, NULL, &key, &unset);
    Check(key == again && unset > 13 && unset < sizeof(again) && unset % 4 == 0,
          "GetTicket fills the buffer whatever the key length said on entry");

    Check(getEncrypt(&g_cipher) == 0 && g_cipher, "MMGetMultMediaEncrypt hands out a cipher");
    /* The indexes follow the declaration order of the cipher's virtual functions: 0 sets up, 2
       encrypts, 3 decrypts. A function inserted before them would shift the slots. */
    void** slots = VirtualTable(g_cipher);
    /* Fifteen characters and the terminating zero fill the 16 bytes exactly, as in iv. */
    uint8_t randomNum[16] = "0123456789abcde";
    uint8_t iv[16] = "fedcba987654321";
    Check(((InitialExFn)slots[0])(g_cipher, randomNum, 16, 10, 20, 30, 0, 256, iv, 16, 2) == 0, "InitialEx");
    uint8_t payload[40];
    for (int i = 0; i < 40; ++i)
        payload[i] = (uint8_t)(i * 3);
    uint8_t* out = NULL;
    uint32_t outLen = 0;
    Check(((CryptFn)slots[2])(g_cipher, payload, 40, &out, &outLen, 17) == 0 && out && outLen > 40 &&
              outLen <= 64,
          "encrypt");
    /* Stopping here keeps a missing output or a length over 64 from reaching the copy into sealed. */
    if (g_failed)
        return 1;
    uint8_t sealed[64];
    /* The ciphertext is copied so that the decrypt input stays apart from memory the cipher hands
       out, as out is set again by the next call. */
    memcpy(sealed, out, outLen);
    uint32_t sealedLen = outLen;
    Check(((CryptFn)slots[3])(g_cipher, sealed, sealedLen, &out, &outLen, 17) == 0 && outLen == 40 &&
              memcmp(out, payload, 40) == 0,
          "decrypt gives the payload back");
    return g_failed;
}
