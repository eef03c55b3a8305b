// Entry points of the bit-stream extractor module "extractor.so".
#include <new>

#include "platform/extractor/BsExtractor.h"

#define EXTRACTOR_EXPORT extern "C" __attribute__((visibility("default")))

EXTRACTOR_EXPORT int32_t CreateBsExtractor(IBsExtractor** ppExtractor)
{
    // A null ppExtractor is refused before allocation. When memory runs out, *ppExtractor is null
    // on return.
    if (!ppExtractor)
        return gormext::kExtBadArgument;
    *ppExtractor = new (std::nothrow) gormext::CBsExtractor();
    return *ppExtractor ? gormext::kExtOk : gormext::kExtNoMemory;
}

EXTRACTOR_EXPORT void DestroyBsExtractor(IBsExtractor* pExtractor)
{
    // IBsExtractor's destructor is protected, so delete needs the concrete class; null does
    // nothing.
    delete static_cast<gormext::CBsExtractor*>(pExtractor);
}
