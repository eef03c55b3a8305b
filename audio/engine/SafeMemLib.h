// Bounds-checked copy, fill and length functions with the error model of the
// C11 bounds-checking interfaces, the primitives beneath them and the
// process-wide constraint handler every violation is reported to. Exported
// by libsoundcore for the libraries that run beside it.
#pragma once

#include <cstdint>

#include "audio/engine/TrvAudioEngine.h"

// Largest size the checked functions accept: 2^28 - 1 bytes.
#define RSIZE_MAX_MEM 268435455u

#define ESNULLP 400  // null pointer
#define ESZEROL 401  // zero length
#define ESLEMAX 403  // length above the maximum, or source longer than the destination
#define ESOVRLP 404  // overlapping source and destination

extern "C" {

typedef void (*constraint_handler_t)(const char* msg, void* ptr, int32_t error);

TRVAE_EXPORT int32_t memcpy_s(void* dest, uint32_t dmax, const void* src, uint32_t smax);
TRVAE_EXPORT int32_t memset_s(void* dest, uint32_t len, uint8_t value);
TRVAE_EXPORT uint32_t strnlen_s(const char* dest, uint32_t dmax);

// Installs handler (the default one for null) and returns the one it replaces.
TRVAE_EXPORT constraint_handler_t safe_lib_set_constraint_handler(constraint_handler_t handler);
TRVAE_EXPORT void invoke_safe_lib_constraint_handler(const char* msg, void* ptr, int32_t error);
TRVAE_EXPORT void safe_lib_default_constraint_handler(const char* msg, void* ptr, int32_t error);
TRVAE_EXPORT void safe_lib_ignore_handler(const char* msg, void* ptr, int32_t error);

// Primitives without checks of their own; counts are in elements.
TRVAE_EXPORT void mem_prim_set(void* dest, uint32_t len, uint8_t value);
TRVAE_EXPORT void mem_prim_set16(uint16_t* dp, uint32_t len, uint16_t value);
TRVAE_EXPORT void mem_prim_set32(uint32_t* dp, uint32_t len, uint32_t value);
// The moves are correct for overlapping areas in either direction.
TRVAE_EXPORT void mem_prim_move(void* dest, const void* src, uint32_t len);
TRVAE_EXPORT void mem_prim_move8(uint8_t* dest, const uint8_t* src, uint32_t len);
TRVAE_EXPORT void mem_prim_move16(uint16_t* dp, const uint16_t* sp, uint32_t len);
TRVAE_EXPORT void mem_prim_move32(uint32_t* dp, const uint32_t* sp, uint32_t len);
}
