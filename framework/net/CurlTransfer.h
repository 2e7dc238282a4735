#pragma once

#include <functional>
#include <memory>

#include <QString>

#include <curl/curl.h>

// Shared plumbing of the e-mail sender and the download: one libcurl set-up,
// a transfer that runs beside the caller's event loop, and the checks of a
// host name that goes into a URL.
namespace zarn::net {

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;

// A fresh easy handle (libcurl's global state is set up on first use), or null.
CurlPtr makeCurl();

// Runs curl_easy_perform on a worker thread so that a slow server never stalls
// the calling thread: it keeps handling its events and calls tick about ten
// times a second, and once more when the transfer has ended.
CURLcode performInBackground(CURL* handle, const std::function<void()>& tick);

// A host name or an IP address with nothing that could change the URL built
// around it (no "/", "@", "?", "#", blanks or control characters).
bool isPlainHost(const QString& host);

// The host as it goes into a URL: IPv6 literals in brackets.
QString urlHost(const QString& host);

} // namespace zarn::net
