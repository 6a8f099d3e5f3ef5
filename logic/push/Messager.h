#pragma once
// One pushed message and the content records of its types: plain value
// holders filled by the push manager's decoder. A record is an Object so a
// message can travel in a notification's user info. Main thread.

#include "platform/core/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The base of every content record; msg_type tells which one it is.
struct MessagerContent : platform::Object {
};

// Type 10: an assistant message.
struct MessagerContent10 : MessagerContent {
    std::string create_time;
    std::string client_mess_id;
    std::string message;
    std::string ua_id;
    // None when the member is the number 0.
    std::optional<std::vector<std::string>> events;
    std::optional<std::vector<std::string>> del_events;
};

// Type 30: events changed.
struct MessagerContent30 : MessagerContent {
    std::string create_time;
    std::vector<std::string> events;
    std::vector<std::string> del_events;
};

struct MessagerFriend {
    std::string phone_number;
    std::string real_name;
    std::string imei;
    std::int32_t online_state { 0 };
    std::int32_t is_read { 0 };
    std::int32_t notice_type { 0 };
};

// Type 50: who an event went to.
struct MessagerContent50 : MessagerContent {
    std::string event_id;
    std::string create_time;
    std::string client_mess_id;
    std::vector<MessagerFriend> friends;
};

// Type 60: an invitation answered.
struct MessagerContent60 : MessagerContent {
    std::string event_id;
    std::string client_mess_id;
    std::string create_time;
    std::string phone_number;
    std::string real_name;
    std::string imei;
    std::int32_t accept_state { 0 };
};

// Type 70: a position request.
struct MessagerContent70 : MessagerContent {
    std::string create_time;
};

// Type 80: an action with its code.
struct MessagerContent80 : MessagerContent {
    std::int32_t act_code { 0 };
    std::string act_content;
    std::string act_extra;
    std::string ua_id;
    std::string group_id;
    std::string create_time;
    std::string shortcut_id;
};

// Type 90: a team file. msg_id and msg_type are the receiver's to fill.
struct MessagerContent90 : MessagerContent {
    std::int32_t create_time { 0 };
    std::string file_from;
    std::string file_group_id;
    std::string file_name;
    std::int32_t file_size { 0 };
    std::string file_source_url;
    std::string file_url;
    std::string msg_id;
    std::int32_t msg_type { 0 };
};

struct Messager : platform::Object {
    std::int32_t msg_type { 0 };
    std::string msg_id;
    std::shared_ptr<MessagerContent> msg_content;
};
