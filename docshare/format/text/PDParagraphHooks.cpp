/*
 * Keeps one shared hook table pointer, stored with release and loaded with acquire, so readers see
 * what was written beforehand.
 */
#include "docshare/format/text/PDParagraphHooks.h"

#include <atomic>

namespace {

std::atomic<const tagPDParagraphHooks*> g_pParagraphHooks{nullptr};

}  // namespace

void PDInstallParagraphHooks(const tagPDParagraphHooks* pHooks)
{
    g_pParagraphHooks.store(pHooks, std::memory_order_release);
}

const tagPDParagraphHooks* PDParagraphHooks()
{
    return g_pParagraphHooks.load(std::memory_order_acquire);
}
