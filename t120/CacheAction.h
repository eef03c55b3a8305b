// What a conference cache operation does: the action of the GCC cache PDUs
// and of the node controller's cache callbacks.
#pragma once

enum tagCacheAction {
    CACHE_SET = 0,
    CACHE_APPEND = 1,
    CACHE_MODIFY = 2,
    CACHE_RESET = 3,
    CACHE_RETRIEVE_BEGIN = 4,
    CACHE_RETRIEVE_CONTINUE = 5,
    CACHE_RETRIEVE_END = 6,
    CACHE_SUBSCRIBE = 7,
    CACHE_UNSUBSCRIBE = 8,
};
using CacheAction = tagCacheAction;
