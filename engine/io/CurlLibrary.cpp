/*
 * Opens libcurl with dlopen, collects the functions the program calls into a table and hands that
 * table out once it is complete. The load runs either on a background thread or inside the first
 * request for the table. The loading thread writes the table, the outcome and the error text, and
 * the main thread reads them after joining that load.
 */
#include "engine/io/CurlLibrary.h"

#include "engine/core/Log.h"

#include <dlfcn.h>

#include <utility>

namespace pm {
namespace {

// Finds one function, or says it is missing.
template <class Function>
bool Find(void* library, const char* name, Function& function, std::string& error) {
    // A missing name leaves a null pointer in the table and its name in the error text.
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function) error = std::string("it has no ") + name;
    return function != nullptr;
}

}  // namespace

CurlLibrary::CurlLibrary(std::string file) : _file(std::move(file)) {}

CurlLibrary::~CurlLibrary() {
    // Load writes to members of this object, so they must outlive it.
    if (_loading.valid()) _loading.wait();
}

CurlLibrary& CurlLibrary::Default() {
    static CurlLibrary library("libcurl.so.4");
    return library;
}

void CurlLibrary::LoadInBackground() {
    if (_started) return;
    // Set before the thread starts, so a later Get waits for this load instead of starting a
    // second one.
    _started = true;
    _loading = std::async(std::launch::async, [this] { Load(); });
}

const CurlLibrary::Functions* CurlLibrary::Get() {
    if (!_started) {
        _started = true;
        Load();
    } else if (_loading.valid()) {
        // Joins the load, which makes its results visible here. It also leaves the future invalid,
        // so later calls go straight to the outcome.
        _loading.get();
    }
    if (_loaded) return &_functions;
    // Said here rather than where it failed: the log belongs to the main thread.
    if (!_reported) {
        _reported = true;
        Log::Error("{}", _error);
    }
    return nullptr;
}

void CurlLibrary::Load() {
    std::string why;
    // RTLD_NOW resolves the symbols during this call, so an unresolved one fails here and not at a
    // first use.
    void* library = dlopen(_file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        why = reason ? reason : "unknown reason";
    } else {
        Functions& f = _functions;
        // The chain stops at the first missing function, so the reason names that one.
        bool found = Find(library, "curl_global_init", f.global_init, why) &&
                     Find(library, "curl_easy_init", f.easy_init, why) &&
                     Find(library, "curl_easy_setopt", f.easy_setopt, why) &&
                     Find(library, "curl_easy_getinfo", f.easy_getinfo, why) &&
                     Find(library, "curl_easy_cleanup", f.easy_cleanup, why) &&
                     Find(library, "curl_easy_strerror", f.easy_strerror, why) &&
                     Find(library, "curl_multi_init", f.multi_init, why) &&
                     Find(library, "curl_multi_add_handle", f.multi_add_handle, why) &&
                     Find(library, "curl_multi_remove_handle", f.multi_remove_handle, why) &&
                     Find(library, "curl_multi_perform", f.multi_perform, why) &&
                     Find(library, "curl_multi_poll", f.multi_poll, why) &&
                     Find(library, "curl_multi_info_read", f.multi_info_read, why) &&
                     Find(library, "curl_multi_cleanup", f.multi_cleanup, why) &&
                     Find(library, "curl_multi_strerror", f.multi_strerror, why) &&
                     Find(library, "curl_slist_append", f.slist_append, why) &&
                     Find(library, "curl_slist_free_all", f.slist_free_all, why);
        if (found) {
            // libcurl wants its global set-up before other use, so the table counts as loaded only
            // after this succeeds.
            CURLcode rc = f.global_init(CURL_GLOBAL_DEFAULT);
            if (rc == CURLE_OK) {
                _loaded = true;
                return;
            }
            why = std::string("its set-up failed: ") + f.easy_strerror(rc);
        }
        // The reason was copied into a string first, because libcurl's own text goes away with the
        // library. The pointers left in the table are not handed out, since _loaded stays false.
        dlclose(library);
    }
    _error = "cannot load " + _file + " (" + why + "): web requests are unavailable";
}

}  // namespace pm
