#pragma once
// The small facade through which the application delegate and the push
// dispatch reach the services: each call turns its argument into one
// adapter request and sends it. It keeps no state and reports nothing back;
// answers arrive as the adapters' notifications. Main thread only.

#include <string_view>

class AppDelegateAdapter {
public:
    // The device's push token, as the push-token upload (cut to 255 bytes on
    // a whole character).
    void sendToken(std::string_view token);
    // Positions are not sent anywhere.
    void sendUsrPosition(std::string_view position);
    // The read receipt of a pushed message (the empty id when it has none);
    // the answer is the assistant adapter's notification.
    void imSureRead(std::string_view msgId);

    // The announcements newer than the stored ones ("0" when none are stored).
    static void getBroadcast();
    static void getPersonDetail();
    // The public-resource categories newer than the directory store's tree;
    // nothing without a tree.
    static void getPublicResCategory();
    static void logicLogout();
};
