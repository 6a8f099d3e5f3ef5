/*
 * Zeroes a field, then copies in text cut for width - 1 bytes, so the last byte stays NUL.
 */
#include "logic/account/IAccount.h"

#include "platform/text/Utf8.h"

#include <cstring>

void accountFillField(char* field, std::size_t width, std::string_view text)
{
    if (!field || width == 0)
        return;
    std::memset(field, 0, width);
    const std::string cut = platform::text::cutToBytes(text, width - 1);
    std::memcpy(field, cut.data(), cut.size());
}
