#pragma once
// libcurl opened at run time instead of at exec: it and the libraries it pulls in take milliseconds to
// load, which the first frame need not wait for. Used from the main thread only.
#include <curl/curl.h>

#include <future>
#include <string>

namespace pm {

class CurlLibrary {
public:
    // The functions of libcurl the HttpClient calls, with libcurl's own signatures.
    struct Functions {
        decltype(&curl_global_init) global_init;
        decltype(&curl_easy_init) easy_init;
        decltype(&curl_easy_setopt) easy_setopt;
        decltype(&curl_easy_getinfo) easy_getinfo;
        decltype(&curl_easy_cleanup) easy_cleanup;
        decltype(&curl_easy_strerror) easy_strerror;
        decltype(&curl_multi_init) multi_init;
        decltype(&curl_multi_add_handle) multi_add_handle;
        decltype(&curl_multi_remove_handle) multi_remove_handle;
        decltype(&curl_multi_perform) multi_perform;
        decltype(&curl_multi_poll) multi_poll;
        decltype(&curl_multi_info_read) multi_info_read;
        decltype(&curl_multi_cleanup) multi_cleanup;
        decltype(&curl_multi_strerror) multi_strerror;
        decltype(&curl_slist_append) slist_append;
        decltype(&curl_slist_free_all) slist_free_all;
    };

    // The file dlopen is given: a name the loader searches for, or a path.
    explicit CurlLibrary(std::string file);
    // Waits for a load still running; the library itself stays loaded until the process ends.
    ~CurlLibrary();
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    // The game's libcurl, "libcurl.so.4".
    static CurlLibrary& Default();

    // Starts loading on a thread of its own, unless a load has already started.
    void LoadInBackground();
    // The functions, once loaded (loading now, or waiting for the background load); null when the
    // library cannot be loaded, with Error() saying why (logged once).
    const Functions* Get();
    const std::string& Error() const { return _error; }

private:
    void Load();

    std::string _file;
    std::future<void> _loading;
    bool _started = false;
    bool _loaded = false;
    bool _reported = false;
    Functions _functions{};
    std::string _error;
};

}  // namespace pm
