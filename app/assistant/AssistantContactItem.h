#pragma once
// One recipient attached to a message the user sends: made from an entry of
// the contact picker's selection or read back from the per-user contacts
// table, where `client_mess_id` ties it to its message. Main thread.

#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <vector>

class AssistantContactItem : public platform::Object {
public:
    // "user_name", "phone_number", "notification_method" (both the notice
    // and the reminder type) and "is_assistant"; numbers may come as numbers
    // or as decimal text. The message id is left for the owning item to set.
    static std::shared_ptr<AssistantContactItem> initWithDict(const platform::Dictionary& dict);
    // A contacts-table row read as id, display_name, phone_number,
    // client_mess_id, notice_type, remind_type, is_assist; a missing value
    // reads as "" (0 for the numbers).
    static std::shared_ptr<AssistantContactItem> initWithValues(const std::vector<std::string>& row);

    AssistantContactItem() = default;

    const std::string& display_name() const { return m_display_name; }
    void setDisplay_name(std::string value) { m_display_name = std::move(value); }
    const std::string& phone_number() const { return m_phone_number; }
    void setPhone_number(std::string value) { m_phone_number = std::move(value); }
    const std::string& client_mess_id() const { return m_client_mess_id; }
    void setClient_mess_id(std::string value) { m_client_mess_id = std::move(value); }
    int notice_type() const { return m_notice_type; }
    void setNotice_type(int value) { m_notice_type = value; }
    int remind_type() const { return m_remind_type; }
    void setRemind_type(int value) { m_remind_type = value; }
    int is_assist() const { return m_is_assist; }
    void setIs_assist(int value) { m_is_assist = value; }

private:
    std::string m_display_name;
    std::string m_phone_number;
    std::string m_client_mess_id;
    int m_notice_type { 0 };
    int m_remind_type { 0 };
    int m_is_assist { 0 };
};
