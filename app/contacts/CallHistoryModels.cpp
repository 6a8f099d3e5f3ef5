/*
 * Flattens a call's person into one line of text; an empty field stays empty and only an absent
 * one gets the placeholder.
 */
#include "app/contacts/CallHistoryModels.h"

namespace {

const std::string& orNull(const std::optional<std::string>& text)
{
    static const std::string null = "(null)";
    return text ? *text : null;
}

} // namespace

std::string callHistoryPersonInfor::description() const
{
    return "name:" + orNull(name) + ",station:" + orNull(station) + ",department:" + orNull(department);
}
