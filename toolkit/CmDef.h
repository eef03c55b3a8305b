// Result codes, fixed-width word types and small macros shared by every
// library that carries the core toolkit.
#pragma once

#include <cstddef>
#include <cstdint>

// Symbols that a deliverable carrying the toolkit exports.
#define CM_OS_EXPORT __attribute__((visibility("default")))

// The recorded files and the wire carry these words as 32 bits; they stay 32
// bits here in every record, field and tick computation.
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef int32_t CmResult;

#define CM_OK 0
#define CM_ERROR_BASE 10000
#define CM_ERROR_FAILURE (CM_ERROR_BASE + 1)
#define CM_ERROR_NOT_INITIALIZED (CM_ERROR_BASE + 2)
#define CM_ERROR_ALREADY_INITIALIZED (CM_ERROR_BASE + 3)
#define CM_ERROR_NOT_IMPLEMENTED (CM_ERROR_BASE + 4)
#define CM_ERROR_NULL_POINTER (CM_ERROR_BASE + 5)
#define CM_ERROR_UNEXPECTED (CM_ERROR_BASE + 6)
#define CM_ERROR_OUT_OF_MEMORY (CM_ERROR_BASE + 7)
#define CM_ERROR_INVALID_ARG (CM_ERROR_BASE + 8)
#define CM_ERROR_NOT_AVAILABLE (CM_ERROR_BASE + 9)
#define CM_ERROR_WOULD_BLOCK (CM_ERROR_BASE + 10)
#define CM_ERROR_NOT_FOUND (CM_ERROR_BASE + 11)
#define CM_ERROR_FOUND (CM_ERROR_BASE + 12)
#define CM_ERROR_PARTIAL_DATA (CM_ERROR_BASE + 13)
#define CM_ERROR_TIMEOUT (CM_ERROR_BASE + 14)

#define CM_SUCCEEDED(rv) ((rv) == CM_OK)
#define CM_FAILED(rv) ((rv) != CM_OK)

#define CM_BIT_ENABLED(word, bit) (((word) & (bit)) != 0)
#define CM_BIT_DISABLED(word, bit) (((word) & (bit)) == 0)
#define CM_SET_BITS(word, bits) ((word) |= (bits))
#define CM_CLR_BITS(word, bits) ((word) &= ~(bits))
