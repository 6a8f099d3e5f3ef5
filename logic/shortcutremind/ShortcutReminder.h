#pragma once
// What the read and restore commands share: a reminder as both answers carry
// it, and the GET every command but the add sends. Stateless; main thread.

#include "logic/shortcutremind/IShortcutRemind.h"

#include <string>

#include <json/value.h>

class HttpClient;

namespace shortcutremind {

// Logs `url` (secrets masked) and sends it as a GET without headers or body.
void sendGet(HttpClient& client, const std::string& url);

// The reminder's own fields, without recipients and without `result_code`;
// "result_cdescode" fills `desc` (empty when the key is missing).
void readReminder(const Json::Value& shortcut, IShortcutRemindCallback::ShortcutReadResponseStruct& out);

} // namespace shortcutremind
