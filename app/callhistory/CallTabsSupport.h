#pragma once
// What the call records tab and the dial tab share: the contacts area they
// sit in, and the card that adds a typed number to the phone's address
// book. Main thread only.

#include "platform/device/AddressBook.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/UnknownPersonViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace calltabs {

constexpr const char* kPersonalPhoneLabel = "个人电话";
constexpr const char* kAddContactMessage = "添加联系人";
constexpr const char* kBackTitle = "返回";

// What the tabs ask of the contacts area. An unset entry goes to the
// shared contacts area itself.
struct ContactArea {
    std::function<void()> showRealTabBar;
    std::function<void()> goBack;
};
void setContactArea(ContactArea area);
void showRealTabBar();
void goBack();

// The address-book record wrapper: an unsaved person whose only entry is
// one phone {"label": kPersonalPhoneLabel, "value": number}.
platform::AddressBookPerson personWithPhone(const std::string& number);

// Presents, from `host`, the unknown-person card of `number` in a new
// navigation controller: no actions, adding allowed, kAddContactMessage,
// and a plain kBackTitle left button that runs `back`.
std::shared_ptr<ui::NavigationController> presentAddNumberCard(ui::ViewController& host,
    ui::UnknownPersonViewControllerDelegate* delegate, const std::string& number, std::function<void()> back);

} // namespace calltabs
