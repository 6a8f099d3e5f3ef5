// The loopback server's upload parsing: the first line of the input is the
// request's Content-Type value, the rest its body. The boundary comes from
// the header as the server takes it, and the parts from the body; every
// part's bytes lie inside the body.

#include "tests/fuzz/FuzzSupport.h"

#include "tests/server/Codec.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    const std::string_view input = fuzz::textOf(data, size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view contentType = input.substr(0, lineEnd);
    const std::string_view body = lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);

    const auto boundary = testserver::multipartBoundary(contentType);
    if (!boundary)
        return 0;
    const auto parts = testserver::parseMultipart(body, *boundary);
    if (!parts)
        return 0;
    std::size_t partBytes = 0;
    for (const testserver::FormPart& part : *parts) {
        partBytes += part.body.size();
        (void)part.header("Content-Type");
        (void)part.header("Content-Disposition");
        if (testserver::findPart(*parts, part.name) == nullptr)
            std::abort();
    }
    if (partBytes > body.size())
        std::abort();
    return 0;
}
