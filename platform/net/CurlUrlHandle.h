#pragma once
// An owned libcurl URL handle, for the net stand-ins that parse with libcurl.

#include <curl/curl.h>

#include <memory>

namespace platform {

struct CurlUrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

using CurlUrlHandle = std::unique_ptr<CURLU, CurlUrlDeleter>;

} // namespace platform
