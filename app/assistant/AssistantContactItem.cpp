/*
 * Fills a recipient from a picker dictionary or a stored row, leniently: a missing key is read
 * through a null value and text without leading digits counts as 0, so neither factory has a
 * failure result.
 */
#include "app/assistant/AssistantContactItem.h"
#include "app/shell/SqlDabase.h"

#include <cstdlib>

namespace {

// Decimal text counts up to its first non-digit: "2" gives 2 and "" gives 0.
int contactInteger(const platform::Value& value)
{
    if (value.isString())
        return static_cast<int>(std::strtol(value.string().c_str(), nullptr, 10));
    return static_cast<int>(value.integerValue());
}

// The result can refer into `dict`, so it must not outlive the dictionary or a change to that
// entry.
const platform::Value& contactMember(const platform::Dictionary& dict, const char* key)
{
    const auto found = dict.find(key);
    return found == dict.end() ? platform::Value::null() : found->second;
}

std::string contactValueAt(const std::vector<std::string>& row, std::size_t index)
{
    return SqlDabase::columnText(row, index);
}

} // namespace

std::shared_ptr<AssistantContactItem> AssistantContactItem::initWithDict(const platform::Dictionary& dict)
{
    auto item = std::make_shared<AssistantContactItem>();
    item->m_display_name = contactMember(dict, "user_name").string();
    item->m_phone_number = contactMember(dict, "phone_number").string();
    item->m_notice_type = contactInteger(contactMember(dict, "notification_method"));
    // The picker gives one method, so both types start equal; a stored row carries them
    // separately.
    item->m_remind_type = item->m_notice_type;
    item->m_is_assist = contactInteger(contactMember(dict, "is_assistant"));
    return item;
}

std::shared_ptr<AssistantContactItem> AssistantContactItem::initWithValues(const std::vector<std::string>& row)
{
    auto item = std::make_shared<AssistantContactItem>();
    // Index 0 is the row's own id, which the item does not keep.
    item->m_display_name = contactValueAt(row, 1);
    item->m_phone_number = contactValueAt(row, 2);
    item->m_client_mess_id = contactValueAt(row, 3);
    item->m_notice_type = static_cast<int>(std::strtol(contactValueAt(row, 4).c_str(), nullptr, 10));
    item->m_remind_type = static_cast<int>(std::strtol(contactValueAt(row, 5).c_str(), nullptr, 10));
    item->m_is_assist = static_cast<int>(std::strtol(contactValueAt(row, 6).c_str(), nullptr, 10));
    return item;
}
