#pragma once
// Owning parses of JSON text for the extension, which uses cJSON (it links
// no application code).

#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <string_view>

namespace ringward {

using JsonDocument = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The one JSON value the whole text holds, or null: nothing but white space
// may follow it, and cJSON would stop at a NUL, so a text holding one is
// refused rather than read in part.
inline JsonDocument parseJsonDocument(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return { nullptr, &cJSON_Delete };
    const std::string terminated(text);
    return { cJSON_ParseWithOpts(terminated.c_str(), nullptr, 1), &cJSON_Delete };
}

} // namespace ringward
