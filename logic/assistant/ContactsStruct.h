#pragma once
// One recipient or contact, as pickers choose them and answers list them:
// the one record every service uses for a person it sends to (assistant
// messages, contact groups, address-book backups, quick reminders). A plain
// value; copies are member by member. Any thread.
//
// Which fields travel depends on the request: the assistant's sends carry
// the name, number, notice type and remind type only.

#include <string>

struct ContactsStruct {
    std::string uid; // the person's server id, when an answer names one
    std::string display_name;
    std::string phone_number;
    int notice_type { 0 }; // how the person is notified; a code of the picking screen
    int remind_type { 0 }; // the reminder kind; a code of the picking screen
    int is_assist { 0 }; // the person uses the product ("is_assistant" of the picker)
    std::string department;
    std::string station;
};
