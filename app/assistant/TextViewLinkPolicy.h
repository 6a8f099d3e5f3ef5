#pragma once
// How the application answers a link tapped in any of its text views: the
// address goes to the console log, its secrets masked; an address that
// starts with "http://" (either letter case) opens in the in-app web page
// on the main navigation controller; any other address does nothing. No text view opens another application.
// Main thread only.

#include <string>

namespace ui {
class TextView;
}

class TextViewLinkPolicy {
public:
    // Makes this the policy of every text view (the delegate does it at start-up).
    static void install();
    static void webViewDecidePolicyForNavigationAction(ui::TextView& textView, const std::string& url);
};
