/*
 * Loads libcurl at run time and fills a table of its function pointers, all or nothing. The
 * outcome is kept for the whole process, failure included, so a failed load is not tried again and
 * its message appears once.
 */
#include "TirakCore/platform/CurlLibrary.h"

#include <dlfcn.h>

#include <iostream>

namespace tirak::curl {

namespace {

template <class Function>
bool resolve(void* handle, const char* name, Function& function)
{
    // The target type comes from the field, which the header takes from curl's own declarations,
    // so calls through the table are type-checked like direct ones.
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

const Library* open()
{
    // Never closed: its functions may run until the process ends.
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::cerr << "tirak: cannot open libcurl: " << ::dlerror() << '\n';
        return nullptr;
    }
    static Library functions;
    Library& f = functions;
    // The chain stops at the first missing name. A field added to Library needs a line here as
    // well, or it stays null while the table still passes as complete.
    const bool complete = resolve(handle, "curl_global_init", f.global_init)
        && resolve(handle, "curl_easy_init", f.easy_init) && resolve(handle, "curl_easy_cleanup", f.easy_cleanup)
        && resolve(handle, "curl_easy_reset", f.easy_reset) && resolve(handle, "curl_easy_setopt", f.easy_setopt)
        && resolve(handle, "curl_easy_getinfo", f.easy_getinfo)
        && resolve(handle, "curl_easy_strerror", f.easy_strerror) && resolve(handle, "curl_multi_init", f.multi_init)
        && resolve(handle, "curl_multi_setopt", f.multi_setopt)
        && resolve(handle, "curl_multi_add_handle", f.multi_add_handle)
        && resolve(handle, "curl_multi_remove_handle", f.multi_remove_handle)
        && resolve(handle, "curl_multi_perform", f.multi_perform)
        && resolve(handle, "curl_multi_info_read", f.multi_info_read)
        && resolve(handle, "curl_multi_poll", f.multi_poll) && resolve(handle, "curl_multi_wakeup", f.multi_wakeup)
        && resolve(handle, "curl_share_init", f.share_init) && resolve(handle, "curl_share_setopt", f.share_setopt)
        && resolve(handle, "curl_slist_append", f.slist_append)
        && resolve(handle, "curl_slist_free_all", f.slist_free_all) && resolve(handle, "curl_url", f.url)
        && resolve(handle, "curl_url_cleanup", f.url_cleanup) && resolve(handle, "curl_url_get", f.url_get)
        && resolve(handle, "curl_url_set", f.url_set) && resolve(handle, "curl_free", f.free);
    if (!complete) {
        std::cerr << "tirak: libcurl lacks a function it needs\n";
        return nullptr;
    }
    return &functions;
}

} // namespace

const Library* library()
{
    // Initialization of a local static is thread-safe: threads that arrive during the load wait
    // for it and see the same result.
    static const Library* const opened = open();
    return opened;
}

} // namespace tirak::curl
