// Process-wide table of 32-bit handles to shared objects. Libraries of one
// process that pass an object through bytes pass its handle: a reader gets
// the object only while the handle is live, never an address taken from
// bytes. Handle 0 is never given out.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/trvbase/TRVBaseDef.h"

// Registers the object under a kind that names its type; its handle (never
// 0). A null object gives 0.
TRV_EXPORT uint32_t TRVHandleRegister(uint32_t dwKind, std::shared_ptr<const void> pObject);
// The object of a live handle registered under that kind, else null.
TRV_EXPORT std::shared_ptr<const void> TRVHandleLookup(uint32_t dwHandle, uint32_t dwKind);
// Releases the handle; readers that already hold the object keep it.
TRV_EXPORT void TRVHandleRelease(uint32_t dwHandle);
